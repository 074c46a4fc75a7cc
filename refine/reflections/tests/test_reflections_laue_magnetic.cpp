// The magnetic branches of the Laue reflection intensity: the chiral
// fraction mixes the two chiralities, a domain set sums its populations with
// the population derivatives of the last (dependent) domain, and the
// magnetic part goes to the per-reflection magnetic store of its row.
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/reflections/tests/test_reflections_laue_support.h"
#include "refine/scattering/scattering_magnetic_sf.h"

namespace refine::reflections::test {
namespace {

// Checks Laue_Reflection_Intensity for a magnetic phase against intensities taken straight from
// Magnetic_SF_Moments. The fixture puts one magnetic atom into phase 1; direct() then gives the
// intensity of one chirality or domain, and laue() the mixed result for the same reflection. Each
// test weights the direct values by hand and compares the total and the entries of DERIV. Both
// helpers share the job state, so the prepared moments are cleared before each calculation.
constexpr int kPar = 10;

// A ferromagnetic phase in P 1 (one Fe atom, moment along a and c).
class Laue_Magnetic : public Laue_Test {
 protected:
  // The base SetUp has to run first, because the lines below replace its phase 1 and fill in the
  // job it prepared.
  void SetUp() override {
    Laue_Test::SetUp();
    job::Job_Data& j = job::Job();
    set_phase(1, "P 1", {4.1f, 5.2f, 6.3f, 90.0f, 90.0f, 90.0f});
    auto& pc = job::Phase(1);
    pc.Jbt = 1;
    pc.Isy = 0;
    pc.Hel = 0;
    pc.Cen = 1;
    pc.Nvk = 0;
    pc.MagMat = 1;
    pc.Nsym = 1;
    pc.Nat = 1;
    auto& areas = codes::Phase_Areas(1);
    areas.Space_Group.Lattice_Type = "P";
    auto& sym = j.Phase_Areas.Symmetry[0].Ops;
    // The list must end up with the single operator pushed below, to agree with Nsym = 1.
    sym.clear();
    job::Operator_Entry e;
    e.Mag_Rot_Index[0] = 1;
    e.Mag_Phase[0] = 0.0f;
    e.Time_Rev = 1;
    sym.push_back(e);
    auto& t = job::Species_Table(1);
    // Zeroed first because the copy below covers just the first seven entries of the record.
    t.Species_Record[0].fill(0.0f);
    const std::array<float, 7> j0{0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
    std::copy(j0.begin(), j0.end(), t.Species_Record[0].begin());
    auto& a = job::Atom(1);
    a = job::Atom_Record{};
    a.Label = "Fe1";
    a.Species = "MFE3";
    a.P[0] = 0.1f, a.P[1] = 0.2f, a.P[2] = 0.3f, a.P[3] = 0.3f, a.P[4] = 1.0f;
    a.P[5] = 2.0f, a.P[7] = 1.0f;
    a.Mag = 1, a.Vek = 0, a.N_t = 1;
    t.Atom_Magnetic_Species[0] = 1;
    j.Control.Refined_Parameter_Count = kPar;
    j.Cycle.Derivative_Switch = true;
    scattering::Clear_Moments_Prepared();
  }
  static float direct(const std::array<float, 3>& H, float s2, const scattering::Magnetic_SF_Options& o) {
    float I = 0.0f;
    scattering::Clear_Moments_Prepared();
    scattering::Magnetic_SF_Moments(1, 200, 1, 1, 1, 0, 1, H, s2, I, o);
    return I;
  }
  // DERIV is zeroed before the call, so deriv() afterwards shows what this call alone contributed.
  static float laue(const std::array<float, 3>& H, float s2) {
    for (int k = 0; k < kPar; ++k) job::Job().Arrays.DERIV(static_cast<std::size_t>(k)) = 0.0f;
    scattering::Clear_Moments_Prepared();
    float F2 = 0.0f;
    // The integer indices are fixed at 1 2 1, so H must be kH; another H would disagree with them.
    Laue_Reflection_Intensity(1, 200, 1, 1, 1, 0, 1, {1, 2, 1}, H, s2, F2, 0);
    return F2;
  }
  // Takes the parameter number counted from 1, as stored in the Number fields, while DERIV counts
  // from 0.
  static float deriv(int k) { return job::Job().Arrays.DERIV(static_cast<std::size_t>(k - 1)); }
};

constexpr std::array<float, 3> kH{1.0f, 2.0f, 1.0f};
// This is 1/(4 d^2) for an orthogonal cell: 0.25 (0.0595 + 0.1479 + 0.0252) = 0.0582. The edges
// repeat those given in SetUp and must change with them.
constexpr float kS2 = 0.25f * (1.0f / (4.1f * 4.1f) + 4.0f / (5.2f * 5.2f) + 1.0f / (6.3f * 6.3f));

TEST_F(Laue_Magnetic, ChiralFractionMixesTheTwoChiralities) {
  job::Phase(1).K_Not_Minus_K = true;
  // The fraction is 0.25 and its parameter number 3, which is why the derivative is looked up with
  // deriv(3).
  auto& chi = job::Job().Phase_Parameters.slot(1, 1, 39);
  chi = {0.25f, 0.0f, 3};
  scattering::Magnetic_SF_Options opposite;
  opposite.Chirality_Flag = true;
  opposite.Kvec_Index = 0;
  scattering::Magnetic_SF_Options plain;
  plain.Kvec_Index = 0;
  const float I1 = direct(kH, kS2, plain), I2 = direct(kH, kS2, opposite);
  ASSERT_GT(I1, 0.0f);
  EXPECT_NEAR(laue(kH, kS2), 0.75f * I1 + 0.25f * I2, 1e-5f * I1);
  // The total is (1 - x) I1 + x I2, so its slope in x is I2 - I1, whatever the value of x.
  EXPECT_NEAR(deriv(3), I2 - I1, 1e-5f * I1);
  EXPECT_NEAR(job::Reflection_Magnetic(200, 1), 0.75f * I1 + 0.25f * I2, 1e-5f * I1);
}

TEST_F(Laue_Magnetic, DomainSetSumsPopulationsWithTheLastDomainDependent) {
  auto& set = job::Job().Magnetic_Domain_Sets[0];
  set.N_Dom = 3;
  set.Chir = false;
  set.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  set.Dom_Rot[1] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  set.Dom_Rot[2] = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  // The populations add up to 1. The third is 1 - p1 - p2, so raising p1 takes the same amount
  // from it and the slope is I[0] - I[2].
  set.Pop[0][0] = 0.5f, set.Pop[1][0] = 0.3f, set.Pop[2][0] = 0.2f;
  job::Phase(1).MagDom_Set = 1;
  auto& rec = codes::Phase_Areas(1).Domains;
  rec.N_Domains = 3;
  // The first two populations get parameter numbers 4 and 5; the third gets none because it
  // depends on them.
  rec.Pop[0][0].Number = 4.0f;
  rec.Pop[1][0].Number = 5.0f;
  std::array<float, 3> I{};
  for (int d = 0; d < 3; ++d) {
    scattering::Magnetic_SF_Options o;
    o.Kvec_Index = 0;
    o.Transform = set.Dom_Rot[static_cast<std::size_t>(d)];
    o.Transform_Mode = 'N';
    I[static_cast<std::size_t>(d)] = direct(kH, kS2, o);
  }
  // With equal domain intensities a swapped population would leave the sum unchanged, so the check
  // below needs them to differ.
  EXPECT_NE(I[0], I[1]);
  EXPECT_NEAR(laue(kH, kS2), 0.5f * I[0] + 0.3f * I[1] + 0.2f * I[2], 1e-5f * I[0]);
  EXPECT_NEAR(deriv(4), I[0] - I[2], 1e-5f * I[0]);
  EXPECT_NEAR(deriv(5), I[1] - I[2], 1e-5f * I[0]);
  // With chirality the opposite populations join, the last one dependent.
  set.Chir = true;
  rec.Pop[0][1].Number = 6.0f;
  // The six populations now add up to 1.3, and the expected value is their plain weighted sum, not
  // divided by that total.
  set.Pop[0][1] = 0.1f, set.Pop[1][1] = 0.1f, set.Pop[2][1] = 0.1f;
  std::array<float, 3> Im{};
  for (int d = 0; d < 3; ++d) {
    scattering::Magnetic_SF_Options o;
    o.Kvec_Index = 0;
    o.Transform = set.Dom_Rot[static_cast<std::size_t>(d)];
    o.Transform_Mode = 'N';
    o.Chirality_Flag = true;
    Im[static_cast<std::size_t>(d)] = direct(kH, kS2, o);
  }
  float want = 0.0f;
  for (std::size_t d = 0; d < 3; ++d) want += set.Pop[d][0] * I[d] + set.Pop[d][1] * Im[d];
  EXPECT_NEAR(laue(kH, kS2), want, 1e-5f * want);
  // The dependent term has moved from I[2] to Im[2], the opposite chirality of the last domain, so
  // the same parameter 4 now has another slope.
  EXPECT_NEAR(deriv(4), I[0] - Im[2], 1e-5f * I[0]);
  EXPECT_NEAR(deriv(6), Im[0] - Im[2], 1e-5f * I[0] + 1e-6f);
}

}  // namespace
}  // namespace refine::reflections::test
