// The pattern record's allocation and purging, the module's error messages
// with the file and line of a failure, and the line and free-format number
// readers that every pattern reader shares.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace detail {

void fail(std::string_view message) { set_error(DiffPatt_Error, DiffPatt_Error_Text, message); }

void fail_at(int unit, int line, std::string_view message) {
  // The file's own name, without its folder, so that the place fits the
  // 150 characters of the message.
  const std::string path = textio::unit_name(unit);
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string::npos ? std::string_view(path)
                                                           : std::string_view(path).substr(slash + 1);
  // A unit that has no name, or one ending in a slash, leaves nothing to print, so only the line
  // is given.
  if (name.empty()) {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, message, " (line ", line, ")");
  } else {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, message, " (file ", name, ", line ", line, ")");
  }
}

// The line counter moves only after a successful read, so it is the number of the record now in
// rec. A width of 0 keeps the whole record; a width of 80 drops whatever stands after column 80. A
// non-zero status goes back to the caller unchanged.
int Line_Reader::next(std::size_t width) {
  const int status = textio::read_record(unit, rec);
  if (status != 0) return status;
  ++line;
  if (width > 0 && rec.size() > width) rec.resize(width);
  return 0;
}

// The counter must move with the unit, or later messages would name the wrong line. rec is not
// touched and still holds the record that was read.
void Line_Reader::back() {
  textio::backspace_unit(unit);
  if (line > 0) --line;
}

void Line_Reader::rewind() {
  textio::rewind_unit(unit);
  line = 0;
}

namespace {

constexpr bool is_separator(char c) noexcept { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

}  // namespace

// Cuts the next run of characters between separators and leaves pos_ just after it. Separators in
// a row count as one, so "1,,2" gives two tokens and no empty one. The view in t points into the
// reader's rec and lasts only until that record changes.
int Free_Numbers::token(std::string_view& t, bool this_line_only) {
  for (;;) {
    // npos means that no part of the current line is left. With this_line_only the call ends here,
    // before a further line is taken from the reader.
    if (pos_ == std::string_view::npos) {
      if (this_line_only) return textio::kIostatEnd;
      const int status = r_.next();
      if (status != 0) return status;
      pos_ = 0;
    }
    const std::string_view rec = r_.rec;
    while (pos_ < rec.size() && is_separator(rec[pos_])) ++pos_;
    if (pos_ >= rec.size()) {
      pos_ = std::string_view::npos;
      if (this_line_only) return textio::kIostatEnd;
      continue;
    }
    const std::size_t start = pos_;
    while (pos_ < rec.size() && !is_separator(rec[pos_])) ++pos_;
    t = rec.substr(start, pos_ - start);
    return 0;
  }
}

// Serves a pending repeat before it looks at the text. "3*1.5" returns 1.5 and sets repeat_ to 2,
// so the next two calls return 1.5 without reading, even with this_line_only set.
int Free_Numbers::next(double& v, bool this_line_only) {
  if (repeat_ > 0) {
    --repeat_;
    v = repeat_value_;
    return 0;
  }
  std::string_view t;
  const int status = token(t, this_line_only);
  if (status != 0) return status;
  const std::size_t star = t.find('*');
  if (star != std::string_view::npos) {
    const auto r = textio::parse_int(t.substr(0, star));
    const auto value = textio::parse_double(t.substr(star + 1));
    // Both parts are checked before the repeat state is set, so a bad token such as "0*5" leaves
    // no repeat pending.
    if (!r || *r < 1 || !value) return textio::kIoBadData;
    repeat_ = *r - 1;
    repeat_value_ = *value;
    v = *value;
    return 0;
  }
  const auto value = textio::parse_double(t);
  if (!value) return textio::kIoBadData;
  v = *value;
  return 0;
}

int Free_Numbers::next_float(float& v, bool this_line_only) {
  double d = 0.0;
  const int status = next(d, this_line_only);
  if (status != 0) return status;
  // The comparison is negated so that NaN, which compares false with everything, is refused
  // together with values such as 1e39 that a float cannot hold.
  if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return textio::kIoBadData;
  v = static_cast<float>(d);
  return 0;
}

int Free_Numbers::next_int(int& v, bool this_line_only) {
  if (repeat_ > 0) return textio::kIoBadData;  // a repeated value is taken as real only
  std::string_view t;
  const int status = token(t, this_line_only);
  if (status != 0) return status;
  const auto value = textio::parse_int(t);
  if (!value) return textio::kIoBadData;
  v = *value;
  return 0;
}

std::optional<float> finite_float(std::string_view text) {
  const auto value = textio::parse_float(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// finite_float gives nothing both for text that is no number and for a number that is not finite;
// this test tells the second case from the first.
bool non_finite_number(std::string_view text) {
  const auto value = textio::parse_float(text);
  return value && !std::isfinite(*value);
}

namespace {

std::string_view first_word(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && is_separator(text[p])) ++p;
  std::size_t e = p;
  while (e < text.size() && !is_separator(text[e])) ++e;
  return text.substr(p, e - p);
}

}  // namespace

// Only the first word counts, so "12.5, remark" gives 12.5. On failure v keeps its old value.
bool first_number(std::string_view text, float& v) {
  const auto value = finite_float(first_word(text));
  if (!value) return false;
  v = *value;
  return true;
}

bool first_number_not_finite(std::string_view text) { return non_finite_number(first_word(text)); }

// Skips exactly one character after the keyword, whatever it is: in "STEP=0.02" with position 0
// and length 4 the text starts at index 5, "0.02". The size test is needed because substr throws
// when the start lies beyond the end.
std::string_view after_separator(std::string_view line, std::size_t keyword_pos, std::size_t keyword_len) {
  const std::size_t from = keyword_pos + keyword_len + 1;
  return from >= line.size() ? std::string_view{} : textio::trim_left(line.substr(from));
}

// Unlike after_separator, this keeps the character that follows the keyword: "STEP=0.02" gives
// "=0.02", while "STEP 0.02" gives "0.02" because blanks are trimmed.
std::string_view rest_after(std::string_view line, std::size_t keyword_pos, std::size_t keyword_len) {
  const std::size_t from = keyword_pos + keyword_len;
  return from >= line.size() ? std::string_view{} : textio::trim_left(line.substr(from));
}

// Looks at no more points than both Npts and Y hold. With none, the old limits stay, and
// set_y_range_or_empty depends on that.
void set_y_range(Diffraction_Pattern_Type& pat) {
  const auto n = static_cast<std::size_t>(std::max(0, std::min(pat.Npts, static_cast<int>(pat.Y.size()))));
  if (n == 0) return;
  const auto [lo, hi] = std::minmax_element(pat.Y.begin(), pat.Y.begin() + static_cast<std::ptrdiff_t>(n));
  pat.Y_Min = *lo;
  pat.Y_Max = *hi;
}

// Reads a fixed-column field whose decimal point may be implied: "12345" with implied 2 is 123.45,
// but "123.45" is taken as written. Blanks inside the field are dropped, a short record just ends
// the field early, and a blank field is a valid 0.
bool fixed_real(std::string_view rec, std::size_t col, std::size_t width, int implied, float& v) {
  std::array<char, 64> buf{};
  std::size_t n = 0;
  bool point = false;
  for (std::size_t k = col; k < col + width && k < rec.size(); ++k) {
    const char c = rec[k];
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (n == buf.size()) return false;
    // An exponent letter counts like a point, so a number written with one is not scaled by the
    // implied decimals.
    if (c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D') point = true;
    buf[n++] = c;
  }
  if (n == 0) {
    v = 0.0f;
    return true;
  }
  const std::string_view t(buf.data(), n);
  if (point || implied == 0) {
    const auto value = finite_float(t);
    if (!value) return false;
    v = *value;
    return true;
  }
  // "nan" and "inf" have no point either and come this way.
  const auto value = textio::parse_double(t);
  if (!value) return false;
  const auto scaled = static_cast<float>(*value / std::pow(10.0, implied));
  if (!std::isfinite(scaled)) return false;
  v = scaled;
  return true;
}

// The limits are first set the wrong way round, Y_Min above Y_Max, and stay so when the pattern
// has no points.
void set_y_range_or_empty(Diffraction_Pattern_Type& pat) {
  pat.Y_Min = std::numeric_limits<float>::max();
  pat.Y_Max = -std::numeric_limits<float>::max();
  set_y_range(pat);
}

void set_constant_step_x(Diffraction_Pattern_Type& pat) {
  const std::size_t n = std::min(pat.X.size(), static_cast<std::size_t>(std::max(0, pat.Npts)));
  // Each x is computed from its index; adding Step again and again would let rounding errors build
  // up along the pattern.
  for (std::size_t i = 0; i < n; ++i) pat.X[i] = pat.X_Min + static_cast<float>(i) * pat.Step;
}

// Cuts arrays longer than Npts and never lengthens a shorter one, so an array that was not
// allocated stays empty.
void shrink_arrays(Diffraction_Pattern_Type& pat) {
  const auto n = static_cast<std::size_t>(std::max(0, pat.Npts));
  for (auto* v : {&pat.X, &pat.Y, &pat.Sigma, &pat.Ycalc, &pat.Bgr})
    if (v->size() > n) v->resize(n);
  for (auto* v : {&pat.Point_Status, &pat.N_Contrib})
    if (v->size() > n) v->resize(n);
}

bool points_within_limit(const Line_Reader& r, long double count) {
  // The count comes as a long double, so a number of points too large for an int can be compared
  // before it is converted. The negated test also refuses NaN.
  if (!(count <= static_cast<long double>(kMaxPatternPoints))) {
    r.fail(kTooManyPoints);
    return false;
  }
  return true;
}

}  // namespace detail

// A given npts replaces pat.Npts; without it the size already in the pattern is used. Earlier
// contents are lost, since every array is filled anew: statuses with 1, the rest with 0.
void Allocate_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::optional<int> npts) {
  if (npts) pat.Npts = *npts;
  if (pat.Npts <= 0) {
    detail::fail(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
    return;
  }
  const auto n = static_cast<std::size_t>(pat.Npts);
  pat.Y.assign(n, 0.0f);
  pat.Y_Set = pat.Y_Allocated = true;
  pat.Ycalc.assign(n, 0.0f);
  pat.Ycalc_Set = pat.Ycalc_Allocated = true;
  pat.Bgr.assign(n, 0.0f);
  pat.Bgr_Set = pat.Bgr_Allocated = true;
  pat.X.assign(n, 0.0f);
  pat.X_Allocated = true;
  pat.Sigma.assign(n, 0.0f);
  pat.Sigma_Set = pat.Sigma_Allocated = true;
  pat.Point_Status.assign(n, 1);
  pat.Status_Allocated = true;
  pat.N_Contrib.assign(n, 0);
}

// The mode is compared without regard to case or trailing blanks. "DATAS" differs from "DATA" in
// keeping Sigma. X, Y and N_Contrib stay in every mode, and an unknown mode changes nothing and
// sets no error.
void Purge_Pattern_Arrays(Diffraction_Pattern_Type& pat, std::string_view mode) {
  const std::string upper = strings::Upper_Case_Copy(mode);
  const std::string_view m = textio::trim_right(upper);
  const auto free_ycalc = [&] {
    pat.Ycalc = {};
    pat.Ycalc_Set = pat.Ycalc_Allocated = false;
  };
  const auto free_bgr = [&] {
    pat.Bgr = {};
    pat.Bgr_Set = pat.Bgr_Allocated = false;
  };
  const auto free_sigma = [&] {
    pat.Sigma = {};
    pat.Sigma_Set = pat.Sigma_Allocated = false;
  };
  const auto free_status = [&] {
    pat.Point_Status = {};
    pat.Status_Allocated = false;
  };
  if (m == "DATA") {
    free_ycalc();
    free_bgr();
    free_sigma();
    free_status();
  } else if (m == "DATAS") {
    free_ycalc();
    free_bgr();
    free_status();
  } else if (m == "RIETV") {
    free_status();
  } else if (m == "GRAPH") {
    free_ycalc();
    free_bgr();
  }
}

}  // namespace tavelox::patterns
