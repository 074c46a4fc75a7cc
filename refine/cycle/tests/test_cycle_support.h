// Test support of the cycle module: its reset registered with the shared
// listener (with the job's, the codeword areas' and the units'), small
// dynamic arrays for a prepared job, a solved cycle (VX, RJAC) and the text
// captured from the three result units.
#ifndef REFINE_CYCLE_TESTS_TEST_CYCLE_SUPPORT_H
#define REFINE_CYCLE_TESTS_TEST_CYCLE_SUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/setup/setup.h"
#include "testing/test_support_resets.h"

namespace refine::cycle::test {

namespace tx = tavelox::textio;

inline void Reset_Cycle_State() {
  Reset_Cycle();
  codes::Reset_Codes();
  setup::Reset_Setup();
  tx::Reset_Units();
}
inline const bool kCycleResetRegistered = tavelox::test_support::register_reset(&Reset_Cycle_State);

// Parameter arrays of npar parameters, point arrays of npts points and
// reflection arrays of nrefl rows for npatt patterns; n_refined parameters.
inline void allocate_arrays(int npar, int n_refined, int npts = 4, int nrefl = 4, int npatt = 1) {
  auto& j = job::Job();
  j.Sizes.MaxPARAM = npar;
  j.Sizes.MaxPOINT = npts;
  j.Sizes.MaxREFLX = nrefl;
  j.Sizes.NPATT = npatt;
  j.Control.Refined_Parameter_Count = n_refined;
  const auto P = static_cast<std::size_t>(npar), N = static_cast<std::size_t>(npts),
             R = static_cast<std::size_t>(nrefl), G = static_cast<std::size_t>(npatt);
  auto& a = j.Arrays;
  for (auto* v : {&a.SHF, &a.VLIM1, &a.VLIM2, &a.VX, &a.DVX}) v->assign({P, 1, 1}, 0, 0.0f);
  for (auto* v : {&a.NUMPAR, &a.IANA, &a.JPOUT}) v->assign({P, 1, 1}, 0, 0);
  a.VALX.assign({P + 1, 1, 1}, 0, 0.0f);
  a.SVALX.assign({P + 1, 1, 1}, 0, 0.0f);
  a.RJAC.assign({P, P, 1}, 0, 0.0f);
  for (auto* v : {&a.TXV, &a.Y, &a.VAR, &a.YC, &a.BK}) v->assign({N, G, 1}, 0, 0.0f);
  a.KR.assign({N, G, 1}, 0, 0);
  a.IREFS.assign({R, G, 1}, 0, 0);
  a.IHKL.assign({R, G, 1}, 0, 0);
  a.REFS.assign({R, 6, G}, 0, 0.0f);
  for (auto* v : {&a.FF, &a.CORR, &a.HALFL, &a.GAM, &a.SL_I, &a.DL_I}) v->assign({R, G, 1}, 0, 0.0f);
}

// The solution of the cycle for parameter p: its shift and its variance.
inline void solve(int p, float shift, float variance) {
  auto& a = job::Job().Arrays;
  a.VX(static_cast<std::size_t>(p - 1)) = shift;
  a.RJAC(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(p - 1)) = variance;
}
inline void covariance(int p, int q, float v) {
  auto& a = job::Job().Arrays;
  a.RJAC(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(q - 1)) = v;
  a.RJAC(static_cast<std::size_t>(q - 1), static_cast<std::size_t>(p - 1)) = v;
}
// Box limits of parameter p.
inline void box(int p, float lo, float hi) {
  auto& a = job::Job().Arrays;
  const auto i = static_cast<std::size_t>(p - 1);
  a.NUMPAR(i) = 1;
  a.VLIM1(i) = lo;
  a.VLIM2(i) = hi;
}

// The three result units captured in memory.
inline void capture_units() {
  for (int u : {7, 8, 2}) tx::open_unit_capture(u);
}
inline std::string captured(int unit) { return tx::captured_text(unit); }

inline std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

}  // namespace refine::cycle::test

#endif
