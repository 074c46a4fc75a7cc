// The structure-factor branches of the magnetic, symmetry-mode and combined
// phases on the constant-wavelength route: a mode phase with every amplitude
// 0 gives the pattern of its crystal phase, and its amplitude derivatives
// through YC equal central differences; a magnetic phase gives the pattern
// of a fixed-F^2 phase holding the routine's |M_perp|^2 (so its peak is
// Scale REFS3 Imag CORR e Omega), its moment derivatives through YC equal
// central differences, and a combined phase fills the magnetic store.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"

namespace refine::pattern::test {
namespace {

// Two modes over both atoms, amplitudes 0.
void mode_table() {
  struct Row {
    int nm;
    const char* atm;
    float coeff, vx, vy, vz;
  };
  const Row rows[] = {{1, "O1", 1.0f, 0.02f, -0.01f, 0.03f},
                      {1, "O2", 0.5f, -0.015f, 0.02f, 0.01f},
                      {2, "O2", 0.7071f, 0.01f, 0.01f, -0.02f}};
  auto& table = job::Job().Phase_Areas.Vector_Modes;
  table.create(3, 1);
  job::Phase(1).N_vector_modes = 3;
  job::Phase(1).N_amp = 2;
  for (int j = 0; j < 3; ++j) {
    auto& r = table.at(j + 1, 1);
    r.Nm = rows[j].nm;
    r.Atm = rows[j].atm;
    r.Irrep = "GM1+";
    r.Coeff = rows[j].coeff, r.Vx = rows[j].vx, r.Vy = rows[j].vy, r.Vz = rows[j].vz;
  }
}

job::Parameter_Slot& amplitude(int m) { return phase_slot(job::kDefaultSpRefBase + m); }

TEST(Mode_Branch, ZeroAmplitudesGiveTheCrystalPattern) {
  Small_Job job;
  job.build(5, false);
  Oxygen_Phase(0);
  std::vector<double> crystal;
  ASSERT_TRUE(job.cycle(crystal));
  job::Phase(1).Jbt = 6;
  mode_table();
  ASSERT_TRUE(Check_Phase_Kinds_CW(1));
  std::vector<double> modes;
  ASSERT_TRUE(job.cycle(modes));
  ASSERT_EQ(crystal.size(), modes.size());
  double peak = 0.0;
  for (std::size_t i = 0; i < crystal.size(); ++i) {
    EXPECT_NEAR(modes[i], crystal[i], 1e-5 * std::fabs(crystal[i]) + 1e-6) << "point " << i + 1;
    peak = std::max(peak, crystal[i]);
  }
  EXPECT_GT(peak, 10.0);
}

TEST(Mode_Branch, AmplitudeDerivativesThroughYcEqualCentralDifferences) {
  Small_Job job;
  job.build(5, false);
  Oxygen_Phase(6);
  mode_table();
  const Pattern_Run run = [&](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    return job.cycle(y, d, order);
  };
  struct Amp_Case {
    int m;
    float multiplier;
  };
  for (const Amp_Case c : {Amp_Case{1, 1.0f}, Amp_Case{2, -1.0f}}) {
    SCOPED_TRACE("amplitude " + std::to_string(c.m));
    for (int m = 1; m <= 2; ++m) amplitude(m) = job::Parameter_Slot{};
    amplitude(c.m).Number = 1;
    amplitude(c.m).Multiplier = c.multiplier;
    job::Job().Control.Refined_Parameter_Count = 1;
    const double err = Relative_Derivative_Error(run, amplitude(c.m).Value, c.multiplier, 0.05f);
    ASSERT_GE(err, 0.0) << "no derivative";
    EXPECT_LE(err, 2e-3);
  }
}

// One Fe atom in P 1 with a moment along x and y (ferromagnetic, k = 0).
scattering::test::Mag_Case ferro_case(int jbt) {
  scattering::test::Mag_Case c;
  c.name = "ferro";
  c.routine = "moments";
  c.jbt = jbt, c.isy = 1, c.cen = 1, c.magmat = 1;
  c.cell = {5.8f, 6.1f, 6.5f, 90.0f, 90.0f, 90.0f};
  scattering::test::Mag_Op op;
  op.R = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  op.code = 1;
  c.ops.push_back(op);
  scattering::test::Mag_Atom at;
  at.label = "Fe1";
  at.x = {0.1f, 0.2f, 0.3f};
  at.biso = 0.3f;
  at.m = {2.0f, 1.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
  c.atoms.push_back(at);
  return c;
}

// The magnetic phase on the small job: the job's arrays kept, the phase's
// own areas from the magnetic support.
void magnetic_phase(Small_Job& job, int jbt) {
  scattering::test::build_magnetic_phase(ferro_case(jbt));
  auto& j = job::Job();
  const std::size_t maxr = static_cast<std::size_t>(j.Sizes.MaxREFLX);
  j.Arrays.Mhv.assign({3, maxr, 1}, 0, job::Complex_SP{});
  j.Arrays.IHKL.assign({maxr, 1, 1}, 0, 0);
  j.Arrays.DERIV.assign({static_cast<std::size_t>(j.Sizes.MaxPARAM), 1, 1}, 0, 0.0f);
  j.Arrays.VAR.assign({static_cast<std::size_t>(j.Sizes.MaxPOINT), 1, 1}, 0, 100.0f);
  j.Cycle.Derivative_Switch = true;
  j.Cycle.No_Refined_Atoms_Flag[0] = false;
  job::Pattern(1).Job = 1;
  (void)job;
}

// One cycle with the moments converted again (the cycle driver's clear).
Pattern_Run magnetic_run(Small_Job& job) {
  return [&job](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    scattering::Clear_Moments_Prepared();
    return job.cycle(y, d, order);
  };
}

TEST(Magnetic_Branch, PeakIsScaleRefs3ImagCorrTimesTheProfile) {
  Small_Job job;
  job.build(5, true);
  magnetic_phase(job, 1);
  ASSERT_TRUE(Check_Phase_Kinds_CW(1));
  std::vector<double> mag;
  ASSERT_TRUE(magnetic_run(job)(mag, nullptr, true));
  // |M_perp|^2 of each reflection by the routine itself.
  std::vector<float> imag;
  for (int k = 1; k <= job.nrefl; ++k) {
    const auto d = reflections::Decode_Reflection_Code(job::Job().Arrays.IREFS(static_cast<std::size_t>(k - 1), 0));
    const std::array<float, 3> h = {static_cast<float>(d.H[0]), static_cast<float>(d.H[1]), static_cast<float>(d.H[2])};
    float M = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) M += kMetric[c] * h[c] * h[c];
    M += kMetric[3] * h[1] * h[2] + kMetric[4] * h[0] * h[2] + kMetric[5] * h[0] * h[1];
    float I = 0.0f;
    scattering::Clear_Moments_Prepared();
    ASSERT_TRUE(scattering::Magnetic_SF_Of_Phase(1, k, 1, h, M / 4.0f, I));
    EXPECT_GT(I, 0.0f);
    EXPECT_FLOAT_EQ(job::Job().Arrays.FF(static_cast<std::size_t>(k - 1), 0), I) << "reflection " << k;
    imag.push_back(I);
  }
  // The same job with a fixed-F^2 phase holding those values.
  job::Phase(1).Jbt = 2;
  for (int k = 1; k <= job.nrefl; ++k) job::Job().Arrays.FF(static_cast<std::size_t>(k - 1), 0) = imag[static_cast<std::size_t>(k - 1)];
  std::vector<double> fixed;
  ASSERT_TRUE(job.cycle(fixed));
  double peak = 0.0;
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    EXPECT_NEAR(mag[i], fixed[i], 1e-5 * std::fabs(fixed[i]) + 1e-6) << "point " << i + 1;
    peak = std::max(peak, fixed[i] - 50.0);
  }
  EXPECT_GT(peak, 0.0);
}

struct Moment_Case {
  int jbt = 1;
  int column = 6;  // Rx, Ry, Rz in columns 6..8
  float multiplier = 1.0f;
};
void PrintTo(const Moment_Case& c, std::ostream* os) {
  *os << "Jbt " << c.jbt << " column " << c.column << " multiplier " << c.multiplier;
}
class Magnetic_Moments : public ::testing::TestWithParam<Moment_Case> {};

TEST_P(Magnetic_Moments, MomentDerivativesThroughYcEqualCentralDifferences) {
  const Moment_Case c = GetParam();
  Small_Job job;
  job.build(7, false);
  magnetic_phase(job, c.jbt);
  scattering::test::refine_column(1, c.column, 1, c.multiplier);
  job::Job().Control.Refined_Parameter_Count = 1;
  const double err = Relative_Derivative_Error(magnetic_run(job),
                                               job::Atom(1).P[static_cast<std::size_t>(c.column - 1)], c.multiplier,
                                               0.02f);
  ASSERT_GE(err, 0.0) << "no derivative";
  EXPECT_LE(err, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Moments, Magnetic_Moments,
                         ::testing::Values(Moment_Case{1, 6, 1.0f}, Moment_Case{1, 7, -1.0f}, Moment_Case{1, 8, 1.0f},
                                           Moment_Case{10, 6, 1.0f}),
                         [](const ::testing::TestParamInfo<Moment_Case>& i) {
                           return "Jbt" + std::to_string(i.param.jbt) + "Column" + std::to_string(i.param.column) +
                                  (i.param.multiplier < 0.0f ? "Negative" : "");
                         });

// A combined phase (nuclear and magnetic, no vectors): FF is F_N + F_M and the
// magnetic store holds F_M of every reflection.
TEST(Magnetic_Branch, CombinedPhaseFillsTheMagneticStore) {
  Small_Job job;
  job.build(5, false);
  magnetic_phase(job, 10);
  // Nuclear scattering length of the Fe atom.
  auto& t = job::Species_Table(1);
  t.Atom_Species[0] = 1;
  t.Species_Record[0].fill(0.0f);
  t.Species_Record[0][0] = 0.945f;
  std::copy(scattering::test::kJ0.begin(), scattering::test::kJ0.end(), t.Species_Record[0].begin());
  ASSERT_TRUE(Check_Phase_Kinds_CW(1));
  std::vector<double> y;
  ASSERT_TRUE(magnetic_run(job)(y, nullptr, true));
  for (int k = 1; k <= job.nrefl; ++k) {
    SCOPED_TRACE("reflection " + std::to_string(k));
    const auto d = reflections::Decode_Reflection_Code(job::Job().Arrays.IREFS(static_cast<std::size_t>(k - 1), 0));
    const std::array<float, 3> h = {static_cast<float>(d.H[0]), static_cast<float>(d.H[1]), static_cast<float>(d.H[2])};
    float M = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) M += kMetric[c] * h[c] * h[c];
    M += kMetric[3] * h[1] * h[2] + kMetric[4] * h[0] * h[2] + kMetric[5] * h[0] * h[1];
    float im = 0.0f, fn = 0.0f;
    scattering::Clear_Moments_Prepared();
    ASSERT_TRUE(scattering::Magnetic_SF_Of_Phase(1, k, 1, h, M / 4.0f, im));
    ++job::Job().Cycle.Cycle_Number;
    scattering::Nuclear_SF_Crystal(1, k, 1, 1, 1, 0, 1, h, M / 4.0f, fn);
    EXPECT_GT(im, 0.0f);
    EXPECT_FLOAT_EQ(job::Reflection_Magnetic(k, 1), im);
    EXPECT_NEAR(job::Job().Arrays.FF(static_cast<std::size_t>(k - 1), 0), fn + im, 1e-5f * (fn + im));
  }
}

}  // namespace
}  // namespace refine::pattern::test
