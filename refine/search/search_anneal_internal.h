// Internals of the annealing family shared by its sources: the indices and
// s2 of a reflection row, the structure factor of a row by the phase kind,
// the flags cleared before every evaluation.
#ifndef REFINE_SEARCH_SEARCH_ANNEAL_INTERNAL_H
#define REFINE_SEARCH_SEARCH_ANNEAL_INTERNAL_H

#include <array>

namespace refine::search {
void Reset_Annealing_Cost() noexcept;
}  // namespace refine::search

namespace refine::search::detail {

struct Row_Indices {
  std::array<int, 3> ih{};
  std::array<float, 3> h{};  // with the propagation vector of the satellite index
  int kv = 0;
  float s2 = 0.0f;
};

// Whether the annealing has a structure factor for phases of this Jbt.
bool Annealing_Kind_Supported(int jbt) noexcept;
// The reciprocal-metric coefficients A..F (phase slots 6..11 of the pattern).
std::array<float, 6> Phase_Metric(int pattern, int phase) noexcept;
Row_Indices Indices_Of_Row(int pattern, int phase, int r, const std::array<float, 6>& metric) noexcept;
// Q(r) by the phase's Jbt (0 for a kind without one); magnetic parts go to
// the reflection magnetic store.
float Annealing_Structure_Factor(int pattern, int last, int r, int phase, int nat, int atom_offset,
                                 const Row_Indices& ri);
// Moments_Prepared, the mode-position flags (the scattering module's and ours).
void Clear_Evaluation_Flags() noexcept;
void Reset_Cost_Warnings() noexcept;

}  // namespace refine::search::detail

#endif
