// Hybrid sp orbital ("DISP"): the form factor against a numerical 3-D
// Fourier transform of occ |psi|^2 with hydrogen-like and Slater functions
// (magnetic_ff_reference.tsv; the real part from the s and p densities, the
// imaginary part from the overlap, whose norm it checks), pure s and p_z
// orbitals, phases modulo 360, coefficient scaling, the stop of an invalid
// hydrogen-like overlap, and every derivative against central differences.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/scattering_magnetic.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

// Runs during static initialisation, before a test body can start; the constant gives the
// registration call an initialiser to run in.
inline const bool kHybridResets = tavelox::test_support::register_reset(&Reset_Magnetic_Form_Factors);

constexpr int kAtom = 13;
// Counted from 1, so record 8 is Orbital[7].
constexpr int kRecord = 8;

struct Hybrid_Case {
  int n = 2;
  bool slater = false;
  float zp = 0, zs = 0, occ = 0;
  // coefs[0] to coefs[2] weight the p functions, with p_z at index 2, and coefs[3] weights s. The
  // three phases, in degrees, belong to coefs[1] to coefs[3]; the first coefficient has none.
  std::array<float, 4> coefs{};
  std::array<float, 3> phases{}, v{};
  float s2 = 0;
  double fr = 0, fi = 0;
};

std::vector<Hybrid_Case> hybrid_cases() {
  std::vector<Hybrid_Case> out;
  for (const auto& r :
       tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/magnetic_ff_reference.tsv")) {
    // The orbital tests read the same file, so rows are picked by their tag. The 18 numbers after
    // it are taken strictly in file order through i.
    if (r[0] != "hybrid") continue;
    Hybrid_Case c;
    std::size_t i = 1;
    c.n = std::stoi(r[i++]);
    c.slater = std::stoi(r[i++]) != 0;
    c.zp = std::stof(r[i++]);
    c.zs = std::stof(r[i++]);
    c.occ = std::stof(r[i++]);
    for (auto& x : c.coefs) x = std::stof(r[i++]);
    for (auto& x : c.phases) x = std::stof(r[i++]);
    for (auto& x : c.v) x = std::stof(r[i++]);
    c.s2 = std::stof(r[i++]);
    c.fr = std::stod(r[i++]);
    c.fi = std::stod(r[i++]);
    out.push_back(c);
  }
  return out;
}

// Rebuilds the shared atom record from a default one, so nothing from an earlier case stays in it,
// and returns a reference through which a caller can see what the form factor writes back.
job::Atom_Record& set_hybrid(const Hybrid_Case& c) {
  auto& a = job::Atom(kAtom);
  a = job::Atom_Record{};
  a.Species = "DISP";
  a.Spc = kRecord;
  for (int col = 1; col <= 64; ++col) a.N[static_cast<std::size_t>(col - 1)] = col;
  // The same n goes into the first two integers and the sign of the third picks the radial
  // functions: Slater with n = 2 gives {2, 2, -1, 0, 0, 0}.
  job::Job().Phase_Areas.Models.Orbital[kRecord - 1].Integers = {c.n, c.n, c.slater ? -1 : 1, 0, 0, 0};
  a.P[18] = c.occ;
  // From P[20] on, coefficients and phases alternate: P[21] is the phase of P[20], P[23] of P[22]
  // and P[25] of P[24].
  a.P[19] = c.coefs[0], a.P[20] = c.coefs[1], a.P[22] = c.coefs[2], a.P[24] = c.coefs[3];
  a.P[21] = c.phases[0], a.P[23] = c.phases[1], a.P[25] = c.phases[2];
  a.P[26] = c.zp, a.P[27] = c.zs;
  return a;
}

TEST(Magnetic_Hybrid, EqualsFourierTransformOfTheDensity) {
  const auto cases = hybrid_cases();
  // An empty or shortened fixture would otherwise let the loop pass without testing anything.
  ASSERT_EQ(cases.size(), 6u);
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + (c.slater ? " Slater" : " hydrogen-like"));
    set_hybrid(c);
    float fr = 0, fi = 0;
    Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, fr, fi);
    // The bound is absolute near zero and relative for large values: a reference of 1 allows 2e-4.
    EXPECT_NEAR(fr, c.fr, 1e-4 * (1 + std::fabs(c.fr)));
    EXPECT_NEAR(fi, c.fi, 1e-4 * (1 + std::fabs(c.fi)));
    float gr = 0, gi = 0;
    Multipole_Radial_Integrals(kPattern, kAtom, c.s2, c.v, gr, gi);
    // The dispatcher returns both parts of the direct result multiplied by the same constant.
    EXPECT_FLOAT_EQ(gr, fr * 0.269542f);
    EXPECT_FLOAT_EQ(gi, fi * 0.269542f);
  }
}

TEST(Magnetic_Hybrid, PureSAndPureZOrbitals) {
  for (auto c : hybrid_cases()) {
    SCOPED_TRACE("n " + std::to_string(c.n) + (c.slater ? " Slater" : " hydrogen-like"));
    // With one coefficient left, the normalisation cancels its size and sign, so neither 0.7 nor
    // the -1.3 further down appears in the expected values.
    c.coefs = {0, 0, 0, 0.7f};
    set_hybrid(c);
    float fr = 0, fi = 0;
    Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, fr, fi);
    // Entry i holds the integral of order 2i: one entry is enough for <j0>, and two are needed for
    // <j0> and <j2>.
    std::array<float, 1> js{}, djs{};
    const float k = 4.0f * 3.14159265f * std::sqrt(c.s2);
    if (c.slater)
      Slater_Radial_Integrals(c.n, 0, c.zs, k, js, djs);
    else
      Hydrogen_Radial_Integrals(c.n, 0, 0, c.zs, k, js, djs);
    EXPECT_NEAR(fr, c.occ * js[0], 2e-6);
    // The imaginary part needs s and p together, so it is exactly zero here.
    EXPECT_EQ(fi, 0.0f);
    // p_z alone: <j0>_p - <j2>_p 4 pi 0.2523133 y20(v) and no imaginary part.
    c.coefs = {0, 0, -1.3f, 0};
    set_hybrid(c);
    Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, fr, fi);
    std::array<float, 2> jp{}, djp{};
    if (c.slater)
      Slater_Radial_Integrals(c.n, 2, c.zp, k, jp, djp);
    else
      Hydrogen_Radial_Integrals(c.n, 1, 2, c.zp, k, jp, djp);
    // v need not have unit length, so its z component is normalised first. Along z, y20 is 0.6308
    // and the expected value becomes occ (<j0> - 2 <j2>); perpendicular to z it is occ (<j0> +
    // <j2>).
    const double vz = c.v[2] / std::sqrt(c.v[0] * c.v[0] + c.v[1] * c.v[1] + c.v[2] * c.v[2]);
    const double y20 = std::sqrt(5.0 / (4 * 3.141592653589793)) * (1.5 * vz * vz - 0.5);
    EXPECT_NEAR(fr, c.occ * (jp[0] - 4 * 3.141592653589793 * 0.2523133 * jp[1] * y20), 5e-6);
    EXPECT_EQ(fi, 0.0f);
  }
}

TEST(Magnetic_Hybrid, PhasesModulo360AndCoefficientScale) {
  auto c = hybrid_cases()[2];
  set_hybrid(c);
  float f0 = 0, g0 = 0;
  Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, f0, g0);
  // Moves each phase one turn away from zero, keeping its sign: 30 becomes 390 and -20 becomes
  // -380.
  for (auto& p : c.phases) p += p < 0 ? -360.0f : 360.0f;
  for (auto& x : c.coefs) x *= 3.0f;
  auto& a = set_hybrid(c);
  float f1 = 0, g1 = 0;
  std::array<float, 64> dr{}, di{};
  Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, f1, g1, dr, di);
  EXPECT_NEAR(f1, f0, 2e-5);
  EXPECT_NEAR(g1, g0, 2e-5);
  for (const std::size_t col : {std::size_t{21}, std::size_t{23}, std::size_t{25}}) {
    EXPECT_GT(std::fabs(a.P[col]), 0.0f);
    EXPECT_LT(std::fabs(a.P[col]), 360.0f);
    // The reduction keeps the sign, so -380 is stored as -20, not 340. The index (col - 21) / 2
    // takes columns 21, 23 and 25 to phases 0, 1 and 2.
    EXPECT_FLOAT_EQ(a.P[col], c.phases[(col - 21) / 2] < 0 ? c.phases[(col - 21) / 2] + 360.0f
                                                            : c.phases[(col - 21) / 2] - 360.0f);
  }
  // A common factor on the coefficients leaves the form factor unchanged, so the sum of each
  // coefficient times its derivative must vanish.
  double dot_re = 0, dot_im = 0;
  for (const std::size_t col : {std::size_t{19}, std::size_t{20}, std::size_t{22}, std::size_t{24}}) {
    dot_re += double(dr[col]) * a.P[col];
    dot_im += double(di[col]) * a.P[col];
  }
  EXPECT_NEAR(dot_re, 0.0, 1e-5);
  EXPECT_NEAR(dot_im, 0.0, 1e-5);
}

TEST(Magnetic_Hybrid, HydrogenOverlapNeedsTwoOrMore) {
  auto c = hybrid_cases()[0];
  c.n = 1;
  set_hybrid(c);
  // Replaces the integers set_hybrid just wrote, so that the first two differ: 2 and 1.
  job::Job().Phase_Areas.Models.Orbital[kRecord - 1].Integers = {2, 1, 0, 0, 0, 0};
  job::Reset_Front_End();
  float fr = 0, fi = 0;
  Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, fr, fi);
  const auto& calls = job::test::recorder().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, " Invalid n in hydrogen-like radial function ");
  EXPECT_EQ(calls[0].flag, 1);
  // The imaginary part comes from the overlap, so it stays zero when the overlap is refused.
  EXPECT_EQ(fi, 0.0f);
}

TEST(Magnetic_Hybrid, DerivativesEqualCentralDifferences) {
  for (const auto& c : hybrid_cases()) {
    set_hybrid(c);
    std::array<float, 64> dr{}, di{};
    float fr = 0, fi = 0;
    Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, fr, fi, dr, di);
    // Columns count from 1 here, so column 19 is P[18], the occupancy, and column 28 is P[27].
    for (int col = 19; col <= 28; ++col) {
      SCOPED_TRACE("n " + std::to_string(c.n) + (c.slater ? " Slater" : " hydrogen-like") + " column " +
                   std::to_string(col));
      auto& p = job::Atom(kAtom).P[static_cast<std::size_t>(col - 1)];
      const float p0 = p;
      const bool phase = col == 22 || col == 24 || col == 26;
      // Phases move by half a degree, the rest by 1 % of their value but at least 0.003, so a zero
      // parameter still gets a usable step.
      const float h = phase ? 0.5f : 1e-2f * std::max(0.3f, std::fabs(p0));
      float pr = 0, pi = 0, mr = 0, mi = 0;
      p = p0 + h;
      Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, pr, pi);
      p = p0 - h;
      Hybrid_SP_Form_Factor(kAtom, c.s2, c.v, mr, mi);
      // Restored before the next column, because p refers to the live record and the analytic
      // derivatives belong to the unshifted parameters.
      p = p0;
      // Subtracting in double adds no further rounding to the small difference of two floats.
      const double fdr = (double(pr) - mr) / (2.0 * h), fdi = (double(pi) - mi) / (2.0 * h);
      EXPECT_NEAR(dr[static_cast<std::size_t>(col - 1)], fdr, 3e-4 + 3e-3 * std::fabs(fdr));
      EXPECT_NEAR(di[static_cast<std::size_t>(col - 1)], fdi, 3e-4 + 3e-3 * std::fabs(fdi));
    }
  }
}

}  // namespace
}  // namespace refine::scattering::test
