// Shared fixture of the profile-operation tests: the table and the
// accumulated shifts reset before every test, and slots built from plain
// point lists.
#ifndef PLOT_PROFILE_TOOLS_OPERATIONS_TESTS_SUPPORT_H
#define PLOT_PROFILE_TOOLS_OPERATIONS_TESTS_SUPPORT_H

#include <string>
#include <string_view>
#include <vector>

#include "profile_tools/operations/profile_operations.h"
#include "testing/test_support_resets.h"

namespace plot::profile_tools::test {

inline const bool kOperationsResetRegistered = tavelox::test_support::register_reset(&Reset_Profile_Table) &&
                                                tavelox::test_support::register_reset(&Reset_Profile_Operations);

// Appends a slot with the given points (variances when var is not empty).
inline int add_slot(std::string_view kind, std::string_view file, const std::vector<float>& x,
                    const std::vector<float>& y, const std::vector<float>& var = {}) {
  Profile_Table_Type& t = Profile_Table();
  const int s = ++t.nperfiles;
  Diffraction_Pattern_Type& m = t.Mono(s);
  m.X = x;
  m.Y = y;
  m.Sigma = var;
  m.Sigma_Allocated = !var.empty();
  m.Npts = static_cast<int>(y.size());
  m.X_Allocated = m.Y_Allocated = true;
  Set_Y_Limits(m, y.size());
  if (!x.empty()) {
    m.X_Min = x.front();
    m.X_Max = x.back();
  }
  t.Prf(s).Kind = kind;
  t.Prf(s).Filename = file;
  return s;
}

inline std::vector<float> filled(std::size_t n, float v) { return std::vector<float>(n, v); }
inline std::vector<float> ramp(std::size_t n, float x0, float dx) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = x0 + dx * static_cast<float>(i);
  return x;
}

}  // namespace plot::profile_tools::test

#endif
