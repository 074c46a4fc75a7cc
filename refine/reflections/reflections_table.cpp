// The reflection table's code word, its phase blocks and the reflection
// being stored; the module's reset.
#include <cstdlib>

#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"

namespace refine::reflections {

namespace {
Current_Reflection_Type g_current;
}  // namespace

int Reflection_Code(int phase, int wave, int h, int k, int l) noexcept {
  const int pp = phase > 8 ? phase - 8 : phase;
  const int s = phase > 8 ? -1 : 1;
  return s * (pp * (1 << 27) + wave * (1 << 24) + (h + 128) * (1 << 16) + (k + 128) * (1 << 8) + (l + 128));
}

Decoded_Reflection Decode_Reflection_Code(int code) noexcept {
  Decoded_Reflection d;
  const int q = code / (1 << 27);
  d.Phase = q >= 0 ? q : 8 - q;
  const int a = std::abs(code);
  d.H[2] = a % 256 - 128;
  d.H[1] = (a / 256) % 256 - 128;
  d.H[0] = (a / 65536) % 256 - 128;
  d.Wave = (a / (1 << 24)) % 8;
  return d;
}

int& Nrefl(int p, int n) noexcept { return job::Phase_Pattern(p, n).Nrefl; }
int& Nrefl_Int(int p, int n) noexcept { return job::Phase_Pattern(p, n).Nrefl_Int; }

int Phase_Block_Offset(int p, int n) noexcept {
  int o = 0;
  for (int q = 1; q < p && q <= job::kMaxPhases; ++q) o += Nrefl(q, n);
  return o;
}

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

}  // namespace refine::reflections
