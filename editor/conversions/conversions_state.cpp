// The conversions' module state and its reset.
#include "editor/conversions/conversions.h"
#include "editor/conversions/conversions_internal.h"

namespace editor::conversions {

detail::Template_State& detail::Template_Marks() noexcept {
  static Template_State s;
  return s;
}

void Reset_Conversions() { detail::Template_Marks() = {}; }

}  // namespace editor::conversions
