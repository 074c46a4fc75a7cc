// Field and free-format reading, the file in memory, names, messages, limits
// and labels shared by the profile readers. Fields follow the Fortran edit
// descriptors the files were written with (blank = zero, implied decimals).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "crystal/reflections.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "profile_tools/readers/profile_tools_readers_internal.h"

namespace plot::profile_tools {

// Turns the text of a profile file into numbers, and gives the readers the arrays, limits, labels
// and codes they fill in. Load_Text_File cuts one stored text into line views; Field_Reader then
// consumes a line by column widths and Free_Reader takes tokens across lines. Both advance their
// own position, so calls must follow the order of the data. Field_Reader records a bad field in
// ok_ and returns zero, while Free_Reader returns false. The arrays are sized before points are
// stored, and limits are taken afterwards. Position_Shift gives the amount subtracted from an
// angle in degrees.
float Position_Shift(float x, float zero, float c1, float c2, bool zero_only) noexcept {
  if (zero_only) return zero;
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  const float half = x / 2.0f;
  const auto c = static_cast<float>(std::cos(static_cast<double>(half) * kDeg));
  const auto s = static_cast<float>(std::sin(static_cast<double>(half) * kDeg));
  // The cosine and sine take half of x, in degrees. With x = 60, zero = 0.1, c1 = 0.2 and c2 = 0.4
  // the shift is 0.1 + 0.2 * 0.8660 + 0.4 * 0.5 = 0.4732.
  return zero + c1 * c + c2 * s;
}

namespace detail {

namespace {

bool is_separator(char ch) noexcept { return ch == ' ' || ch == '\t' || ch == ',' || ch == '\r'; }
bool is_digit(char ch) noexcept { return ch >= '0' && ch <= '9'; }

}  // namespace

// Cuts the next w columns; a negative width counts as 0. From "  21000000", widths 3 and 7 give "
// 2" and "1000000", though no blank parts them.
std::string_view Field_Reader::field(int w) noexcept {
  const std::size_t n = static_cast<std::size_t>(std::max(w, 0));
  // substr throws when the start lies beyond the end, which would end the program in a noexcept
  // function, so a position past the line gives an empty view instead.
  std::string_view f = pos_ < line_.size() ? line_.substr(pos_, n) : std::string_view{};
  // The position moves by the full width even on a short line, so every later field is empty too
  // and reads as blank, which means zero.
  pos_ += n;
  return f;
}

char Field_Reader::a1() noexcept {
  const std::string_view f = field(1);
  return f.empty() ? ' ' : f[0];
}

// Blanks are skipped wherever they stand, so "1 2" reads as 12 and a blank field as 0 with ok_
// untouched. A bad field clears ok_ and nothing here sets it again, so a caller can read a whole
// line and test once.
int Field_Reader::i(int w) noexcept {
  const std::string_view f = field(w);
  long long v = 0;
  bool neg = false, sign = false, digits = false;
  for (char ch : f) {
    if (ch == ' ') continue;
    if ((ch == '+' || ch == '-') && !sign && !digits) {
      sign = true;
      neg = ch == '-';
    } else if (is_digit(ch)) {
      digits = true;
      v = v * 10 + (ch - '0');
      // Tested after each digit, so v cannot overflow long long however wide the field is. The
      // bound applies before the sign: -2147483647 is the lowest value accepted.
      if (v > std::numeric_limits<int>::max()) {
        ok_ = false;
        return 0;
      }
    } else {
      ok_ = false;
      return 0;
    }
  }
  if (sign && !digits) {
    ok_ = false;
    return 0;
  }
  return static_cast<int>(neg ? -v : v);
}

float Field_Reader::f(int w, int d) noexcept {
  const std::string_view f = field(w);
  // Plain decimals ("  -12.3450", "  100") are most fields: their digits as
  // one integer divided by a power of ten give the same double as the
  // general parse (both operands exact), at a fraction of its cost.
  {
    static constexpr double kTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    std::uint64_t m = 0;
    int digits = 0, frac = 0;
    bool point = false, neg = false, plain = true, sign = false, any = false;
    for (char ch : f) {
      if (ch == ' ') continue;
      if (is_digit(ch)) {
        any = true;
        // Leading zeros do not use up the 15 digits but still count as decimals after the point:
        // "0.0012" ends with m = 12 and frac = 4, giving 12 / 10000.
        if (m == 0 && ch == '0') {
          if (point) ++frac;
          continue;
        }
        // Fifteen digits stay below 2^53, so m converts to double without rounding. A longer
        // number goes to the general parse below.
        if (++digits > 15) {
          plain = false;
          break;
        }
        m = m * 10 + static_cast<std::uint64_t>(ch - '0');
        if (point) ++frac;
      } else if (ch == '.' && !point) {
        point = true;
      } else if ((ch == '-' || ch == '+') && !sign && !any && !point) {
        sign = true;
        neg = ch == '-';
      } else {
        plain = false;
        break;
      }
    }
    if (plain) {
      // Without a written point the last d digits are decimals: "1234" with d = 2 gives 12.34. A
      // written point overrides d.
      if (!point) frac = d;
      // Keeps the index inside kTen; more decimals than that take the general parse.
      if (frac <= 18) {
        const double v = static_cast<double>(m) / kTen[frac];
        return static_cast<float>(neg ? -v : v);
      }
    }
  }
  // Mantissa "[sign]digits[.digits]" and exponent "E|D[sign]digits" or
  // "sign digits", blanks left out; rebuilt as one text for the parser.
  std::array<char, 96> buf{};
  std::size_t n = 0;
  bool point = false, mant_digits = false, in_exp = false, exp_digits = false, exp_sign = false;
  int state_sign = 0;
  for (char ch : f) {
    if (ch == ' ') continue;
    // Leaves room for the two characters one step can add, the 'e' and a sign. Text that would
    // fill the buffer is refused rather than cut, since a cut number would look valid.
    if (n + 8 >= buf.size()) {
      ok_ = false;
      return 0.0f;
    }
    if (!in_exp) {
      if ((ch == '+' || ch == '-') && n == 0 && state_sign == 0) {
        state_sign = 1;
        buf[n++] = ch;
      } else if (is_digit(ch)) {
        mant_digits = true;
        buf[n++] = ch;
      } else if (ch == '.' && !point) {
        point = true;
        // A sign after the mantissa opens the exponent by itself: "1.5-3" becomes "1.5e-3", and
        // "1.5D+3" becomes "1.5e+3".
        buf[n++] = ch;
      } else if (ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd' || ch == '+' || ch == '-') {
        if (!mant_digits) {
          ok_ = false;
          return 0.0f;
        }
        in_exp = true;
        buf[n++] = 'e';
        if (ch == '+' || ch == '-') {
          buf[n++] = ch;
          exp_sign = true;
        }
      } else {
        ok_ = false;
        return 0.0f;
      }
    } else if ((ch == '+' || ch == '-') && !exp_sign && !exp_digits) {
      exp_sign = true;
      buf[n++] = ch;
    } else if (is_digit(ch)) {
      exp_digits = true;
      buf[n++] = ch;
    } else {
      ok_ = false;
      return 0.0f;
    }
  }
  if (in_exp && !exp_digits) {
    ok_ = false;
    return 0.0f;
  }
  if (!mant_digits) return 0.0f;  // blank, or a sign alone
  std::string_view text(buf.data(), n);
  double v = 0.0;
  if (const auto p = tavelox::textio::parse_double(text)) v = *p;
  else {
    ok_ = false;
    return 0.0f;
  }
  // Implied decimals also apply when an exponent is written: "125E1" with d = 2 is 1250 / 100 =
  // 12.5.
  if (!point && d > 0) v /= std::pow(10.0, d);
  // Checked before narrowing, because a double beyond the float range has no defined float value.
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    ok_ = false;
    return 0.0f;
  }
  return static_cast<float>(v);
}

// Gives the next token, moving on to later lines as needed. A run of separators counts as one, so
// ",," does not stand for an empty value. The view points into the line and lives only as long as
// its text.
bool Free_Reader::token(std::string_view& t) noexcept {
  while (line_ < lines_.size()) {
    const std::string_view l = lines_[line_];
    while (col_ < l.size() && is_separator(l[col_])) ++col_;
    if (col_ < l.size()) {
      const std::size_t b = col_;
      while (col_ < l.size() && !is_separator(l[col_])) ++col_;
      t = l.substr(b, col_ - b);
      // Marks that the current line has given a token. The reader stays on that line even when the
      // token was its last, and end_list relies on this.
      started_ = true;
      return true;
    }
    ++line_;
    col_ = 0;
    started_ = false;
  }
  return false;
}

// A token that does not parse is still consumed, and v keeps its old value on failure.
bool Free_Reader::number(double& v) noexcept {
  std::string_view t;
  if (!token(t)) return false;
  const auto p = tavelox::textio::parse_double(t);
  if (!p || !std::isfinite(*p)) return false;
  v = *p;
  return true;
}

bool Free_Reader::integer(int& v) noexcept {
  std::string_view t;
  if (!token(t)) return false;
  const auto p = tavelox::textio::parse_int(t);
  if (!p) return false;
  v = *p;
  return true;
}

// Drops what is left of a line that has given a token, so the next list starts on a fresh line:
// after two integers from "3 4 rest", "rest" is never read. If no token came from the current
// line, that line is kept.
void Free_Reader::end_list() noexcept {
  if (started_) ++line_;
  col_ = 0;
  started_ = false;
}

std::optional<double> First_Number(std::string_view text) noexcept {
  const std::string_view one[] = {text};
  Free_Reader r(one, 0);
  double v = 0.0;
  if (!r.number(v)) return std::nullopt;
  return v;
}

// The lines are views into file.text, so that text must not be changed while they are in use.
Open_Status Load_Text_File(std::string_view name, std::size_t cut, Text_File& file) {
  const std::filesystem::path path{std::string(name)};
  std::error_code ec;
  // With an error code, exists returns false on failure instead of throwing, so a path that cannot
  // be examined also counts as Missing.
  if (!std::filesystem::exists(path, ec)) return Open_Status::Missing;
  if (std::filesystem::is_directory(path, ec)) return Open_Status::Unreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return Open_Status::Unreadable;
  file.text.clear();
  if (const auto size = std::filesystem::file_size(path, ec); !ec) file.text.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) file.text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return Open_Status::Unreadable;
  file.lines.clear();
  file.lines.reserve(static_cast<std::size_t>(std::count(file.text.begin(), file.text.end(), '\n')) + 1);
  const std::string_view all(file.text);
  std::size_t b = 0;
  while (b < all.size()) {
    std::size_t e = all.find('\n', b);
    const bool last = e == std::string_view::npos;
    if (last) e = all.size();
    std::string_view l = all.substr(b, e - b);
    // The carriage return goes before the cut, so it never takes one of the columns kept.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.size() > cut) l = l.substr(0, cut);
    file.lines.push_back(l);
    // Steps over the newline; a newline ending the file therefore adds no empty last line.
    b = e + 1;
  }
  return Open_Status::Ok;
}

// "data/run.prf" gives "data" and "run.prf"; both slash forms separate. With no separator, or only
// one at the very start, the name stays whole and the directory is empty.
Name_Parts Split_Name(std::string_view name) {
  const std::string_view n = tx::trim_right(name);
  const std::size_t p = n.find_last_of("/\\");
  if (p == std::string_view::npos || p == 0) return {std::string(), std::string(n)};
  return {std::string(n.substr(0, p)), std::string(n.substr(p + 1))};
}

void Put_Message(std::string& message, std::string_view text) {
  if (message.empty()) message.assign(text);
  else tx::assign_padded(message, text);
}

bool Prf_Context::refuse(std::string_view what, std::size_t line_index) {
  return fail(std::string(what) + " (line " + tavelox::textio::fmt_i(static_cast<long long>(line_index) + 1, 0) +
              " of " + std::string(tx::trim_right(name)) + ")");
}

void Allocate_Points(Diffraction_Pattern_Type& mono, int npts, bool with_bgr, bool with_sigma) {
  const auto n = static_cast<std::size_t>(std::max(npts, 0));
  mono.Npts = npts;
  mono.X.assign(n, 0.0f);
  mono.Y.assign(n, 0.0f);
  mono.Ycalc.assign(n, 0.0f);
  mono.X_Allocated = mono.Y_Allocated = mono.Ycalc_Allocated = true;
  if (with_bgr) {
    mono.Bgr.assign(n, 0.0f);
    mono.Bgr_Allocated = true;
  }
  if (with_sigma) {
    mono.Sigma.assign(n, 0.0f);
    mono.Sigma_Allocated = true;
  }
}

// The arrays run in parallel, one entry per reflection, and must keep equal lengths.
void Allocate_Reflections(PRF_Profile_Type& prf, int nref) {
  const auto n = static_cast<std::size_t>(std::max(nref, 0));
  prf.Nref = nref;
  prf.Refl_Code.assign(n, 0);
  prf.Refl_Phase.assign(n, 0);
  prf.Refl_Pos.assign(n, 0.0f);
  prf.Refl_Label.assign(n, tx::FixedText<80>{});
  prf.Refl_Kindex.assign(n, 0);
}

// The minimum covers every point, but with outside_regions the maximum skips points in excluded
// regions, both ends included. The regions must already be corrected like X, or the comparison
// would mix two scales.
void Set_Intensity_Limits(Diffraction_Pattern_Type& mono, const PRF_Profile_Type& prf, bool outside_regions) {
  constexpr float kHuge = std::numeric_limits<float>::max();
  const std::size_t n = std::min({mono.X.size(), mono.Y.size(), mono.Ycalc.size(),
                                  static_cast<std::size_t>(std::max(mono.Npts, 0))});
  // Starting from 0 keeps the maximum from going negative when outside_regions is set.
  float lo = kHuge, hi = outside_regions ? 0.0f : -kHuge;
  const int nex = std::clamp(prf.Nexcl, 0, kMaxExcludedRegions);
  for (std::size_t i = 0; i < n; ++i) {
    lo = std::min({lo, mono.Y[i], mono.Ycalc[i]});
    bool inside = false;
    if (outside_regions) {
      for (int k = 0; k < nex && !inside; ++k)
        inside = prf.Excl_Min[static_cast<std::size_t>(k)] <= mono.X[i] &&
                 mono.X[i] <= prf.Excl_Max[static_cast<std::size_t>(k)];
    }
    if (!inside) hi = std::max({hi, mono.Y[i], mono.Ycalc[i]});
  }
  mono.Y_Min = lo;
  mono.Y_Max = hi;
}

namespace {

// Replaces whatever s held, so it must come before anything is appended.
void put_indices(std::string& s, int h, int k, int l, int phase) {
  s = " (";
  tavelox::textio::put_i(s, h, 3);
  tavelox::textio::put_i(s, k, 3);
  tavelox::textio::put_i(s, l, 3);
  s += ") ph:";
  tavelox::textio::put_i(s, phase, 2);
}

}  // namespace

tx::FixedText<80> Label_Indices(int h, int k, int l, int phase) {
  std::string s;
  put_indices(s, h, k, l, phase);
  return tx::FixedText<80>(s);
}

tx::FixedText<80> Label_Indices_Wave(int h, int k, int l, int phase, int wave) {
  std::string s;
  put_indices(s, h, k, l, phase);
  s += "  Lambda: ";
  tavelox::textio::put_i(s, wave, 2);
  return tx::FixedText<80>(s);
}

tx::FixedText<80> Label_Vector(int h, int k, int l, int phase, const std::array<float, 3>& kv, std::string_view gap,
                               int wave) {
  std::string s;
  put_indices(s, h, k, l, phase);
  s += ", nvk[";
  for (float c : kv) tavelox::textio::put_f(s, c, 7, 4);
  s += ']';
  s += gap;
  s += "Lambda: ";
  tavelox::textio::put_i(s, wave, 2);
  return tx::FixedText<80>(s);
}

tx::FixedText<80> Label_Peak(float intensity, float fwhm, float eta) {
  std::string s = " Intensity: ";
  tavelox::textio::put_f(s, intensity, 12, 4);
  s += "  Fwhm: ";
  tavelox::textio::put_f(s, fwhm, 12, 4);
  s += "  Eta:";
  tavelox::textio::put_f(s, eta, 12, 4);
  return tx::FixedText<80>(s);
}

tx::FixedText<80> Label_Distance(float d, std::string_view pair, int mult) {
  std::string s = " d=";
  tavelox::textio::put_f(s, d, 8, 4);
  s += ' ';
  s += pair;
  s += " mult=";
  tavelox::textio::put_i(s, mult, 4);
  return tx::FixedText<80>(s);
}

// Returns 0 when any number is out of range, so h = 130 yields 0 and never reaches
// Reflection_Code.
int Code_Of(int phase, int wave, int h, int k, int l) noexcept {
  auto fits = [](int v) { return v >= -128 && v <= 127; };
  if (!fits(h) || !fits(k) || !fits(l) || phase < 1 || phase > kMaxPhases || wave < 0 || wave > 7) return 0;
  return tavelox::reflections::Reflection_Code(phase, wave, h, k, l);
}

}  // namespace detail

}  // namespace plot::profile_tools
