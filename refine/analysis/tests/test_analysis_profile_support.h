// Test support of the profile and plot files: a small prepared job (title,
// code, phase 1's cell and group, one 2theta pattern of a few points with an
// excluded region and a reflection list of two phases), packed reflection
// codes, and reading a committed data file. The profile-file state's reset
// is registered with the shared listener.
#ifndef REFINE_ANALYSIS_TESTS_TEST_ANALYSIS_PROFILE_SUPPORT_H
#define REFINE_ANALYSIS_TESTS_TEST_ANALYSIS_PROFILE_SUPPORT_H

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_support.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis::test {

inline const bool kProfileResetRegistered = tavelox::test_support::register_reset(&Reset_Profile_Files);

// The packed code of (h, k, l), wavelength index w, phase 1..16.
inline int pack_code(int h, int k, int l, int w, int phase) {
  const int p = phase <= 8 ? phase : phase - 8;
  const int c = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) * w + (1 << 27) * p;
  return phase <= 8 ? c : -c;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One reflection of the prepared list.
struct Test_Reflection {
  int h, k, l, w, phase;
  float two_theta, d;
  int ihkl = 0;
};

// The job the profile tests start from: pattern n of npts points from x0 in
// steps of dx, Y, YC (background included) and BK given, code "tst".
struct Profile_Job {
  int npatt = 1;
  int max_point = 16;
  int max_reflx = 16;
  int nph = 2;
};

inline void prepare_job(const Profile_Job& p) {
  allocate_arrays(p.max_point, p.max_reflx, p.npatt);
  auto& j = job::Job();
  j.Files.Control_Code = "tst";
  j.Files.Title = "Test profile";
  j.Control.Nph = p.nph;
  job::Microstructure(1).Phase_Cell_Table[0] = {5.4309f, 5.4309f, 5.4309f, 90.0f, 90.0f, 90.0f};
  job::Phase(1).Spg_Symbol = "F d -3 m";
  job::Pattern(1).TSAMP = 295.0f;
}

// Points of pattern n.
inline void set_points(int n, const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& yc,
                       const std::vector<float>& bk) {
  auto& j = job::Job();
  auto& a = j.Arrays;
  const auto c = static_cast<std::size_t>(n - 1);
  for (std::size_t i = 0; i < x.size(); ++i) {
    a.TXV(i, c) = x[i];
    a.Y(i, c) = y[i];
    a.YC(i, c) = yc[i];
    a.BK(i, c) = bk[i];
  }
  j.Sizes.NPTS[c] = static_cast<int>(x.size());
}

// Reflections of pattern n in list order; Nrefl of each phase counted.
inline void set_reflections(int n, const std::vector<Test_Reflection>& r) {
  auto& a = job::Job().Arrays;
  const auto c = static_cast<std::size_t>(n - 1);
  for (int ph = 1; ph <= job::kMaxPhases; ++ph) job::Phase_Pattern(ph, n).Nrefl = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    a.IREFS(i, c) = pack_code(r[i].h, r[i].k, r[i].l, r[i].w, r[i].phase);
    a.REFS(i, 1, c) = r[i].two_theta;
    a.REFS(i, 3, c) = r[i].d;
    a.IHKL(i, c) = r[i].ihkl;
    ++job::Phase_Pattern(r[i].phase, n).Nrefl;
  }
}

}  // namespace refine::analysis::test

#endif
