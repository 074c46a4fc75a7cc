// The special-reflection lines of a phase in a pattern: indices and vector
// number into the job's table, five corrections with their codes into the
// phase's parameter slots behind SpRef_Base.
#include <algorithm>
#include <string>

#include "foundations/strings_scanner.h"
#include "refine/control/control_atoms.h"
#include "refine/control/control_lines.h"
#include "refine/job/job_data.h"

namespace refine::control {

namespace {

// Creates the table, or enlarges it keeping its entries, so that reflection
// `reflections` of phase n in pattern p has its place.
void make_room(int reflections, int n, int p) {
  job::Job_Data& j = job::Job();
  auto& t = j.Phase_Areas.Special_Reflection_Indices;
  const int rows = std::max(reflections, t.allocated ? t.Reflections : job::kSpecialReflectionMinimum);
  const int phases = std::max({n, t.Phases, std::min(j.Control.Nph, job::kMaxPhases)});
  const int patterns = std::max({p, t.Patterns, std::min(j.Sizes.NPATT, job::kMaxPatterns)});
  if (t.allocated && rows == t.Reflections && phases == t.Phases && patterns == t.Patterns) return;
  job::Special_Reflection_Table grown;
  grown.allocated = true;
  grown.Reflections = rows;
  grown.Phases = phases;
  grown.Patterns = patterns;
  grown.Entries.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(phases) *
                           static_cast<std::size_t>(patterns),
                       std::array<int, 4>{});
  if (t.allocated) {
    for (int pp = 1; pp <= t.Patterns; ++pp)
      for (int nn = 1; nn <= t.Phases; ++nn)
        for (int r = 1; r <= t.Reflections; ++r) grown.at(r, nn, pp) = t.at(r, nn, pp);
  }
  j.Allocated_Memory += static_cast<std::int64_t>(grown.bytes()) - static_cast<std::int64_t>(t.bytes());
  t = std::move(grown);
}

}  // namespace

void Read_Special_Reflections(int n, int p) {
  namespace str = tavelox::strings;
  using namespace detail;
  str::FindFMT_Error_Code = 0;
  if (n < 1 || n > job::kMaxPhases || p < 1 || p > job::kMaxPatterns) return;
  const int count = job::Phase_Pattern(n, p).Nsp_Ref;
  if (count <= 0) return;
  // No reflection past the 360th can have its five slots within the 1800.
  make_room(std::min(count, job::kPhaseSlots / 5), n, p);
  long long before = 0;
  for (int t = 1; t < n; ++t) before += std::max(job::Phase_Pattern(t, p).Nsp_Ref, 0);
  const long long s0 = static_cast<long long>(job::Phase(n).SpRef_Base) + 5 * before;
  auto& table = job::Job().Phase_Areas.Special_Reflection_Indices;
  for (int r = 1; r <= count; ++r) {
    std::array<int, 4> hkl{};
    float v[10] = {};
    if (!read_line("iiiiffffffffff",
                   {&hkl[0], &hkl[1], &hkl[2], &hkl[3], &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                    &v[9]}))
      return;
    const long long first_slot = s0 + 5 * (r - 1) + 1;
    if (first_slot < 1 || first_slot + 4 > job::kPhaseSlots) {
      own_error({text_and_number(" Too many special reflections: the items of reflection # ", r) +
                     text_and_number(" of phase ", n, 2) + " pass the last parameter slot (1800)"});
      return;
    }
    table.at(r, n, p) = hkl;
    for (int c = 0; c < 5; ++c) {
      job::Parameter_Slot& s = job::Phase_Slot(n, p, static_cast<int>(first_slot) + c);
      s.Value = v[2 * c];
      s.Code = v[2 * c + 1];
    }
  }
}

}  // namespace refine::control
