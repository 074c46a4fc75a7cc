// ASCII case helpers: the library's texts are ASCII, and case folding never
// depends on the locale (std::toupper would, and takes only unsigned chars).
#ifndef TAVELOX_FOUNDATIONS_CORE_ASCII_H
#define TAVELOX_FOUNDATIONS_CORE_ASCII_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavelox {

// Folds case and classifies characters by plain range comparison on single chars, and the text
// versions loop over these. The in-place forms overwrite the caller's characters, while the
// string_view forms fold and return their own copy. Bytes that are not ASCII letters pass through
// unchanged.
constexpr char upper_ascii(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char lower_ascii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr bool is_upper_ascii(char c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower_ascii(char c) noexcept { return c >= 'a' && c <= 'z'; }
constexpr bool is_alpha_ascii(char c) noexcept { return is_upper_ascii(c) || is_lower_ascii(c); }
constexpr bool is_digit_ascii(char c) noexcept { return c >= '0' && c <= '9'; }

inline void upper_ascii_in_place(std::span<char> s) noexcept {
  for (char& c : s) c = upper_ascii(c);
}
inline void lower_ascii_in_place(std::span<char> s) noexcept {
  for (char& c : s) c = lower_ascii(c);
}

inline std::string upper_ascii(std::string_view s) {
  std::string out(s);
  upper_ascii_in_place(out);
  return out;
}
inline std::string lower_ascii(std::string_view s) {
  std::string out(s);
  lower_ascii_in_place(out);
  return out;
}

constexpr bool equal_ignore_case_ascii(std::string_view a, std::string_view b) noexcept {
  // Unequal lengths never match, so "AB " with a trailing blank differs from "AB"; this test also
  // keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  // Folds pair by pair without allocating, and stops at the first difference; two empty texts are
  // equal.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

}  // namespace tavelox

#endif
