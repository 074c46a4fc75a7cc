// Pieces shared by the blocks of the control-file writer: the line sink that
// formats every line through the edit lists of the formatted-text layer, and
// the block writers in file order. Each block writer appends its lines for the
// job as it stands; the frame calls them in order. A block that meets a job it
// cannot write (a MAGDOM line without room) marks the sink failed with its
// message, and the frame then writes nothing.
#ifndef REFINE_CONTROL_CONTROL_WRITE_DETAIL_H
#define REFINE_CONTROL_CONTROL_WRITE_DETAIL_H

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace refine::control::detail {

using tavelox::textio::OutItem;

// The lines of the file being written. A write of an edit list appends one
// line per record it makes ("/" starts a new one); a format the layer refuses
// marks the sink as failed. The file is read in free format, so a number
// that would fill its F or G field right after a character other than a
// blank is written with one decimal fewer (same width, a blank before it).
class Line_Sink {
 public:
  void put(std::string_view format, std::initializer_list<OutItem> items);
  void put(std::string_view format, std::span<const OutItem> items);
  // A text written with A (trailing blanks dropped unless keep_blanks).
  void text(std::string_view s, bool keep_blanks = false);
  // The job cannot be written: the first message is kept.
  void fail(std::string message);
  const std::vector<std::string>& lines() const noexcept { return lines_; }
  std::string joined() const;  // every line followed by '\n'
  bool ok() const noexcept { return ok_; }
  const std::string& message() const noexcept { return message_; }

 private:
  std::vector<std::string> lines_;
  std::string message_;
  bool ok_ = true;
};

// Writes of the output fail from its record n on (n counted from 1; 0: never).
// Lets the tests see what a full disk leaves behind.
void Fail_Output_From_Record(int n);

// True when the job is written in the single-pattern form.
bool single_pattern_form();

// Storage index of a 1-based number.
inline std::size_t ix(int n) { return static_cast<std::size_t>(n - 1); }
// Atom number of the first atom of phase g, less one.
int atoms_before(int g);

// The values (codes false) or codes of the slots of phase g in pattern n.
std::vector<OutItem> phase_values(int g, int n, std::initializer_list<int> slots, bool codes);
std::vector<OutItem> phase_range(int g, int n, int first, int count, bool codes);
std::vector<OutItem> global_range(int n, int first, int count, bool codes);
// Slots first.. of the pattern's Laue absorption block.
std::vector<OutItem> laue_absorption_range(int n, int first, int count, bool codes);
// Values then codes of the slots: one line each with the two edit lists.
void phase_pair(Line_Sink& w, int g, int n, std::string_view vfmt, std::string_view cfmt,
                std::initializer_list<int> slots);
void phase_pair_range(Line_Sink& w, int g, int n, std::string_view vfmt, std::string_view cfmt, int first,
                      int count);

// Blocks in file order.
void write_job_lines(Line_Sink& w);          // title, chi2, job lines, weights, data and resolution files
void write_output_flags(Line_Sink& w);       // output flags and profile-point files
void write_instrument_lines(Line_Sink& w);   // per pattern the instrument line and its command lines
void write_cycle_lines(Line_Sink& w);        // cycle line, ranges, background points, scattering factors, count
void write_pattern_parameters(Line_Sink& w); // zero shifts, microabsorption, background profiles and models
void write_phase_head(Line_Sink& w, int g);  // separators, name, COMMANDS, control and bond-valence lines
void write_phase_symmetry(Line_Sink& w, int g);
void write_phase_atoms(Line_Sink& w, int g);  // atoms, symmetry modes, multiple-cell transformation
void write_phase_pattern(Line_Sink& w, int g, int n);  // scale/extinction or profile block of phase g in pattern n
void write_phase_tail(Line_Sink& w, int g);  // propagation vectors, chiral fraction, soft constraints
void write_final_lines(Line_Sink& w);        // limits, search settings, restraints, plot range

// The whole file as it would be written now (the job data changes that the
// writer makes are made).
Line_Sink build_control_lines();

}  // namespace refine::control::detail

#endif
