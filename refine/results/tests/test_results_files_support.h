// Test support of the reflection, microstructure and sequential files: the
// resets they need registered with the shared listener, small job arrays for
// one prepared pattern, the packed identifier of a reflection and the lines
// of a captured unit.
#ifndef REFINE_RESULTS_TESTS_TEST_RESULTS_FILES_SUPPORT_H
#define REFINE_RESULTS_TESTS_TEST_RESULTS_FILES_SUPPORT_H

#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"
#include "testing/test_support_resets.h"

namespace refine::results::files_test {

inline void Reset_Files_State() {
  Reset_Result_Files();
  Reset_Final_Writing();
  codes::Reset_Codes();
  cycle::Reset_Cycle();
  tavelox::textio::Reset_Units();
}
inline const bool kFilesResetRegistered = tavelox::test_support::register_reset(&Reset_Files_State);

// The dynamic arrays for np points, nr reflections and npatt patterns, CORR 1.
inline void allocate_arrays(int np, int nr, int npatt = 1) {
  auto& j = job::Job();
  j.Sizes.MaxPOINT = np;
  j.Sizes.MaxREFLX = nr;
  j.Sizes.NPATT = npatt;
  for (int n = 0; n < npatt; ++n) j.Sizes.NPTS[static_cast<std::size_t>(n)] = np;
  j.Sizes.MaxPARAM = 50;
  j.Sizes.MaxOVERL = 16;
  if (j.Arrays.IREFS.allocated()) job::Deallocate_Dynamic_Arrays();
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  auto& a = j.Arrays;
  for (std::size_t i = 0; i < a.CORR.size(); ++i) a.CORR(i) = 1.0f;
}

// The packed identifier of a reflection of phases 1..8.
inline int packed(int phase, int code, int h, int k, int l) {
  return (phase << 27) | (code << 24) | ((h + 128) << 16) | ((k + 128) << 8) | (l + 128);
}

// Reflection j of pattern n: identifier, REFS items 1..6 and F^2.
struct Refl {
  int phase = 1, code = 1, h = 0, k = 0, l = 0, mult = 1;
  float H = 0.0f, pos = 0.0f, G0 = 1.0f, d = 1.0f, alpha = 0.0f, beta = 0.0f, F2 = 0.0f;
};
inline void set_reflection(int n, int j, const Refl& r) {
  auto& a = job::Job().Arrays;
  const auto J = static_cast<std::size_t>(j - 1), N = static_cast<std::size_t>(n - 1);
  a.IREFS(J, N) = packed(r.phase, r.code, r.h, r.k, r.l);
  a.MLT(J, N) = r.mult;
  const float items[6] = {r.H, r.pos, r.G0, r.d, r.alpha, r.beta};
  for (std::size_t q = 0; q < 6; ++q) a.REFS(J, q, N) = items[q];
  a.FF(J, N) = r.F2;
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

inline std::vector<std::string> captured_lines(int unit) {
  return split_lines(tavelox::textio::captured_text(unit));
}

}  // namespace refine::results::files_test

#endif
