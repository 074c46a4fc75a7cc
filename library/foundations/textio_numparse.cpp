// Number reading through std::from_chars (never atof/strtod, which follow the locale).
#include "foundations/textio_numparse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>

#include "foundations/textio_fixed_text.h"

namespace tavelox::textio {
namespace {

// Blanks and tabs around a number are ignored, in any mix.
std::string_view strip(std::string_view text) noexcept {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// from_chars reports both overflow and underflow as out of range. Decides
// which from the decimal exponent of the first significant digit of a text
// that from_chars has accepted in full ("123.4e-5", "0.00012").
bool below_one(const char* p, const char* end) noexcept {
  if (p != end && *p == '-') ++p;
  long long int_digits = 0, index = 0, first = -1;
  bool point = false;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    if (!point) ++int_digits;
    if (first < 0 && *p != '0') first = index;
    ++index;
  }
  long long e = 0;
  bool eneg = false;
  if (p != end) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) eneg = *p++ == '-';
    for (; p != end; ++p) e = std::min(e * 10 + (*p - '0'), 100000LL);
  }
  // The value is about 0.d * 10^(int_digits - first + e).
  return first < 0 || int_digits - first + (eneg ? -e : e) <= 0;
}

// Normalises a real-number text for from_chars: strips blanks and a leading
// '+', maps D/Q exponent letters to 'e'. Rejects texts that from_chars would
// read only in part. Returns false when the text cannot be a number.
template <typename T>
std::optional<T> parse_real(std::string_view text) noexcept {
  text = strip(text);
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;

  // Copy into a small buffer with the exponent letter normalised; long texts
  // (rare: many digits) go through a heap string.
  std::array<char, 64> small{};
  std::string large;
  char* buf = small.data();
  if (body.size() + 1 > small.size()) {
    large.assign(body.size() + 1, '\0');
    buf = large.data();
  }
  std::size_t n = 0;
  if (negative) buf[n++] = '-';
  for (char c : body) {
    // 'E' too: below_one() looks for the exponent by its lower-case letter.
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q' || c == 'E') c = 'e';
    buf[n++] = c;
  }
  T value{};
  const auto [ptr, ec] = std::from_chars(buf, buf + n, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && ptr == buf + n && below_one(buf, buf + n)) {
    // Too small for the type: zero, as a Fortran read gives (overflow stays an error).
    return negative ? -T(0) : T(0);
  }
  if (ec != std::errc() || ptr != buf + n) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> parse_integer(std::string_view text) noexcept {
  text = strip(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  T value{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parse_double(std::string_view text) noexcept { return parse_real<double>(text); }
std::optional<float> parse_float(std::string_view text) noexcept { return parse_real<float>(text); }
std::optional<int> parse_int(std::string_view text) noexcept { return parse_integer<int>(text); }
std::optional<std::int64_t> parse_int64(std::string_view text) noexcept {
  return parse_integer<std::int64_t>(text);
}

}  // namespace tavelox::textio
