// Geometry utilities: the error state and tolerance, 3-vectors, 3x3
// matrices and coordinate frames.
#ifndef TAVELOX_FOUNDATIONS_GEOMETRY_VECTORS_H
#define TAVELOX_FOUNDATIONS_GEOMETRY_VECTORS_H

#include "foundations/error_state.h"

namespace tavelox::geometry {

// The module's error state: set by failing routines, cleared by Clear_Error_Geom.
inline thread_local bool Geom_Error = false;
inline thread_local ErrorText Geom_Error_Text;

inline void Clear_Error_Geom() noexcept { clear_error(Geom_Error, Geom_Error_Text); }

}  // namespace tavelox::geometry

#endif
