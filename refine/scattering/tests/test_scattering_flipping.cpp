// Flipping ratios: R against the intensity formulas from structure factors
// formed here (both polarisations, q^2, F_M = 0, zero extinction), the
// extinction factors of models 1 and 4 with their derivatives against
// central differences, every R derivative (scale, extinction, form-factor
// columns) against central differences with multipliers 1 and 0.5, the map
// variant's modulus and phase, a centrosymmetric group against its atoms
// written out in P1 with turned local axes, and the boxes of broken input
// once per pattern and cycle.
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/tests/test_textio_support.h"
#include "platform/ui/ui_message_box.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

// ZeroMinusIntensityGivesOneOnce switches Flipping_Ratio_Nuclear_From_File() on and never switches
// it off, and build() does not touch that flag either. The reset registered here is what keeps
// such module-wide state from leaking into a later test.
inline const bool kFlippingResets = tavelox::test_support::register_reset([] {
  Reset_Magnetic_Form_Factors();
  Reset_Flipping_Ratios();
});

using Cplx = std::complex<double>;
// Reflection numbers count from 1, so the stores are read at kRefl - 1. kNumbers is the length of
// DERIV and must exceed the largest parameter number in use, which is 31 for the second MPOL
// weight.
constexpr int kRefl = 3;
constexpr int kNumbers = 80;

// A phase of one ordinary atom (species 1, b = 0.58) and one "MULT" atom
// (object species -2, b = 0.36 + 0.01i) in the given group and a monoclinic cell.
struct Flipping_Test : public ::testing::Test {
  tavelox::textio::Captured_Unit unit6_{6};
  platform::ui::RecordingBackend backend_;
  platform::ui::ScopedMessageBackend scoped_{backend_};
  int nsym = 1;

  int nat = 2;
  // with_mpol: a third atom "MPOL" (object species -3, b = 0.42) with the
  // Fe3+ <j0>, <j2> sets in species record 5.
  void build(const char* group, bool with_mpol = false) {
    auto& spg = codes::Phase_Areas(kPhase).Space_Group;
    tavelox::symmetry::Set_SpaceGroup(group, spg);
    // For Centric_Code 0 the operator count is doubled, so the inversion partners are summed as
    // operators of their own. For code 2 it stays at the reduced count, and the caller passes cen
    // = 2 instead to account for the inversion.
    nsym = spg.Centric_Code == 0 ? 2 * spg.Num_Reduced_Ops : spg.Num_Reduced_Ops;
    tavelox::cell::Set_Unit_Cell({5.1f, 6.3f, 7.2f}, {90.0f, 104.0f, 90.0f}, codes::Phase_Areas(kPhase).Cell);
    auto& t = job::Species_Table(kPattern);
    t.Species_Record[0].fill(0.0f);
    t.Species_Record[1].fill(0.0f);
    t.Species_Record[0][8] = 0.58f;
    t.Species_Record[1][8] = 0.36f;
    t.Species_F_Double_Prime[1] = 0.01f;
    auto& a1 = job::Atom(1);
    a1 = job::Atom_Record{};
    a1.Species = "FE";
    a1.P = {};
    a1.P[0] = 0.11f, a1.P[1] = 0.23f, a1.P[2] = 0.37f, a1.P[3] = 0.4f, a1.P[4] = 1.0f;
    t.Atom_Species[0] = 1;
    auto& a2 = job::Atom(2);
    a2 = job::Atom_Record{};
    a2.Species = "MULT";
    a2.Spc = 1;
    a2.N_t = 4;
    // P[0..2] is the position, P[3] the isotropic displacement factor and P[4] the occupancy.
    // P[12..15] on the next line are anisotropic terms. P[16] and P[17] stay zero, and
    // structure_factors relies on that because it has no hl or kl term.
    a2.P[0] = 0.31f, a2.P[1] = 0.07f, a2.P[2] = 0.29f, a2.P[3] = 0.3f, a2.P[4] = 0.9f;
    a2.P[12] = 0.004f, a2.P[13] = 0.002f, a2.P[14] = 0.003f, a2.P[15] = 0.0005f;
    t.Atom_Species[1] = -2;
    job::Job().Phase_Areas.Models.Orbital[0].Integers = {2, 3, 1, 2, 3, 4};
    const std::array<float, 32> cols = {1.1f,  3.2f,  0.4f, 4.0f, 0.3f,  -0.2f, 0.25f, 3.5f, 0.2f,  -0.1f, 0.15f,
                                        0.3f,  -0.2f, 2.8f, 0.1f, 0.05f, -0.1f, 0.2f,  0.1f, -0.05f, 0.1f,  2.5f,
                                        0.05f, 0.1f,  0.0f, 0.1f, -0.1f, 0.05f, 0.1f,  0.0f, 0.05f,  2.2f};
    // The 32 values fill P[18] to P[49], which are columns 19 to 50 when counted from 1. The
    // derivative test names columns in that one-based way, so its column 19 is P[18].
    for (std::size_t j = 0; j < 32; ++j) a2.P[18 + j] = cols[j];
    Set_Multipole_Axes_From_Angle(1, 25.0f, {0.3f, -0.5f, 0.8f});
    auto& phase = job::Phase(kPhase);
    nat = with_mpol ? 3 : 2;
    phase.Nat = nat;
    if (with_mpol) {
      auto& rec = t.Species_Record[4];
      rec.fill(0.0f);
      // Two sets of seven, <j0> first and then <j2>: three pairs of amplitude and exponent,
      // followed by a constant. The rest of the record is zero, so the weights P[20] and P[21] of
      // the MPOL atom multiply nothing.
      const std::array<float, 14> sets = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f,
                                          1.3602f, 11.998f,  1.5188f, 5.003f,  0.4705f,  1.991f,  0.0038f};
      std::copy(sets.begin(), sets.end(), rec.begin());
      t.Species_Record[2].fill(0.0f);
      t.Species_Record[2][8] = 0.42f;
      auto& a3 = job::Atom(3);
      a3 = job::Atom_Record{};
      a3.Species = "MPOL";
      a3.N_t = 4;
      a3.P[0] = 0.61f, a3.P[1] = 0.44f, a3.P[2] = 0.13f, a3.P[3] = 0.5f, a3.P[4] = 1.0f;
      a3.P[18] = 0.8f, a3.P[19] = 0.3f, a3.P[20] = 0.1f, a3.P[21] = 0.05f;
      t.Atom_Species[2] = -3;
      // The MPOL atom uses two records. Its species -3 points to record 3 (index 2) for the
      // nuclear length 0.42, and its magnetic species -5 points to record 5 (index 4) for the
      // form-factor sets.
      t.Atom_Magnetic_Species[2] = -5;
    }
    phase.Ext_Model = 0;
    phase.ipow = 0;
    auto& arrays = job::Job().Arrays;
    const std::size_t nr = 8;
    for (auto* a : {&arrays.GAM, &arrays.ASFA, &arrays.BSFA, &arrays.GGI, &arrays.CCI, &arrays.FHASEN})
      a->assign({nr, 3, 1}, 0, 0.0f);
    // GAM holds q^2 for each reflection and replaces the zero written by the loop above. The
    // extinction tests repeat this 0.8 as a local constant in their expected formulas, so both
    // places must change together.
    arrays.GAM.assign({nr, 3, 1}, 0, 0.8f);
    arrays.ICOD.assign({nr, 3, 1}, 0, 2);
    arrays.REFS.assign({nr, 6, 3}, 0, 0.0f);
    auto& sizes = job::Job().Sizes;
    sizes.MaxPOINT = 20, sizes.MaxREFLX = 8, sizes.NPATT = 3;
    arrays.BK.assign({20, 3, 1}, 0, 0.0f);
    arrays.DERIV.assign({kNumbers, 1, 1}, 0, 0.0f);
    auto& control = job::Job().Control;
    // The wavelength test writes these two polarisations again as pp and pm. A change here has to
    // be carried over to it.
    control.Polarp = 0.93f, control.Polarm = 0.88f;
    // The wavelength and data kind come with the phase's flipping-ratio
    // file; neither the single-crystal line nor the pattern gives one.
    control.SX_Lambda = 0.0f;
    job::Pattern(kPattern).Lambda1 = 0.0f;
    job::Phase_Pattern(kPhase, kPattern).Lambda = 0.84f;
    job::Phase_Pattern(kPhase, kPattern).iPow = 0;
    control.Refined_Parameter_Count = 0;
    control.Cry = 0;
    // The third member of a slot is the parameter number, with 0 for unrefined, and the fourth is
    // the multiplier. Slot 2 is the scale that selectors 2 and -2 reach, slot 12 the one for
    // selector 6, and slots 13 to 18 hold the six extinction parameters.
    slot(2) = {1.7f, 0.0f, 0, 1.0f};
    slot(12) = {0.6f, 0.0f, 0, 1.0f};
    for (int j = 13; j <= 18; ++j) slot(j) = {0.0f, 0.0f, 0, 1.0f};
    job::Pattern(kPattern).Fou = 1;
    // Warnings are limited to one per pattern and cycle. A new cycle number for each build lets a
    // test count its boxes without an earlier build having used up the allowance.
    ++job::Job().Cycle.Cycle_Number;
  }
  static job::Parameter_Slot& slot(int s) { return job::Job().Phase_Parameters.slot(kPhase, kPattern, s); }
  // Besides returning R, the call fills the per-reflection stores for kRefl, so stored() shows the
  // values of the latest call only. R starts at 0, a value that none of the tests expects.
  float ratio(const std::array<float, 3>& h, float s2, int cen = 1) {
    float R = 0.0f;
    Magnetic_SF_Multipoles(kPattern, kRefl, kPhase, nsym, nat, 0, cen, h, s2, R);
    return R;
  }
  static float stored(job::Dynamic_Array<float>& a) { return a(kRefl - 1, kPattern - 1); }
};

// F_N and F_M (unscaled) of the phase in P1, formed here.
void structure_factors(const std::array<float, 3>& h, float s2, Cplx& fn, Cplx& fm) {
  fn = fm = 0.0;
  const auto& cell = codes::Phase_Areas(kPhase).Cell;
  // Only atoms 1 and 2 are summed and no symmetry operator is applied, so the result fits build("P
  // 1") without the MPOL atom. For h = (1, -2, 3), atom 1 has h.x = 0.11 - 0.46 + 1.11 = 0.76
  // turns.
  for (int g = 1; g <= 2; ++g) {
    const auto& a = job::Atom(g);
    const double phi = 2 * M_PI * (h[0] * a.P[0] + h[1] * a.P[1] + h[2] * a.P[2]);
    const double tb = std::exp(-(a.P[12] * h[0] * h[0] + a.P[13] * h[1] * h[1] + a.P[14] * h[2] * h[2] +
                                 2 * a.P[15] * h[0] * h[1]));
    // For atom 2 with h = (1, -2, 3) and s2 = 0.09, the isotropic exponent is 0.027 and the
    // anisotropic one 0.004 + 0.008 + 0.027 - 0.002 = 0.037. With occupancy 0.9 this gives w = 0.9
    // exp(-0.064), about 0.844.
    const double w = std::exp(-s2 * a.P[3]) * a.P[4] * tb;
    const Cplx e = std::polar(1.0, phi);
    fn += w * (g == 1 ? Cplx(0.58, 0.0) : Cplx(0.36, 0.01)) * e;
    if (g == 2) {
      std::array<float, 3> u{};
      // Orth_Cr_cel takes Cartesian coordinates to fractional ones, so indices go to Cartesian
      // components through its transpose. That keeps h.x equal to u.r, and using the matrix
      // untransposed would be wrong in this monoclinic cell.
      for (std::size_t i = 0; i < 3; ++i)
        u[i] = cell.Orth_Cr_cel[0][i] * h[0] + cell.Orth_Cr_cel[1][i] * h[1] + cell.Orth_Cr_cel[2][i] * h[2];
      const auto& m = Multipole_Atom_Table().Rotation[0];
      std::array<float, 3> v{};
      // The populations refer to the atom's own axes, which build() turned by 25 degrees. The
      // scattering vector must therefore be expressed in those axes before the form factor is
      // evaluated.
      for (std::size_t i = 0; i < 3; ++i) v[i] = m[i][0] * u[0] + m[i][1] * u[1] + m[i][2] * u[2];
      float fr = 0, fi = 0;
      Slater_Multipole_Form_Factor(2, s2, v, fr, fi);
      // Slater_Multipole_Form_Factor returns the model without the 0.269542 that the dispatcher
      // Multipole_Radial_Integrals applies, so it is multiplied in here. The scale factor is left
      // out, and tests that compare with ratio() apply 1.7 or 0.6 themselves.
      fm += w * Cplx(fr, fi) * 0.269542 * e;
    }
  }
}

TEST_F(Flipping_Test, RatioFormulaTable) {
  build("P 1");
  struct Row {
    const char* name;
    float pp, pm, q2;
    int icod;
    bool from_file = false;  // the polarisations read with the phase's file
  };
  const std::vector<Row> rows = {{"full polarisation", 1.0f, 1.0f, 1.0f, 2},
                                 {"partial polarisation", 0.93f, 0.88f, 0.8f, 2},
                                 {"scale 12 by selector 6", 0.9f, 0.95f, 0.5f, 6},
                                 {"negative selector", 0.9f, 0.95f, 0.3f, -2},
                                 {"polarisation of the phase's file", 0.85f, 0.8f, 0.8f, 2, true}};
  const std::array<float, 3> h = {1, -2, 3};
  const float s2 = 0.09f;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto& control = job::Job().Control;
    job::Phase_Pattern_Control& read = job::Phase_Pattern(kPhase, kPattern);
    // A phase's own polarisations take precedence over the general ones, and zeros in the phase
    // mean that the general ones apply. The 0.5 and 0.4 are deliberately different from the row's
    // values, so using the wrong source changes R.
    if (r.from_file) {
      control.Polarp = 0.5f, control.Polarm = 0.4f;
      read.Polarp = r.pp, read.Polarm = r.pm;
    } else {
      control.Polarp = r.pp, control.Polarm = r.pm;
      read.Polarp = read.Polarm = 0.0f;
    }
    auto& arrays = job::Job().Arrays;
    arrays.GAM(kRefl - 1, kPattern - 1) = r.q2;
    arrays.ICOD(kRefl - 1, kPattern - 1) = r.icod;
    Cplx fn, fm;
    structure_factors(h, s2, fn, fm);
    fm *= std::abs(r.icod) == 6 ? 0.6 : 1.7;
    const double a2 = std::norm(fn), m2 = std::norm(fm), d = fn.real() * fm.real() + fn.imag() * fm.imag();
    // d is the real part of F_N times the conjugate of F_M. With full polarisation and q^2 = 1 the
    // two lines reduce to |F_N + F_M|^2 and |F_N - F_M|^2, and lower polarisation weakens only the
    // interference term.
    const double ip = a2 + r.q2 * m2 + 2 * r.pp * r.q2 * d, im = a2 + r.q2 * m2 - 2 * r.pm * r.q2 * d;
    EXPECT_NEAR(ratio(h, s2), ip / im, 2e-5 * ip / im);
    EXPECT_NEAR(stored(arrays.ASFA), fm.real(), 2e-5);
    EXPECT_NEAR(stored(arrays.BSFA), fm.imag(), 2e-5);
    EXPECT_NEAR(stored(arrays.GGI), fn.real(), 2e-5);
    EXPECT_NEAR(stored(arrays.CCI), fn.imag(), 2e-5);
    // The magnetic F^2 has its own store; the background of the last points stays.
    EXPECT_NEAR(job::Reflection_Magnetic(kRefl, kPattern), m2, 2e-5);
    EXPECT_EQ(arrays.BK(20 - 8 + kRefl - 1, kPattern - 1), 0.0f);
    // std::arg gives an angle from -pi to pi, while the store holds 0 to 2 pi. Adding a full turn
    // before fmod maps -pi/2, for example, to 3 pi/2.
    const double phase = std::fmod(std::arg(fm) + 2 * M_PI, 2 * M_PI);
    EXPECT_NEAR(stored(arrays.FHASEN), phase, 1e-4);
  }
  // Zero extinction parameters: every model gives model 0's R.
  const float r0 = ratio(h, s2);
  // The polarisations, q^2 and selector are still those of the last table row, for r0 and for all
  // four models alike. This is the only place in these tests where models 2 and 3 are run.
  for (const int model : {1, 2, 3, 4}) {
    SCOPED_TRACE(model);
    job::Phase(kPhase).Ext_Model = model;
    EXPECT_NEAR(ratio(h, s2), r0, 1e-6 * r0);
  }
}

TEST_F(Flipping_Test, OrdinaryAtomsAloneAndBadScaleGiveOne) {
  build("P 1");
  job::Atom(2).Species = "OCTU";  // contributes to F_N only
  EXPECT_FLOAT_EQ(ratio({1, 1, 0}, 0.05f), 1.0f);
  EXPECT_EQ(stored(job::Job().Arrays.ASFA), 0.0f);
  // Building again turns atom 2 back into a "MULT" atom with a nonzero form factor. The ratio of 1
  // expected below then comes from the scale being taken as zero, not from the absence of a
  // magnetic atom.
  build("P 1");
  // Selector 0 and 7 over many reflections and two cycles: one box per cycle.
  for (int cycle = 0; cycle < 2; ++cycle) {
    ++job::Job().Cycle.Cycle_Number;
    for (int r = 0; r < 10; ++r) {
      job::Job().Arrays.ICOD(kRefl - 1, kPattern - 1) = r % 2 == 0 ? 0 : 7;
      EXPECT_FLOAT_EQ(ratio({1, 2, 1}, 0.07f), 1.0f);
    }
  }
  const auto boxes = backend_.message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].message, "  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
}

TEST_F(Flipping_Test, ZeroMinusIntensityGivesOneOnce) {
  build("P 1");
  Flipping_Ratio_Nuclear_From_File() = true;  // REFS 5 and 6 are zero
  // With F_N read as zero and F_M scaled to zero, the minus intensity in the denominator vanishes.
  // R must then be 1 and DERIV must stay untouched. All five calls fall in one cycle, which is why
  // a single box is expected.
  slot(2).Value = 0.0f;                        // and F_M = 0
  job::Job().Control.Refined_Parameter_Count = 1;
  for (int r = 0; r < 5; ++r) {
    const float R = ratio({2, 0, 1}, 0.1f);
    EXPECT_FLOAT_EQ(R, 1.0f);
  }
  for (std::size_t i = 0; i < kNumbers; ++i) EXPECT_EQ(job::Job().Arrays.DERIV(i), 0.0f);
  EXPECT_EQ(backend_.message_boxes().size(), 1u);
}


TEST_F(Flipping_Test, ExtinctionFactorsAndTheirDerivatives) {
  build("P 1");
  const std::array<float, 3> h = {2, -1, 3};
  const float s2 = 0.12f, fnr = 1.3f, fni = -0.4f, fmr = 0.5f, fmi = 0.2f;
  struct Row {
    int model;
    std::array<float, 6> ext;
  };
  const std::vector<Row> rows = {{1, {0.08f, 0, 0, 0, 0, 0}}, {4, {0.02f, 0.05f, 0.01f, 0.004f, -0.003f, 0.002f}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.model);
    job::Phase(kPhase).Ext_Model = r.model;
    for (int j = 0; j < 6; ++j) slot(13 + j).Value = r.ext[static_cast<std::size_t>(j)];
    // a and b are the real and imaginary parts of F_M, so the same lambda serves the shifts of F_M
    // and those of the slots. The derivative outputs are dropped unless the caller passes pointers
    // for them.
    auto eval = [&](float a, float b, std::array<float, 3>& y, std::array<std::array<float, 6>, 3>* d = nullptr,
                    std::array<float, 6>* dF = nullptr) {
      std::array<std::array<float, 6>, 3> dd{};
      std::array<float, 6> f{};
      Flipping_Ratio_Extinction(kPattern, kRefl, kPhase, h, s2, fnr, fni, a, b, y[0], y[1], y[2], dd[0], dd[1], dd[2], f);
      if (d != nullptr) *d = dd;
      if (dF != nullptr) *dF = f;
    };
    std::array<float, 3> y{};
    std::array<std::array<float, 6>, 3> d{};
    std::array<float, 6> dF{};
    eval(fmr, fmi, y, &d, &dF);
    // The value against the formula, formed here.
    const double q2 = 0.8, lam = 0.84;
    const double a2 = fnr * fnr + fni * fni, m2 = fmr * fmr + fmi * fmi, dd = fnr * fmr + fni * fmi;
    // The three factors belong to the plus intensity, the minus intensity and the part q^2 (1 -
    // q^2) |F_M|^2 that has no interference term. Here a2 = 1.85, m2 = 0.29 and dd = 0.57, which
    // gives I = 2.994, 1.17 and 0.0464.
    const std::array<double, 3> I = {a2 + q2 * (m2 + 2 * dd), a2 + q2 * (m2 - 2 * dd), q2 * (1 - q2) * m2};
    for (std::size_t i = 0; i < 3; ++i) {
      double x, w;
      if (r.model == 1) {
        // s2 is (sin theta / lambda)^2, so sl is sin^2 theta and 2 sqrt(sl (1 - sl)) equals sin 2
        // theta. Model 4 reaches the same sine through asin and divides by 4 s2 as well.
        const double sl = s2 * lam * lam;
        x = I[i] * lam * lam * lam * 1e-3 / (2 * std::sqrt(sl * (1 - sl)));
        w = r.ext[0];
      } else {
        x = I[i] * lam * lam * lam * 1e-3 / (4 * s2 * std::sin(2 * std::asin(lam * std::sqrt(s2))));
        // The cross terms come in the order hk, hl, kl and carry no factor 2, unlike the hk
        // displacement term in structure_factors. For h = (2, -1, 3) the sum is 0.08 + 0.05 + 0.09
        // - 0.008 - 0.018 - 0.006 = 0.188.
        w = r.ext[0] * h[0] * h[0] + r.ext[1] * h[1] * h[1] + r.ext[2] * h[2] * h[2] + r.ext[3] * h[0] * h[1] +
            r.ext[4] * h[0] * h[2] + r.ext[5] * h[1] * h[2];
      }
      EXPECT_NEAR(y[i], 1 / std::sqrt(1 + w * x), 1e-6) << i;
    }
    // Extinction parameters against central differences.
    for (int j = 0; j < (r.model == 1 ? 1 : 6); ++j) {
      SCOPED_TRACE("Ext" + std::to_string(j + 1));
      float& e = slot(13 + j).Value;
      const float e0 = e, step = 1e-3f;
      std::array<float, 3> yp{}, ym{};
      e = e0 + step;
      eval(fmr, fmi, yp);
      e = e0 - step;
      eval(fmr, fmi, ym);
      e = e0;
      for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(d[i][static_cast<std::size_t>(j)], (double(yp[i]) - ym[i]) / (2 * step), 2e-4) << i;
    }
    // F_M components against central differences.
    for (std::size_t c = 0; c < 2; ++c) {
      SCOPED_TRACE(c == 0 ? "Re F_M" : "Im F_M");
      const float step = 1e-2f;
      std::array<float, 3> yp{}, ym{};
      eval(fmr + (c == 0 ? step : 0), fmi + (c == 1 ? step : 0), yp);
      eval(fmr - (c == 0 ? step : 0), fmi - (c == 1 ? step : 0), ym);
      // dF interleaves the two components for each factor: entries 0 and 1 belong to y+, 2 and 3
      // to y-, 4 and 5 to the third. Thus i = 1 with c = 1 reads dF[3], the derivative of y- by Im
      // F_M.
      for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(dF[2 * i + c], (double(yp[i]) - ym[i]) / (2 * step), 2e-5) << i;
    }
  }
  // Reflection 0 0 0 and |iPow| >= 2 of the phase's data set (powder peak
  // clusters): no correction.
  std::array<float, 3> y{};
  std::array<std::array<float, 6>, 3> d{};
  std::array<float, 6> f{};
  Flipping_Ratio_Extinction(kPattern, kRefl, kPhase, {0, 0, 0}, s2, fnr, fni, fmr, fmi, y[0], y[1], y[2], d[0], d[1], d[2], f);
  EXPECT_EQ(y, (std::array<float, 3>{1, 1, 1}));
  for (const int ipow : {2, -2}) {
    SCOPED_TRACE(ipow);
    job::Phase_Pattern(kPhase, kPattern).iPow = ipow;
    Flipping_Ratio_Extinction(kPattern, kRefl, kPhase, h, s2, fnr, fni, fmr, fmi, y[0], y[1], y[2], d[0], d[1], d[2],
                              f);
    EXPECT_EQ(y, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(d[0][0], 0.0f);
  }
}

// The wavelength of model 1 is that of the phase's data set; the
// single-crystal line's and then the pattern's only when the set has none.
// y and R against the formulas formed here from the structure factors.
TEST_F(Flipping_Test, ExtinctionTakesTheWavelengthOfThePhasesDataSet) {
  struct Row {
    const char* name;
    float data_set, single_crystal, pattern;
  };
  // Zero stands for a source without a wavelength. In every row the source that should win holds
  // 0.84, and lower-ranked ones hold 0.5 or 0.6 where they are set, so one expected formula serves
  // all rows and a wrong order of precedence shows up in y.
  const std::vector<Row> rows = {{"data set alone", 0.84f, 0.0f, 0.0f},
                                 {"data set before the others", 0.84f, 0.5f, 0.6f},
                                 {"single-crystal line", 0.0f, 0.84f, 0.6f},
                                 {"pattern", 0.0f, 0.0f, 0.84f}};
  const std::array<float, 3> h = {1, -2, 3};
  const float s2 = 0.09f, ext1 = 20.0f;  // y+ about 0.995
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // build() rewrites all three wavelengths, the extinction model and the slots, so it has to run
    // before the row's values are set.
    build("P 1");
    job::Phase_Pattern(kPhase, kPattern).Lambda = r.data_set;
    job::Job().Control.SX_Lambda = r.single_crystal;
    job::Pattern(kPattern).Lambda1 = r.pattern;
    job::Phase(kPhase).Ext_Model = 1;
    slot(13).Value = ext1;
    Cplx fn, fm;
    structure_factors(h, s2, fn, fm);
    fm *= 1.7;
    const double lam = 0.84, q2 = 0.8, pp = 0.93, pm = 0.88;
    const double a2 = std::norm(fn), m2 = std::norm(fm), d = fn.real() * fm.real() + fn.imag() * fm.imag();
    const std::array<double, 3> I = {a2 + q2 * (m2 + 2 * d), a2 + q2 * (m2 - 2 * d), q2 * (1 - q2) * m2};
    const double sl = s2 * lam * lam, sin2t = 2 * std::sqrt(sl * (1 - sl));
    std::array<double, 3> y{};
    for (std::size_t i = 0; i < 3; ++i) y[i] = 1 / std::sqrt(1 + ext1 * I[i] * lam * lam * lam * 1e-3 / sin2t);
    std::array<float, 3> got{};
    std::array<std::array<float, 6>, 3> dd{};
    std::array<float, 6> dF{};
    Flipping_Ratio_Extinction(kPattern, kRefl, kPhase, h, s2, static_cast<float>(fn.real()),
                              static_cast<float>(fn.imag()), static_cast<float>(fm.real()),
                              static_cast<float>(fm.imag()), got[0], got[1], got[2], dd[0], dd[1], dd[2], dF);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], y[i], 1e-6) << i;
    // y+ weights |F_N + q^2 F_M|^2 and y- weights |F_N - q^2 F_M|^2, each in proportion to the
    // beam's spin fractions: 0.965 and 0.035 for pp = 0.93. ap and bp are the sum and difference
    // of these weights. With every y equal to 1 they become 1 and pp, am and bm become 1 and -pm,
    // and R is again the formula without extinction.
    const double ap = 0.5 * (y[0] * (1 + pp) + y[1] * (1 - pp)), bp = 0.5 * (y[0] * (1 + pp) - y[1] * (1 - pp));
    const double am = 0.5 * (y[0] * (1 - pm) + y[1] * (1 + pm)), bm = 0.5 * (y[0] * (1 - pm) - y[1] * (1 + pm));
    const double i0 = y[2] * q2 * (1 - q2) * m2;
    const double ip = (a2 + q2 * q2 * m2) * ap + 2 * q2 * d * bp + i0;
    const double im = (a2 + q2 * q2 * m2) * am + 2 * q2 * d * bm + i0;
    EXPECT_NEAR(ratio(h, s2), ip / im, 2e-5 * ip / im);
  }
}

// Every derivative of R against central differences of the parameter moved
// through its multiplier: the scale, the extinction parameters and a set of
// "MULT" columns, with multipliers 1 and 0.5, without and with extinction.
TEST_F(Flipping_Test, RatioDerivativesEqualCentralDifferences) {
  const std::vector<int> columns = {19, 20, 22, 24, 26, 28, 32, 35, 40, 44, 50};
  for (const int model : {0, 1, 4}) {
    for (const float mult : {1.0f, 0.5f}) {
      SCOPED_TRACE("model " + std::to_string(model) + " multiplier " + std::to_string(mult));
      build("P 1", true);
      auto& control = job::Job().Control;
      control.Refined_Parameter_Count = kNumbers;
      // The MPOL weights C0, C2 as parameters 30, 31 (C4 unrefined).
      auto& a3 = job::Atom(3);
      a3.N[18] = 30, a3.N[19] = 31;
      a3.M[18] = a3.M[19] = mult;
      job::Phase(kPhase).Ext_Model = model;
      // Parameter numbers: scale 1, Ext1..Ext6 2..7, atom columns from 10.
      slot(2) = {1.7f, 0.0f, 1, mult};
      const std::array<float, 6> ext = {0.05f, 0.02f, 0.01f, 0.004f, -0.003f, 0.002f};
      // Model 0 gets zero values and parameter number 0, so its extinction slots are unrefined.
      // The other models use numbers 2 to 7, clear of the scale at 1, the "MULT" columns at 10 to
      // 20 and the MPOL weights at 30 and 31.
      for (int j = 0; j < 6; ++j) slot(13 + j) = {model == 0 ? 0.0f : ext[static_cast<std::size_t>(j)], 0.0f, model == 0 ? 0 : 2 + j, mult};
      auto& a = job::Atom(2);
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto c = static_cast<std::size_t>(columns[i] - 1);
        a.N[c] = 10 + static_cast<int>(i);
        a.M[c] = mult;
      }
      const std::array<float, 3> h = {1, -2, 2};
      const float s2 = 0.08f;
      auto& deriv = job::Job().Arrays.DERIV;
      for (std::size_t i = 0; i < kNumbers; ++i) deriv(i) = 0.0f;
      ratio(h, s2);
      std::vector<float> got(kNumbers);
      for (std::size_t i = 0; i < kNumbers; ++i) got[i] = deriv(i);
      // The analytic derivatives are already copied into got, so the shifted evaluations that
      // follow can run with no refined parameters.
      control.Refined_Parameter_Count = 0;
      auto check = [&](float& item, int number, float step, const std::string& what) {
        SCOPED_TRACE(what);
        const float v0 = item;
        // The code's derivative is with respect to the refined parameter, and a parameter shift
        // moves the item by multiplier times that shift. With mult = 0.5 and step = 0.01 the item
        // moves by 0.005 each way, while the difference is still divided by 0.02.
        item = v0 + mult * step;
        const double rp = ratio(h, s2);
        item = v0 - mult * step;
        const double rm = ratio(h, s2);
        item = v0;
        const double fd = (rp - rm) / (2 * step);
        EXPECT_NEAR(got[static_cast<std::size_t>(number - 1)], fd, 2e-3 * std::fabs(fd) + 2e-4);
      };
      check(slot(2).Value, 1, 1e-2f, "scale");
      if (model == 1) check(slot(13).Value, 2, 5e-3f, "Ext1");
      if (model == 4)
        for (int j = 0; j < 6; ++j) check(slot(13 + j).Value, 2 + j, 2e-3f, "Ext" + std::to_string(j + 1));
      for (std::size_t i = 0; i < columns.size(); ++i) {
        float& p = a.P[static_cast<std::size_t>(columns[i] - 1)];
        check(p, 10 + static_cast<int>(i), 1e-2f * std::max(1.0f, std::fabs(p)), "column " + std::to_string(columns[i]));
      }
      check(a3.P[18], 30, 1e-2f, "MPOL C0");
      check(a3.P[19], 31, 1e-2f, "MPOL C2");
    }
  }
}

TEST_F(Flipping_Test, MapModulusAndPhase) {
  build("P 1");
  for (const auto& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, -2, 3}, {0, 2, -1}}) {
    Cplx fn, fm;
    structure_factors(h, 0.06f, fn, fm);
    std::array<float, 2> F{}, AB{};
    // The map variant returns F_M without the scale of slot 2, so fm is compared as it stands,
    // unlike in the ratio tests.
    Magnetic_SF_Multipoles_Map(kPattern, kPhase, nsym, 2, 0, 1, h, 0.06f, F, &AB);
    EXPECT_NEAR(F[0], std::abs(fm), 1e-5);
    EXPECT_NEAR(F[1], std::fmod(std::arg(fm) + 2 * M_PI, 2 * M_PI), 1e-4);
    EXPECT_NEAR(AB[0], fm.real(), 1e-5);
    EXPECT_NEAR(AB[1], fm.imag(), 1e-5);
  }
  // Centrosymmetric: the cosine sums times 2, phase exactly 0 or pi.
  build("P -1");
  for (const auto& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, -2, 3}, {0, 2, -1}, {2, 1, 1}}) {
    std::array<float, 2> F{}, AB{};
    Magnetic_SF_Multipoles_Map(kPattern, kPhase, nsym, 2, 0, 2, h, 0.06f, F, &AB);
    EXPECT_TRUE(F[1] == 0.0f || F[1] == static_cast<float>(M_PI)) << F[1];
    EXPECT_EQ(AB[1], 0.0f);
    EXPECT_NEAR(F[0], std::fabs(AB[0]), 1e-6);
  }
}

// A group against the same atom written out in P1: each image at R x + t
// (and, for a centrosymmetric group summed by cosines, at -R x - t too) with
// its local axes turned by the Cartesian rotation of the operator.
TEST_F(Flipping_Test, GroupSumEqualsTheImagesInP1) {
  for (const char* group : {"P 1 2/m 1", "P -1", "P 1 21/c 1"}) {
    SCOPED_TRACE(group);
    build(group);
    const auto& spg = codes::Phase_Areas(kPhase).Space_Group;
    const int nsym_group = nsym;
    const int cen = spg.Centric_Code == 2 ? 2 : 1;
    // This has to be a copy, because spg refers to the phase's own space group and that is
    // overwritten with "P 1" below. The operator count, cen and the centring count are likewise
    // read before the overwrite.
    const auto ops = spg.Ops;
    const auto& cell = codes::Phase_Areas(kPhase).Cell;
    const std::vector<std::array<float, 3>> hs = {{1, 2, 3}, {2, -1, 1}, {0, 3, -2}};
    job::Atom(1).P[4] = 0.0f;  // the magnetic atom alone
    auto& a2 = job::Atom(2);
    // An anisotropic tensor would have to be transformed for each image. Clearing it leaves only
    // the isotropic factor, which is the same for every image.
    for (int j = 12; j < 18; ++j) a2.P[static_cast<std::size_t>(j)] = 0.0f;
    std::vector<std::array<float, 2>> group_values;
    for (const auto& h : hs) {
      std::array<float, 2> F{}, AB{};
      Magnetic_SF_Multipoles_Map(kPattern, kPhase, nsym_group, 2, 0, cen, h, 0.07f, F, &AB);
      group_values.push_back(AB);
    }
    const job::Atom_Record base = a2;
    const Local_Matrix m0 = Multipole_Atom_Table().Rotation[0];
    // The images leave out centring translations, so their sum is multiplied by this count before
    // the comparison. The lower bound of 1 keeps a count of 0 from wiping out the sum.
    const int lattice = std::max(1, spg.Num_Centring);
    tavelox::symmetry::Set_SpaceGroup("P 1", codes::Phase_Areas(kPhase).Space_Group);
    int images = 0;
    for (int s = 0; s < nsym_group; ++s) {
      for (const int sign : cen == 2 ? std::vector<int>{1, -1} : std::vector<int>{1}) {
        const auto& op = ops[static_cast<std::size_t>(s)];
        // Atoms 1 and 2 stay in place and the images start at atom 3, with model record 2 onwards.
        // One operator with cen = 2 gives two images: atoms 3 and 4 using records 2 and 3.
        auto& img = job::Atom(3 + images);
        img = base;
        img.Spc = 2 + images;
        for (std::size_t i = 0; i < 3; ++i)
          img.P[i] = static_cast<float>(sign) * (static_cast<float>(op.Rot[i][0]) * base.P[0] + static_cast<float>(op.Rot[i][1]) * base.P[1] +
                             static_cast<float>(op.Rot[i][2]) * base.P[2] + op.Trans[i]);
        job::Species_Table(kPattern).Atom_Species[static_cast<std::size_t>(2 + images)] = -2;
        // R_c = Cr_Orth R Orth_Cr; the image's local matrix M0 R_c^T.
        double rc[3][3] = {};
        for (std::size_t i = 0; i < 3; ++i)
          for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t k = 0; k < 3; ++k)
              for (std::size_t l = 0; l < 3; ++l)
                rc[i][j] += sign * double(cell.Cr_Orth_cel[i][k]) * op.Rot[k][l] * cell.Orth_Cr_cel[l][j];
        // The image's density at r is the original's at R_c^T r, so its local components are M0
        // R_c^T u, and the product below sums over the second index of rc for the transpose. For a
        // pure inversion this gives -M0, which reverses the odd-order terms.
        auto& m = Multipole_Atom_Table().Rotation[static_cast<std::size_t>(1 + images)];
        for (std::size_t i = 0; i < 3; ++i)
          for (std::size_t j = 0; j < 3; ++j) {
            double v = 0;
            for (std::size_t k = 0; k < 3; ++k) v += m0[i][k] * rc[j][k];
            m[i][j] = static_cast<float>(v);
          }
        // Each image has its own model record because its axes differ, so the radial integers must
        // be copied along with the rotation.
        job::Job().Phase_Areas.Models.Orbital[static_cast<std::size_t>(1 + images)].Integers =
            job::Job().Phase_Areas.Models.Orbital[0].Integers;
        ++images;
      }
    }
    for (std::size_t i = 0; i < hs.size(); ++i) {
      SCOPED_TRACE(i);
      std::array<float, 2> F{}, AB{};
      // One operator, as many atoms as there are images, and an offset of 2 that skips the
      // original atoms 1 and 2. cen is 1 because the inverted images are already listed as atoms.
      Magnetic_SF_Multipoles_Map(kPattern, kPhase, 1, images, 2, 1, hs[i], 0.07f, F, &AB);
      EXPECT_NEAR(double(AB[0]) * lattice, group_values[i][0], 2e-5);
      EXPECT_NEAR(double(AB[1]) * lattice, group_values[i][1], 2e-5);
    }
  }
}

}  // namespace
}  // namespace refine::scattering::test
