// Module error states. Every library module keeps a flag and a 150-character
// message under its own names (Maths_Error / Maths_Error_Text, ...); a failing
// routine sets both through set_error and returns normally, the caller tests
// the flag. The states are thread_local so that tests may run in parallel.
#ifndef TAVELOX_FOUNDATIONS_ERROR_STATE_H
#define TAVELOX_FOUNDATIONS_ERROR_STATE_H

#include <string_view>

#include "foundations/fixed_text.h"

namespace tavelox {

inline constexpr std::size_t kErrorTextLength = 150;
using ErrorText = textio::FixedText<kErrorTextLength>;

// Sets the flag and the message, cut to 150 characters.
inline void set_error(bool& flag, ErrorText& text, std::string_view message) noexcept {
  flag = true;
  text = message;
}

inline void clear_error(bool& flag, ErrorText& text) noexcept {
  flag = false;
  text.clear();
}

}  // namespace tavelox

#endif
