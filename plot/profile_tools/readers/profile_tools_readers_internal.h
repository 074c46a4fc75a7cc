// Internals of the profile readers: the file as lines in memory, the name
// split, messages, limits and the marker labels every branch writes.
#ifndef PLOT_PROFILE_TOOLS_READERS_PROFILE_TOOLS_READERS_INTERNAL_H
#define PLOT_PROFILE_TOOLS_READERS_PROFILE_TOOLS_READERS_INTERNAL_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "profile_tools/readers/profile_tools_readers.h"

namespace plot::profile_tools::detail {

// The file's text and its lines, each without its line end ("\n" or
// "\r\n") and cut to the reader's line length.
struct Text_File {
  std::string text;
  std::vector<std::string_view> lines;
};
enum class Open_Status { Ok, Missing, Unreadable };
Open_Status Load_Text_File(std::string_view name, std::size_t cut, Text_File& file);

// The name split at its last "/" or "\" when that is not the first
// character: directory (without the separator) and file name; otherwise no
// directory and the whole name.
struct Name_Parts {
  std::string directory;
  std::string filename;
};
Name_Parts Split_Name(std::string_view name);

// The caller's message: padded or cut to its length when it has one.
void Put_Message(std::string& message, std::string_view text);

// What every profile-file branch shares: the file, its name, the records.
struct Prf_Context {
  std::string_view name;
  const Text_File& file;
  Diffraction_Pattern_Type& mono;
  PRF_Profile_Type& prf;
  std::string message;  // set by fail()
  bool fail(std::string_view text) {
    message.assign(text);
    return false;
  }
  // "<what> (line n of <file>)", for the limits the readers enforce.
  bool refuse(std::string_view what, std::size_t line_index);
  std::size_t line_count() const noexcept { return file.lines.size(); }
};

// Branches after line 2 (index 2 is line 3); true on success.
bool Read_Column_Profile(Prf_Context& c);
bool Read_Block_Profile(Prf_Context& c);
bool Read_Peak_File(Prf_Context& c);
bool Read_Intensity_List(Prf_Context& c);
bool Read_Pair_Distribution(Prf_Context& c);

// Arrays of the points the kind fills, zeroed, their flags set.
void Allocate_Points(Diffraction_Pattern_Type& mono, int npts, bool with_bgr, bool with_sigma);
// Reflection arrays for nref markers (codes, phases, positions, labels and
// zeroed propagation-vector numbers).
void Allocate_Reflections(PRF_Profile_Type& prf, int nref);

// Ymin over all points; Ymax over the points outside the excluded regions
// (from 0) when outside_regions, else over all points.
void Set_Intensity_Limits(Diffraction_Pattern_Type& mono, const PRF_Profile_Type& prf, bool outside_regions);

// Marker labels.
tx::FixedText<80> Label_Indices(int h, int k, int l, int phase);
tx::FixedText<80> Label_Indices_Wave(int h, int k, int l, int phase, int wave);
tx::FixedText<80> Label_Vector(int h, int k, int l, int phase, const std::array<float, 3>& kv, std::string_view gap,
                               int wave);
tx::FixedText<80> Label_Peak(float intensity, float fwhm, float eta);
tx::FixedText<80> Label_Distance(float d, std::string_view pair, int mult);

// The packed code of a marker whose indices fit the code (0 otherwise).
int Code_Of(int phase, int wave, int h, int k, int l) noexcept;

}  // namespace plot::profile_tools::detail

#endif
