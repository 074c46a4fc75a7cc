// The two tables of the Pearson VII normalisation, generated once from the
// Gamma and digamma functions (scripts/profiles/profiles_pearson_tables.py):
// entry j (0-based) belongs to m = 0.60 + 0.02 j.
#ifndef REFINE_PROFILES_PROFILES_PEARSON_TABLES_H
#define REFINE_PROFILES_PROFILES_PEARSON_TABLES_H

#include <array>

namespace refine::profiles::detail {

inline constexpr int kPearsonTablePoints = 52;
// Gamma(m)/Gamma(m - 1/2) and its derivative with respect to m.
extern const std::array<float, kPearsonTablePoints> kPearsonGammaRatio;
extern const std::array<float, kPearsonTablePoints> kPearsonGammaRatioSlope;

}  // namespace refine::profiles::detail

#endif
