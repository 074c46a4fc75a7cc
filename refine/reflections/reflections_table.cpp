// The reflection table's code word, its phase blocks and the reflection
// being stored; the module's reset.
#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"

namespace refine::reflections {

namespace {
Current_Reflection_Type g_current;
}  // namespace

int& Nrefl(int p, int n) noexcept { return job::Phase_Pattern(p, n).Nrefl; }
int& Nrefl_Int(int p, int n) noexcept { return job::Phase_Pattern(p, n).Nrefl_Int; }

// Number of rows before the phase's first one, as rows count from 1. With 5 and 7 reflections in
// phases 1 and 2, phase 3 gets 12 and starts at row 13.
int Phase_Block_Offset(int p, int n) noexcept {
  int o = 0;
  for (int q = 1; q < p && q <= job::kMaxPhases; ++q) o += Nrefl(q, n);
  return o;
}

// The blocks stack downwards from the table's end, so the phase's own count is included. With
// MaxREFLX = 100 and counts 3 and 4, phase 2 gets 93 and owns rows 94 to 97.
int Integrated_Block_Offset(int p, int n) noexcept {
  int sum = 0;
  for (int q = 1; q <= p && q <= job::kMaxPhases; ++q) sum += Nrefl_Int(q, n);
  const int b = job::Job().Sizes.MaxREFLX - sum;
  return b > 0 ? b : 0;
}

Current_Reflection_Type& Current_Reflection() noexcept { return g_current; }

namespace detail {
void listing(std::string_view text) { tavelox::textio::write_record(kListingUnit, text); }
void reset_lorentz_notes() noexcept;
void reset_sort_buffers() noexcept;
}  // namespace detail

void Reset_Reflections() noexcept {
  g_current = {};
  detail::reset_lorentz_notes();
  detail::reset_sort_buffers();
  Reset_Integrated();
  Reset_Rigid_Body_State();
}
// Initialised for its side effect, which registers the reset; the value itself is not read.
[[maybe_unused]] const bool kRunResetReflections = job::Register_Run_Reset("reflections.table", &Reset_Reflections);

}  // namespace refine::reflections
