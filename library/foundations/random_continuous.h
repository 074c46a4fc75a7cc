// Random-deviate module: the error state, the uniform source and its seeds,
// and deviates of the continuous distributions.
#ifndef TAVELOX_FOUNDATIONS_RANDOM_CONTINUOUS_H
#define TAVELOX_FOUNDATIONS_RANDOM_CONTINUOUS_H

#include "foundations/error_state.h"

namespace tavelox::random {

// The module's error state: set by failing routines, cleared by Clear_Error_Random.
inline thread_local bool Random_Error = false;
inline thread_local ErrorText Random_Error_Text;

inline void Clear_Error_Random() noexcept { clear_error(Random_Error, Random_Error_Text); }

}  // namespace tavelox::random

#endif
