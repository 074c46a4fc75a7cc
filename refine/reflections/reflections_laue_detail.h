// Internals of the Laue code: the module state shared by its sources (the
// read-once flags, the generated-reflection tables, the correction lists,
// the observation links, the fixed spectrum histograms, the agreement
// results) and the work vectors of the intensity calculation.
#ifndef REFINE_REFLECTIONS_REFLECTIONS_LAUE_DETAIL_H
#define REFINE_REFLECTIONS_REFLECTIONS_LAUE_DETAIL_H

#include <array>
#include <vector>

#include "refine/job/job_data.h"
#include "refine/reflections/reflections_laue.h"

namespace refine::reflections::detail {

struct Fixed_Histogram {
  std::vector<float> X, B;
};

struct Laue_State {
  std::array<bool, job::kMaxPatterns> Read_Once{};
  Laue_Tables_Type Tables;
  Laue_Correction_Lists_Type Lists;
  bool Lists_Created = false;
  int Link_Rows = 0, Link_Patterns = 0;
  std::vector<int> Link;
  std::array<Fixed_Histogram, job::kMaxPatterns> Fixed{};
  float Max_Dif_Sigma = 0.0f;
  std::array<float, static_cast<std::size_t>(job::kMaxPhases) * job::kMaxPatterns> RF{};
  // The magnetic part of F^2 of each generated reflection (by column of the
  // Laue phase), moved to the observation rows for the listing.
  std::vector<float> Magnetic_Work;
  // Work of the intensity calculation (sized once per call).
  std::vector<double> A, D;
  Normal_Block Block;
};

Laue_State& laue_state() noexcept;

// The column of phase p in the generated-reflection tables (0: not a Laue phase).
int laue_column(int p) noexcept;

// Chebyshev differences D_j = T_j(x) - T_j(x0), j = 1..N, into d (x, x0
// clamped to [-1, 1] so that the arccos is defined).
void chebyshev_differences(double x, double x0, int N, double* d) noexcept;
// x of lambda over the pattern's range (2 (lambda - mid) / width; 0 when the range is empty).
double chebyshev_variable(int n, double lambda) noexcept;

}  // namespace refine::reflections::detail

#endif
