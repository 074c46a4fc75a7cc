// The frame of the control-file writer: the line sink, the choice of the
// output file, the data-file code series, the order of the blocks and the
// safe replacement of the file (written whole under a temporary name,
// renamed over the target only when every record went out). Failures set
// FindFMT_Error_Code 100 with one message line.
#include <initializer_list>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/control/control_write.h"
#include "refine/control/control_write_detail.h"
#include "refine/job/job_data.h"

namespace refine::control {

namespace str = tavelox::strings;
namespace tio = tavelox::textio;

namespace detail {

namespace {
// The unit of the ".new" file; the writer uses it for both outputs.
constexpr int kOutputUnit = 19;
int fail_from_record = 0;  // a test switch, process state like the rest
}  // namespace

void Fail_Output_From_Record(int n) { fail_from_record = n; }

void Line_Sink::put(std::string_view format, std::initializer_list<OutItem> items) {
  put(format, std::span<const OutItem>(items.begin(), items.size()));
}

void Line_Sink::put(std::string_view format, std::span<const OutItem> items) {
  const tio::Format f = tio::Format::parse(format);
  std::string out;
  if (tio::write(out, f, items) != 0) ok_ = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = out.find('\n', start);
    if (nl == std::string::npos) {
      lines_.push_back(out.substr(start));
      break;
    }
    lines_.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
}

void Line_Sink::text(std::string_view s, bool keep_blanks) {
  lines_.emplace_back(keep_blanks ? s : tio::trim_right(s));
}

void Line_Sink::fail(std::string message) {
  if (ok_) message_ = std::move(message);
  ok_ = false;
}

std::vector<OutItem> phase_values(int g, int n, std::initializer_list<int> slots, bool codes) {
  std::vector<OutItem> v;
  for (int s : slots) v.emplace_back(codes ? job::Phase_Slot(g, n, s).Code : job::Phase_Slot(g, n, s).Value);
  return v;
}

std::vector<OutItem> phase_range(int g, int n, int first, int count, bool codes) {
  std::vector<OutItem> v;
  for (int s = first; s < first + count && s <= job::kPhaseSlots; ++s)
    v.emplace_back(codes ? job::Phase_Slot(g, n, s).Code : job::Phase_Slot(g, n, s).Value);
  return v;
}

std::vector<OutItem> global_range(int n, int first, int count, bool codes) {
  std::vector<OutItem> v;
  for (int s = first; s < first + count && s <= job::kGlobalPatternSlots; ++s)
    v.emplace_back(codes ? job::Global_Slot(n, s).Code : job::Global_Slot(n, s).Value);
  return v;
}

std::vector<OutItem> laue_absorption_range(int n, int first, int count, bool codes) {
  std::vector<OutItem> v;
  for (int s = first; s < first + count && s <= codes::kLaueAbsorptionSlots; ++s) {
    const job::Parameter_Slot& a = codes::Laue_Absorption_Slot(n, s);
    v.emplace_back(codes ? a.Code : a.Value);
  }
  return v;
}

void phase_pair(Line_Sink& w, int g, int n, std::string_view vfmt, std::string_view cfmt,
                std::initializer_list<int> slots) {
  w.put(vfmt, phase_values(g, n, slots, false));
  w.put(cfmt, phase_values(g, n, slots, true));
}

void phase_pair_range(Line_Sink& w, int g, int n, std::string_view vfmt, std::string_view cfmt, int first,
                      int count) {
  w.put(vfmt, phase_range(g, n, first, count, false));
  w.put(cfmt, phase_range(g, n, first, count, true));
}

std::string Line_Sink::joined() const {
  std::string s;
  for (const std::string& l : lines_) {
    s += l;
    s += '\n';
  }
  return s;
}

bool single_pattern_form() {
  const job::Job_Data& j = job::Job();
  return j.Sizes.NPATT == 1 && j.Reader.Single_Pattern_Layout;
}

Line_Sink build_control_lines() {
  job::Job_Data& j = job::Job();
  Line_Sink w;
  // Only a single-pattern job whose title begins "COMM" keeps the short form.
  if (j.Sizes.NPATT == 1 && j.Files.Title.view().substr(0, 4) != "COMM") j.Reader.Single_Pattern_Layout = false;
  write_job_lines(w);
  write_output_flags(w);
  write_instrument_lines(w);
  write_cycle_lines(w);
  write_pattern_parameters(w);
  // The model records are taken again in the order the reader made them.
  j.Phase_Areas.Models.Sash_Count = 0;
  j.Phase_Areas.Models.Orbital_Count = 0;
  for (int g = 1; g <= j.Control.Nph && g <= job::kMaxPhases && w.ok(); ++g) {
    write_phase_head(w, g);
    write_phase_symmetry(w, g);
    write_phase_atoms(w, g);
    for (int n = 1; n <= j.Sizes.NPATT; ++n)
      if (job::Phase_Pattern(g, n).Contribution != 0) write_phase_pattern(w, g, n);
    write_phase_tail(w, g);
  }
  write_final_lines(w);
  return w;
}

}  // namespace detail

std::optional<std::string> Control_File_Text(std::string& message) {
  const detail::Line_Sink lines = detail::build_control_lines();
  if (!lines.ok()) {
    message = lines.message();
    return std::nullopt;
  }
  return lines.joined();
}

bool Advance_Data_File_Code(std::string_view code, std::string& next) {
  const std::string_view c = tio::trim_right(code);
  const std::size_t k = c.rfind('_');
  if (k == std::string_view::npos) return false;
  const std::string_view digits = c.substr(k + 1);
  if (digits.empty() || digits.size() > 18) return false;
  long long v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  std::string m = std::to_string(v + 1);
  // The series keeps its zero padding: the files are named with it.
  if (m.size() < digits.size()) m.insert(0, digits.size() - m.size(), '0');
  next = std::string(c.substr(0, k + 1)) + m;
  return true;
}

std::string Control_Output_Name() {
  const job::Job_Data& j = job::Job();
  const std::string code(j.Files.Control_Code.trimmed());
  if (j.Control.Vmf == 1) {
    const std::string own = tio::unit_name(1);
    return own.empty() ? code + ".vmf" : own;
  }
  return code + ".new";
}

namespace {

void fail(std::string_view text) {
  str::FindFMT_Error_Code = 100;
  str::FindFMT_Messages = {};
  str::append_findfmt_message(text);
}

// The data-file codes advance in multi-pattern sequential mode; every code
// must have a number to advance before anything is changed or written.
bool codes_can_advance() {
  const job::Job_Data& j = job::Job();
  const bool short_form = detail::single_pattern_form() && j.Files.Title.view().substr(0, 4) == "COMM";
  if (!(j.Front_End.Sequential_Mode == 1 && j.Front_End.Multi_Pattern) || short_form) return true;
  for (int n = 1; n <= j.Sizes.NPATT; ++n) {
    std::string next;
    const std::string_view code = j.Files.Data_File_Names[static_cast<std::size_t>(n - 1)].trimmed();
    if (!Advance_Data_File_Code(code, next)) {
      fail(" The data-file code " + std::string(code) + " has no number after its last \"_\" to advance");
      return false;
    }
  }
  return true;
}

}  // namespace

void Write_Control_File() {
  const std::string target = Control_Output_Name();
  if (!codes_can_advance()) return;
  // The unit writes under a new temporary name beside target and renames
  // it at the close; an abandoned unit leaves target as it was.
  if (tio::open_unit(detail::kOutputUnit, target, tio::OpenMode::Write) != 0) {
    fail("Error opening file: " + target);
    return;
  }
  const detail::Line_Sink w = detail::build_control_lines();
  if (!w.ok()) {
    tio::abandon_unit(detail::kOutputUnit);
    fail(w.message().empty() ? "Error writing file: " + target : w.message());
    return;
  }
  bool ok = true;
  int record = 0;
  for (const std::string& line : w.lines()) {
    ++record;
    if (detail::fail_from_record > 0 && record >= detail::fail_from_record) {
      ok = false;
      break;
    }
    if (tio::write_record(detail::kOutputUnit, line) != 0) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    tio::abandon_unit(detail::kOutputUnit);
    fail("Error writing file: " + target);
    return;
  }
  if (tio::close_unit(detail::kOutputUnit) != 0) fail("Error writing file: " + target);
}

}  // namespace refine::control
