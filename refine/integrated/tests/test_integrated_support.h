// Test support of the integrated-intensity stage: one crystal phase of the
// cctbx reference structures (the scattering module's fixture, copied into
// this module's data folder) in pattern 2 with its reciprocal metric, rows
// at the top of the column, and the calculated observation of a group read
// back from FF and CORR for central differences.
#ifndef REFINE_INTEGRATED_TESTS_TEST_INTEGRATED_SUPPORT_H
#define REFINE_INTEGRATED_TESTS_TEST_INTEGRATED_SUPPORT_H

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "refine/integrated/integrated.h"
#include "refine/job/job_dimensions.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::integrated::test {

using scattering::test::kPattern;
using scattering::test::kPhase;

inline const bool kIntegratedResets = tavelox::test_support::register_reset([] {
  Reset_Integrated();
  reflections::Reset_Integrated();
  reflections::Reset_Reflections();
});

// The reciprocal-metric coefficients A..F (1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k).
inline std::array<double, 6> reciprocal_coefficients(const std::array<double, 6>& cell) {
  const double d = 3.14159265358979323846 / 180.0;
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
  const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                     G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
  const double i00 = (G[1][1] * G[2][2] - G[1][2] * G[2][1]) / det, i11 = (G[0][0] * G[2][2] - G[0][2] * G[2][0]) / det,
               i22 = (G[0][0] * G[1][1] - G[0][1] * G[1][0]) / det, i12 = -(G[0][0] * G[1][2] - G[0][2] * G[1][0]) / det,
               i02 = (G[0][1] * G[1][2] - G[0][2] * G[1][1]) / det, i01 = -(G[0][1] * G[2][2] - G[0][2] * G[2][1]) / det;
  return {i00, i11, i22, 2 * i12, 2 * i02, 2 * i01};
}

struct Row {
  std::array<int, 3> h{};
  int icod = 1;
  int iww = 0;
  float fobs = 100.0f;
  float sigm = 5.0f;
};

// A job of two patterns (the phase in pattern 2), `rows` rows, `params` parameters.
class Integrated_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    set_up_job(60);
  }
  void set_up_job(int max_reflx, const std::string& structure = "p21c_xray",
                  std::array<double, 6> cell = {6.1, 5.4, 9.2, 90.0, 106.0, 90.0}) {
    job::Job_Data& j = job::Job();
    j.Sizes.MaxREFLX = max_reflx;
    j.Sizes.NPATT = 2;
    j.Sizes.MaxPOINT = 100;
    j.Sizes.MaxPARAM = 12;
    j.Sizes.MaxOVERL = 10;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    j.Control.Nph = 1;
    j.Control.Refined_Parameter_Count = 12;
    ps_ = scattering::test::set_up(scattering::test::reference(structure), max_reflx);
    job::Phase(kPhase).Nsym = ps_.nsym;
    job::Phase(kPhase).Cen = ps_.cen;
    job::Phase(kPhase).Jbt = 0;
    auto& pp = job::Phase_Pattern(kPhase, kPattern);
    pp.Irf = 4;
    pp.Rmua = 1.0f;
    pp.Rmub = 0.0f;
    pp.Lambda = 0.8f;
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    const auto m = reciprocal_coefficients(cell);
    for (int s = 0; s < 6; ++s) slot(6 + s).Value = static_cast<float>(m[static_cast<std::size_t>(s)]);
    slot(1).Value = 1.0f;
    job::Pattern(kPattern).Iwg = 0;
    job::Pattern(kPattern).W_PAT = 1.0f;
    j.Cycle.Derivative_Switch = true;
  }
  static job::Parameter_Slot& slot(int s) { return job::Job().Phase_Parameters.slot(kPhase, kPattern, s); }
  // The rows of the phase in processing order (the first at the top row).
  void set_rows(const std::vector<Row>& rows) {
    job::Job_Data& j = job::Job();
    reflections::Nrefl_Int(kPhase, kPattern) = static_cast<int>(rows.size());
    auto& a = j.Arrays;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int r = j.Sizes.MaxREFLX - static_cast<int>(i);
      const std::size_t ri = reflections::Row_Index(r, kPattern);
      const Row& w = rows[i];
      a.IREFS(ri) = reflections::Reflection_Code(kPhase, 1, w.h[0], w.h[1], w.h[2]);
      a.ICOD(ri) = w.icod;
      a.IWW(static_cast<std::size_t>(r - 1), kPattern - 1) = w.iww;  // a point array
      a.IHKL(ri) = 0;
      a.FOBS(ri) = w.fobs;
      a.SIGM(ri) = w.sigm;
      reflections::REFS(r, 4, kPattern) = static_cast<float>(std::sqrt(s2_of(w.h)));
    }
  }
  double s2_of(const std::array<int, 3>& h) const {
    std::array<double, 6> m{};
    for (int s = 0; s < 6; ++s) m[static_cast<std::size_t>(s)] = slot(6 + s).Value;
    const double x = h[0], y = h[1], z = h[2];
    return 0.25 * (m[0] * x * x + m[1] * y * y + m[2] * z * z + m[3] * y * z + m[4] * x * z + m[5] * x * y);
  }
  static int top_row(int i) { return job::Job().Sizes.MaxREFLX - i; }  // i-th row processed (0-based)
  static float FF(int r) { return job::Job().Arrays.FF(reflections::Row_Index(r, kPattern)); }
  static float CORR(int r) { return job::Job().Arrays.CORR(reflections::Row_Index(r, kPattern)); }
  static float& FOBS(int r) { return job::Job().Arrays.FOBS(reflections::Row_Index(r, kPattern)); }
  static float RJAC(int i, int k) {
    return job::Job().Arrays.RJAC(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(k - 1));
  }
  static float VX(int i) { return job::Job().Arrays.VX(static_cast<std::size_t>(i - 1)); }
  static void clear_normal() {
    auto& a = job::Job().Arrays;
    std::fill(a.RJAC.span().begin(), a.RJAC.span().end(), 0.0f);
    std::fill(a.VX.span().begin(), a.VX.span().end(), 0.0f);
  }
  static void refine_slot(int s, int number) {
    slot(s).Number = number;
    slot(s).Multiplier = 1.0f;
  }
  scattering::test::Phase_Setup ps_;
};

// Central difference of f by moving *v by +-step, the cycle bumped at every
// evaluation (per-cycle tables see the moved value).
inline std::vector<double> central_difference(float* v, float step, const std::function<std::vector<double>()>& f) {
  const float v0 = *v;
  auto& cycle = job::Job().Cycle.Cycle_Number;
  *v = v0 + step;
  ++cycle;
  const std::vector<double> up = f();
  *v = v0 - step;
  ++cycle;
  const std::vector<double> down = f();
  *v = v0;
  ++cycle;
  std::vector<double> d(up.size());
  const double h = static_cast<double>(v0 + step) - static_cast<double>(v0 - step);
  for (std::size_t i = 0; i < up.size(); ++i) d[i] = (up[i] - down[i]) / h;
  return d;
}

}  // namespace refine::integrated::test

#endif
