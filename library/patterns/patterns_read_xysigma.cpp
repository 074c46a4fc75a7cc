// Column files: the XYSigma layout ("XYDATA", five header lines with an
// "INTER" line of multipliers and resampling), free columns after any text
// lines, and pair-distribution ".gr" files whose data follow the last
// "#L r(A)" line. Data lines go through the field scanner FindFMT ("ffff").
// The file is read twice (count, then read) so the arrays never grow.
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_spline.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

constexpr std::size_t kXYLineLength = 180;
constexpr std::string_view kHeaderError = " Error reading a profile DATA file of XYSigma format";
constexpr std::string_view kGrMarker = "#L r(A)";

struct Inter_Settings {
  float x_factor = 1.0f;
  float y_factor = 1.0f;
  int code = 0;
  float step = 0.0f;
};

void append_header(std::string& header, std::string_view line) {
  header.append(textio::trim_right(line));
  header.push_back('\0');
}

void apply_text_keywords(std::string_view line, Diffraction_Pattern_Type& pat) {
  if (const std::size_t p = line.find("TITLE"); p != std::string_view::npos) pat.Title = detail::rest_after(line, p, 5);
  if (const std::size_t p = line.find("Scattering variable:"); p != std::string_view::npos)
    pat.Scattering_Variable = detail::rest_after(line, p, 20);
  if (const std::size_t p = line.find("Legend_X"); p != std::string_view::npos)
    pat.Legend_X = detail::after_separator(line, p, 8);
  if (const std::size_t p = line.find("Legend_Y"); p != std::string_view::npos)
    pat.Legend_Y = detail::after_separator(line, p, 8);
}

// The "INTER" line: a five-character word, x and y factors, code, step.
bool read_inter_line(const detail::Line_Reader& r, Inter_Settings& s) {
  strings::FindFMT_Start(r.line - 1);
  std::string line = textio::padded(r.rec, kXYLineLength);
  std::string format_text(80, ' ');
  strings::FindFMT(0, line, "5ffif", format_text);
  if (strings::FindFMT_Error_Code != 0) return false;
  const textio::Format f = textio::Format::parse(textio::trim_right(format_text));
  std::string word(5, ' ');
  Inter_Settings v;
  if (textio::read(f, line, {&word, &v.x_factor, &v.y_factor, &v.code, &v.step}) != 0) return false;
  if (v.x_factor <= 0.0f) v.x_factor = 1.0f;
  if (v.y_factor <= 0.0f) v.y_factor = 1.0f;
  s = v;
  return true;
}

// The numbers of a data line: its first four words separated by blanks or
// tabs, missing ones reading as 0 (as the scanner's format reads them). Only
// words of digits, signs, points and exponent letters are taken here; any
// other line goes to the field scanner, which accepts or diagnoses it.
bool plain_number(std::string_view w) {
  for (const char c : w)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E' || c == 'd' ||
          c == 'D'))
      return false;
  return !w.empty();
}

bool read_four(std::string_view line, std::array<float, 4>& v, int& count) {
  v = {0.0f, 0.0f, 0.0f, 0.0f};
  count = 0;
  std::size_t p = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p >= line.size()) break;
    ++count;
    const std::size_t start = p;
    while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
    const std::string_view w = line.substr(start, p - start);
    if (!plain_number(w)) return false;
    const auto value = textio::parse_float(w);
    if (!value) return false;
    v[k] = *value;
  }
  return true;
}

// A data line as the field scanner sees it: false for blank lines and
// comments ("!" or "#" in the first column), which it skips.
bool is_column_data_line(std::string_view line) {
  if (!line.empty() && (line[0] == '!' || line[0] == '#')) return false;
  return line.find_first_not_of(" \t") != std::string_view::npos;
}

// The four reals of a line the scanner accepted, read with its format.
bool read_scanned(const std::string& line, const std::string& format_text, std::array<float, 4>& v) {
  const textio::Format f = textio::Format::parse(textio::trim_right(format_text));
  v = {0.0f, 0.0f, 0.0f, 0.0f};
  return textio::read(f, line, {&v[0], &v[1], &v[2], &v[3]}) == 0;
}

// First pass: the capacity, and the line of the last "#L r(A)" in .gr mode.
int count_lines(detail::Line_Reader& r, bool gr, int& marker) {
  int count = 0;
  marker = 1;
  while (r.next(kXYLineLength) == 0) {
    ++count;
    if (gr && r.rec.find(kGrMarker) != std::string::npos) {
      marker = r.line;
      count = 0;
    }
  }
  return count;
}

bool read_gr_header(detail::Line_Reader& r, int marker, Diffraction_Pattern_Type& pat, std::string& header) {
  for (int k = 0; k < marker; ++k) {
    if (r.next(kXYLineLength) != 0) {
      r.fail(kHeaderError);
      return false;
    }
    append_header(header, r.rec);
    if (const std::size_t p = r.rec.find("title="); p != std::string::npos)
      pat.Title = detail::rest_after(r.rec, p, 6);
  }
  pat.Legend_X = "Distance R(Angstroms)";
  pat.Legend_Y = "G(R)x1000";
  pat.Scattering_Variable = "Distance";
  return true;
}

bool read_xydata_header(detail::Line_Reader& r, Diffraction_Pattern_Type& pat, std::string& header,
                        Inter_Settings& inter) {
  for (int k = 2; k <= 6; ++k) {
    if (r.next(kXYLineLength) != 0) {
      r.fail(kHeaderError);
      return false;
    }
    append_header(header, r.rec);
    apply_text_keywords(r.rec, pat);
    if (r.rec.compare(0, 5, "INTER") == 0 && !read_inter_line(r, inter)) {
      r.fail(" Error reading");
      return false;
    }
    if (r.rec.compare(0, 4, "TEMP") == 0) {
      float t = 0.0f;
      const std::string_view cols = r.rec.size() > 4 ? std::string_view(r.rec).substr(4, 76) : std::string_view{};
      if (!detail::first_number(cols, t)) t = 0.0f;
      pat.T_Sample = pat.T_Setting = t;
    }
  }
  if (inter.code == 0) pat.Constant_Step = false;
  if (inter.code == 1 || inter.code == 2) pat.Constant_Step = true;
  return true;
}

bool read_free_header(detail::Line_Reader& r, Diffraction_Pattern_Type& pat, std::string& header) {
  for (;;) {
    if (r.next(kXYLineLength) != 0) {
      r.fail(kHeaderError);
      return false;
    }
    const std::string_view s = textio::trim_left(r.rec);
    if (s.find("TITLE") != std::string_view::npos) {
      pat.Title = detail::rest_after(s, s.find("TITLE"), 5);
    } else if (s.find("Scattering variable:") != std::string_view::npos) {
      pat.Scattering_Variable = detail::rest_after(s, s.find("Scattering variable:"), 20);
    } else if (s.find("Legend_X") != std::string_view::npos) {
      pat.Legend_X = detail::after_separator(s, s.find("Legend_X"), 8);
    } else if (s.find("Legend_Y") != std::string_view::npos) {
      pat.Legend_Y = detail::after_separator(s, s.find("Legend_Y"), 8);
    } else if (!s.empty() && (s[0] == '!' || s[0] == '#')) {
      // a comment
    } else {
      detail::Free_Numbers nums(r);
      nums.start_on_current();
      float a = 0.0f;
      float b = 0.0f;
      if (nums.next_float(a, true) == 0 && nums.next_float(b, true) == 0) {
        r.back();
        pat.Constant_Step = false;
        return true;
      }
    }
    append_header(header, r.rec);
  }
}

// Resampling on the interpolation step by natural cubic splines through the
// points read, for X, Y and Sigma alike.
void resample(Diffraction_Pattern_Type& pat, int n, int capacity, float step_in) {
  const float range = pat.X[static_cast<std::size_t>(n - 1)] - pat.X[0];
  const float q = step_in > 0.0f ? range / step_in + 1.05f : std::numeric_limits<float>::infinity();
  const int m = int_trunc(q);
  if (m > capacity || m < 1) {
    pat.Npts = n;
    pat.Step = range / static_cast<float>(n - 1);
  } else {
    pat.Npts = m;
    pat.Step = step_in;
  }
  const std::vector<float> x(pat.X.begin(), pat.X.begin() + n);
  const std::vector<float> y(pat.Y.begin(), pat.Y.begin() + n);
  const std::vector<float> s(pat.Sigma.begin(), pat.Sigma.begin() + n);
  std::vector<float> y2(static_cast<std::size_t>(n));
  std::vector<float> s2(static_cast<std::size_t>(n));
  maths::Spline_Curvatures(x, y, n, 9.9e32f, 9.9e32f, y2);
  maths::Spline_Curvatures(x, s, n, 9.9e32f, 9.9e32f, s2);
  for (std::size_t k = 0; k < static_cast<std::size_t>(pat.Npts); ++k) {
    const float xk = pat.X_Min + static_cast<float>(k) * pat.Step;
    maths::Spline_Value(x, y, y2, n, xk, pat.Y[k]);
    float v = 0.0f;
    maths::Spline_Value(x, s, s2, n, xk, v);
    pat.Sigma[k] = std::abs(v);
    pat.X[k] = xk;
  }
  pat.X_Max = pat.X_Min + static_cast<float>(pat.Npts - 1) * pat.Step;
}

}  // namespace

void Read_Pattern_XYSigma(int unit, Diffraction_Pattern_Type& pat, bool gr, std::string* header) {
  Clear_Error_DiffPatt();
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = pat.Monitor = 0.0f;
  pat.Scattering_Variable.clear();
  pat.Step = 0.0f;
  std::string head;
  Inter_Settings inter;
  detail::Line_Reader r(unit);

  int marker = 1;
  const int capacity = count_lines(r, gr, marker);
  if (capacity <= 0) {
    pat.Npts = capacity;
    r.fail(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  r.rewind();

  const auto give_header = [&] {
    if (header == nullptr) return;
    if (header->empty()) {
      *header = head;
    } else {
      textio::assign_padded(*header, head);
    }
  };
  if (header != nullptr && !header->empty()) textio::assign_padded(*header, "");

  bool ok = true;
  if (gr) {
    ok = read_gr_header(r, marker, pat, head);
  } else {
    if (r.next(kXYLineLength) != 0) {
      r.fail(kHeaderError);
      return;
    }
    pat.Title = r.rec;
    ok = r.rec.compare(0, 6, "XYDATA") == 0 ? read_xydata_header(r, pat, head, inter) : read_free_header(r, pat, head);
  }
  give_header();
  if (!ok) return;
  if (!detail::points_within_limit(r, capacity)) return;

  Allocate_Diffraction_Pattern(pat, capacity);
  // Plain numeric lines are read directly; the field scanner checks every
  // other line ("ffff": four reals) and names what it rejects.
  strings::FindFMT_Start(r.line);
  std::string line;
  std::string format_text(80, ' ');
  std::array<float, 4> v{};
  double variance_sum = 0.0;
  int i = 0;
  int first_not_increasing = 0;  // the line of the first x not above the one before it
  while (i < capacity) {
    if (r.next(kXYLineLength) != 0) break;
    if (!is_column_data_line(r.rec)) continue;
    int fields = 2;  // lines read by the scanner: as many as it needs
    if (!read_four(r.rec, v, fields)) {
      fields = 2;
      line.assign(r.rec);
      line.resize(kXYLineLength, ' ');
      strings::FindFMT_Start(r.line - 1);
      strings::FindFMT(0, line, "ffff", format_text);
      if (strings::FindFMT_Error_Code != 0) {
        r.fail(" Error reading X,Y, Sigma Ycalc in profile DATA file");
        return;
      }
      if (!read_scanned(line, format_text, v)) {
        r.fail(" Error in Intensity file, check your instr parameter!");
        return;
      }
    }
    const float x = v[0];
    const float y = v[1];
    const float s = gr ? v[3] : v[2];
    ++i;
    if (i > 10 && std::abs(x) < 1.0e-6f && y < 1.0e-6f && s < 1.0e-6f) {
      --i;
      break;
    }
    // A line of one number (a file cut inside its last line, say) holds no
    // intensity: it is refused rather than taken for a point of zero.
    if (fields < 2) {
      r.fail(" Error reading X,Y, Sigma Ycalc in profile DATA file");
      return;
    }
    const auto k = static_cast<std::size_t>(i - 1);
    pat.X[k] = inter.x_factor * x;
    pat.Y[k] = inter.y_factor * y;
    if (!gr) pat.Ycalc[k] = inter.y_factor * v[3];
    const float var = (inter.y_factor * s) * (inter.y_factor * s);
    variance_sum += static_cast<double>(var);
    pat.Sigma[k] = var < 1.0e-6f ? 1.0f : var;
    if (i >= 2) {
      pat.Step += pat.X[k] - pat.X[k - 1];
      if (first_not_increasing == 0 && !(pat.X[k] > pat.X[k - 1])) first_not_increasing = r.line;
    }
  }
  const int n = i;
  if (n == 0) {
    // A header without a single data line is no pattern.
    pat.Npts = 0;
    r.fail(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  pat.X_Min = pat.X[0];
  pat.X_Max = pat.X[static_cast<std::size_t>(n - 1)];
  if (variance_sum < 1.0e-6)
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) pat.Sigma[k] = std::abs(pat.Y[k]);
  if (inter.code == 0 || inter.code == 2 || n < 2) {
    pat.Step = n > 1 ? pat.Step / static_cast<float>(n - 1) : 0.0f;
    pat.Npts = n;
  } else {
    // The spline through the points needs increasing x: a repeated x divides
    // by a zero interval, and x running down gives values off the knots.
    if (first_not_increasing != 0) {
      pat.Npts = n;
      r.line = first_not_increasing;
      r.fail(" Error in Intensity/Profile file, X values not increasing for the resampling");
      return;
    }
    resample(pat, n, capacity, inter.step);
  }
  detail::shrink_arrays(pat);
  detail::set_y_range(pat);
}

}  // namespace tavelox::patterns
