// Test support of the analysis module: its reset registered with the shared
// listener (with the job's and the codeword areas'), a fixture in a fresh
// working directory with a fixed clock, small dynamic arrays for a prepared
// job, and reading a written file back as lines.
#ifndef REFINE_ANALYSIS_TESTS_TEST_ANALYSIS_SUPPORT_H
#define REFINE_ANALYSIS_TESTS_TEST_ANALYSIS_SUPPORT_H

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "platform/os/os_clock.h"
#include "refine/analysis/analysis.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/tests/test_job_support.h"
#include "testing/test_support_resets.h"

namespace refine::analysis::test {

inline void Reset_Analysis_State() {
  Reset_Analysis();
  codes::Reset_Codes();
  tavelox::textio::Reset_Units();
  platform::os::set_fixed_local_time(std::nullopt);
}
inline const bool kAnalysisResetRegistered = tavelox::test_support::register_reset(&Reset_Analysis_State);

// Point arrays of max_point points and reflection arrays of max_reflx rows for npatt patterns.
inline void allocate_arrays(int max_point, int max_reflx, int npatt) {
  auto& j = job::Job();
  j.Sizes.MaxPOINT = max_point;
  j.Sizes.MaxREFLX = max_reflx;
  j.Sizes.NPATT = npatt;
  const std::size_t p = static_cast<std::size_t>(max_point), r = static_cast<std::size_t>(max_reflx),
                    n = static_cast<std::size_t>(npatt);
  auto& a = j.Arrays;
  for (auto* arr : {&a.TXV, &a.Y, &a.VAR, &a.YC, &a.BK}) arr->assign({p, n, 1}, 0, 0.0f);
  a.KR.assign({p, n, 1}, 0, 0);
  a.IREFS.assign({r, n, 1}, 0, 0);
  a.IHKL.assign({r, n, 1}, 0, 0);
  a.REFS.assign({r, 6, n}, 0, 0.0f);
  for (auto* arr : {&a.FF, &a.CORR, &a.HALFL, &a.GAM, &a.SL_I, &a.DL_I}) arr->assign({r, n, 1}, 0, 0.0f);
}

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

class Analysis_File_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    job::test::Temp_Dir_Test::SetUp();
    platform::os::set_fixed_local_time(platform::os::LocalTime{2011, 3, 7, 9, 5, 41, 0});
  }
};

}  // namespace refine::analysis::test

#endif
