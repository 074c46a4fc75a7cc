// The magnetic modes of the dispatch over the moment routine of a helical
// case of the scattering module's fixtures: domains, chirality, the kind-10
// satellite and fundamental, the store of the magnetic part and the records
// of the _mdom.hkl file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/integrated/integrated.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"

namespace refine::integrated::test {
namespace {

namespace st = scattering::test;
namespace tio = tavelox::textio;

// The registered reset also closes kDomainUnit, because the two domain-file tests open it as a
// capture and never close it themselves.
inline const bool kDispatchResets = tavelox::test_support::register_reset([] {
  Reset_Integrated();
  tio::close_unit(kDomainUnit);
});

using Matrix = std::array<std::array<int, 3>, 3>;
constexpr Matrix kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Exchanges the first two components and negates the third, so (1, 0, 2) becomes (0, 1, -2). The
// determinant is +1, a proper rotation like the identity.
constexpr Matrix kSwap{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};

// Each test compares dispatch(), the path through Structure_Factor_Dispatch, with routine(), a
// direct call of the moment routine for the same reflection, or with the per-domain values the
// dispatch leaves in Last_Domain_Values(). SetUp must have chosen c_ and refl_ before either
// helper is called.
class Magnetic_Dispatch_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    job::Job_Data& j = job::Job();
    j.Sizes.MaxREFLX = st::kMaxRefl;
    j.Sizes.NPATT = 1;
    j.Sizes.MaxPARAM = st::kParams;
    j.Control.Refined_Parameter_Count = 20;
    c_ = &st::magnetic_case("helix_hex");
    st::build_magnetic_phase(*c_);
    j.Arrays.ICOD.assign({st::kMaxRefl, 1, 1}, 0, 0);
    j.Arrays.IWW.assign({st::kMaxRefl, 1, 1}, 0, 0);
    // Takes the first reflection with a nonzero b, a satellite. If the case had none, the
    // assertion below would end SetUp and the test body would not run.
    for (const auto& r : c_->refl)
      if (r.b != 0) {
        refl_ = &r;
        break;
      }
    ASSERT_NE(refl_, nullptr);
  }
  // r counts from 1 while the array row is r - 1. b has no argument of its own and reaches the
  // dispatch through IHKL. f starts at -1 so that an expected 0 can only be a value the dispatch
  // assigned.
  float dispatch(int r, int b) {
    job::Job().Arrays.IHKL(static_cast<std::size_t>(r - 1), 0) = b;
    float f = -1.0f;
    const std::array<int, 3> ih = {0, 0, 0};
    Structure_Factor_Dispatch(st::kMagPattern, r, st::kMagPhase, static_cast<int>(c_->ops.size()),
                              static_cast<int>(c_->atoms.size()), 0, c_->cen, ih, refl_->h, refl_->s2, f, cycle_);
    return f;
  }
  float routine(int r, int b, scattering::Magnetic_SF_Options o = {}) {
    return st::magnetic_intensity(*c_, r, refl_->h, refl_->s2, b, o);
  }
  static float deriv(int n) { return job::Job().Arrays.DERIV(static_cast<std::size_t>(n - 1)); }
  // Called before a dispatch so that a checked derivative cannot be left over from an earlier
  // call.
  static void clear_deriv() {
    auto& d = job::Job().Arrays.DERIV;
    std::fill(d.span().begin(), d.span().end(), 0.0f);
  }
  // The domain count and chirality go into both the job's set and the phase's record, which have
  // to agree. The three lists are reused cyclically and must not be empty: with 24 domains and two
  // matrices, domain index 5 takes m[1].
  void set_domains(int n, bool chirality, const std::vector<std::array<float, 2>>& pops,
                   const std::vector<std::array<int, 2>>& numbers, const std::vector<Matrix>& m) {
    job::Phase(st::kMagPhase).MagDom_Set = 1;
    auto& set = job::Job().Magnetic_Domain_Sets[0];
    set.N_Dom = n;
    set.Chir = chirality;
    auto& rec = codes::Phase_Areas(st::kMagPhase).Domains;
    rec.N_Domains = n;
    rec.Chirality = chirality;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      set.Dom_Rot[i] = m[i % m.size()];
      for (std::size_t s = 0; s < 2; ++s) {
        rec.Pop[i][s].Value = pops[i % pops.size()][s];
        // The second index is the chirality. Parameter numbers are stored as floats, and 0 means
        // the population is not refined.
        rec.Pop[i][s].Number = static_cast<float>(numbers[i % numbers.size()][s]);
      }
    }
  }
  const st::Mag_Case* c_ = nullptr;
  const st::Mag_Refl* refl_ = nullptr;
  // Domain records are written in cycle 1, so a test that expects them has to change this.
  int cycle_ = 2;
};

TEST_F(Magnetic_Dispatch_Test, TwoDomainsMixByPopulationWithTheirDifferenceAsDerivative) {
  set_domains(2, false, {{0.7f, 0.0f}, {0.3f, 0.0f}}, {{5, 0}, {0, 0}}, {kIdentity, kSwap});
  scattering::Magnetic_SF_Options o1, o2;
  o1.Transform = kIdentity, o1.Transform_Mode = 'N';
  o2.Transform = kSwap, o2.Transform_Mode = 'N';
  const double f1 = routine(3, refl_->b, o1), f2 = routine(3, refl_->b, o2);
  // With equal domains the mix would be f1 for any populations adding up to 1, and the derivative
  // 0, so the checks below would prove nothing.
  EXPECT_GT(std::fabs(f1 - f2), 1e-4 * f1) << "the fixture's domains should differ";
  clear_deriv();
  job::Job().Cycle.Derivative_Switch = true;
  const float m = dispatch(3, refl_->b);
  EXPECT_NEAR(m, 0.7 * f1 + 0.3 * f2, 1e-5 * f1);
  // The last population is the remainder, M = p f1 + (1 - p) f2, so parameter 5 gets f1 - f2 and
  // not f1 alone.
  EXPECT_NEAR(deriv(5), f1 - f2, 1e-5 * f1);
  EXPECT_FLOAT_EQ(job::Reflection_Magnetic(3, st::kMagPattern), m);
  EXPECT_EQ(Last_Domain_Values().N, 2);
}

TEST_F(Magnetic_Dispatch_Test, ThreeChiralDomainsTakeTheLastOppositeChiralityAsReference) {
  set_domains(3, true, {{0.2f, 0.1f}, {0.3f, 0.1f}, {0.2f, 0.1f}}, {{2, 3}, {4, 6}, {7, 0}},
              {kIdentity, kSwap, kIdentity});
  clear_deriv();
  const float m = dispatch(4, refl_->b);
  const Domain_Scratch& sc = Last_Domain_Values();
  ASSERT_EQ(sc.N, 3);
  double mix = 0.2 * sc.F2[0][0] + 0.1 * sc.F2[0][1] + 0.3 * sc.F2[1][0] + 0.1 * sc.F2[1][1] + 0.2 * sc.F2[2][0] +
               0.1 * sc.F2[2][1];
  EXPECT_NEAR(m, mix, 1e-5 * std::fabs(mix));
  // The six populations add up to 1. The last one, 0.1 of domain 3 with opposite chirality, has
  // number 0 and serves as the remainder, so its value is subtracted from each of the other five
  // derivatives.
  const double u = sc.F2[2][1];
  EXPECT_NEAR(deriv(2), sc.F2[0][0] - u, 1e-5);
  EXPECT_NEAR(deriv(3), sc.F2[0][1] - u, 1e-5);
  EXPECT_NEAR(deriv(4), sc.F2[1][0] - u, 1e-5);
  EXPECT_NEAR(deriv(6), sc.F2[1][1] - u, 1e-5);
  EXPECT_NEAR(deriv(7), sc.F2[2][0] - u, 1e-5);
  scattering::Magnetic_SF_Options o;
  o.Transform = kSwap, o.Transform_Mode = 'N', o.Chirality_Flag = true;
  // The mix above is checked against the dispatch's own values. This ties one of them to the
  // moment routine, with the second domain's matrix and the chirality flag.
  EXPECT_FLOAT_EQ(sc.F2[1][1], routine(4, refl_->b, o));
}

TEST_F(Magnetic_Dispatch_Test, ChiralityFractionZeroAndOneGiveEachChirality) {
  job::Phase(st::kMagPhase).K_Not_Minus_K = true;
  auto& chi = job::Job().Phase_Parameters.slot(st::kMagPhase, st::kMagPattern, kChiralitySlot);
  chi.Number = 4;
  scattering::Magnetic_SF_Options plus, minus;
  plus.Transform_Mode = 'N';
  minus.Transform_Mode = 'N';
  minus.Chirality_Flag = true;
  const float fp = routine(5, refl_->b, plus), fm = routine(5, refl_->b, minus);
  struct Case {
    float chi;
    double expected;
  };
  // M = (1 - chi) fp + chi fm: the ends give one chirality alone and 0.25 gives 0.75 fp + 0.25 fm.
  // The derivative is fm - fp at all three fractions.
  for (const Case& k : {Case{0.0f, fp}, Case{1.0f, fm}, Case{0.25f, 0.75 * fp + 0.25 * fm}}) {
    SCOPED_TRACE(k.chi);
    chi.Value = k.chi;
    clear_deriv();
    EXPECT_NEAR(dispatch(5, refl_->b), k.expected, 1e-6 * fp + 1e-7);
    EXPECT_NEAR(deriv(4), static_cast<double>(fm) - fp, 1e-6 * fp + 1e-7);
  }
}

TEST_F(Magnetic_Dispatch_Test, KindTenSatelliteEqualsTheMomentRoutineAndFundamentalOfCodeZeroHasNoNuclearPart) {
  job::Phase(st::kMagPhase).Jbt = 10;
  const float sat = routine(6, refl_->b);
  // Compared exactly, since a satellite without domains is passed on with no mixing arithmetic.
  EXPECT_EQ(dispatch(6, refl_->b), sat);
  EXPECT_EQ(job::Reflection_Magnetic(6, st::kMagPattern), sat);
  // A fundamental of codes 0 with the phase's own magnetic symmetry: the magnetic part alone.
  job::Phase(st::kMagPhase).Mag_Label = 1;
  const float mag = routine(7, 0);
  EXPECT_EQ(dispatch(7, 0), mag);
  EXPECT_EQ(job::Reflection_Magnetic(7, st::kMagPattern), mag);
  // Without it (Nvk > 0) nothing at all.
  job::Phase(st::kMagPhase).Mag_Label = 0;
  EXPECT_EQ(dispatch(7, 0), 0.0f);
}

TEST_F(Magnetic_Dispatch_Test, DomainFileGetsRecordsInCycleOneOnly) {
  set_domains(2, false, {{0.7f, 0.0f}, {0.3f, 0.0f}}, {{0, 0}, {0, 0}}, {kIdentity, kSwap});
  job::Pattern(st::kMagPattern).Hkl = 10;
  ASSERT_EQ(tio::open_unit_capture(kDomainUnit), 0);
  // Cycle 2 runs first on the open capture, so the text compared at the end holds the cycle 1
  // record alone.
  cycle_ = 2;
  dispatch(3, refl_->b);
  EXPECT_EQ(tio::captured_text(kDomainUnit), "");
  cycle_ = 1;
  const float m = dispatch(3, refl_->b);
  const Domain_Scratch& sc = Last_Domain_Values();
  // Indices 3F7.2 (the satellite's real indices), then M and the two domains, F10.4.
  std::ostringstream h;
  for (float x : refl_->h) h << tio::fmt_f(x, 7, 2);
  const std::string expected =
      h.str() + tio::fmt_f(m, 10, 4) + tio::fmt_f(sc.F2[0][0], 10, 4) + tio::fmt_f(sc.F2[1][0], 10, 4) + "\n";
  EXPECT_EQ(tio::captured_text(kDomainUnit), expected);
  // Three indices of 7 characters, three values of 10 and the newline: 52 characters.
  EXPECT_EQ(expected.size(), 21u + 30u + 1u);
}

TEST_F(Magnetic_Dispatch_Test, DomainRecordsHold48ValuesALine) {
  // 24 domains with chirality: M and 48 domain values, 49 in all.
  set_domains(24, true, {{0.02f, 0.02f}}, {{0, 0}}, {kIdentity, kSwap});
  job::Pattern(st::kMagPattern).Hkl = 10;
  ASSERT_EQ(tio::open_unit_capture(kDomainUnit), 0);
  cycle_ = 1;
  dispatch(3, refl_->b);
  const std::string text = tio::captured_text(kDomainUnit);
  std::istringstream in(text);
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  EXPECT_FALSE(std::getline(in, l3));
  EXPECT_EQ(l1.size(), 21u + 48u * 10u);
  // M takes the first of the 48 fields, so only 47 domain values fit on line one and the 48th goes
  // to a second line, indented by the width of the indices.
  EXPECT_EQ(l2.size(), 21u + 10u);
  EXPECT_EQ(l2.substr(0, 21), std::string(21, ' '));
  const Domain_Scratch& sc = Last_Domain_Values();
  EXPECT_EQ(l2.substr(21), tio::fmt_f(sc.F2[23][1], 10, 4));
  // Skips the 21 index characters and the 10 of M to reach the first domain's value.
  EXPECT_EQ(l1.substr(21 + 10, 10), tio::fmt_f(sc.F2[0][0], 10, 4));
}

}  // namespace
}  // namespace refine::integrated::test
