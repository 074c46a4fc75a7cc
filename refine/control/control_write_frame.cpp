// The frame of the control-file writer: the line sink, the choice of the
// output file, the data-file code series, the order of the blocks and the
// safe replacement of the file (written whole under a temporary name,
// renamed over the target only when every record went out). Failures set
// FindFMT_Error_Code 100 with one message line.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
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

namespace {

using Op = tio::Format::Op;

bool is_data(Op op) { return op <= Op::L; }

// One descriptor of a format as a write goes through it, once: a data
// descriptor takes one item.
struct Step {
  tio::Format::Item item;
  std::string literal;
};

// The steps of a format for n items: repeat counts, groups and reversion
// unrolled, ending where the write would end.
class Unroller {
 public:
  Unroller(const tio::Format& f, std::size_t n) : f_(f), n_(n) {}

  // False when the walk cannot be made (items left over for a format without
  // data descriptors, or an unrolling too long).
  bool run(std::vector<Step>& steps) {
    steps_ = &steps;
    walk(0, f_.items().size());
    while (!done_ && used_ < n_ && ok_) {
      if (!f_.reversion_has_data_edit()) return false;
      push(tio::Format::Item{Op::Slash});
      walk(f_.reversion_start(), f_.items().size());
    }
    return ok_;
  }

 private:
  static constexpr std::size_t kMaxSteps = 100000;

  void push(const tio::Format::Item& it) {
    tio::Format::Item one = it;
    one.repeat = 1;
    steps_->push_back({one, it.op == Op::Literal ? std::string(f_.literal(it)) : std::string()});
    if (steps_->size() > kMaxSteps) ok_ = false;
  }

  void walk(std::size_t begin, std::size_t end) {
    const std::span<const tio::Format::Item> items = f_.items();
    for (std::size_t i = begin; i < end && !done_ && ok_;) {
      const tio::Format::Item& it = items[i];
      if (it.op == Op::GroupOpen) {
        const std::size_t after = static_cast<std::size_t>(it.m);
        for (int r = 0; r < it.repeat && !done_ && ok_; ++r) walk(i + 1, after - 1);
        i = after;
        continue;
      }
      if (is_data(it.op)) {
        for (int r = 0; r < it.repeat && !done_ && ok_; ++r) {
          if (used_ == n_) {
            done_ = true;
            break;
          }
          push(it);
          ++used_;
        }
      } else if (it.op == Op::Colon) {
        if (used_ == n_) done_ = true;
      } else if (it.op == Op::Slash) {
        for (int r = 0; r < it.repeat && ok_; ++r) push(it);
      } else {
        push(it);
      }
      ++i;
    }
  }

  const tio::Format& f_;
  std::size_t n_;
  std::vector<Step>* steps_ = nullptr;
  std::size_t used_ = 0;
  bool done_ = false;
  bool ok_ = true;
};

std::string descriptor_text(const Step& s) {
  const tio::Format::Item& it = s.item;
  auto number = [](std::int32_t v) { return v >= 0 ? std::to_string(v) : std::string(); };
  auto real = [&](const char* name) {
    std::string t = name + number(it.w);
    if (it.d >= 0) t += "." + std::to_string(it.d);
    if (it.e > 0) t += "E" + std::to_string(it.e);
    return t;
  };
  switch (it.op) {
    case Op::I: return "I" + number(it.w) + (it.m >= 0 ? "." + std::to_string(it.m) : std::string());
    case Op::F: return real("F");
    case Op::E: return real("E");
    case Op::D: return real("D");
    case Op::ES: return real("ES");
    case Op::EN: return real("EN");
    case Op::G: return real("G");
    case Op::A: return "A" + number(it.w);
    case Op::L: return "L" + number(it.w);
    case Op::X: return std::to_string(it.w) + "X";
    case Op::T: return "T" + std::to_string(it.w);
    case Op::TL: return "TL" + std::to_string(it.w);
    case Op::TR: return "TR" + std::to_string(it.w);
    case Op::Slash: return "/";
    case Op::Scale: return std::to_string(it.w) + "P";
    case Op::Literal: {
      std::string t = "'";
      for (char c : s.literal) t += c == '\'' ? std::string("''") : std::string(1, c);
      return t + "'";
    }
    case Op::SignPlus: return "SP";
    case Op::SignDefault: return "S";
    case Op::BlankNull: return "BN";
    case Op::BlankZero: return "BZ";
    default: return std::string();  // groups and ':' are unrolled away
  }
}

// The format text of the first count steps.
std::string steps_text(const std::vector<Step>& steps, std::size_t count) {
  std::string t = "(";
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) t += ',';
    t += descriptor_text(steps[k]);
  }
  return t + ")";
}

bool is_real(const OutItem& v) {
  return std::holds_alternative<double>(v.value) || std::holds_alternative<float>(v.value);
}
bool is_integer(const OutItem& v) {
  return std::holds_alternative<int>(v.value) || std::holds_alternative<long long>(v.value);
}

// The field of v alone, as the descriptor writes it without a scale factor.
std::string field_alone(const tio::Format::Item& it, const OutItem& v) {
  if (const float* x = std::get_if<float>(&v.value))
    return it.op == Op::G ? tio::fmt_g(*x, it.w, it.d, std::max(it.e, 0)) : tio::fmt_f(*x, it.w, it.d);
  double x = 0.0;
  if (const double* y = std::get_if<double>(&v.value)) x = *y;
  if (const int* y = std::get_if<int>(&v.value)) x = *y;
  if (const long long* y = std::get_if<long long>(&v.value)) x = static_cast<double>(*y);
  return it.op == Op::G ? tio::fmt_g(x, it.w, it.d, std::max(it.e, 0)) : tio::fmt_f(x, it.w, it.d);
}

// The control file is read in free format: a number that fills its F or G
// field right after a character that is no blank would be read as one with
// its neighbour ("12.00000012.000000"). Such a field is written with one
// decimal fewer, which leaves a blank before it in the same width (the
// columns stay). Nothing when no field needs it, or the format moves back
// in its record (T, TL), where the text before a field is not known.
std::optional<tio::Format> parted_format(const tio::Format& f, std::span<const OutItem> items) {
  if (!f.ok()) return std::nullopt;
  bool fixed = false, scaled = false;
  for (const tio::Format::Item& it : f.items()) {
    if (it.op == Op::T || it.op == Op::TL) return std::nullopt;
    if (it.op == Op::F || it.op == Op::G) fixed = true;
    if (it.op == Op::Scale) scaled = true;
  }
  if (!fixed) return std::nullopt;
  std::vector<Step> steps;
  if (!Unroller(f, items.size()).run(steps)) return std::nullopt;
  bool changed = false;
  std::size_t used = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    tio::Format::Item& it = steps[k].item;
    if (!is_data(it.op)) continue;
    const OutItem& v = items[used++];
    const bool f_field = it.op == Op::F && it.d > 0 && (is_real(v) || is_integer(v));
    const bool g_field = it.op == Op::G && it.d > 1 && is_real(v);
    if (!(f_field || g_field) || it.w <= 0) continue;
    // Most fields begin with a blank whatever stands before them.
    if (!scaled && field_alone(it, v).front() == ' ') continue;
    std::string out;
    if (tio::write(out, tio::Format::parse(steps_text(steps, k + 1)), items.first(used)) != 0) continue;
    const std::size_t nl = out.rfind('\n');
    const std::string_view record = std::string_view(out).substr(nl == std::string::npos ? 0 : nl + 1);
    const std::size_t width = static_cast<std::size_t>(it.w);
    if (record.size() <= width) continue;  // the first field of its record
    const std::size_t at = record.size() - width;
    // Asterisks are no number to part (the reader refuses them anyway).
    if (record[at] == ' ' || record[at] == '*' || record[at - 1] == ' ') continue;
    --it.d;
    changed = true;
  }
  if (!changed) return std::nullopt;
  tio::Format parted = tio::Format::parse(steps_text(steps, steps.size()));
  if (!parted.ok()) return std::nullopt;
  return parted;
}

}  // namespace

void Line_Sink::put(std::string_view format, std::initializer_list<OutItem> items) {
  put(format, std::span<const OutItem>(items.begin(), items.size()));
}

void Line_Sink::put(std::string_view format, std::span<const OutItem> items) {
  const tio::Format given = tio::Format::parse(format);
  const std::optional<tio::Format> parted = parted_format(given, items);
  const tio::Format& f = parted ? *parted : given;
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
