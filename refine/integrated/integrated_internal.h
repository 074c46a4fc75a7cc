// Internals of the integrated-intensity stage shared by its sources.
#ifndef REFINE_INTEGRATED_INTEGRATED_INTERNAL_H
#define REFINE_INTEGRATED_INTEGRATED_INTERNAL_H

#include <cstddef>

#include "refine/integrated/integrated.h"

namespace refine::integrated::detail {

inline std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }
Domain_Scratch& Scratch() noexcept;

}  // namespace refine::integrated::detail

#endif
