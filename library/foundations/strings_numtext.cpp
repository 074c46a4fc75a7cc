// Strings module: fraction, value(esd) and fixed-width real texts. Every number
// goes through the formatted-text layer (gfortran's rounding and asterisks);
// integers and fractions are recognised with the maths module's tolerance.
// Sets no error state: a text too short for its result is cut.
#include "foundations/strings_numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"

namespace tavelox::strings {

namespace {

using textio::assign_padded;
using textio::trim;
using textio::trim_right;

// Non-blank characters move left in order, blanks fill the end; the length stays.
void squeeze_blanks(std::string& s) noexcept {
  std::size_t k = 0;
  for (const char c : s)
    if (c != ' ') s[k++] = c;
  std::fill(s.begin() + static_cast<std::ptrdiff_t>(k), s.end(), ' ');
}

// The constants that tell the narrow form from the wide one.
struct FractionRules {
  int max_numerator;
  int max_denominator;
  int int_positive_width;   // after the '+'
  int int_other_width;
  int dec_positive_width;   // after the '+'
  int dec_positive_decimals;
  int dec_negative_width;
  int dec_negative_decimals;
};

constexpr FractionRules kNarrow{9, 9, 2, 3, 7, 3, 8, 4};
constexpr FractionRules kWide{24, 24, 3, 4, 9, 4, 10, 4};

// The scalar text without blanks, at its own length.
std::string fraction_text(float x, const FractionRules& r) {
  std::string out;
  // The tolerance tests pass a difference that is not a number, so a value
  // that is not finite goes straight to the decimal form ("NaN", "Inf").
  const bool finite = std::isfinite(x);
  if (finite && maths::Is_Integer_R(x)) {
    const int n = nint(x);
    if (x > 0.0f) {
      out = "+";
      textio::put_i(out, n, r.int_positive_width);
    } else {
      textio::put_i(out, n, r.int_other_width);
    }
  } else {
    const float a = std::fabs(x);
    // The numerator runs outside so that 1/2 comes before 2/4.
    for (int p = 1; finite && p <= r.max_numerator && out.empty(); ++p) {
      for (int q = 2; q <= r.max_denominator; ++q) {
        if (maths::Below_Tolerance_R(static_cast<float>(p) / static_cast<float>(q) - a)) {
          out = x > 0.0f ? "+" : "-";
          textio::put_i(out, p, 0);
          out += '/';
          textio::put_i(out, q, 0);
          break;
        }
      }
    }
    if (out.empty()) {
      if (x > 0.0f) {
        out = "+";
        textio::put_f(out, x, r.dec_positive_width, r.dec_positive_decimals);
      } else {
        textio::put_f(out, x, r.dec_negative_width, r.dec_negative_decimals);
      }
    }
  }
  squeeze_blanks(out);
  out.resize(textio::len_trim(out));
  return out;
}

// Components at fixed places of '(', c, ',', c, ',', c, ')', each c a field of
// `field` characters, then all blanks removed.
std::string fraction_vector_text(const Vec3<float>& v, const FractionRules& r, std::size_t field) {
  std::string all(3 * field + 4, ' ');
  all.front() = '(';
  all.back() = ')';
  for (std::size_t i = 0; i < 3; ++i) {
    std::string c = textio::padded(fraction_text(v[i], r), field);
    // Positive components carry no sign inside a vector.
    const std::size_t plus = c.find('+');
    if (plus != std::string::npos) c[plus] = ' ';
    std::copy(c.begin(), c.end(), all.begin() + static_cast<std::ptrdiff_t>(1 + i * (field + 1)));
    if (i < 2) all[(i + 1) * (field + 1)] = ',';
  }
  squeeze_blanks(all);
  return all;
}

// The value as the formatted layer writes a single-precision real by default:
// seven significant digits (G15.7), left-adjusted and trimmed.
std::string default_real_text(float value) {
  return std::string(trim(textio::fmt_g(value, 15, 7)));
}

}  // namespace

void Fraction_Text(float x, std::string& text) { assign_padded(text, fraction_text(x, kNarrow)); }

void Fraction_Text_Wide(float x, std::string& text) { assign_padded(text, fraction_text(x, kWide)); }

void Fraction_Vector_Text(const Vec3<float>& v, std::string& text) {
  // Built apart and then cut, so that a text shorter than the 28 columns of
  // the template is filled as far as it goes instead of written past.
  assign_padded(text, fraction_vector_text(v, kNarrow, 8));
}

void Fraction_Vector_Text_Wide(const Vec3<float>& v, std::string& text) {
  assign_padded(text, fraction_vector_text(v, kWide, 10));
}

void Value_Std_Text(float value, float std_, std::string& text) {
  // The bound is the single-precision 1.0e-7, compared strictly.
  constexpr float kNoDeviation = 1.0e-7f;
  float s = std::fabs(std_);
  std::string t;
  if (!(s >= kNoDeviation) || !std::isfinite(s)) {
    // No deviation to show: a NaN or infinite one is treated as none, since
    // the digit loop below would never end or would give no digits.
    if (std::fabs(value) > 999999.0f) {
      t = default_real_text(value);
    } else {
      t = std::string(trim(textio::fmt_f(value, 16, 5)));
    }
    assign_padded(text, t);
  } else {
    // Decimals: the fewest multiplications by 10 that bring the deviation to 2
    // or more, so a deviation with leading digit 1 keeps two digits.
    int k = 0;
    while (s < 2.0f) {
      s = 10.0f * s;
      ++k;
    }
    // The digits of the rounded deviation (through F0.0, which also serves
    // deviations beyond the range of a 32-bit integer).
    std::string digits = textio::fmt_f(static_cast<double>(anint(s)), 0, 0);
    if (!digits.empty() && digits.back() == '.') digits.pop_back();

    const int L = static_cast<int>(default_real_text(value).size());
    int w = (L - k < 6) ? k + 6 : L;
    // Never narrower than the fixed form needs (sign, integer digits, point
    // and k decimals): seven significant digits leave no room for the sign
    // of -12345.678 with three decimals, which came out as asterisks.
    const double whole = std::floor(std::fabs(static_cast<double>(value)) + 0.5 * std::pow(10.0, -k));
    const int int_digits = whole >= 1.0 ? static_cast<int>(std::floor(std::log10(whole))) + 1 : 1;
    w = std::max(w, (value < 0.0f ? 1 : 0) + int_digits + 1 + k);
    t = std::string(trim(textio::fmt_f(value, w, k)));
    if (!t.empty() && t.back() == '.') t.pop_back();
    t += '(';
    const int p = static_cast<int>(t.size());
    const int lim = static_cast<int>(text.size()) - p - 1;
    std::string out;
    if (static_cast<int>(digits.size()) > lim) {
      // Not enough room: the value loses its last character and the digits
      // are cut to what fits.
      out = t.substr(0, static_cast<std::size_t>(std::max(p - 2, 0)));
      out += '(';
      out += digits.substr(0, static_cast<std::size_t>(std::max(lim, 0)));
      out += ')';
    } else {
      out = t + digits + ")";
    }
    assign_padded(text, out);
    squeeze_blanks(text);
  }
  // Non-negative values get one leading blank so that signs line up.
  if (!text.empty() && text.front() != '-') {
    const std::string body(trim_right(text));
    assign_padded(text, " " + body);
  }
}

std::string Real_To_Text(float x, int w) {
  constexpr int kLength = 40;
  std::string out(kLength, ' ');
  w = std::clamp(w, 0, kLength);
  if (w == 0) return out;
  const auto put = [&](std::string_view field) {
    std::copy(field.begin(), field.end(), out.begin());
  };
  if (std::isnan(x) || std::isinf(x)) {
    if (w < 3) {
      put(std::string(static_cast<std::size_t>(w), '*'));
    } else {
      const std::string_view mark = std::isnan(x) ? "NaN" : "INF";
      std::copy(mark.begin(), mark.end(), out.begin() + (w - 3));
    }
    return out;
  }
  // The nudged value only chooses between the forms and the decimals.
  const float y = x + 0.001f;
  const int r = y > 0.0f ? 0 : 1;
  const int digits = w - 1 - r;  // the integer digits the columns leave
  // The limit 10^digits - 1 as the 32-bit original formed it (an integer
  // power, then single precision) where that fits, and in double beyond, so
  // that wide fields neither overflow an integer nor a float.
  double limit = -1.0;
  if (digits >= 0 && digits <= 18) {
    std::int64_t p = 1;
    for (int i = 0; i < digits; ++i) p *= 10;
    limit = static_cast<double>(static_cast<float>(p - 1));
  } else if (digits > 18) {
    limit = std::pow(10.0, digits);
  }
  float v = std::fabs(y);
  if (static_cast<double>(v) > limit) {
    // At least one digit: an exponent form without digits (Ew.0) is not a number.
    int d = w - r - 6;
    if (d < 1) d = 1;
    put(textio::fmt_e(x, w, d));
    return out;
  }
  int g = 2;
  do {
    v = v / 10.0f;
    ++g;
  } while (v > 1.0f);
  put(textio::fmt_f(x, w, std::max(w - g, 0)));
  return out;
}

}  // namespace tavelox::strings
