// Magnetic results of a cycle: the listings of a component phase (run
// listing, summary, short results) checked by hand, sigma(M) and the sigmas
// of spherical components against numpy propagation of the covariance block
// (scripts/cycle/cycle_magnetic_sigma.py, numpy 1.24.2), domain populations
// normalised with and without chirality, the reductions of angles and
// phases, a zero-length moment, the completion of the imaginary part with
// Hel = 1, and the moment-restraint block.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "refine/cycle/cycle_magnetic.h"
#include "refine/cycle/tests/test_cycle_support.h"

namespace refine::cycle::test {
namespace {

// Only beta is oblique, so in this cell the x and z components couple: M squared is Mx^2 + My^2 +
// Mz^2 + 2 Mx Mz cos(beta). Treating the axes as orthogonal would change the expected magnitudes.
constexpr std::array<float, 6> kMonoclinic = {5.2f, 6.1f, 7.3f, 90.0f, 104.3f, 90.0f};

// Phase 1 with one magnetic atom "Fe1" in a monoclinic cell; n_refined parameters.
void magnetic_phase(int jbt, int n_refined = 12) {
  allocate_arrays(20, n_refined);
  auto& j = job::Job();
  // Relaxation 1 applies the solved shift in full, and Nre = 0 leaves every parameter without a
  // box, so an item ends exactly at its start plus multiplier times shift.
  j.Control.R_at = 1.0f, j.Control.R_pr = 1.0f, j.Control.Rpa = 1, j.Control.Nre = 0;
  auto& pc = job::Phase(1);
  pc.Jbt = jbt, pc.Nat = 1, pc.MagMat = 1;
  tavelox::cell::Set_Unit_Cell({kMonoclinic[0], kMonoclinic[1], kMonoclinic[2]},
                               {kMonoclinic[3], kMonoclinic[4], kMonoclinic[5]}, codes::Phase_Areas(1).Cell, "A");
  job::Microstructure(1).Phase_Cell_Table[0] = kMonoclinic;
  job::Phase_Pattern(1, 1).Contribution = 1;
  auto& a = job::Atom(1);
  // A fresh record drops the values, numbers and multipliers left by the previous case; the tests
  // that loop over rows call this helper once per row for that reason.
  a = job::Atom_Record{};
  a.Label = "Fe1";
  a.N_t = 1;
}

// Takes the value wanted after the cycle, not before it. Items count from 1 while P, N and M count
// from 0: items 6 to 8 are the real components or modulus and angles, and item 12 is the phase.
void refine_item(int item, int p, float value, float shift, float variance, float m = 1.0f) {
  auto& a = job::Atom(1);
  // Steps back by the shift that the cycle will add. For a value of 1.2 and a shift of 0.01 with
  // multiplier 1, the atom starts at 1.19 and the cycle brings it to 1.2.
  a.P[static_cast<std::size_t>(item - 1)] = value - shift * m;
  a.N[static_cast<std::size_t>(item - 1)] = p;
  a.M[static_cast<std::size_t>(item - 1)] = m;
  solve(p, shift, variance);
}

// The two switches choose the output: out writes the run listing (unit 7), fin the summary (unit
// 8) and the short results (unit 2). With both false the parameters are still updated and reduced,
// which some tests use to look at the atom alone.
void run(int spherical, bool out = true, bool fin = true) {
  Recorded_Flags recorded;
  // The flags start empty on every run, so the first item with a positive multiplier records its
  // parameter again. They must be sized first, because a number beyond the table moves its item
  // but records nothing.
  recorded.clear(job::Job().Control.Refined_Parameter_Count);
  int n_out = 0;
  Magnetic_Cycle_Results(1, 1, 0, n_out, spherical, out, fin, recorded);
}

// Each component starts one shift away from its listed value. M follows from the metric: 1.44 +
// 0.49 + 4.41 - 1.245 = 5.095, whose root is 2.2572.
TEST(Magnetic_Cycle, ComponentListingsAndSigmaOfTheMagnitude) {
  magnetic_phase(1);
  refine_item(6, 1, 1.2f, 0.01f, 0.0025f);
  refine_item(7, 2, -0.7f, -0.02f, 0.0016f);
  refine_item(8, 3, 2.1f, 0.005f, 0.0036f);
  // The off-diagonal terms matter to sigma(M): with the three variances alone it would be about
  // 0.0518, while the negative sum of the cross terms brings it to 0.0486.
  covariance(1, 2, 0.0004f);
  covariance(1, 3, -0.0003f);
  covariance(2, 3, 0.0002f);
  job::Atom(1).P[11] = 1.3f;  // unrefined MagPh: reduced all the same
  capture_units();
  run(0);
  EXPECT_FLOAT_EQ(job::Atom(1).P[5], 1.2f);
  EXPECT_FLOAT_EQ(job::Atom(1).P[11], 0.3f);
  // The parameter keeps the value after the shift: My starts at -0.68 and moves by -0.02. SVALX is
  // the root of the variance, here 0.04.
  EXPECT_FLOAT_EQ(job::Job().Arrays.VALX(2), -0.7f);
  EXPECT_FLOAT_EQ(job::Job().Arrays.SVALX(2), 0.04f);
  // numpy: M = 2.2572383515874828, sigma(M) = 0.04859364338184551.
  EXPECT_EQ(captured(7), R"(

 => Magnetic moment parameters, shifts, and standard deviations

 Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas
 Fe1       1.200  0.010  0.050  -0.700 -0.020  0.040   2.100  0.005  0.060   2.2572   0.0486  0.3000 0.0000 0.0000
)");
  EXPECT_EQ(captured(8), R"(
 ==> MAGNETIC MOMENT PARAMETERS:

  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas

 Fe1      1.200( 50)  -0.700( 39)   2.100( 59)    2.2572( 485)    0.3000(   0)
)");  // the integer parts of 1000 sigma: sqrt(0.0016f) is just below 0.04
  // The sigma line stands under its value line column by column, and the phase has sigma 0 because
  // it carries no parameter number.
  EXPECT_EQ(captured(2),
            "MOMR Fe1      1.20000  -0.70000   2.10000   2.25724   0.30000\n"
            "SIGM        0.05000   0.04000   0.06000   0.04859   0.00000\n");
}

// The derivatives of M are divided by M, so a null moment has none. The sigma of M must then be
// listed as 0 and not as a NaN, while the components keep their own nonzero sigmas.
TEST(Magnetic_Cycle, ZeroLengthMomentHasZeroSigma) {
  magnetic_phase(1);
  refine_item(6, 1, 0.0f, 0.0f, 0.0025f);
  refine_item(7, 2, 0.0f, 0.0f, 0.0016f);
  refine_item(8, 3, 0.0f, 0.0f, 0.0036f);
  capture_units();
  run(0, false, true);
  EXPECT_EQ(captured(2),
            "MOMR Fe1      0.00000   0.00000   0.00000   0.00000   0.00000\n"
            "SIGM        0.05000   0.04000   0.06000   0.00000   0.00000\n");
}

// The polar angles refer to a Cartesian frame with x along a and z along c*. So My = 2.3 sin 65
// sin 40 = 1.340, Mz = 2.3 cos 65 / sin(beta) = 1.003, and Mx = 2.3 sin 65 cos 40 - Mz cos(beta) =
// 1.845.
TEST(Magnetic_Cycle, SphericalComponentsAndTheirSigmas) {
  magnetic_phase(-1);
  refine_item(6, 1, 2.3f, 0.0f, 0.0049f);
  refine_item(7, 2, 40.0f + 360.0f, 0.0f, 0.64f);  // 400 after the shift: stored as 40
  refine_item(8, 3, 65.0f, 0.0f, 0.25f);
  // Variances and covariances of the angles are in degrees, so the propagation to the components
  // needs a factor pi/180 in each derivative with respect to an angle.
  covariance(1, 2, 0.001f);
  covariance(1, 3, -0.0008f);
  covariance(2, 3, 0.05f);
  job::Atom(1).P[11] = -1.3f;
  capture_units();
  run(1);
  EXPECT_FLOAT_EQ(job::Atom(1).P[6], 40.0f);
  // The phase loses whole turns but keeps its sign: -1.3 becomes -0.3, not 0.7.
  EXPECT_FLOAT_EQ(job::Atom(1).P[11], -0.3f);
  // numpy: components 1.8445910027233037 1.3398958569600459 1.0031023960698495,
  // sigmas 0.058772000608754635 0.04735501909169521 0.03620269190676179.
  EXPECT_EQ(captured(8), R"(
 ==> MAGNETIC MOMENT PARAMETERS:

  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas
          Mx      sMx      My      sMy      Mz      sMz

 Fe1       2.300( 0.070)   40.000( 0.800)   65.000( 0.500)   -0.3000(   0)
         1.845( 0.059)    1.340( 0.047)    1.003( 0.036)
)");
  // In the polar form the short results carry the modulus, the two angles and the phase under
  // their own tag; the derived components appear in the summary.
  EXPECT_EQ(captured(2),
            "SPHR Fe1      2.30000  40.00000  65.00000  -0.30000\n"
            "SIGM        0.07000   0.80000   0.50000   0.00000\n");
}

TEST(Magnetic_Cycle, AnglesAndPhasesReduced) {
  struct Row {
    const char* name;
    int jbt, hel, spherical, item;
    float before, after;
  };
  // Reduction drops whole turns towards zero, so -370 gives -10. The phase is left alone for Hel =
  // 2 and for Jbt = 5, though a helix still has its Chi reduced, 725 to 5. A polar modulus of 0 is
  // raised to 0.001.
  const Row rows[] = {{"PhiPlus370", -1, 0, 1, 7, 370.0f, 10.0f},    {"PhiMinus370", -1, 0, 1, 7, -370.0f, -10.0f},
                      {"MagPhPlus", 1, 0, 0, 12, 1.3f, 0.3f},        {"MagPhMinus", 1, 0, 0, 12, -1.3f, -0.3f},
                      {"HelixKeepsPhase", -1, 2, 1, 12, 1.3f, 1.3f}, {"HelixChi", -1, 2, 1, 8, 725.0f, 5.0f},
                      {"UserKeepsPhase", 5, 0, 0, 12, 1.3f, 1.3f},   {"SmallModulus", -1, 0, 1, 6, 0.0f, 0.001f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    magnetic_phase(r.jbt);
    job::Phase(1).Hel = r.hel;
    // The shift is 0, so any change of the item comes from the reduction and not from the update.
    refine_item(r.item, 4, r.before, 0.0f, 0.01f);
    run(r.spherical, false, false);
    EXPECT_FLOAT_EQ(job::Atom(1).P[static_cast<std::size_t>(r.item - 1)], r.after);
  }
}

// The last population is not free: it takes whatever the others leave of 1, and its starting value
// is overwritten. With chirality the last one is the second member of the last pair.
TEST(Magnetic_Cycle, DomainPopulationsNormalised) {
  for (const bool chir : {false, true}) {
    SCOPED_TRACE(chir ? "chirality" : "plain");
    magnetic_phase(1);
    job::Phase(1).MagDom_Set = 1;
    auto& d = codes::Phase_Areas(1).Domains;
    d.N_Domains = 3, d.Chirality = chir;
    // Rows are domains and columns the two chirality members; the second column counts towards the
    // sum only when chirality is on.
    const float pops[3][2] = {{0.3f, 0.1f}, {0.25f, 0.05f}, {0.2f, 0.2f}};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 2; ++k) d.Pop[i][k].Value = pops[i][k];
    // One population is refined, from 0.30 to 0.32. The remainder has to be taken after this
    // update.
    d.Pop[0][0].Number = 5.0f, d.Pop[0][0].Multiplier = 1.0f;
    solve(5, 0.02f, 0.0004f);
    capture_units();
    run(0, true, false);
    EXPECT_FLOAT_EQ(d.Pop[0][0].Value, 0.32f);
    EXPECT_FLOAT_EQ(job::Job().Arrays.VALX(5), 0.32f);
    if (!chir) {
      // This gives 0.43; taken from the population before its shift it would be 0.45.
      EXPECT_FLOAT_EQ(d.Pop[2][0].Value, 1.0f - 0.32f - 0.25f);
    } else {
      // The other five sum to 0.92, which leaves 0.08.
      EXPECT_NEAR(d.Pop[2][1].Value, 1.0f - (0.32f + 0.25f + 0.2f) - (0.1f + 0.05f), 1e-6f);
    }
    const std::string out = captured(7);
    EXPECT_NE(out.find(" ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): "), std::string::npos);
    EXPECT_NE(out.find("      Domain # 1 Pop:     0.32000     0.02000     0.02000"), std::string::npos) << out;
    EXPECT_EQ(out.find(" Chir-Domain #") != std::string::npos, chir);
  }
}

// With Hel = 1 and Rz refined the imaginary part is made perpendicular to
// the real one in the cell's metric.
TEST(Magnetic_Cycle, ImaginaryPartCompletedPerpendicular) {
  magnetic_phase(1);
  job::Phase(1).Hel = 1;
  refine_item(8, 1, 1.5f, 0.0f, 0.01f);
  auto& a = job::Atom(1);
  // The starting vectors are far from perpendicular, with a product of about 8.8 in this metric,
  // so the check cannot pass unless the imaginary part is changed.
  a.P[5] = 0.8f, a.P[6] = -0.4f, a.P[8] = 0.3f, a.P[9] = 1.1f, a.P[10] = 7.0f;
  run(0, false, false);
  const double cb = std::cos(kMonoclinic[4] * M_PI / 180);
  // Components lie along unit vectors of the cell axes. With alpha and gamma at 90 degrees, the
  // x-z pair alone contributes a cross term.
  const double dot = a.P[5] * a.P[8] + a.P[6] * a.P[9] + a.P[7] * a.P[10] + (a.P[5] * a.P[10] + a.P[7] * a.P[8]) * cb;
  EXPECT_NEAR(dot, 0.0, 1e-5);
}

TEST(Magnetic_Cycle, MomentRestraintBlock) {
  magnetic_phase(1);
  job::Phase(1).Mom = 1;
  auto& k = Phase_Restraint_Statistics(1).Kind[2];
  // Mean is the average per restraint. The sum is therefore 2 * 0.5 = 1, SM = Chi2 * 1 = 2, and
  // SM/S2 = 2/400 = 0.005.
  k.N = 2, k.Mean = 0.5f, k.Rms = 0.125f;
  Run_Statistics().Cycle_Chi2 = 2.0f;
  Run_Statistics().Cycle_Residual_Sum = 400.0f;
  capture_units();
  run(0, true, false);
  const std::string out = captured(7);
  EXPECT_NE(out.find(R"(
 => Restraints(mag):
         Sum{W(Mobs-Mcal)**2}/ 2 =   0.500E+00     SM/S2 =     0.00500
    SM=Chi2*Sum{W(Mobs-Mcal)**2} =   0.200E+01
    S2=     Sum{w(yobs-ycal)**2} =   0.400E+03
   Rms=Sqrt{Sum[Mobs-Mcal]**2/ 2}=    0.1250
)"),
            std::string::npos)
      << out;
  // The statistics are still filled in, so it is Mom that switches the block off.
  job::Phase(1).Mom = 0;
  capture_units();
  run(0, true, false);
  EXPECT_EQ(captured(7).find("Restraints(mag)"), std::string::npos);
}

}  // namespace
}  // namespace refine::cycle::test

namespace refine::cycle::test {
namespace {

// A symmetry-mode phase named "magph1 " lends its displaced positions to the
// atoms of the same label; a name without the tag lends nothing.
TEST(Magnetic_Cycle, PositionsLentByASymmetryModePhase) {
  for (const bool tagged : {true, false}) {
    SCOPED_TRACE(tagged ? "tagged" : "untagged");
    allocate_arrays(20, 0);
    auto& j = job::Job();
    j.Control.Nph = 2;
    auto& modes = job::Phase(1);
    modes.Jbt = 6, modes.Nat = 2, modes.N_vector_modes = 2, modes.N_amp = 1;
    // The untagged name contains the same six characters but has a 2 where the blank is required,
    // so a search without the blank would wrongly match it.
    codes::Phase_Areas(1).Phase_Name_Line = tagged ? "Nuclear modes magph1 of the parent" : "Nuclear modes magph12";
    j.Phase_Areas.Vector_Modes.create(2, 2);
    auto& v = j.Phase_Areas.Vector_Modes.at(1, 1);
    // The displacement is amplitude * Coeff * V = 0.2 * 0.5 * (1, 0, -0.2) = (0.1, 0, -0.02),
    // which takes Fe1 from (0.1, 0.2, 0.3) to (0.2, 0.2, 0.28).
    v.Nm = 1, v.Atm = "Fe1", v.Coeff = 0.5f, v.Vx = 1.0f, v.Vy = 0.0f, v.Vz = -0.2f;
    j.Phase_Parameters.slot(1, 1, job::kDefaultSpRefBase + 1).Value = 0.2f;
    for (int g = 1; g <= 2; ++g) {
      auto& a = job::Atom(g);
      a = job::Atom_Record{};
      a.Label = g == 1 ? "Fe1" : "O1";
      a.P[0] = 0.1f, a.P[1] = 0.2f, a.P[2] = 0.3f;
    }
    auto& mag = job::Phase(2);
    mag.Jbt = 1, mag.Nat = 2;
    // Atoms are numbered through all phases, so those of phase 2 start at 3, after the two of
    // phase 1. The third argument of the call below is that offset of 2.
    auto& m1 = job::Atom(3);
    m1 = job::Atom_Record{};
    m1.Label = "Fe1", m1.N_t = 1;
    auto& m2 = job::Atom(4);
    m2 = job::Atom_Record{};
    m2.Label = "Fe2", m2.N_t = 1, m2.P[0] = 0.7f;
    Recorded_Flags recorded;
    int n_out = 0;
    Magnetic_Cycle_Results(2, 2, 2, n_out, 0, false, false, recorded);
    EXPECT_FLOAT_EQ(m1.P[0], tagged ? 0.2f : 0.0f);
    EXPECT_FLOAT_EQ(m1.P[1], tagged ? 0.2f : 0.0f);
    EXPECT_FLOAT_EQ(m1.P[2], tagged ? 0.28f : 0.0f);
    EXPECT_FLOAT_EQ(m2.P[0], 0.7f);  // no atom of its label
  }
}

}  // namespace
}  // namespace refine::cycle::test

namespace refine::cycle::test {
namespace {

// The listings of the basis-coefficient, helical and user descriptions.
TEST(Magnetic_Cycle, BasisHelicalAndUserListings) {
  magnetic_phase(1);
  auto& pc = job::Phase(1);
  pc.Isy = -2, pc.N_Bas = 3, pc.Ci_Real_Imag = {0, 1, 0};
  refine_item(6, 1, 0.75f, 0.05f, 0.0004f);
  refine_item(7, 2, -1.25f, -0.1f, 0.0009f);
  refine_item(12, 3, 0.125f, 0.0f, 0.0001f);
  // C7 follows the phase in the array: P[11] holds the phase, so the coefficients continue at
  // P[12].
  job::Atom(1).P[12] = 0.5f;  // C7
  capture_units();
  run(0);
  EXPECT_EQ(captured(7), R"(
 =>   Coefficients of basis vectors, shifts, and standard deviations:
 Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3
             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6
             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9
          MPhas     dMPhas   sMPhas

   Fe1     0.750000  0.050000  0.020000 -1.250000 -0.100000  0.030000  0.000000  0.000000  0.000000
           0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000
           0.500000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000
           0.125000  0.000000  0.010000
)");
  EXPECT_EQ(captured(8), R"(

 ==>  COEFFICIENTS OF BASIS VECTORS: 

  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients
        C1:0    C2:1    C3:0  
 
   Fe1    C1=   0.7500( 200) C2=  -1.2500( 300) C3=   0.0000(   0)
          C4=   0.0000(   0) C5=   0.0000(   0) C6=   0.0000(   0)
          C7=   0.5000(   0) C8=   0.0000(   0) C9=   0.0000(   0)
          Phase/2pi=   0.1250( 100)
)");
  EXPECT_EQ(captured(2), "");

  magnetic_phase(-1);
  job::Phase(1).Hel = 2;
  refine_item(6, 1, 2.5f, 0.1f, 0.0004f);
  refine_item(9, 2, 30.0f, 0.0f, 1.0f);
  // For the helix the same slots mean Mr, Mi, Chi, Phi and Theta from P[5] to P[9]. The phase of
  // 1.25 must come out unreduced.
  job::Atom(1).P[6] = 1.5f, job::Atom(1).P[7] = 10.0f, job::Atom(1).P[9] = 60.0f, job::Atom(1).P[11] = 1.25f;
  capture_units();
  run(1);
  EXPECT_EQ(captured(7), R"(

 => Magnetic moment parameters, shifts, and standard deviations
  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi
          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas
 Fe1     2.500000  0.100000  0.020000  1.500000  0.000000  0.000000 10.000000  0.000000  0.000000
          30.000000  0.000000  1.000000 60.000000  0.000000  0.000000  1.250000  0.000000  0.000000

)");  // the slash before the third line's first data descriptor ends one more record
  EXPECT_EQ(captured(8), R"(

 => Magnetic moment parameters and standard deviations
   Atom       Mr        Mi       Chi       Phi     Theta      Phas
             sMr       sMi      sChi      sPhi    sTheta     sPhas
 Fe1       2.5000    1.5000   10.0000   30.0000   60.0000    1.2500
             0.0200    0.0000    0.0000    1.0000    0.0000    0.0000
)");

  magnetic_phase(5);
  refine_item(7, 1, 35.0f, 0.5f, 0.01f);
  // User parameters are listed by their item number, so P[5] appears as P6 and P[14] as P15.
  job::Atom(1).P[5] = 3.0f, job::Atom(1).P[14] = 0.25f;
  capture_units();
  run(0);
  EXPECT_EQ(captured(8), R"(
 ==>  User-defined Magnetic Parameters

 Name       P6       P7        P8        P9       P10       P11
           sP6      sP7       sP8       sP9      sP10      sP11
           P12      P13       P14       P15                    
          sP12     sP13      sP14      sP15     

 Fe1       3.0000   35.0000    0.0000    0.0000    0.0000    0.0000
             0.0000    0.1000    0.0000    0.0000    0.0000    0.0000
             0.0000    0.0000    0.0000    0.2500
             0.0000    0.0000    0.0000    0.0000
)");
}

}  // namespace
}  // namespace refine::cycle::test

namespace refine::cycle::test {
namespace {

// Imaginary components are listed when the phase asks for them (Mom = 2)
// and the atom's vector is not flagged; a zero imaginary part lists Mi = 0.
TEST(Magnetic_Cycle, ImaginaryComponentLines) {
  struct Row {
    const char* name;
    int vek, flag;
    bool listed;
  };
  const Row rows[] = {{"AllVectors", 0, 0, true}, {"UnflaggedVector", 1, 0, true}, {"FlaggedVector", 1, 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    magnetic_phase(1);
    auto& pc = job::Phase(1);
    pc.Mom_More = 2, pc.Nvk = 1;
    pc.Magnetic_Vector_Flags[1] = r.flag;
    job::Atom(1).Vek = r.vek;
    refine_item(6, 1, 1.0f, 0.0f, 0.0001f);
    // A zero value with a nonzero sigma: the component lists ( 19) because the root of 0.0004f is
    // just below 0.02 and the integer part is kept, while the zero modulus Mi lists sigma 0.
    refine_item(9, 2, 0.0f, 0.0f, 0.0004f);
    capture_units();
    run(0);
    const std::string sum = captured(8);
    EXPECT_EQ(sum.find("-> Imag. components") != std::string::npos, r.listed) << sum;
    if (r.listed) {
      EXPECT_NE(sum.find("\n        0.000( 19)   0.000(  0)   0.000(  0)    0.0000(   0)-> Imag. components\n"),
                std::string::npos)
          << sum;
      EXPECT_NE(captured(2).find("MOMI Fe1      0.00000   0.00000   0.00000   0.00000"), std::string::npos);
    }
  }
}

// Hel = 1 in the polar form: Iphi = Phi + arccos(-cot Theta cot Itheta), so
// that the two parts are perpendicular; Itheta beyond 90 degrees from Theta
// puts the imaginary part at Phi, Theta + 90.
TEST(Magnetic_Cycle, PolarImaginaryPartCompletedPerpendicular) {
  magnetic_phase(-1);
  job::Phase(1).Hel = 1;
  auto& a = job::Atom(1);
  refine_item(7, 1, 30.0f, 0.0f, 0.01f);
  // Here Iphi = 30 + arccos(-cot 60 cot 50) = 30 + arccos(-0.484), about 149 degrees.
  a.P[5] = 2.0f, a.P[7] = 60.0f, a.P[8] = 1.0f, a.P[10] = 50.0f;
  run(1, false, false);
  // The polar angles are Cartesian, so a plain dot product tests perpendicularity and the cell
  // metric is not needed.
  auto unit = [](float phi, float theta) {
    const double p = phi * M_PI / 180, t = theta * M_PI / 180;
    return std::array<double, 3>{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
  };
  const auto r = unit(a.P[6], a.P[7]), i = unit(a.P[9], a.P[10]);
  EXPECT_NEAR(r[0] * i[0] + r[1] * i[1] + r[2] * i[2], 0.0, 1e-5);
  // Itheta is now 110 degrees from Theta. The arccos argument would be about 3.27, outside its
  // range, so the fallback gives Iphi = Phi = 30 and Itheta = 60 + 90 = 150.
  a.P[10] = 170.0f;
  run(1, false, false);
  EXPECT_FLOAT_EQ(a.P[9], 30.0f);
  EXPECT_FLOAT_EQ(a.P[10], 150.0f);
}

}  // namespace
}  // namespace refine::cycle::test
