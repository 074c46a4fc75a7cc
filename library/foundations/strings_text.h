// Strings module: the error state, case conversion, blanks, text sets,
// substrings, paths and the free logical unit.
#ifndef TAVELOX_FOUNDATIONS_STRINGS_TEXT_H
#define TAVELOX_FOUNDATIONS_STRINGS_TEXT_H

#include "foundations/error_state.h"

namespace tavelox::strings {

// The module's error state: set by failing routines, cleared by Clear_Error_Strings.
inline thread_local bool Strings_Error = false;
inline thread_local ErrorText Strings_Error_Text;

inline void Clear_Error_Strings() noexcept { clear_error(Strings_Error, Strings_Error_Text); }

}  // namespace tavelox::strings

#endif
