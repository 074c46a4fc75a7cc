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
using ErrorText = textio::FixedText<kErrorTextLength>;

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
