// Single edit descriptors: digit generation through std::to_chars (exact,
// correctly rounded, ties to even on the binary value as gfortran's default
// rounding) with gfortran's layout rules on top, for the engine's data items
// and the public put_* / fmt_* forms. Layout rules are listed in textio_format.h.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "foundations/textio_format.h"
#include "foundations/textio_format_detail.h"

namespace tavelox::textio {

namespace detail {
void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(std::max(w, 1)), '*'); }
}  // namespace detail

namespace {

using detail::EStyle;
using detail::kMaxWidth;
using detail::put_stars;

constexpr int kMaxDigits = 400;   // significant digits ever generated
using DigitBuffer = std::array<char, 1200>;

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
  // In three columns gfortran drops the '+' of SP rather than print asterisks.
  if (w == 3 && !neg) return put_padded(out, w, "Inf");
  const char* s = neg ? "-Infinity" : (plus ? "+Infinity" : "Infinity");
  const int full = sign ? 9 : 8;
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
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific, n - 1);
  const char* p = buf.data();
  char* d = digits;
  for (; p != r.ptr && *p != 'e'; ++p)
    if (*p != '.') *d++ = *p;
  int expo = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, expo);
  return expo + 1;
}

struct Sign {
  bool neg;
  bool plus;
  int size() const { return (neg || plus) ? 1 : 0; }
  void put(std::string& out) const {
    if (neg) out.push_back('-');
    else if (plus) out.push_back('+');
  }
};

// The exponent part: letter and sign with e digits (e = 0: the default of two
// digits, or three without the letter; w = 0: as few digits as needed).
bool exponent_text(char* p, int& n, int x, int e, char letter, bool minimal) {
  const int ax = x < 0 ? -x : x;
  std::array<char, 12> digits{};
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), ax);
  const int nd = static_cast<int>(r.ptr - digits.data());
  n = 0;
  int width = 0;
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

// The choice between F and E editing for G, made as gfortran makes it: with
// comparisons in the value's own precision against 10^k * (1 - 0.5*10^-d),
// so a float just below a boundary (0.9995f with G10.3) may go to the next
// range ("1.00"). Returns the digits before the point for F editing, or -1
// for E editing.
template <typename T>
int g_range(T m, int d) {
  auto pow10 = [](int n) {
    T r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
  };
  const T exp_d = pow10(d);
  const T r = T(0.5);
  const T r_sc = 1 - r / exp_d;
  if (m == 0) return 0;
  if (m < T(0.1) * r_sc || r >= exp_d - m) return -1;
  for (int k = 0; k <= d; ++k)
    if (m < pow10(k) * r_sc) return k;
  return d;
}

int g_range_of(double v, int d, bool is_float) {
  return is_float ? g_range<float>(std::fabs(static_cast<float>(v)), d) : g_range<double>(std::fabs(v), d);
}

}  // namespace

namespace detail {

// Fw.d with scale factor k (the value times 10^k).
void edit_f(std::string& out, double v, int w, int d, int k, bool plus, bool keep_zero) {
  if (!std::isfinite(v)) return put_special(out, v, w, plus);
  if (w > kMaxWidth || d > kMaxWidth || d < 0) return put_stars(out, w);
  const double a = std::fabs(v);
  DigitBuffer buf;
  std::string_view ipart, fpart;
  std::array<char, kMaxWidth + 8> shifted;  // filled before use
  const int decimals = d + k;
  if (decimals >= 0 && decimals <= kMaxWidth + 400) {
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, decimals);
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
      const int point = static_cast<int>(ip.size()) + k;
      if (nd + 2 > static_cast<int>(shifted.size()) || point > nd) return put_stars(out, w);
      std::size_t n = 0;
      auto digit = [&](int i) { return i < static_cast<int>(ip.size()) ? ip[static_cast<std::size_t>(i)] : fp[static_cast<std::size_t>(i) - ip.size()]; };
      const int lead0 = point < 0 ? -point : 0;
      for (int i = 0; i < std::max(point, 0); ++i) shifted[n++] = digit(i);
      const std::size_t isz = n;
      for (int i = 0; i < lead0 && n < shifted.size(); ++i) shifted[n++] = '0';
      for (int i = std::max(point, 0); i < nd && n < shifted.size(); ++i) shifted[n++] = digit(i);
      ipart = std::string_view(shifted.data(), isz);
      fpart = std::string_view(shifted.data() + isz, std::min<std::size_t>(n - isz, static_cast<std::size_t>(d)));
    }
  } else if (decimals < 0) {
    // A negative scale factor with fewer decimals than |k|: the digits kept are
    // those of round(a / 10^-decimals), rounded on the exact decimal value
    // (ties to even), not on a times 10^k in binary: -3P,F5.2 of 15 is " 0.02".
    const double ip = std::floor(a);
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), ip, std::chars_format::fixed, 0);
    if (r.ec != std::errc()) return put_stars(out, w);
    const std::string_view all(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    const std::size_t drop = static_cast<std::size_t>(-decimals);
    const std::size_t nkeep = all.size() > drop ? all.size() - drop : 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < nkeep; ++i) shifted[n++] = all[i];
    // The dropped digits, with leading zeros when the integer part is shorter.
    auto dropped = [&](std::size_t i) {
      const std::size_t pad = drop - (all.size() - nkeep);
      return i < pad ? '0' : all[nkeep + i - pad];
    };
    bool up = dropped(0) > '5';
    if (dropped(0) == '5') {
      bool above = a != ip;
      for (std::size_t i = 1; i < drop && !above; ++i) above = dropped(i) != '0';
      up = above || (n > 0 && (shifted[n - 1] - '0') % 2 == 1);
    }
    if (up) {
      std::size_t i = n;
      while (i > 0 && shifted[i - 1] == '9') shifted[--i] = '0';
      if (i == 0) {
        std::copy_backward(shifted.begin(), shifted.begin() + static_cast<std::ptrdiff_t>(n),
                           shifted.begin() + static_cast<std::ptrdiff_t>(n) + 1);
        shifted[0] = '1';
        ++n;
      } else {
        ++shifted[i - 1];
      }
    }
    // The rounded integer holds d decimals: left-pad it with zeros to d digits.
    const std::size_t dd = static_cast<std::size_t>(d);
    if (n < dd) {
      std::copy_backward(shifted.begin(), shifted.begin() + static_cast<std::ptrdiff_t>(n),
                         shifted.begin() + static_cast<std::ptrdiff_t>(dd));
      std::fill_n(shifted.begin(), dd - n, '0');
      n = dd;
    }
    ipart = std::string_view(shifted.data(), n - dd);
    fpart = std::string_view(shifted.data() + (n - dd), dd);
  } else {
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
  int len = sign.size() + static_cast<int>(ipart.size()) + 1 + d;
  bool lead_zero = false;
  if (ipart.empty()) {
    if (d == 0 || keep_zero || (w > 0 && len + 1 <= w)) {
      lead_zero = true;
      ++len;
    }
  }
  if (w > 0 && len > w) return put_stars(out, w);
  if (w > 0) out.append(static_cast<std::size_t>(w - len), ' ');
  sign.put(out);
  if (lead_zero) out.push_back('0');
  out.append(ipart);
  out.push_back('.');
  out.append(fpart);
}

// Ew.dEe (with scale factor k), ESw.dEe, ENw.dEe.
void edit_e(std::string& out, double v, int w, int d, int e, int k, EStyle style, char letter, bool plus,
            bool is_float) {
  if (!std::isfinite(v)) return put_special(out, v, w, plus);
  if (w == 0 && d == 0) d = is_float ? 9 : 17;  // gfortran's E0.0: the kind's precision
  if (w > kMaxWidth || d > kMaxDigits || d < 0 || e > 9) return put_stars(out, w);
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
    before = k > 0 ? k : 0;
    n = k > 0 ? d + 1 : d + k;
  }
  if (a == 0.0) {
    if (style == EStyle::EN) n = d + 1, before = 1;
    std::fill_n(dig.begin(), n, '0');
    x = 0;
  } else if (style == EStyle::EN) {
    // The exponent of the unrounded value (17 digits cannot round up to the
    // next power of ten); when rounding to n digits carries over, the value
    // is that power of ten and the layout follows its exponent.
    const int x0 = significant(a, 17, dig.data());
    before = ((x0 - 1) % 3 + 3) % 3 + 1;
    n = before + d;
    int x1 = significant(a, n, dig.data());
    if (x1 != x0) {
      before = ((x1 - 1) % 3 + 3) % 3 + 1;
      n = before + d;
      dig[0] = '1';
      std::fill_n(dig.begin() + 1, n - 1, '0');
    }
    const int x0_final = x1;
    x = x0_final - before;
  } else {
    x = significant(a, n, dig.data()) - (style == EStyle::E ? k : before);
  }
  std::array<char, 16> ex{};
  int en = 0;
  // gfortran leaves out a zero exponent in E0.d-style minimal fields.
  const bool minimal = w == 0;
  if (!(minimal && x == 0) && !exponent_text(ex.data(), en, x, e, letter, minimal))
    return put_stars(out, w);
  const Sign sign{std::signbit(v), plus};
  const int lead0 = (style == EStyle::E && k < 0) ? -k : 0;
  int len = sign.size() + before + 1 + lead0 + (n - before) + en;
  bool lead_zero = false;
  // E0.d keeps the zero before the point while the field stays within what
  // gfortran reserves for the kind (12 characters of sign, digits and
  // exponent for a float, 21 for a double); longer ones go without it.
  const int reserve = is_float ? 12 : 21;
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

// Gw.dEe: F editing with d significant digits and e+2 trailing blanks in the
// F range, E editing otherwise. d < 0 (G0): the kind's full precision and no
// padding.
void edit_g(std::string& out, double v, int w, int d, int e, int k, bool plus, bool is_float) {
  if (!std::isfinite(v)) return put_special(out, v, w, plus);
  // gfortran takes G0.0 as G0.
  const bool g0 = d < 0 || (w == 0 && d == 0);
  if (g0) d = is_float ? 9 : 17;
  if (w > kMaxWidth || d > kMaxDigits) return put_stars(out, w);
  if (d == 0) return edit_e(out, v, w, d, e, k, EStyle::E, 'E', plus, is_float);
  const int before = g_range_of(v, d, is_float);
  if (before < 0) return edit_e(out, v, w, d, e, g0 ? 0 : k, EStyle::E, 'E', plus, is_float);
  int blanks = (w == 0) ? 0 : (e > 0 ? e + 2 : 4);
  if (blanks >= w && w > 0) blanks = w - 1;
  const int decimals = v == 0.0 ? d - 1 : d - before;
  const std::size_t start = out.size();
  edit_f(out, v, w == 0 ? 0 : w - blanks, decimals, 0, plus, w == 0);
  // A value too wide for the F part fills the whole field with asterisks.
  const char fill = (w > 0 && out.size() > start && out[start] == '*') ? '*' : ' ';
  out.append(static_cast<std::size_t>(blanks), fill);
}

void edit_i(std::string& out, long long v, int w, int m, bool plus) {
  if (w > kMaxWidth || m > kMaxWidth) return put_stars(out, w);
  const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::array<char, 24> digits{};
  int nd = 0;
  if (!(m == 0 && v == 0)) {
    nd = static_cast<int>(std::to_chars(digits.data(), digits.data() + digits.size(), mag).ptr - digits.data());
  }
  // Iw.0 of zero is all blanks whatever the sign mode, I0.0 one blank.
  if (nd == 0 && m == 0) return out.append(static_cast<std::size_t>(std::max(w, 1)), ' '), void();
  const int zeros = m > nd ? m - nd : 0;
  const Sign sign{v < 0, plus};
  const int len = sign.size() + zeros + nd;
  if (w > 0 && len > w) return put_stars(out, w);
  if (w > 0) out.append(static_cast<std::size_t>(w - len), ' ');
  sign.put(out);
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits.data(), static_cast<std::size_t>(nd));
}

void put_list_real(std::string& out, double v, bool is_float) {
  // 1PG16.9E2 for a float, 1PG25.17E3 for a double, as gfortran's defaults.
  const int w = is_float ? 16 : 25;
  const int d = is_float ? 9 : 17;
  const int e = is_float ? 2 : 3;
  if (!std::isfinite(v)) return put_special(out, v, w, false);
  const int before = g_range_of(v, d, is_float);
  if (before < 0) return edit_e(out, v, w, d - 1, e, 0, EStyle::ES, 'E', false, is_float);
  edit_f(out, v, w - e - 2, v == 0.0 ? d - 1 : d - before, 0, false);
  out.append(static_cast<std::size_t>(e + 2), ' ');
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Public single-value forms.
// ---------------------------------------------------------------------------
void put_i(std::string& out, long long v, int w, int m) { detail::edit_i(out, v, w, m, false); }
void put_f(std::string& out, double v, int w, int d) { detail::edit_f(out, v, w, d, 0, false); }
void put_f(std::string& out, float v, int w, int d) { detail::edit_f(out, v, w, d, 0, false); }
void put_e(std::string& out, double v, int w, int d, int e) { detail::edit_e(out, v, w, d, e, 0, EStyle::E, 'E', false, false); }
void put_e(std::string& out, float v, int w, int d, int e) { detail::edit_e(out, v, w, d, e, 0, EStyle::E, 'E', false, true); }
void put_es(std::string& out, double v, int w, int d, int e) { detail::edit_e(out, v, w, d, e, 0, EStyle::ES, 'E', false, false); }
void put_es(std::string& out, float v, int w, int d, int e) { detail::edit_e(out, v, w, d, e, 0, EStyle::ES, 'E', false, true); }
void put_en(std::string& out, double v, int w, int d, int e) { detail::edit_e(out, v, w, d, e, 0, EStyle::EN, 'E', false, false); }
void put_en(std::string& out, float v, int w, int d, int e) { detail::edit_e(out, v, w, d, e, 0, EStyle::EN, 'E', false, true); }
void put_g(std::string& out, double v, int w, int d, int e) { detail::edit_g(out, v, w, d, e, 0, false, false); }
void put_g(std::string& out, float v, int w, int d, int e) { detail::edit_g(out, v, w, d, e, 0, false, true); }
void put_a(std::string& out, std::string_view s, int w) {
  if (w < 0) return out.append(s), void();
  if (static_cast<int>(s.size()) >= w) return out.append(s.substr(0, static_cast<std::size_t>(w))), void();
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}
void put_l(std::string& out, bool v, int w) {
  if (w > 1) out.append(static_cast<std::size_t>(std::min(w, kMaxWidth) - 1), ' ');
  out.push_back(v ? 'T' : 'F');
}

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

}  // namespace tavelox::textio
