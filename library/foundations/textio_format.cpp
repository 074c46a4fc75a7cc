// Edit descriptors: digit generation through std::to_chars (exact, correctly
// rounded, ties to even on the binary value as gfortran's default rounding)
// with gfortran's layout rules on top; the format parser; and the engine that
// walks a parsed Format for output and input. Status values as in format.h.
#include "foundations/textio_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundations/textio_fixed_text.h"


namespace tavelox::textio {
namespace {

// number() hands back a value above this limit as soon as the digits pass it, so a caller can
// refuse a huge count with one comparison and the int never overflows. The editors repeat the test
// for widths that come through the put_ functions rather than through a parsed format.
constexpr int kMaxWidth = 1000;   // larger w or d print asterisks (or are rejected by parse)
// edit_e sizes its digit array from this with eight spare places: EN editing needs the most, up to
// three digits before the point plus d after it.
constexpr int kMaxDigits = 400;   // significant digits ever generated
using DigitBuffer = std::array<char, 1200>;

// A width of zero or less still gives one asterisk, so a failed edit in a minimal-width field
// stays visible.
void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(std::max(w, 1)), '*'); }

// Right-justifies text in w columns; w = 0 means no padding and no limit, so the text goes out as
// it is.
void put_padded(std::string& out, int w, std::string_view text) {
  if (w > 0 && static_cast<int>(text.size()) > w) return put_stars(out, w);
  if (w > 0) out.append(static_cast<std::size_t>(w) - text.size(), ' ');
  out.append(text);
}

// NaN and infinities as gfortran prints them.
void put_special(std::string& out, double v, int w, bool plus) {
  if (std::isnan(v)) {
    if (w > 0 && w < 3) return put_stars(out, w);
    return put_padded(out, w, "NaN");
  }
  const bool neg = std::signbit(v);
  const bool sign = neg || plus;
  const char* s = neg ? "-Infinity" : (plus ? "+Infinity" : "Infinity");
  const int full = sign ? 9 : 8;
  // The short form covers the five widths below the full one: 3 to 7 for Inf, 4 to 8 for -Inf or
  // +Inf. So -Infinity in width 8 prints as "    -Inf", in width 9 in full, and in width 3 as
  // asterisks.
  if (w == 0 || (w < full && w >= full - 5)) {
    const char* shortform = neg ? "-Inf" : (plus ? "+Inf" : "Inf");
    return put_padded(out, w, shortform);
  }
  if (w < full) return put_stars(out, w);
  put_padded(out, w, s);
}

// |v| rounded to n significant digits: digits[0..n) and the exponent x with
// |v| ~ 0.d1d2...dn * 10^x. v must be finite and non-zero.
int significant(double a, int n, char* digits) {
  DigitBuffer buf;
  // The precision counts digits after the first one, hence n - 1, and n must be at least 1.
  // Rounding may carry into the exponent: 9.996 with n = 3 gives "1.00e+01", so the digits are 100
  // and the result is 2, meaning 0.100 * 10^2.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific, n - 1);
  const char* p = buf.data();
  char* d = digits;
  for (; p != r.ptr && *p != 'e'; ++p)
    if (*p != '.') *d++ = *p;
  int expo = 0;
  // from_chars takes a minus sign but no plus sign, so a plus has to be stepped over by hand.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, expo);
  // to_chars puts one digit before the point, while callers expect the point before the first
  // digit; that shift makes the exponent one larger.
  return expo + 1;
}

// The sign column shared by the numeric editors. A minus wins over a requested plus, and size()
// must agree with what put() writes, because field lengths are added up before anything is output.
struct Sign {
  bool neg;
  bool plus;
  int size() const { return (neg || plus) ? 1 : 0; }
  void put(std::string& out) const {
    if (neg) out.push_back('-');
    else if (plus) out.push_back('+');
  }
};

// Fw.d with scale factor k (the value times 10^k).
void edit_f(std::string& out, double v, int w, int d, int k, bool plus, bool keep_zero = false) {
  if (!std::isfinite(v)) return put_special(out, v, w, plus);
  // This test must come before shifted and buf are used, since d decides how many characters go
  // into them.
  if (w > kMaxWidth || d > kMaxWidth || d < 0) return put_stars(out, w);
  const double a = std::fabs(v);
  DigitBuffer buf;
  std::string_view ipart, fpart;
  std::array<char, kMaxWidth + 8> shifted;  // filled before use
  // d decimals of v * 10^k are the same digits as d + k decimals of v. Asking to_chars for those
  // rounds the exact value once, without a multiplication that would round as well. With v =
  // 0.12345, k = 2, d = 1 it produces "0.123", which the shift below turns into 12.3.
  const int decimals = d + k;
  if (decimals >= 0 && decimals <= kMaxWidth + 400) {
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, decimals);
    // The buffer can be too small for a very large value with many decimals; to_chars then reports
    // an error and the field becomes asterisks.
    if (r.ec != std::errc()) return put_stars(out, w);
    std::string_view s(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    const std::size_t dot = s.find('.');
    std::string_view ip = s.substr(0, dot), fp = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    if (k == 0) {
      ipart = ip;
      fpart = fp;
    } else {
      // Move the point k places: digits = ip + fp, point after ip.size() + k.
      const int nd = static_cast<int>(ip.size() + fp.size());
      // The new place of the point in the joined digits. For 12.5 with k = -1 and d = 3 the text
      // is "12.50", the point moves from 2 to 1, and the parts become 1 and 250.
      const int point = static_cast<int>(ip.size()) + k;
      if (nd + 2 > static_cast<int>(shifted.size()) || point > nd) return put_stars(out, w);
      std::size_t n = 0;
      auto digit = [&](int i) { return i < static_cast<int>(ip.size()) ? ip[static_cast<std::size_t>(i)] : fp[static_cast<std::size_t>(i) - ip.size()]; };
      // A negative point lies left of all digits, so zeros fill the gap. For 12.3 with k = -4 and
      // d = 6 the text is "12.30" and the point is -2; two zeros and then 1230 give .001230.
      const int lead0 = point < 0 ? -point : 0;
      for (int i = 0; i < std::max(point, 0); ++i) shifted[n++] = digit(i);
      const std::size_t isz = n;
      for (int i = 0; i < lead0 && n < shifted.size(); ++i) shifted[n++] = '0';
      for (int i = std::max(point, 0); i < nd && n < shifted.size(); ++i) shifted[n++] = digit(i);
      ipart = std::string_view(shifted.data(), isz);
      fpart = std::string_view(shifted.data() + isz, std::min<std::size_t>(n - isz, static_cast<std::size_t>(d)));
    }
  } else {
    // Reached when k is so negative that d + k falls below zero, or when the number of decimals
    // would be huge. Here the value is scaled in floating point first, and to_chars rounds the
    // product.
    const double scaled = a * std::pow(10.0, k);
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), scaled, std::chars_format::fixed, d);
    if (r.ec != std::errc()) return put_stars(out, w);
    std::string_view s(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    const std::size_t dot = s.find('.');
    ipart = s.substr(0, dot);
    fpart = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  }
  while (!ipart.empty() && ipart.front() == '0') ipart.remove_prefix(1);
  // A negative value that rounds to zero keeps its sign, as gfortran prints it.
  const Sign sign{std::signbit(v), plus};
  // The fraction is counted as d characters, which is also what fpart holds in both branches
  // above; the 1 is the point.
  int len = sign.size() + static_cast<int>(ipart.size()) + 1 + d;
  bool lead_zero = false;
  // Leading zeros were stripped, so an empty integer part means a magnitude below one. The zero
  // before the point is optional: 0.5 prints as "0.50" in F4.2 but as ".50" in F3.2 and F0.2. With
  // d = 0 it is compulsory, since otherwise the field would be a bare point; keep_zero forces it
  // for G0.
  if (ipart.empty()) {
    if (d == 0 || keep_zero || (w > 0 && len + 1 <= w)) {
      lead_zero = true;
      ++len;
    }
  }
  // Checked after the optional zero is counted, and before any output, so that w - len below
  // cannot be negative and a field that does not fit leaves no partial text.
  if (w > 0 && len > w) return put_stars(out, w);
  if (w > 0) out.append(static_cast<std::size_t>(w - len), ' ');
  sign.put(out);
  if (lead_zero) out.push_back('0');
  out.append(ipart);
  out.push_back('.');
  out.append(fpart);
}

// The exponent part: letter and sign with e digits (e = 0: the default of two
// digits, or three without the letter; w = 0: as few digits as needed).
bool exponent_text(char* p, int& n, int x, int e, char letter, bool minimal) {
  const int ax = x < 0 ? -x : x;
  std::array<char, 12> digits{};
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), ax);
  const int nd = static_cast<int>(r.ptr - digits.data());
  n = 0;
  int width = 0;
  // The three layouts: minimal writes 7 as "E+7"; the default writes -5 as "E-05" and 123 as
  // "+123", both four columns wide; an explicit e = 3 writes 7 as "E+007". n returns the length
  // used.
  if (minimal && e <= 0) {
    width = nd;
    p[n++] = letter;
  } else if (e <= 0) {
    if (nd <= 2) {
      width = 2;
      p[n++] = letter;
    } else if (nd == 3) {
      width = 3;
    } else {
      // Four or more digits have no default layout; the caller prints asterisks, as it does below
      // when e is too small for the exponent.
      return false;
    }
  } else {
    if (nd > e) return false;
    width = e;
    p[n++] = letter;
  }
  p[n++] = x < 0 ? '-' : '+';
  for (int i = nd; i < width; ++i) p[n++] = '0';
  for (int i = 0; i < nd; ++i) p[n++] = digits[static_cast<std::size_t>(i)];
  return true;
}

// The styles differ in how many digits stand before the point: E puts k there (none for k <= 0),
// ES exactly one, and EN one to three so that the exponent is a multiple of three.
enum class EStyle { E, ES, EN };

// Ew.dEe (with scale factor k), ESw.dEe, ENw.dEe.
void edit_e(std::string& out, double v, int w, int d, int e, int k, EStyle style, char letter, bool plus,
            bool is_float) {
  if (!std::isfinite(v)) return put_special(out, v, w, plus);
  if (w == 0 && d == 0) d = is_float ? 9 : 17;  // gfortran's E0.0: the kind's precision
  if (w > kMaxWidth || d > kMaxDigits || d < 0 || e > 9) return put_stars(out, w);
  // These bounds also protect the arithmetic below: for k <= 0 at least one significant digit
  // remains (d + k >= 1), and for k > 0 the k digits before the point do not exceed the d + 1 that
  // are generated.
  if (style == EStyle::E && (k <= -d || k > d + 1)) return put_stars(out, w);
  const double a = std::fabs(v);
  std::array<char, kMaxDigits + 8> dig;  // filled before use
  int before = 0;  // digits before the point
  int x = 0;       // exponent written
  int n = 0;       // significant digits
  if (style == EStyle::ES) {
    before = 1;
    n = d + 1;
  } else if (style == EStyle::E) {
    // A positive k shows one significant digit more than k = 0 does: 1234.0 with d = 3 is
    // 0.123E+04 for k = 0 but 1.234E+03 for k = 1. A negative k gives up -k digits to the zeros
    // after the point.
    before = k > 0 ? k : 0;
    n = k > 0 ? d + 1 : d + k;
  }
  // Zero has no leading significant digit, and significant() requires a non-zero value, so its
  // digits and its exponent are set here directly.
  if (a == 0.0) {
    if (style == EStyle::EN) n = d + 1, before = 1;
    std::fill_n(dig.begin(), n, '0');
    x = 0;
  } else if (style == EStyle::EN) {
    // The exponent of the unrounded value (17 digits cannot round up to the
    // next power of ten); when rounding to n digits carries over, the value
    // is that power of ten and the layout follows its exponent.
    const int x0 = significant(a, 17, dig.data());
    // Maps the exponent to 1, 2 or 3 leading digits; adding 3 before the second remainder is
    // needed because % gives negative results for negative exponents. 12345 has x0 = 5, two
    // leading digits and exponent 3 (12.345E+03); 0.0123 has x0 = -1, again two digits, and
    // exponent -3 (12.3E-03).
    before = ((x0 - 1) % 3 + 3) % 3 + 1;
    n = before + d;
    int x1 = significant(a, n, dig.data());
    // Rounding carried into the next power of ten. 999.96 with d = 1 starts with three leading
    // digits, rounds to 1000 and so changes to one: 1.0E+03. The digits are refilled because n may
    // have grown, as for 9.96, which becomes 10.0E+00 with three digits instead of two.
    if (x1 != x0) {
      before = ((x1 - 1) % 3 + 3) % 3 + 1;
      n = before + d;
      dig[0] = '1';
      std::fill_n(dig.begin() + 1, n - 1, '0');
    }
    const int x0_final = x1;
    x = x0_final - before;
  } else {
    // significant() assumes the point before the first digit. Moving it right by k (E) or by one
    // (ES) lowers the exponent by as much; a negative k raises it.
    x = significant(a, n, dig.data()) - (style == EStyle::E ? k : before);
  }
  std::array<char, 16> ex{};
  int en = 0;
  // gfortran leaves out a zero exponent in E0.d-style minimal fields.
  const bool minimal = w == 0;
  // exponent_text fills ex and en, which the length below relies on. When it is skipped for a zero
  // exponent, en stays 0 and nothing is appended. A failure, such as a three-digit exponent with e
  // = 2, fills the field with asterisks.
  if (!(minimal && x == 0) && !exponent_text(ex.data(), en, x, e, letter, minimal))
    return put_stars(out, w);
  const Sign sign{std::signbit(v), plus};
  const int lead0 = (style == EStyle::E && k < 0) ? -k : 0;
  // For E with k <= 0 the part after the point is always d long: -k zeros plus d + k digits.
  int len = sign.size() + before + 1 + lead0 + (n - before) + en;
  bool lead_zero = false;
  // E0.d keeps the zero before the point while the field stays within what
  // gfortran reserves for the kind (12 characters of sign, digits and
  // exponent for a float, 21 for a double); longer ones go without it.
  const int reserve = is_float ? 12 : 21;
  // en - 2 is the number of exponent digits once letter and sign are taken off. For a double with
  // d = 17 and E+12 the sum is 17 + 2 = 19, so the zero stays; with d = 20 it is 22 and the zero
  // goes. In a field of given width the zero needs a spare column.
  if (before == 0 && ((w == 0 && sign.size() + d + std::max(en - 2, 0) <= reserve) || (w > 0 && len + 1 <= w))) {
    lead_zero = true;
    ++len;
  }
  if (w > 0 && len > w) return put_stars(out, w);
  if (w > 0) out.append(static_cast<std::size_t>(w - len), ' ');
  sign.put(out);
  if (lead_zero) out.push_back('0');
  out.append(dig.data(), static_cast<std::size_t>(before));
  out.push_back('.');
  out.append(static_cast<std::size_t>(lead0), '0');
  out.append(dig.data() + before, static_cast<std::size_t>(n - before));
  out.append(ex.data(), static_cast<std::size_t>(en));
}

// The choice between F and E editing for G, made as gfortran makes it: with
// comparisons in the value's own precision against 10^k * (1 - 0.5*10^-d),
// so a float just below a boundary (0.9995f with G10.3) may go to the next
// range ("1.00"). Returns the digits before the point for F editing, or -1
// for E editing.
template <typename T>
int g_range(T m, int d) {
  // Powers are built by repeated multiplication in T, so that the comparisons below run in the
  // precision of the value itself.
  auto pow10 = [](int n) {
    T r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
  };
  const T exp_d = pow10(d);
  const T r = T(0.5);
  const T r_sc = 1 - r / exp_d;
  // Zero counts as lying in the F range; callers give it d - 1 decimals, so that its one digit
  // before the point counts as significant.
  if (m == 0) return 0;
  // Below 0.1 or at 10^d - 0.5 and above, the value rounds out of the F range. The upper test
  // subtracts m from 10^d instead of subtracting the half from 10^d.
  if (m < T(0.1) * r_sc || r >= exp_d - m) return -1;
  // The smallest k whose limit exceeds m is the number of integer digits after rounding. With d =
  // 3 the limits are 0.9995, 9.995, 99.95 and 999.5, so 12.5 gives 2 and is then printed with 3 -
  // 2 = 1 decimal.
  for (int k = 0; k <= d; ++k)
    if (m < pow10(k) * r_sc) return k;
  return d;
}

// Values travel as double even when they came from a float; casting back restores the float
// exactly and selects the comparisons in float.
int g_range_of(double v, int d, bool is_float) {
  return is_float ? g_range<float>(std::fabs(static_cast<float>(v)), d) : g_range<double>(std::fabs(v), d);
}

// Gw.dEe: F editing with d significant digits and e+2 trailing blanks in the
// F range, E editing otherwise. d < 0 (G0): the kind's full precision and no
// padding.
void edit_g(std::string& out, double v, int w, int d, int e, int k, bool plus, bool is_float) {
  if (!std::isfinite(v)) return put_special(out, v, w, plus);
  const bool g0 = d < 0;
  if (g0) d = is_float ? 9 : 17;
  if (w > kMaxWidth || d > kMaxDigits) return put_stars(out, w);
  // Without significant digits there is no F range to choose, so the value goes to E editing,
  // which picks its own d when w is 0 too.
  if (d == 0) return edit_e(out, v, w, d, e, k, EStyle::E, 'E', plus, is_float);
  const int before = g_range_of(v, d, is_float);
  // The scale factor takes effect in the E range alone: the F branch below passes 0 for it, so a
  // value there prints unscaled. G0 ignores it in both.
  if (before < 0) return edit_e(out, v, w, d, e, g0 ? 0 : k, EStyle::E, 'E', plus, is_float);
  // The blanks stand where E editing would put its exponent: four columns for "E+dd", or e + 2. In
  // G10.3 the value 12.5 becomes "  12.5" in six columns followed by four blanks, so F and E
  // results line up.
  int blanks = (w == 0) ? 0 : (e > 0 ? e + 2 : 4);
  // Leaves at least one column for the F part; a remaining width of 0 would mean minimal width to
  // edit_f and break the field length.
  if (blanks >= w && w > 0) blanks = w - 1;
  const int decimals = v == 0.0 ? d - 1 : d - before;
  // out may already hold earlier text, so the check for asterisks has to look at the first
  // character of this field.
  const std::size_t start = out.size();
  edit_f(out, v, w == 0 ? 0 : w - blanks, decimals, 0, plus, w == 0);
  // A value too wide for the F part fills the whole field with asterisks.
  const char fill = (w > 0 && out.size() > start && out[start] == '*') ? '*' : ' ';
  out.append(static_cast<std::size_t>(blanks), fill);
}

void edit_i(std::string& out, long long v, int w, int m, bool plus) {
  if (w > kMaxWidth || m > kMaxWidth) return put_stars(out, w);
  // Negating in unsigned arithmetic also works for the most negative long long, whose magnitude
  // does not fit the signed type.
  const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::array<char, 24> digits{};
  int nd = 0;
  // With m = 0 the value zero has no digits at all; any other combination has at least one.
  if (!(m == 0 && v == 0)) {
    nd = static_cast<int>(std::to_chars(digits.data(), digits.data() + digits.size(), mag).ptr - digits.data());
  }
  // m is the minimum number of digits, and a negative m asks for nothing. -42 with I6.4 gets two
  // zeros and prints as " -0042".
  const int zeros = m > nd ? m - nd : 0;
  const Sign sign{v < 0, plus};
  const int len = sign.size() + zeros + nd;
  if (w > 0 && len > w) return put_stars(out, w);
  if (w == 0 && len == 0) return;
  if (w > 0) out.append(static_cast<std::size_t>(w - len), ' ');
  if (nd == 0 && zeros == 0) return;
  sign.put(out);
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits.data(), static_cast<std::size_t>(nd));
}

}  // namespace

namespace detail {

void put_list_real(std::string& out, double v, bool is_float) {
  // 1PG16.9E2 for a float, 1PG25.17E3 for a double, as gfortran's defaults.
  const int w = is_float ? 16 : 25;
  const int d = is_float ? 9 : 17;
  const int e = is_float ? 2 : 3;
  if (!std::isfinite(v)) return put_special(out, v, w, false);
  const int before = g_range_of(v, d, is_float);
  // One digit stands before the point in ES, so d - 1 decimals keep the same d significant digits
  // as the F branch.
  if (before < 0) return edit_e(out, v, w, d - 1, e, 0, EStyle::ES, 'E', false, is_float);
  // The F part gets the width less the exponent's e + 2 columns, which are then filled with
  // blanks. The longest text, a sign, "0." and d digits, fills it exactly: 12 columns for a float
  // and 20 for a double.
  edit_f(out, v, w - e - 2, v == 0.0 ? d - 1 : d - before, 0, false);
  out.append(static_cast<std::size_t>(e + 2), ' ');
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Public single-value forms.
// ---------------------------------------------------------------------------
void put_i(std::string& out, long long v, int w, int m) { edit_i(out, v, w, m, false); }
void put_f(std::string& out, double v, int w, int d) { edit_f(out, v, w, d, 0, false); }
// The float widens to double without change and d is given by the caller, so F editing needs no
// flag for the kind, unlike E and G below.
void put_f(std::string& out, float v, int w, int d) { edit_f(out, v, w, d, 0, false); }
void put_e(std::string& out, double v, int w, int d, int e) { edit_e(out, v, w, d, e, 0, EStyle::E, 'E', false, false); }
// The last argument marks the value as a float: it sets the number of digits for E0.0 and how long
// a minimal-width field may get before it drops the zero before the point.
void put_e(std::string& out, float v, int w, int d, int e) { edit_e(out, v, w, d, e, 0, EStyle::E, 'E', false, true); }
void put_es(std::string& out, double v, int w, int d, int e) { edit_e(out, v, w, d, e, 0, EStyle::ES, 'E', false, false); }
void put_es(std::string& out, float v, int w, int d, int e) { edit_e(out, v, w, d, e, 0, EStyle::ES, 'E', false, true); }
void put_en(std::string& out, double v, int w, int d, int e) { edit_e(out, v, w, d, e, 0, EStyle::EN, 'E', false, false); }
void put_en(std::string& out, float v, int w, int d, int e) { edit_e(out, v, w, d, e, 0, EStyle::EN, 'E', false, true); }
void put_g(std::string& out, double v, int w, int d, int e) { edit_g(out, v, w, d, e, 0, false, false); }
void put_g(std::string& out, float v, int w, int d, int e) { edit_g(out, v, w, d, e, 0, false, true); }
// A negative w writes the whole text. Otherwise the field has exactly w columns: a longer text
// keeps its leftmost characters and a shorter one is right-justified, so "abc" gives "ab" for w =
// 2 and "  abc" for w = 5.
void put_a(std::string& out, std::string_view s, int w) {
  if (w < 0) return out.append(s), void();
  if (static_cast<int>(s.size()) >= w) return out.append(s.substr(0, static_cast<std::size_t>(w))), void();
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}
// The letter appears even when w is below 1, and the padding is capped at kMaxWidth columns in
// total.
void put_l(std::string& out, bool v, int w) {
  if (w > 1) out.append(static_cast<std::size_t>(std::min(w, kMaxWidth) - 1), ' ');
  out.push_back(v ? 'T' : 'F');
}

// The fmt_ functions append to a fresh string through the put_ function of the same letter, so
// both families follow one set of layout rules.
std::string fmt_i(long long v, int w, int m) { std::string s; put_i(s, v, w, m); return s; }
std::string fmt_f(double v, int w, int d) { std::string s; put_f(s, v, w, d); return s; }
std::string fmt_f(float v, int w, int d) { std::string s; put_f(s, v, w, d); return s; }
std::string fmt_e(double v, int w, int d, int e) { std::string s; put_e(s, v, w, d, e); return s; }
std::string fmt_e(float v, int w, int d, int e) { std::string s; put_e(s, v, w, d, e); return s; }
std::string fmt_es(double v, int w, int d, int e) { std::string s; put_es(s, v, w, d, e); return s; }
std::string fmt_es(float v, int w, int d, int e) { std::string s; put_es(s, v, w, d, e); return s; }
std::string fmt_en(double v, int w, int d, int e) { std::string s; put_en(s, v, w, d, e); return s; }
std::string fmt_en(float v, int w, int d, int e) { std::string s; put_en(s, v, w, d, e); return s; }
std::string fmt_g(double v, int w, int d, int e) { std::string s; put_g(s, v, w, d, e); return s; }
std::string fmt_g(float v, int w, int d, int e) { std::string s; put_g(s, v, w, d, e); return s; }
std::string fmt_a(std::string_view s, int w) { std::string o; put_a(o, s, w); return o; }
std::string fmt_l(bool v, int w) { std::string s; put_l(s, v, w); return s; }

// ---------------------------------------------------------------------------
// Format parsing.
// ---------------------------------------------------------------------------
struct FormatParser {
  std::string_view text;
  std::size_t pos = 0;
  // Collects the items, the pool of literal text and the first error while parsing; Format::parse
  // takes it over at the end.
  Format f;

  void skip() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  // Moves pos to the next non-blank character and returns it in lower case, or '\0' at the end.
  // Setting bit 0x20 leaves digits and the punctuation used in formats unchanged, since they have
  // that bit already.
  char peek() {
    skip();
    return pos < text.size() ? static_cast<char>(text[pos] | 0x20) : '\0';
  }
  bool fail(std::string_view what) {
    // The first message wins, so an outer caller that fails afterwards cannot hide the cause. The
    // column counts within the text after its outer parentheses were removed. The result is always
    // false, so that callers can return it directly.
    if (f.error_.empty()) {
      f.error_ = "Format: ";
      f.error_ += what;
      f.error_ += " at column " + std::to_string(pos + 1);
    }
    return false;
  }
  // An unsigned number, -1 when none.
  int number() {
    skip();
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return -1;
    int v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Stops before another digit could overflow the int; the digits left over do not matter to a
      // caller that refuses the number.
      if (v > kMaxWidth) return kMaxWidth + 1;
      v = v * 10 + (text[pos++] - '0');
      // Blanks between digits are skipped too, so "1 0" reads as 10.
      skip();
    }
    return v;
  }
  bool add(Format::Item it) {
    f.items_.push_back(it);
    return true;
  }

  // Parses what follows the letter of a data descriptor: w, .d or .m, and Ee. An absent w stays
  // -1, which the sinks tell apart from a written 0.
  bool data(Format::Op op, int repeat) {
    Format::Item it;
    it.op = op;
    it.repeat = repeat < 0 ? 1 : repeat;
    it.w = number();
    if (it.w > kMaxWidth) return fail("field width too large");
    const bool real = op == Format::Op::F || op == Format::Op::E || op == Format::Op::D ||
                      op == Format::Op::ES || op == Format::Op::EN;
    if (peek() == '.') {
      if (op == Format::Op::A || op == Format::Op::L || it.w < 0) return fail("unexpected '.'");
      ++pos;
      const int second = number();
      if (second < 0 || second > kMaxWidth) return fail("expected a number after '.'");
      if (op == Format::Op::I) it.m = second;
      else it.d = second;
      if (peek() == 'e' && op != Format::Op::I && op != Format::Op::F && op != Format::Op::D) {
        ++pos;
        it.e = number();
        if (it.e <= 0 || it.e > 9) return fail("bad exponent width");
      }
    }
    // The real descriptors need both numbers: F8 fails because d is missing, while F0.3 passes
    // because a written width of 0 is not the same as none.
    if (real && (it.w < 0 || it.d < 0)) {
      if (!(op == Format::Op::F || op == Format::Op::E || op == Format::Op::ES || op == Format::Op::EN) ||
          it.w != 0 || it.d < 0)
        return fail("expected w.d");
    }
    // G may stand alone or as G0, but once it has a positive width it needs d as well, even if the
    // item later turns out to be an integer.
    if (op == Format::Op::G && it.w > 0 && it.d < 0) return fail("expected w.d");
    if (op == Format::Op::L && it.w == 0) return fail("L needs a width");
    // The engine consults this before starting the format over for remaining items; without a data
    // descriptor that would go on without using any.
    f.has_data_ = true;
    return add(it);
  }

  bool literal(char quote) {
    ++pos;
    std::string lit;
    while (true) {
      if (pos >= text.size()) return fail("unterminated text");
      // A doubled quote stands for one quote character, so 'it''s' stores it's. This loop reads
      // text directly and not through peek(), which would drop blanks and change the case.
      if (text[pos] == quote) {
        if (pos + 1 < text.size() && text[pos + 1] == quote) {
          lit.push_back(quote);
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      lit.push_back(text[pos++]);
    }
    Format::Item it;
    it.op = Format::Op::Literal;
    // The item stores an offset and a length into the common pool instead of the text itself;
    // control() in OutSink fetches it again through Format::literal.
    it.m = static_cast<std::int32_t>(f.pool_.size());
    it.w = static_cast<std::int32_t>(lit.size());
    f.pool_ += lit;
    return add(it);
  }

  // A list of items up to ')' (inside a group) or the end.
  bool list(int depth) {
    // This bounds the recursion here and also the engine's stack: at most 32 groups can be open,
    // and run_format has 40 frames.
    if (depth > 32) return fail("groups nested too deep");
    // True at the start and after a comma, where another comma would mean an empty item. An empty
    // list passes.
    bool need_item = true;
    while (true) {
      char c = peek();
      // At depth 0 the end of the text closes the list; inside a group it means that the ')' is
      // missing.
      if (c == '\0') return depth == 0 ? true : fail("missing ')'");
      if (c == ')') {
        if (depth == 0) return fail("unbalanced ')'");
        return true;
      }
      if (c == ',') {
        if (need_item) return fail("empty item");
        ++pos;
        need_item = true;
        continue;
      }
      // The comma may be left out before or after a slash, a colon or a text, and after a scale
      // factor, so "1pe12.4" and "i3/i3" are accepted but "i3 i3" is not.
      if (!need_item && c != '/' && c != ':' && c != '\'' && c != '"' && f.items_.back().op != Format::Op::Scale &&
          f.items_.back().op != Format::Op::Slash && f.items_.back().op != Format::Op::Colon &&
          f.items_.back().op != Format::Op::Literal)
        return fail("expected ','");
      if (!item(depth)) return false;
      need_item = false;
    }
  }

  bool item(int depth) {
    using Op = Format::Op;
    char c = peek();
    bool negative = false, has_sign = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      has_sign = true;
      ++pos;
    }
    // The meaning of this number depends on the letter after it: a repeat count, the scale for P,
    // the columns for X or the length for H. That is why the checks wait until the letter is
    // known.
    const int n = number();
    if (n > kMaxWidth) return fail("number too large");
    c = peek();
    if (has_sign && (n < 0 || c != 'p')) return fail("a sign belongs to a scale factor");
    // 0P resets the scale and 0X moves nowhere, so zero is allowed for these two.
    if (n == 0 && c != 'p' && c != 'x') return fail("zero repeat count");
    switch (c) {
      case '(': {
        ++pos;
        const std::size_t open = f.items_.size();
        Format::Item it;
        it.op = Op::GroupOpen;
        it.repeat = n < 0 ? 1 : n;
        add(it);
        // Each later group at the outermost level overwrites this, so it ends up at the last such
        // group, which is where the format resumes when items remain.
        if (depth == 0) f.reversion_ = open;
        // list() returns with pos on the ')' it stopped at, which is why the step over it follows
        // here.
        if (!list(depth + 1)) return false;
        ++pos;  // ')'
        Format::Item close;
        close.op = Op::GroupClose;
        close.m = static_cast<std::int32_t>(open);
        add(close);
        // add() stored a copy, so the opening item is completed through its index. It now points
        // just past the closing item, and the closing item points back to it.
        f.items_[open].m = static_cast<std::int32_t>(f.items_.size());
        return true;
      }
      case '\'':
      case '"':
        if (n >= 0) return fail("repeat count before text");
        return literal(text[pos]);
      case '/': {
        ++pos;
        Format::Item it;
        it.op = Op::Slash;
        it.repeat = n < 0 ? 1 : n;
        return add(it);
      }
      case ':':
        ++pos;
        return add(Format::Item{Op::Colon});
      case 'p': {
        if (n < 0) return fail("scale factor needs a number");
        ++pos;
        Format::Item it;
        it.op = Op::Scale;
        // For P the w field holds the signed scale factor, not a width.
        it.w = negative ? -n : n;
        return add(it);
      }
      case 'x': {
        ++pos;
        Format::Item it;
        it.op = Op::X;
        it.w = n < 0 ? 1 : n;
        return add(it);
      }
      case 'h': {
        // The n characters after H are taken unchanged, blanks and quotes included: 5Hab, c stores
        // "ab, c". The length check has to come before the copy.
        if (n <= 0) return fail("H needs a count");
        ++pos;
        if (pos + static_cast<std::size_t>(n) > text.size()) return fail("H text runs past the end");
        Format::Item it;
        it.op = Op::Literal;
        it.m = static_cast<std::int32_t>(f.pool_.size());
        it.w = n;
        f.pool_.append(text.substr(pos, static_cast<std::size_t>(n)));
        pos += static_cast<std::size_t>(n);
        return add(it);
      }
      default:
        break;
    }
    ++pos;
    // Looks at a possible second letter without consuming it. The branches for two-letter
    // descriptors step over it before they read the numbers that follow.
    const char c2 = peek();
    auto positioning = [&](Op op) {
      if (n >= 0) return fail("repeat count before T");
      Format::Item it;
      it.op = op;
      it.w = number();
      // T counts columns from 1, so T0 is refused, while TL0 and TR0 are harmless moves by
      // nothing.
      if (it.w < 0 || (op == Op::T && it.w == 0)) return fail("T needs a position");
      return add(it);
    };
    auto control = [&](Op op) {
      if (n >= 0) return fail("repeat count before a control descriptor");
      return add(Format::Item{op});
    };
    switch (c) {
      case 'i': return data(Op::I, n);
      case 'f': return data(Op::F, n);
      case 'd': return data(Op::D, n);
      case 'a': return data(Op::A, n);
      case 'l': return data(Op::L, n);
      case 'g': return data(Op::G, n);
      case 'e':
        if (c2 == 's') return ++pos, data(Op::ES, n);
        if (c2 == 'n') return ++pos, data(Op::EN, n);
        return data(Op::E, n);
      case 't':
        if (c2 == 'l') return ++pos, positioning(Op::TL);
        if (c2 == 'r') return ++pos, positioning(Op::TR);
        return positioning(Op::T);
      case 's':
        // SP asks for plus signs; both S and SS return to the default without them.
        if (c2 == 'p') return ++pos, control(Op::SignPlus);
        if (c2 == 's') ++pos;
        return control(Op::SignDefault);
      case 'b':
        if (c2 == 'n') return ++pos, control(Op::BlankNull);
        if (c2 == 'z') return ++pos, control(Op::BlankZero);
        return fail("unknown edit descriptor");
      default:
        --pos;
        return fail("unknown edit descriptor");
    }
  }
};

Format Format::parse(std::string_view text) {
  FormatParser p;
  // Strip one pair of outer parentheses: "(i3,f8.3)" and "i3,f8.3" are the same.
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  bool outer = false;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    // Only when the first '(' closes at the very end.
    int depth = 0;
    char quote = 0;
    outer = true;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      // Parentheses inside quoted text do not count. The scan is needed because "(i3),(f8.3)" also
      // begins and ends with parentheses: its first one closes at the fourth character, so the
      // text is kept whole.
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0 && i + 1 != t.size()) outer = false;
      if (!outer) break;
    }
  }
  // A view into the caller's text, used during the parse alone; texts that must last are copied to
  // the pool.
  p.text = outer ? t.substr(1, t.size() - 2) : t;
  p.list(0);
  // On an error the caller gets a fresh Format with just the message, so no half-built list of
  // items gets out.
  if (!p.f.error_.empty()) {
    Format bad;
    bad.error_ = p.f.error_;
    return bad;
  }
  for (std::size_t i = p.f.reversion_; i < p.f.items_.size(); ++i) {
    const Op op = p.f.items_[i].op;
    // Relies on the order of the Op values, with the data descriptors up to and including L;
    // run_format makes the same comparison.
    if (op <= Op::L) p.f.reversion_has_data_ = true;
  }
  // p.f is a member and not a local variable, so without std::move the return would copy it.
  return std::move(p.f);
}


// ---------------------------------------------------------------------------
// The engine: walks the descriptors, repeats groups, reverts, and hands each
// data descriptor with its item index to the sink.
// ---------------------------------------------------------------------------
namespace {

// Walks the items with pc, while done counts the values passed on. The sink supplies data(),
// control() and next_record(), so output and input share the rules for repeats, groups and
// reversion. A non-zero status from data() or next_record() ends the walk at once.
template <typename Sink>
int run_format(const Format& f, std::size_t n_items, Sink& sink) {
  using Op = Format::Op;
  if (!f.ok()) return kIoBadFormat;
  const std::span<const Format::Item> items = f.items();
  struct Frame {
    std::size_t open;
    int left;
  };
  std::array<Frame, 40> stack;  // entries below depth are set
  std::size_t depth = 0;
  std::size_t done = 0;
  std::size_t pc = 0;
  // Nested repeat counts could ask for an absurd amount of work ("(999(999(999x)))");
  // stop such a format instead of running for ever.
  long long budget = 20'000'000;
  while (true) {
    if (--budget < 0) return kIoBadFormat;
    if (pc == items.size()) {
      if (done == n_items) return 0;
      // Items are left, but the part that would be repeated cannot take any; going back would
      // produce records without end.
      if (!f.has_data_edit() || !f.reversion_has_data_edit()) return kIoNoDataEdit;
      if (const int st = sink.next_record(); st != 0) return st;
      // Resumes at the group's opening item, so its repeat count applies again. With "i3,2(f5.1)"
      // and five items the first record takes one integer and two reals, and the second takes two
      // reals.
      pc = f.reversion_start();
      depth = 0;
      continue;
    }
    const Format::Item& it = items[pc];
    switch (it.op) {
      case Op::GroupOpen:
        stack[depth++] = Frame{pc, it.repeat};
        ++pc;
        break;
      case Op::GroupClose:
        if (depth == 0) return kIoBadFormat;
        if (--stack[depth - 1].left > 0) {
          // Goes to the item after the opening one; landing on the opening item itself would push
          // a second frame for the same group.
          pc = stack[depth - 1].open + 1;
        } else {
          --depth;
          ++pc;
        }
        break;
      case Op::Colon:
        // Ends the transfer here if nothing is left to edit, so that text after the colon is not
        // written for a missing item.
        if (done == n_items) return 0;
        ++pc;
        break;
      case Op::Slash:
        for (int r = 0; r < it.repeat; ++r)
          if (const int st = sink.next_record(); st != 0) return st;
        ++pc;
        break;
      default:
        if (it.op <= Op::L) {
          for (int r = 0; r < it.repeat; ++r) {
            // Without a colon the walk ends at the first data descriptor that finds no item, so
            // texts before that descriptor are still processed.
            if (done == n_items) return 0;
            if (const int st = sink.data(it, done++); st != 0) return st;
          }
        } else {
          sink.control(f, it);
        }
        ++pc;
        break;
    }
  }
}

// Output: the current record with a position that T, TL, TR and X move.
struct OutSink {
  std::span<const OutItem> items;
  // Either this or text must be set, as finish_record() writes through text when this is null.
  std::vector<std::string>* records = nullptr;  // finished records (or null: joined into text)
  std::string* text = nullptr;
  std::string rec;
  // Counts from 0 and may lie beyond the end of rec; the gap is filled when something is placed
  // there.
  std::size_t pos = 0;
  // The scale and the plus setting hold across records until another descriptor changes them.
  int scale = 0;
  bool plus = false;
  int status = 0;
  std::string field;

  void place(std::string_view s) {
    // Blanks for skipped columns are added here, just before text follows, so an X at the end of a
    // record leaves no trailing blanks.
    if (pos > rec.size()) rec.append(pos - rec.size(), ' ');
    // After T or TL the text may overlap what is there: "XYZ" at position 4 of "abcdef" replaces
    // two characters and appends one, giving "abcdXYZ".
    const std::size_t over = std::min(s.size(), rec.size() - pos);
    rec.replace(pos, over, s.substr(0, over));
    rec.append(s.substr(over));
    pos += s.size();
  }
  void finish_record() {
    if (records != nullptr) {
      records->push_back(rec);
    } else {
      // The newline goes between records, so the joined text does not end with one added here.
      if (!first) text->push_back('\n');
      text->append(rec);
    }
    first = false;
    rec.clear();
    pos = 0;
  }
  bool first = true;
  int next_record() {
    finish_record();
    return 0;
  }
  void control(const Format& f, const Format::Item& it) {
    using Op = Format::Op;
    switch (it.op) {
      case Op::X:
      case Op::TR: pos += static_cast<std::size_t>(it.w); break;
      // A move to the left stops at the first column, which also keeps the unsigned position from
      // wrapping around.
      case Op::TL: pos -= std::min(pos, static_cast<std::size_t>(it.w)); break;
      case Op::T: pos = static_cast<std::size_t>(it.w - 1); break;
      case Op::Literal: place(f.literal(it)); break;
      case Op::Scale: scale = it.w; break;
      case Op::SignPlus: plus = true; break;
      case Op::SignDefault: plus = false; break;
      default: break;
    }
  }
  void mismatch(int w) {
    put_stars(field, w);
    // Remembers a mismatch but lets the transfer go on, so the other items are still edited and
    // the caller learns of it at the end.
    if (status == 0) status = kIoTypeMismatch;
  }
  int data(const Format::Item& it, std::size_t index) {
    using Op = Format::Op;
    field.clear();
    const OutItem::Value& v = items[index].value;
    const int w = it.w < 0 ? 0 : it.w;
    const bool is_int = std::holds_alternative<long long>(v) || std::holds_alternative<int>(v);
    const long long iv = std::holds_alternative<long long>(v) ? std::get<long long>(v)
                         : std::holds_alternative<int>(v)   ? std::get<int>(v)
                                                            : 0;
    const bool is_real = std::holds_alternative<double>(v) || std::holds_alternative<float>(v);
    const bool is_float = std::holds_alternative<float>(v);
    // Integers are converted as well, because the real descriptors accept them.
    const double rv = std::holds_alternative<double>(v) ? std::get<double>(v)
                      : is_float                        ? static_cast<double>(std::get<float>(v))
                                                        : static_cast<double>(iv);
    switch (it.op) {
      case Op::I:
        if (is_int) edit_i(field, iv, w, it.m, plus);
        else mismatch(w);
        break;
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::ES:
      case Op::EN:
        if (!is_int && !is_real) {
          mismatch(w);
        } else if (it.op == Op::F) {
          edit_f(field, rv, w, it.d, scale, plus);
        } else {
          const EStyle style = it.op == Op::ES ? EStyle::ES : it.op == Op::EN ? EStyle::EN : EStyle::E;
          edit_e(field, rv, w, it.d, it.e, scale, style, it.op == Op::D ? 'D' : 'E', plus, is_float);
        }
        break;
      case Op::G:
        // An integer under G is edited like Iw: d and the exponent width are ignored, and -1 asks
        // for no minimum digits.
        if (is_int) edit_i(field, iv, w, -1, plus);
        else if (is_real) edit_g(field, rv, w, it.w <= 0 && it.d < 0 ? -1 : it.d, it.e, scale, plus, is_float);
        else if (std::holds_alternative<bool>(v)) put_l(field, std::get<bool>(v), w <= 0 ? 1 : w);
        else put_a(field, std::get<std::string_view>(v), it.w <= 0 ? -1 : w);
        break;
      case Op::A:
        // The raw width is passed on because -1, no width, means the whole text to put_a, whereas
        // 0 would write nothing.
        if (std::holds_alternative<std::string_view>(v)) put_a(field, std::get<std::string_view>(v), it.w);
        else mismatch(w);
        break;
      case Op::L:
        if (std::holds_alternative<bool>(v)) put_l(field, std::get<bool>(v), w < 1 ? 1 : w);
        else mismatch(w);
        break;
      default:
        break;
    }
    place(field);
    return 0;
  }
};

}  // namespace

int write(std::string& out, const Format& f, std::span<const OutItem> items) {
  // out is emptied before editing, so a text item must not be a view into out itself.
  out.clear();
  OutSink sink;
  sink.items = items;
  sink.text = &out;
  const int st = run_format(f, items.size(), sink);
  if (st == kIoBadFormat) return st;
  // The engine leaves the last record open, so it is finished here, also when the walk stopped for
  // lack of a data descriptor.
  sink.finish_record();
  // A status that stopped the walk goes before a type mismatch that was merely remembered.
  return st != 0 ? st : sink.status;
}

std::string write(const Format& f, std::span<const OutItem> items) {
  std::string out;
  // The status is dropped in this form: a mismatch shows as asterisks in the text, and a bad
  // format gives an empty string.
  write(out, f, items);
  return f.ok() ? out : std::string();
}
std::string write(const Format& f, std::initializer_list<OutItem> items) {
  return write(f, std::span<const OutItem>(items.begin(), items.size()));
}

std::vector<std::string> write_records(const Format& f, std::span<const OutItem> items) {
  std::vector<std::string> records;
  OutSink sink;
  sink.items = items;
  sink.records = &records;
  if (run_format(f, items.size(), sink) == kIoBadFormat) return records;
  sink.finish_record();
  return records;
}
std::vector<std::string> write_records(const Format& f, std::initializer_list<OutItem> items) {
  return write_records(f, std::span<const OutItem>(items.begin(), items.size()));
}

int write(int unit, const Format& f, std::span<const OutItem> items) {
  std::vector<std::string> records;
  OutSink sink;
  sink.items = items;
  sink.records = &records;
  const int st = run_format(f, items.size(), sink);
  if (st == kIoBadFormat) return st;
  sink.finish_record();
  // Output starts after all records have been edited, so a bad format writes nothing to the unit.
  // The first record that cannot be written ends the loop, and its status is returned.
  for (const std::string& r : records)
    if (const int ws = write_record(unit, r); ws != 0) return ws;
  return st != 0 ? st : sink.status;
}
int write(int unit, const Format& f, std::initializer_list<OutItem> items) {
  return write(unit, f, std::span<const OutItem>(items.begin(), items.size()));
}
std::string write(std::string_view format_text, std::initializer_list<OutItem> items) {
  // The text is parsed on every call; a caller that formats in a loop can parse once and pass the
  // Format.
  return write(Format::parse(format_text), items);
}
int write(int unit, std::string_view format_text, std::initializer_list<OutItem> items) {
  return write(unit, Format::parse(format_text), items);
}

// ---------------------------------------------------------------------------
// Input.
// ---------------------------------------------------------------------------
namespace detail {

namespace {

// Splits a real-number text into its parts; false when it is not one.
struct RealText {
  bool neg = false;
  std::string_view mant;  // digits with an optional point
  bool point = false;
  bool has_exp = false;
  long long expo = 0;
  // Counts digits without the point, so a lone sign or point can be told from a number.
  int mant_digits = 0;
};

bool split_real(std::string_view s, RealText& r) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.neg = s[i++] == '-';
  const std::size_t m0 = i;
  // A second point ends the mantissa and is then rejected as the start of an exponent.
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == '.' && !r.point))) {
    if (s[i] == '.') r.point = true;
    else ++r.mant_digits;
    ++i;
  }
  r.mant = s.substr(m0, i - m0);
  // Returns true even without digits, as for an empty field or a lone sign; read_real_t turns that
  // into zero. Digits are compulsory once an exponent follows.
  if (i == s.size()) return true;
  if (r.mant_digits == 0) return false;
  char c = static_cast<char>(s[i] | 0x20);
  if (c == 'e' || c == 'd' || c == 'q') {
    // The letter is optional when the exponent has a sign: 1.5+3 means the same as 1.5E+3. A sign
    // is left in place here for the step below.
    ++i;
  } else if (c != '+' && c != '-') {
    return false;
  }
  bool eneg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
  if (i == s.size()) return false;
  long long e = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // Stops growing once it is far outside the range of a double, which avoids overflow, while the
    // remaining characters are still checked to be digits.
    if (e < 1000000) e = e * 10 + (s[i] - '0');
  }
  r.has_exp = true;
  r.expo = eneg ? -e : e;
  return true;
}

template <typename T>
int read_real_t(std::string_view field, int d, int k, T& value) {
  RealText r;
  if (!split_real(field, r)) return kIoBadData;
  if (r.mant_digits == 0) {
    // A blank field, or a lone sign: zero (as gfortran reads it, unsigned).
    value = T(0);
    return 0;
  }
  long long e = r.expo;
  // Without a point the last d digits are decimals: "12345" under F5.2 is 123.45. A point in the
  // field overrides d.
  if (!r.point) e -= d;
  // On input the scale factor divides by 10^k, but not when the field has its own exponent: "1.5"
  // under 2P reads as 0.015. Adjusting the exponent instead of the value means that from_chars
  // rounds just once.
  if (!r.has_exp) e -= k;
  // Number text for from_chars: "-mant e<exp>".
  std::array<char, 96> small;  // filled before use
  std::string large;
  // The mantissa plus room for the sign, two added zeros, the letter and the longest long long
  // with its own sign.
  const std::size_t need = r.mant.size() + 24;
  char* buf = small.data();
  if (need > small.size()) {
    large.assign(need, '\0');
    buf = large.data();
  }
  std::size_t n = 0;
  if (r.neg) buf[n++] = '-';
  // Gives the point a digit on either side, so ".5" becomes "0.5" and "5." becomes "5.0".
  if (r.mant.front() == '.') buf[n++] = '0';
  for (char c : r.mant) buf[n++] = c;
  if (r.mant.back() == '.') buf[n++] = '0';
  // Written even for an exponent of zero, because the scientific form of from_chars requires one.
  buf[n++] = 'e';
  const auto ep = std::to_chars(buf + n, buf + need, e);
  n = static_cast<std::size_t>(ep.ptr - buf);
  T v{};
  const auto res = std::from_chars(buf, buf + n, v, std::chars_format::scientific);
  if (res.ec == std::errc::result_out_of_range) {
    // Out of range either way: decide by the decimal exponent of the first
    // significant digit. Tiny values become zero as Fortran reads them;
    // huge ones are an error rather than an infinity.
    const std::size_t first = r.mant.find_first_of("123456789");
    if (first == std::string_view::npos) {
      value = r.neg ? -T(0) : T(0);
      return 0;
    }
    const std::size_t dot = r.mant.find('.');
    const long long int_digits = static_cast<long long>(dot == std::string_view::npos ? r.mant.size() : dot);
    const long long mag = e + int_digits - static_cast<long long>(first) - (dot != std::string_view::npos && first > dot ? 1 : 0);
    // The sign decides: 1.0E-400 gives -399 and reads as zero with its sign kept, whereas 1.0E400
    // gives 401 and reports an overflow without touching value.
    if (mag < 0) {
      value = r.neg ? -T(0) : T(0);
      return 0;
    }
    return kIoOverflow;
  }
  // Requires the whole text to be consumed, so that a number with leftover characters is not
  // accepted.
  if (res.ec != std::errc() || res.ptr != buf + n) return kIoBadData;
  value = v;
  return 0;
}

}  // namespace

int read_real(std::string_view field, int d, int k, double& value) { return read_real_t(field, d, k, value); }
int read_real(std::string_view field, int d, int k, float& value) { return read_real_t(field, d, k, value); }

int read_integer(std::string_view s, long long lo, long long hi, long long& value) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // An empty text reads as zero; numeric() delivers one for a blank field.
  if (i == s.size()) {
    if (neg || !s.empty()) return kIoBadData;  // a lone sign
    value = 0;
    return 0;
  }
  // Accumulate negatively so that the most negative value fits.
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return kIoBadData;
    const int digit = s[i] - '0';
    // Tests before multiplying whether v * 10 - digit would pass the minimum. The division
    // truncates towards zero, so the bound is exact: after 922337203685477580 a last digit of 8
    // passes and a 9 overflows.
    if (v < (std::numeric_limits<long long>::min() + digit) / 10) return kIoOverflow;
    v = v * 10 - digit;
  }
  if (!neg) {
    // Compared before the negation, because the most negative value has no positive counterpart;
    // it is caught here even when hi is the largest long long.
    if (v < -hi) return kIoOverflow;
    v = -v;
  }
  if (v < lo || v > hi) return kIoOverflow;
  value = v;
  return 0;
}

void assign_text(std::string& target, std::string_view text) {
  // An empty string has no length of its own and takes the text's; any other keeps its length and
  // is padded or cut.
  if (target.empty()) target.assign(text);
  else assign_padded(target, text);
}
void assign_text(std::span<char> target, std::string_view text) {
  const std::size_t n = std::min(target.size(), text.size());
  std::copy_n(text.begin(), n, target.begin());
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(n), target.end(), ' ');
}

}  // namespace detail

namespace {

// Where further records come from.
struct RecordSource {
  // Views the caller's record, which must stay alive for the whole read.
  std::string_view first;
  std::span<const std::string> rest;  // records after the first
  int unit = 0;                       // > 0: read further records from the unit
  // Holds the unit's current record, since the sink's rec is just a view of it.
  std::string storage;
};

struct InSink {
  std::span<const InItem> items;
  RecordSource* src = nullptr;
  std::string_view rec;
  std::size_t pos = 0;
  std::size_t next = 0;  // next index into src->rest
  int scale = 0;
  bool blank_zero = false;
  // Backs the view that numeric() returns, which therefore lasts until the next call of numeric().
  std::string compact;

  int next_record() {
    pos = 0;
    if (src->unit > 0) {
      const int st = read_record(src->unit, src->storage);
      // Set again after each read because the string's storage may have moved.
      rec = src->storage;
      return st;
    }
    if (next >= src->rest.size()) return kIostatEnd;
    rec = src->rest[next++];
    return 0;
  }
  void control(const Format&, const Format::Item& it) {
    using Op = Format::Op;
    switch (it.op) {
      case Op::X:
      case Op::TR: pos += static_cast<std::size_t>(it.w); break;
      case Op::TL: pos -= std::min(pos, static_cast<std::size_t>(it.w)); break;
      case Op::T: pos = static_cast<std::size_t>(it.w - 1); break;
      // A text in the format skips as many columns on input; the characters there are not
      // compared.
      case Op::Literal: pos += static_cast<std::size_t>(it.w); break;
      case Op::Scale: scale = it.w; break;
      case Op::BlankNull: blank_zero = false; break;
      case Op::BlankZero: blank_zero = true; break;
      default: break;
    }
  }
  // The next w characters; beyond the record's end they read as blanks.
  std::string_view take(std::size_t w) {
    // pos may lie past the end of the record after X, T or an earlier field; clamping it keeps
    // substr within range.
    const std::size_t start = std::min(pos, rec.size());
    const std::size_t end = std::min(pos + w, rec.size());
    // Advances by the full width even when the record is shorter: from position 3 of "12345" a
    // width of 5 yields "45" and leaves pos at 8, so that later fields keep their columns.
    pos += w;
    return rec.substr(start, end - start);
  }
  // A numeric field without its blanks (BN) or with blanks after the first
  // character as zeros (BZ); the padding past the record's end stays blank.
  std::string_view numeric(std::size_t w) {
    const std::string_view raw = take(w);
    compact.clear();
    const std::size_t lead = raw.find_first_not_of(' ');
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (c == ' ' || c == '\t') {
        // Blanks before the first character are dropped in both modes. "1 2 " in four columns
        // reads as 12 with BN and as 1020 with BZ.
        if (blank_zero && lead != std::string_view::npos && i > lead) compact.push_back('0');
      } else {
        compact.push_back(c);
      }
    }
    return compact;
  }
  int data(const Format::Item& it, std::size_t index) {
    using Op = Format::Op;
    const InItem& target = items[index];
    const std::size_t w = it.w < 0 ? 0 : static_cast<std::size_t>(it.w);
    switch (it.op) {
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::ES:
      case Op::EN:
      case Op::G: {
        if (w == 0) return kIoBadFormat;  // I0, F0.d, G0 are output forms
        if (std::holds_alternative<int*>(target) || std::holds_alternative<long long*>(target)) {
          if (it.op != Op::I && it.op != Op::G) return kIoTypeMismatch;
          long long v = 0;
          const bool small = std::holds_alternative<int*>(target);
          // The limits of the target's type go along, so a number too large for an int reports an
          // overflow instead of being cut by the cast below.
          const int st = detail::read_integer(numeric(w), small ? std::numeric_limits<int>::min() : std::numeric_limits<long long>::min(),
                                              small ? std::numeric_limits<int>::max() : std::numeric_limits<long long>::max(), v);
          if (st != 0) return st;
          if (small) *std::get<int*>(target) = static_cast<int>(v);
          else *std::get<long long*>(target) = v;
          return 0;
        }
        if (it.op == Op::I) return kIoTypeMismatch;
        const int d = it.d < 0 ? 0 : it.d;
        if (std::holds_alternative<double*>(target)) return detail::read_real(numeric(w), d, scale, *std::get<double*>(target));
        if (std::holds_alternative<float*>(target)) return detail::read_real(numeric(w), d, scale, *std::get<float*>(target));
        if (it.op != Op::G) return kIoTypeMismatch;
        if (std::holds_alternative<bool*>(target)) return read_logical(take(w), *std::get<bool*>(target));
        return read_text(it, target);
      }
      case Op::L:
        if (!std::holds_alternative<bool*>(target)) return kIoTypeMismatch;
        return read_logical(take(w), *std::get<bool*>(target));
      case Op::A:
        return read_text(it, target);
      default:
        return 0;
    }
  }
  static int read_logical(std::string_view field, bool& value) {
    std::size_t i = field.find_first_not_of(' ');
    if (i != std::string_view::npos && field[i] == '.') ++i;
    // Covers a blank field too, as npos is larger than any size. After an optional point just the
    // first letter counts, so T, .TRUE. and true are equal.
    if (i >= field.size()) return kIoBadData;
    const char c = static_cast<char>(field[i] | 0x20);
    if (c != 't' && c != 'f') return kIoBadData;
    value = c == 't';
    return 0;
  }
  int read_text(const Format::Item& it, const InItem& target) {
    std::size_t len = 0;
    if (std::holds_alternative<std::string*>(target)) len = std::get<std::string*>(target)->size();
    else if (std::holds_alternative<std::span<char>>(target)) len = std::get<std::span<char>>(target).size();
    else return kIoTypeMismatch;
    // Without a width the field is as long as the target, and an empty string takes the rest of
    // the record. An explicit width may be larger or smaller than the target.
    std::size_t w = it.w > 0 ? static_cast<std::size_t>(it.w) : len;
    if (it.w <= 0 && len == 0) w = rec.size() > pos ? rec.size() - pos : 0;
    std::string_view field = take(w);
    std::string padded_field;
    // take() cuts at the end of the record, so the missing blanks are added before the rightmost
    // characters are chosen. "abcd" read with A6 into three characters becomes "abcd  " and then
    // "d  "; padded_field is declared outside this block because field goes on viewing it.
    if (field.size() < w) {
      padded_field.assign(field);
      padded_field.append(w - field.size(), ' ');
      field = padded_field;
    }
    // Aw with w > len keeps the rightmost len characters.
    if (len > 0 && w > len) field = field.substr(w - len);
    if (std::holds_alternative<std::string*>(target)) detail::assign_text(*std::get<std::string*>(target), field);
    else detail::assign_text(std::get<std::span<char>>(target), field);
    return 0;
  }
};

int read_from(const Format& f, RecordSource& src, std::span<const InItem> items) {
  InSink sink;
  sink.items = items;
  sink.src = &src;
  // Tested before a record is fetched, so a bad format does not consume one from the unit.
  if (!f.ok()) return kIoBadFormat;
  if (src.unit > 0) {
    if (const int st = sink.next_record(); st != 0) return st;
  } else {
    sink.rec = src.first;
  }
  // Targets are filled as the walk proceeds, so after an error the items before the failing one
  // already have their new values.
  return run_format(f, items.size(), sink);
}

}  // namespace

int read(const Format& f, std::string_view record, std::span<const InItem> items) {
  RecordSource src;
  // No further records are given, so a slash, or items left over after the format's end, leads to
  // kIostatEnd.
  src.first = record;
  return read_from(f, src, items);
}
int read(const Format& f, std::string_view record, std::initializer_list<InItem> items) {
  return read(f, record, std::span<const InItem>(items.begin(), items.size()));
}
int read(const Format& f, std::span<const std::string> records, std::span<const InItem> items) {
  if (records.empty()) return kIostatEnd;
  RecordSource src;
  src.first = records.front();
  // The first record is handed over separately, and next_record() goes through the others in
  // order.
  src.rest = records.subspan(1);
  return read_from(f, src, items);
}
int read(const Format& f, std::span<const std::string> records, std::initializer_list<InItem> items) {
  return read(f, records, std::span<const InItem>(items.begin(), items.size()));
}
int read(int unit, const Format& f, std::span<const InItem> items) {
  RecordSource src;
  src.unit = unit;
  // Zero marks an in-memory source in RecordSource, so such a unit would be read as an empty
  // record instead of being refused.
  if (unit <= 0) return kIoBadUnit;
  return read_from(f, src, items);
}
int read(int unit, const Format& f, std::initializer_list<InItem> items) {
  return read(unit, f, std::span<const InItem>(items.begin(), items.size()));
}
int read(std::string_view format_text, std::string_view record, std::initializer_list<InItem> items) {
  return read(Format::parse(format_text), record, items);
}

}  // namespace tavelox::textio
