// Test support of the final writing: its reset registered with the shared
// listener (with the job's, the codeword areas', the cycle's and the units'),
// small arrays for a prepared pattern, and the capture of the listing.
#ifndef REFINE_RESULTS_TESTS_TEST_RESULTS_FINAL_SUPPORT_H
#define REFINE_RESULTS_TESTS_TEST_RESULTS_FINAL_SUPPORT_H

#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/data/data_patterns.h"
#include "refine/setup/setup_run.h"
#include "refine/cycle/cycle.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/results/results_final.h"
#include "testing/test_support_resets.h"

namespace refine::results::test {

inline void Reset_Final_State() {
  Reset_Final_Writing();
  Clear_Final_Writer_Hooks();
  setup::Reset_Run_Setup();
  data::Reset_Pattern_Reader();
  analysis::Reset_Analysis();
  analysis::Reset_Profile_Files();
  codes::Reset_Codes();
  cycle::Reset_Cycle();
  tavelox::textio::Reset_Units();
}
inline const bool kFinalResetRegistered = tavelox::test_support::register_reset(&Reset_Final_State);

// Point arrays of np points and reflection arrays of nr rows, one pattern.
inline void allocate_arrays(int np, int nr) {
  auto& j = job::Job();
  j.Sizes.MaxPOINT = np;
  j.Sizes.MaxREFLX = nr;
  j.Sizes.NPATT = 1;
  j.Sizes.NPTS[0] = np;
  const auto p = static_cast<std::size_t>(np), r = static_cast<std::size_t>(nr);
  auto& a = j.Arrays;
  for (auto* arr : {&a.TXV, &a.Y, &a.VAR, &a.YC, &a.BK}) arr->assign({p, 1, 1}, 0, 0.0f);
  a.KR.assign({p, 1, 1}, 0, 1);
  a.IWW.assign({p, 1, 1}, 0, 0);
  for (auto* arr : {&a.IREFS, &a.IHKL, &a.MLT}) arr->assign({r, 1, 1}, 0, 0);
  a.REFS.assign({r, 6, 1}, 0, 0.0f);
  for (auto* arr : {&a.FF, &a.CORR, &a.HALFL, &a.HALFG, &a.GAM, &a.SL_I, &a.DL_I, &a.ASFA, &a.BSFA, &a.FOBS, &a.SIGM, &a.FHASEN})
    arr->assign({r, 1, 1}, 0, 0.0f);
}

// The packed identifier of a reflection.
inline int packed(int phase, int code, int h, int k, int l) {
  return (phase << 27) | (code << 24) | ((h + 128) << 16) | ((k + 128) << 8) | (l + 128);
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t s = 0;
  while (s < text.size()) {
    std::size_t e = text.find('\n', s);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(s, e - s));
    s = e + 1;
  }
  return out;
}

}  // namespace refine::results::test

#endif
