// Number reading through std::from_chars (never atof/strtod, which follow the locale).
#include "foundations/numparse.h"

#include <array>
#include <charconv>
#include <string>
#include <system_error>

#include "foundations/fixed_text.h"

namespace tavelox::textio {
namespace {

// Normalises a real-number text for from_chars: strips blanks and a leading
// '+', maps D/Q exponent letters to 'e'. Rejects texts that from_chars would
// read only in part. Returns false when the text cannot be a number.
template <typename T>
std::optional<T> parse_real(std::string_view text) noexcept {
  text = trim(text);
  while (!text.empty() && text.back() == '\t') text.remove_suffix(1);
  while (!text.empty() && (text.front() == '\t')) text.remove_prefix(1);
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
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q') c = 'e';
    buf[n++] = c;
  }
  T value{};
  const auto [ptr, ec] = std::from_chars(buf, buf + n, value, std::chars_format::general);
  if (ec != std::errc() || ptr != buf + n) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> parse_integer(std::string_view text) noexcept {
  text = trim(text);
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
