// Blank-padded texts with the comparison and assignment rules of the library's
// fixed-length character data: the shorter of two texts compares as if padded
// with blanks, an assignment pads or cuts to the destination's length, and the
// trimmed length leaves out trailing blanks (the space character) only.
// Positions returned to callers (index, scan, verify) count from 1, 0 = none.
#ifndef TAVELOX_FOUNDATIONS_FIXED_TEXT_H
#define TAVELOX_FOUNDATIONS_FIXED_TEXT_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavelox::textio {

// Length without trailing blanks.
constexpr std::size_t len_trim(std::string_view s) noexcept {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

constexpr std::string_view trim_right(std::string_view s) noexcept { return s.substr(0, len_trim(s)); }

constexpr std::string_view trim_left(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

constexpr std::string_view trim(std::string_view s) noexcept { return trim_left(trim_right(s)); }

constexpr bool is_blank(std::string_view s) noexcept { return len_trim(s) == 0; }

// Three-way comparison with the shorter text padded with blanks.
constexpr int compare_padded(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

constexpr bool equal_padded(std::string_view a, std::string_view b) noexcept { return compare_padded(a, b) == 0; }

// A copy of src blank-padded or cut to n characters.
inline std::string padded(std::string_view src, std::size_t n) {
  std::string out(n, ' ');
  std::copy_n(src.begin(), std::min(n, src.size()), out.begin());
  return out;
}

// Assignment to a text variable whose length is dst.size(): pad or cut.
inline void assign_padded(std::string& dst, std::string_view src) {
  const std::size_t n = std::min(dst.size(), src.size());
  std::copy_n(src.begin(), n, dst.begin());
  std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

// Left-adjust: leading blanks move to the end, the length stays.
inline std::string adjustl(std::string_view s) { return padded(trim_left(s), s.size()); }

// Right-adjust: trailing blanks move to the front, the length stays.
inline std::string adjustr(std::string_view s) {
  const std::string_view t = trim_right(s);
  return std::string(s.size() - t.size(), ' ') + std::string(t);
}

// Position (1-based) of the first (or, with back, the last) occurrence of
// sub in s; 0 when absent. An empty sub is found at 1 (or at len+1 with back).
constexpr std::size_t index(std::string_view s, std::string_view sub, bool back = false) noexcept {
  if (sub.size() > s.size()) return 0;
  const std::size_t p = back ? s.rfind(sub) : s.find(sub);
  return p == std::string_view::npos ? 0 : p + 1;
}

// Position of the first (last) character of s that is in set; 0 when none.
constexpr std::size_t scan(std::string_view s, std::string_view set, bool back = false) noexcept {
  const std::size_t p = back ? s.find_last_of(set) : s.find_first_of(set);
  return p == std::string_view::npos ? 0 : p + 1;
}

// Position of the first (last) character of s that is not in set; 0 when none.
constexpr std::size_t verify(std::string_view s, std::string_view set, bool back = false) noexcept {
  const std::size_t p = back ? s.find_last_not_of(set) : s.find_first_not_of(set);
  return p == std::string_view::npos ? 0 : p + 1;
}

// A text of fixed length N, always blank-padded.
template <std::size_t N>
class FixedText {
 public:
  FixedText() noexcept { data_.fill(' '); }
  FixedText(std::string_view s) noexcept { assign(s); }  // NOLINT: implicit like a Fortran assignment
  FixedText(const char* s) noexcept { assign(s); }        // NOLINT

  FixedText& operator=(std::string_view s) noexcept {
    assign(s);
    return *this;
  }
  FixedText& operator=(const char* s) noexcept {
    assign(s);
    return *this;
  }

  void assign(std::string_view s) noexcept {
    const std::size_t n = std::min(N, s.size());
    std::copy_n(s.begin(), n, data_.begin());
    std::fill(data_.begin() + static_cast<std::ptrdiff_t>(n), data_.end(), ' ');
  }
  void clear() noexcept { data_.fill(' '); }

  static constexpr std::size_t size() noexcept { return N; }
  std::size_t len_trim() const noexcept { return textio::len_trim(view()); }
  bool blank() const noexcept { return len_trim() == 0; }

  std::string_view view() const noexcept { return {data_.data(), N}; }
  std::string_view trimmed() const noexcept { return textio::trim_right(view()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT

  char& operator[](std::size_t i) noexcept { return data_[i]; }
  char operator[](std::size_t i) const noexcept { return data_[i]; }
  char* data() noexcept { return data_.data(); }
  const char* data() const noexcept { return data_.data(); }

  friend bool operator==(const FixedText& a, std::string_view b) noexcept { return equal_padded(a.view(), b); }
  friend bool operator==(const FixedText& a, const char* b) noexcept { return equal_padded(a.view(), b); }
  template <std::size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) noexcept {
    return equal_padded(a.view(), b.view());
  }
  friend int compare(const FixedText& a, std::string_view b) noexcept { return compare_padded(a.view(), b); }

 private:
  std::array<char, N> data_;
};

}  // namespace tavelox::textio

#endif
