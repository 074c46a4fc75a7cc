// Socabim UXD scans: underscore keywords, a mode line, then counts (with or
// without an angle column) separated by blanks or by one separator chosen on
// the first data line. X is rebuilt from the start and the step. The arrays
// grow when the file holds more counts than announced.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_numparse.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

constexpr std::size_t kUxdLine = 132;
constexpr std::string_view kMode = " Error on Socabim UXD Intensity file, check your mode parameter!";
constexpr std::string_view kUxdInstr = " Error on Socabim UXD Intensity file, check your instr parameter!";

enum class Uxd_Mode { None, Counts, Cps, Theta_Counts, Theta_Cps };

bool starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// The number after the first "=": 1 when read; 0 when there is none, or its
// text is blank or no number (the line is then ignored); -1 for "nan" or
// "inf", which no start, step or count can take.
int keyword_value(std::string_view line, float& v) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return 0;
  const std::string_view t = textio::trim(line.substr(eq + 1));
  if (t.empty()) return 0;
  if (detail::first_number(t, v)) return 1;
  return detail::first_number_not_finite(t) ? -1 : 0;
}

void grow(Diffraction_Pattern_Type& pat, std::size_t n) {
  for (auto* a : {&pat.X, &pat.Y, &pat.Sigma, &pat.Ycalc, &pat.Bgr}) a->resize(n, 0.0f);
  pat.Point_Status.resize(n, 1);
  pat.N_Contrib.resize(n, 0);
}

// Whether the line's first field (up to a blank, TAB, ";" or ",") is a
// number: a data line, not a heading.
bool leads_with_number(std::string_view line) {
  const std::string_view t = textio::trim(line);
  float v = 0.0f;
  return detail::first_number(t.substr(0, t.find_first_of(" \t;,\r")), v);
}

bool is_blank_sep(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The keyword lines up to the mode line; Uxd_Mode::None (error set) when the
// file ends first or a value is not finite. step_line: the line that set the
// step (0 for none).
Uxd_Mode read_uxd_header(detail::Line_Reader& r, Diffraction_Pattern_Type& pat, float& step_time, bool& mode_has_equal,
                         int& step_line) {
  Uxd_Mode mode = Uxd_Mode::None;
  while (mode == Uxd_Mode::None) {
    if (r.next(kUxdLine) != 0) {
      r.fail(kMode);
      return Uxd_Mode::None;
    }
    const std::string_view s = r.rec;
    if (textio::is_blank(s)) continue;
    float v = 0.0f;
    int got = 0;
    if (starts(s, "_COUNTS")) {
      mode = Uxd_Mode::Counts;
    } else if (starts(s, "_CPS")) {
      mode = Uxd_Mode::Cps;
    } else if (starts(s, "_2THETACOUNTS")) {
      mode = Uxd_Mode::Theta_Counts;
    } else if (starts(s, "_2THETACPS")) {
      mode = Uxd_Mode::Theta_Cps;
    } else if (starts(s, "_2THETA") || starts(s, "_START")) {
      if ((got = keyword_value(s, v)) > 0) pat.X_Min = v;
    } else if (starts(s, "_STEPSIZE")) {
      if ((got = keyword_value(s, v)) > 0) {
        pat.Step = v;
        step_line = r.line;
      }
    } else if (starts(s, "_STEPTIME")) {
      if ((got = keyword_value(s, v)) > 0) step_time = v;
    } else if (starts(s, "_STEPCOUNT")) {
      if ((got = keyword_value(s, v)) > 0 && std::abs(v) < 2.0e9f) pat.Npts = nint(v);
    } else if (starts(s, "_WL1")) {
      if ((got = keyword_value(s, v)) > 0) pat.Conversion[0] = v;
    } else if (starts(s, "_WL2")) {
      if ((got = keyword_value(s, v)) > 0) pat.Conversion[1] = v;
    } else if (starts(s, "_WLRATIO")) {
      if ((got = keyword_value(s, v)) > 0) pat.Conversion[2] = v;
    }
    if (got < 0) {
      r.fail(kMode);
      return Uxd_Mode::None;
    }
    if (mode != Uxd_Mode::None) mode_has_equal = s.find('=') != std::string_view::npos;
  }
  return mode;
}

// The counts from the first data line (held in the reader) to the end of the
// data, into Y(c+1), Y(c+2), ...; false with the error set on a failure.
bool read_uxd_data(detail::Line_Reader& r, Diffraction_Pattern_Type& pat, bool angle, std::size_t& c) {
  char sep = '\0';
  if (r.rec.find('\t') != std::string::npos) {
    sep = '\t';
  } else if (r.rec.find(';') != std::string::npos) {
    sep = ';';
  } else if (r.rec.find(',') != std::string::npos) {
    sep = ',';
  }
  std::size_t max_fields = 0;
  if (sep != '\0') {
    max_fields = static_cast<std::size_t>(std::count(r.rec.begin(), r.rec.end(), sep)) + 1;
    if (angle) --max_fields;
  }

  std::vector<float> values;
  values.reserve(64);
  const auto store = [&](float v) -> bool {
    if (c >= pat.Y.size()) {
      if (pat.Y.size() >= static_cast<std::size_t>(kMaxPatternPoints)) return false;
      grow(pat, std::min(pat.Y.size() * 2, static_cast<std::size_t>(kMaxPatternPoints)));
    }
    pat.Y[c++] = v;
    return true;
  };
  bool first = true;
  for (;;) {
    if (!first && r.next(kUxdLine) != 0) break;
    first = false;
    const std::string_view s = r.rec;
    if (textio::is_blank(s)) continue;
    bool stop = false;
    if (sep == '\0') {
      values.clear();
      std::size_t p = 0;
      bool bad = false;
      while (p < s.size()) {
        while (p < s.size() && is_blank_sep(s[p])) ++p;
        if (p >= s.size()) break;
        const std::size_t b = p;
        while (p < s.size() && !is_blank_sep(s[p])) ++p;
        const std::string_view w = s.substr(b, p - b);
        const auto v = detail::finite_float(w);
        if (!v) {
          // Text ends the data; "nan" or "inf" is a count that cannot be used.
          if (detail::non_finite_number(w)) {
            r.fail(kUxdInstr);
            return false;
          }
          bad = true;
          break;
        }
        values.push_back(*v);
      }
      if (bad) break;
      if (values.empty()) {
        r.fail(kUxdInstr);
        return false;
      }
      for (std::size_t k = angle ? 1 : 0; k < values.size(); ++k) {
        if (!store(values[k])) {
          r.fail(detail::kTooManyPoints);
          return false;
        }
      }
    } else {
      std::string_view rest = s;
      if (angle) {
        const std::size_t p = rest.find(sep);
        if (!textio::parse_float(rest.substr(0, p))) break;
        if (p == std::string_view::npos) break;
        rest = rest.substr(p + 1);
      }
      for (std::size_t f = 0; f < max_fields; ++f) {
        const std::size_t p = f + 1 == max_fields ? std::string_view::npos : rest.find(sep);
        const std::string_view field = rest.substr(0, p);
        const auto v = detail::finite_float(field);
        if (!v) {
          if (detail::non_finite_number(field)) {
            r.fail(kUxdInstr);
            return false;
          }
          stop = true;
          break;
        }
        if (!store(*v)) {
          r.fail(detail::kTooManyPoints);
          return false;
        }
        if (p == std::string_view::npos) break;
        rest = rest.substr(p + 1);
      }
      if (stop) break;
    }
  }
  return true;
}

}  // namespace

void Read_Pattern_Socabim(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = pat.Monitor = 0.0f;
  detail::Line_Reader r(unit);
  float step_time = 0.0f;
  bool mode_has_equal = false;
  int step_line = 0;
  const Uxd_Mode mode = read_uxd_header(r, pat, step_time, mode_has_equal, step_line);
  if (mode == Uxd_Mode::None) return;
  bool on_mode_line = true;
  if (mode_has_equal) {
    if (r.next(kUxdLine) != 0) {
      r.fail(kMode);
      return;
    }
    // The line after a mode line with "=" ("_2THETACOUNTS=") is passed over
    // when it holds a heading ("; 2theta counts"); when it already holds
    // numbers it is the first data line, and none of its counts is lost.
    on_mode_line = !textio::is_blank(r.rec) && !leads_with_number(r.rec);
  }
  if (pat.Npts < 1) {
    if (pat.Step > 1.0e-6f) {
      const float q = (160.0f - pat.X_Min) / pat.Step + 1.0f;
      if (!detail::points_within_limit(r, q)) return;
      pat.Npts = nint(q);
    }
    if (pat.Npts < 1) {
      r.fail(detail::kNoPoints);
      return;
    }
  }
  if (!detail::points_within_limit(r, pat.Npts)) return;
  // A count of points with a zero step would put every point at the start.
  if (pat.Step <= 1.0e-6f) {
    if (step_line > 0) r.line = step_line;
    r.fail(detail::kZeroStep);
    return;
  }

  // The first data line: past blank lines, the mode line or the heading
  // after it, and (except in the "_CPS" mode) lines that still hold a
  // keyword value.
  const bool angle = mode == Uxd_Mode::Theta_Counts || mode == Uxd_Mode::Theta_Cps;
  for (;;) {
    const bool skip = on_mode_line || textio::is_blank(r.rec) ||
                      (mode != Uxd_Mode::Cps && r.rec.find('=') != std::string::npos);
    if (!skip) break;
    on_mode_line = false;
    if (r.next(kUxdLine) != 0) {
      r.fail(kUxdInstr);
      return;
    }
  }
  Allocate_Diffraction_Pattern(pat);

  std::size_t c = 0;
  if (!read_uxd_data(r, pat, angle, c)) return;
  if (c == 0) {
    r.fail(" Error on Socabim UXD Intensity file, no intensities read!");
    return;
  }
  pat.Npts = static_cast<int>(c);
  detail::shrink_arrays(pat);
  pat.X_Max = static_cast<float>(c - 1) * pat.Step + pat.X_Min;
  const bool cps = mode == Uxd_Mode::Cps || mode == Uxd_Mode::Theta_Cps;
  // A file without its step time counts per second of one second.
  const float t = cps && step_time > 0.0f ? step_time : 1.0f;
  for (std::size_t i = 0; i < c; ++i) pat.Sigma[i] = std::abs(pat.Y[i]) / t;
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

}  // namespace tavelox::patterns
