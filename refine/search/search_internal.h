// Internals of the search module: the walk over a phase's refinable items
// (atoms' 64 slots, the phase's 1800 slots in the pattern, the magnetic-domain
// populations), the parameter tables and the
// message lines of the kept solutions.
#ifndef REFINE_SEARCH_SEARCH_INTERNAL_H
#define REFINE_SEARCH_SEARCH_INTERNAL_H

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace refine::search::detail {

inline std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

// Whether parameter number n is one the search moves.
inline bool selected(int n) noexcept {
  const auto& a = job::Job().Arrays;
  return n >= 1 && static_cast<std::size_t>(n) <= a.NUMPAR.size() && a.NUMPAR(ix(n)) != 0;
}

// Calls f(value, number, multiplier) for every item of the phase with a
// selected parameter number, in walk order.
template <class F>
void walk_items(int pattern, int phase, int atom_offset, int atom_count, bool domains, F&& f) {
  for (int g = atom_offset + 1; g <= atom_offset + atom_count && g <= job::kMaxAtoms; ++g) {
    if (g < 1) continue;
    job::Atom_Record& at = job::Atom(g);
    for (std::size_t s = 0; s < static_cast<std::size_t>(job::kAtomSlots); ++s)
      if (selected(at.N[s])) f(at.P[s], at.N[s], at.M[s]);
  }
  auto& table = job::Job().Phase_Parameters;
  for (int s = 1; s <= job::kPhaseSlots; ++s) {
    job::Parameter_Slot& slot = table.slot(phase, pattern, s);
    if (selected(slot.Number)) f(slot.Value, slot.Number, slot.Multiplier);
  }
  if (!domains) return;
  auto& d = codes::Phase_Areas(phase).Domains;
  const int nd = d.N_Domains < 0 ? 0 : (d.N_Domains > codes::kMaxDomains ? codes::kMaxDomains : d.N_Domains);
  for (int k = 0; k < nd; ++k)
    for (auto& pop : d.Pop[static_cast<std::size_t>(k)]) {
      const int n = static_cast<int>(std::lround(pop.Number));
      if (selected(n)) f(pop.Value, n, pop.Multiplier);
    }
}

// IANA(1..NPAR) cleared (NPAR bounded by the array).
void clear_iana() noexcept;
// The selected parameters ILI(1..Nre) of solution column s (1-based) as the
// pairs of lines of the tables: Nre/8 + 1 groups, numbers 9I9 and values
// 9F9.4 (a multiple of 8 ends with an empty group). `indent` goes in front.
std::vector<std::string> parameter_table(int s, const std::string& indent);

// The observed sum of rows first..last of phase k in pattern p: FOBS of the
// rows at least Rmub times their sigma and positive.
double observed_sum(int p, int k, int first, int last);

}  // namespace refine::search::detail

#endif
