// Numor records, module state and the directory setters. Directories are
// stored as given, "\" or "/" separated, with a final separator; existence is
// tested on the platform form of the text.
#include <filesystem>
#include <system_error>

#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_internal.h"
#include "rawdata/rawdata_merge.h"
#include "rawdata/rawdata_sxtal.h"

namespace tavelox::rawdata {

namespace detail {

// One instance per thread, created on first use. A directory set on one thread is not seen on
// another, so each thread that reads numors needs its own setup.
Numor_Directories& state() noexcept {
  thread_local Numor_Directories s;
  return s;
}

std::vector<std::string>& unpack_words() noexcept {
  thread_local std::vector<std::string> w;
  return w;
}

std::string& unpacked_copy() noexcept {
  thread_local std::string p;
  return p;
}

// Trailing blanks go first, or the test of the last character would see a blank. Either separator
// is accepted, so applying this twice changes nothing: "D:\store" becomes "D:\store\" and "/srv/"
// stays. Empty text stays empty, because a lone separator would name the root.
std::string with_separator(std::string_view dir) {
  std::string out(textio::trim_right(dir));
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  return out;
}

// Converts a copy for the test, so the stored text keeps its own separators. Blank text gives
// false; setters that accept a blank directory set their flag themselves.
bool directory_present(std::string_view stored) {
  const std::string_view t = textio::trim_right(stored);
  if (t.empty()) return false;
  return platform::os::directory_exists(Native_Path(t));
}

}  // namespace detail

const Numor_Directories& Numor_State() noexcept { return detail::state(); }

// Returns the module to its starting state. The directories and unpack words are per thread, so
// for those only the calling thread is reset. The default directories are not looked up again
// here; that takes a call to Set_Default_Data_Directories.
void Reset_Rawdata() {
  Clear_Error_Numor();
  Numor_Header_Only = false;
  Discard_Unpacked_Numor();
  detail::state() = {};
  detail::unpack_words().clear();
  Numor_Block_Counts.fill(0);
  Numor_Block_Table = {};
  // Each buffer is cleared together with its count, so no count is left claiming entries that are
  // gone.
  Block_Text_Lines.clear();
  N_Block_Text_Lines = 0;
  Block_Int_Values.clear();
  N_Block_Int_Values = 0;
  Block_Real_Values.clear();
  N_Block_Real_Values = 0;
  Numor_Block_Fault = false;
  Reset_Rawdata_Geometry();
  Reset_Rawdata_Merge();
  Reset_KX5_Streams();
}

// Replaces both kinds of separator on a copy: where the platform uses "/", "data\KP5\" becomes
// "data/KP5/".
std::string Native_Path(std::string_view stored) {
  std::string out(stored);
  const char sep = platform::os::path_separator();
  for (char& c : out)
    if (c == '\\' || c == '/') c = sep;
  return out;
}

// ---- Records

namespace {

// Stores the counts and allocates only matrices with both dimensions positive. Angles 4, data 100
// and frames 10 give a 4 x 10 value matrix and a 100 x 10 count matrix, both zeroed. Without
// frames the other counts are still stored but nothing is allocated. Existing matrices are not
// emptied here, so callers reset the record first.
template <typename Record>
void size_arrays(Record& numor, std::optional<int> n_angles, std::optional<int> n_data, std::optional<int> n_frames) {
  numor.N_Angles = n_angles.value_or(0);
  numor.N_Data = n_data.value_or(0);
  numor.N_Frames = n_frames.value_or(0);
  if (!n_frames || *n_frames <= 0) return;
  const auto frames = static_cast<std::size_t>(*n_frames);
  if (n_angles && *n_angles > 0) numor.Per_Frame_Values.assign(static_cast<std::size_t>(*n_angles), frames, 0.0f);
  if (n_data && *n_data > 0) numor.Counts.assign(static_cast<std::size_t>(*n_data), frames, 0.0f);
}

}  // namespace

void Init_Powder_Numor(Powder_Numor_Type& numor, std::optional<int> n_angles, std::optional<int> n_data,
                       std::optional<int> n_frames) {
  numor = {};
  size_arrays(numor, n_angles, n_data, n_frames);
}

void Init_SXTAL_Numor(SXTAL_Numor_Type& numor, std::optional<int> n_angles, std::optional<int> n_data,
                      std::optional<int> n_frames) {
  numor = {};
  size_arrays(numor, n_angles, n_data, n_frames);
}

// Takes n_data before n_angles, the reverse of Init_Powder_Numor. Both are optional ints, so
// swapped arguments would compile without complaint. A negative n gives an empty list.
void Allocate_Powder_Numors(int n, std::optional<int> n_data, std::optional<int> n_angles,
                            std::optional<int> n_frames, std::vector<Powder_Numor_Type>& numors) {
  // The old records are dropped before the new ones are made, so both sets of matrices are not
  // held at once.
  numors.clear();
  numors.shrink_to_fit();
  numors.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (auto& r : numors) Init_Powder_Numor(r, n_angles, n_data, n_frames);
}

void Allocate_SXTAL_Numors(int n, std::optional<int> n_data, std::optional<int> n_angles,
                           std::optional<int> n_frames, std::vector<SXTAL_Numor_Type>& numors) {
  numors.clear();
  numors.shrink_to_fit();
  numors.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (auto& r : numors) Init_SXTAL_Numor(r, n_angles, n_data, n_frames);
}

// ---- Directories

void Set_Data_Directory(std::string_view dir) {
  auto& s = detail::state();
  Clear_Error_Numor();
  if (textio::is_blank(dir)) {
    s.Data_Directory.clear();
    // A blank directory is a valid choice here and counts as present, although directory_present
    // would say false. A named directory that is missing keeps its text but has the flag false and
    // the error set.
    s.Data_Directory_Exists = true;
    return;
  }
  s.Data_Directory = detail::with_separator(dir);
  s.Data_Directory_Exists = detail::directory_present(s.Data_Directory);
  if (!s.Data_Directory_Exists)
    set_error(Numor_Error, Numor_Error_Text, std::string_view("The QIV directory: '"),
              std::string_view(s.Data_Directory), std::string_view("' doesn't exist"));
}

// A working directory takes precedence over the instrument name, and year and cycle are then
// ignored. Without it the path is built from the data directory, which must already be set.
void Set_Instrument_Directory(std::optional<std::string_view> work_dir, std::optional<std::string_view> instrument,
                              std::optional<int> year, std::optional<int> cycle) {
  auto& s = detail::state();
  Clear_Error_Numor();
  if (work_dir) {
    s.Instrument_Directory = std::string(textio::trim_right(*work_dir));
    if (s.Instrument_Directory.empty()) {
      set_error(Numor_Error, Numor_Error_Text, "Provided working directory string is empty");
      return;
    }
    s.Instrument_Directory = detail::with_separator(s.Instrument_Directory);
  } else if (!instrument) {
    set_error(Numor_Error, Numor_Error_Text, "A working directory or an instrument name must be at least provided.");
    return;
  } else if (textio::is_blank(*instrument)) {
    set_error(Numor_Error, Numor_Error_Text, "An instrument name must be at least provided");
    return;
  } else {
    const std::string base(textio::trim_right(s.Data_Directory));
    const std::string inst(textio::trim_right(*instrument));
    // Both year and cycle are needed for the cycle folder; one alone falls back to "data". The
    // base already ends in a separator or is empty, so none is added: "D:\store\" and "KP5" give
    // "D:\store\data\KP5\".
    if (year && cycle)
      s.Instrument_Directory = base + Cycle_Text(*year, *cycle) + "\\" + inst + "\\";
    else
      s.Instrument_Directory = base + "data\\" + inst + "\\";
  }
  s.Instrument_Directory_Exists = detail::directory_present(s.Instrument_Directory);
  if (!s.Instrument_Directory_Exists) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view("The INSTRM directory: '"),
              std::string_view(s.Instrument_Directory), std::string_view("' doesn't exist"));
    // Cleared only after the message has quoted it.
    s.Instrument_Directory.clear();
  }
}

// Passing no directory is accepted and leaves an earlier error in place. Passing blank text is
// different: it fails the existence test and sets the error.
void Set_Geometry_Directory(std::optional<std::string_view> dir) {
  auto& s = detail::state();
  if (!dir) {
    s.Geometry_Directory.clear();
    s.Geometry_Directory_Exists = true;
    return;
  }
  s.Geometry_Directory = detail::with_separator(*dir);
  Clear_Error_Numor();
  s.Geometry_Directory_Exists = detail::directory_present(s.Geometry_Directory);
  if (!s.Geometry_Directory_Exists) {
    set_error(Numor_Error, Numor_Error_Text, "The INSTRM Geometry directory doesn't exist, current directory assumed");
    s.Geometry_Directory.clear();
  }
}

// Raises no error: an unset variable leaves the directory empty with its flag false, so callers
// have to look at the flag.
void Set_Default_Data_Directory() {
  auto& s = detail::state();
  s.Data_Directory = detail::with_separator(platform::os::get_env("QIVDATA").value_or(""));
  s.Data_Directory_Exists = detail::directory_present(s.Data_Directory);
}

void Set_Default_Temp_Directory() {
  auto& s = detail::state();
  std::string dir = platform::os::get_env("TMPDIR").value_or("");
  if (textio::is_blank(dir)) {
    // The error_code form reports failure without throwing, which allows the fallback to "/tmp".
    std::error_code ec;
    const auto p = std::filesystem::temp_directory_path(ec);
    dir = ec ? std::string("/tmp") : p.string();
  }
  // A path without a final separator gets a backslash on any platform, so "/var/tmp" is stored as
  // "/var/tmp\" and needs Native_Path before it reaches the file system.
  s.Temp_Directory = detail::with_separator(dir);
  s.Temp_Directory_Exists = detail::directory_present(s.Temp_Directory);
}

void Set_Default_Data_Directories() {
  Set_Default_Data_Directory();
  Set_Default_Temp_Directory();
}

}  // namespace tavelox::rawdata
