// Maths module state: the error flag and message, the comparison tolerance,
// tolerance tests and the degree trigonometry of the whole system.
#ifndef TAVELOX_FOUNDATIONS_MATHS_STATE_H
#define TAVELOX_FOUNDATIONS_MATHS_STATE_H

#include "foundations/error_state.h"

namespace tavelox::maths {

// The module's error state: set by failing routines, cleared by Clear_Error_Maths.
inline thread_local bool Maths_Error = false;
inline thread_local ErrorText Maths_Error_Text;

inline void Clear_Error_Maths() noexcept { clear_error(Maths_Error, Maths_Error_Text); }

}  // namespace tavelox::maths

#endif
