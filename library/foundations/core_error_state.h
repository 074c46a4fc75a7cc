// Module error states. Every library module keeps a flag and a 150-character
// message under its own names (Maths_Error / Maths_Error_Text, ...); a failing
// routine sets both through set_error and returns normally, the caller tests
// the flag. The states are thread_local so that tests may run in parallel.
// set_error joins its pieces: texts as they stand, integers as the I0 edit
// descriptor writes them; real numbers are formatted by the caller (the layout
// of each message is its own), and the whole is cut to 150 characters.
#ifndef TAVELOX_FOUNDATIONS_CORE_ERROR_STATE_H
#define TAVELOX_FOUNDATIONS_CORE_ERROR_STATE_H

#include <array>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"

namespace tavelox {

inline constexpr std::size_t kErrorTextLength = 150;

// The message of an error state: a blank-padded text of 150 characters with
// the reading, comparison and assignment rules of textio::FixedText. Every
// routine clears its module's state on entry, and most states are clear
// already, so the text keeps the length of its part that may hold other than
// blanks (every character past it is a blank) and a clear or an assignment
// blanks only that part. It starts blank without running code, so that the
// thread_local states need no initialisation on first use of each thread.
class ErrorText {
 public:
  static constexpr std::size_t N = kErrorTextLength;

  constexpr ErrorText() noexcept : data_(blanks()) {}
  constexpr ErrorText(std::string_view s) noexcept : data_(blanks()) { assign(s); }  // NOLINT: as FixedText
  constexpr ErrorText(const char* s) noexcept : ErrorText(std::string_view(s)) {}   // NOLINT

  constexpr ErrorText& operator=(std::string_view s) noexcept {
    assign(s);
    return *this;
  }
  constexpr ErrorText& operator=(const char* s) noexcept {
    assign(s);
    return *this;
  }

  // s may be a view of this text itself (the characters move as memmove
  // moves them).
  constexpr void assign(std::string_view s) noexcept {
    const std::size_t n = s.size() < N ? s.size() : N;
    std::char_traits<char>::move(data_.data(), s.data(), n);
    for (std::size_t i = n; i < used_; ++i) data_[i] = ' ';
    used_ = n;
  }
  constexpr void clear() noexcept {
    for (std::size_t i = 0; i < used_; ++i) data_[i] = ' ';
    used_ = 0;
  }

  static constexpr std::size_t size() noexcept { return N; }
  constexpr std::size_t len_trim() const noexcept { return textio::len_trim(view().substr(0, used_)); }
  constexpr bool blank() const noexcept { return len_trim() == 0; }

  constexpr std::string_view view() const noexcept { return {data_.data(), N}; }
  constexpr std::string_view trimmed() const noexcept { return view().substr(0, len_trim()); }
  std::string str() const { return std::string(view()); }
  constexpr operator std::string_view() const noexcept { return view(); }  // NOLINT: as FixedText

  // Writable access may put other characters anywhere.
  constexpr char& operator[](std::size_t i) noexcept {
    used_ = N;
    return data_[i];
  }
  constexpr char operator[](std::size_t i) const noexcept { return data_[i]; }
  constexpr char* data() noexcept {
    used_ = N;
    return data_.data();
  }
  constexpr const char* data() const noexcept { return data_.data(); }

  friend constexpr bool operator==(const ErrorText& a, const ErrorText& b) noexcept {
    return textio::equal_padded(a.view(), b.view());
  }
  friend constexpr bool operator==(const ErrorText& a, std::string_view b) noexcept {
    return textio::equal_padded(a.view(), b);
  }
  friend constexpr bool operator==(const ErrorText& a, const char* b) noexcept {
    return textio::equal_padded(a.view(), b);
  }
  template <std::size_t M>
  friend bool operator==(const ErrorText& a, const textio::FixedText<M>& b) noexcept {
    return textio::equal_padded(a.view(), b.view());
  }
  friend constexpr int compare(const ErrorText& a, std::string_view b) noexcept {
    return textio::compare_padded(a.view(), b);
  }

 private:
  static constexpr std::array<char, N> blanks() noexcept {
    std::array<char, N> a{};
    for (char& c : a) c = ' ';
    return a;
  }

  std::array<char, N> data_;
  std::size_t used_ = 0;  // data_[used_..N) are blanks
};

namespace core_detail {

// Appends one piece to the message buffer, dropping what passes its end.
struct Error_Text_Builder {
  std::array<char, kErrorTextLength> buf{};
  std::size_t n = 0;

  void add(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size() && n < buf.size(); ++i) buf[n++] = s[i];
  }
  template <typename T>
    requires std::integral<T> && (!std::same_as<T, bool>) && (!std::same_as<T, char>)
  void add(T v) {
    add(std::string_view(textio::fmt_i(static_cast<long long>(v), 0)));
  }
  void add(char c) noexcept { add(std::string_view(&c, 1)); }
  std::string_view view() const noexcept { return std::string_view(buf.data(), n); }
};

}  // namespace core_detail

// Sets the flag and the message, cut to 150 characters.
inline void set_error(bool& flag, ErrorText& text, std::string_view message) noexcept {
  flag = true;
  text = message;
}

// Sets the flag and the message joined from texts and integers:
//   set_error(Cell_Error, Cell_Error_Text, " Wrong cell in ", routine, ": item ", k);
template <typename... Parts>
  requires(sizeof...(Parts) >= 2)
void set_error(bool& flag, ErrorText& text, const Parts&... parts) {
  core_detail::Error_Text_Builder b;
  (b.add(parts), ...);
  flag = true;
  text = b.view();
}

inline void clear_error(bool& flag, ErrorText& text) noexcept {
  flag = false;
  text.clear();
}

}  // namespace tavelox

#endif
