// Test support of the pattern side of the run set-up: every state it reads
// or keeps reset before each case, one pattern with its point arrays, and
// the recording front end's stop.
#ifndef REFINE_SETUP_TESTS_TEST_SETUP_RUN_SUPPORT_H
#define REFINE_SETUP_TESTS_TEST_SETUP_RUN_SUPPORT_H

#include <string>
#include <vector>

#include "refine/setup/setup_run.h"
#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {

inline void Reset_Run_Setup_Test_State() { Reset_Run_Setup(); }
inline const bool kRunSetupResetRegistered = tavelox::test_support::register_reset(&Reset_Run_Setup_Test_State);

// The point arrays for npatt patterns of max_point points each.
inline void allocate_points(int max_point, int npatt = 1) {
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = max_point;
  j.Sizes.NPATT = npatt;
  const std::array<std::size_t, 3> ext{static_cast<std::size_t>(max_point), static_cast<std::size_t>(npatt), 1};
  for (auto* a : {&j.Arrays.TXV, &j.Arrays.Y, &j.Arrays.VAR, &j.Arrays.BK, &j.Arrays.YC}) a->assign(ext, 0, 0.0f);
}

// Pattern n holding the abscissae xs.
inline void set_points(int n, const std::vector<float>& xs) {
  job::Job().Sizes.NPTS[static_cast<std::size_t>(n - 1)] = static_cast<int>(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) job::Job().Arrays.TXV(i, static_cast<std::size_t>(n - 1)) = xs[i];
}

inline float bk(int i, int n = 1) { return job::Job().Arrays.BK(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)); }
inline void set_bk_coefficient(int n, int k, float v) { job::Global_Slot(n, k + 13).Value = v; }

inline bool stopped() { return job::recording_front_end().stop_requested(); }
inline std::string stop_text() { return job::recording_front_end().stop_text(); }

}  // namespace refine::setup::test

#endif
