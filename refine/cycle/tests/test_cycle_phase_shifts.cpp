// Shifts of the phase parameters: the bounds and damping of each slot kind
// as a table (X, Y, the mixing parameter, the time-of-flight widths with and
// without a resolution file, absorption, scale, extinction, Pref1 and Pref2),
// the box limits taking precedence, the scale-factor numbering of Irf 4, the
// recording of a number shared by slots, the multi-axial fractions, the cell
// angles that snap to 90 and 120, the volume's standard deviation in every
// crystal system, the clipping and the remark of mode amplitudes, and a
// listing block checked by hand.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup.h"

namespace refine::cycle {
namespace {

job::Parameter_Slot& S(int s, int k = 1, int n = 1) { return job::Job().Phase_Parameters.slot(k, n, s); }

// A cubic cell a = 4 in slots 6..11 of phase k in pattern n, fixed.
void cubic_cell(int k = 1, int n = 1) {
  for (int s = 6; s <= 8; ++s) S(s, k, n).Value = 1.0f / 16.0f;
  job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(n - 1)] = {4, 4, 4, 90, 90, 90};
}

void prepare(int nref = 10) {
  test::allocate_arrays(12, nref);
  job::Job().Control.R_pr = 1.0f;
  job::Job().Sizes.NPATT = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  cubic_cell();
  test::capture_units();
}

// The shifts of phase 1 in pattern 1 applied, nothing recorded for later.
void apply_shifts() {
  Recorded_Flags flags;
  flags.clear(10);
  int n_out = 0;
  Apply_Phase_Shifts(1, 1, n_out, false, false, flags);
}

// The metric coefficients of a cell as the phase's slots 6..11 hold them.
std::array<float, 6> metric_coefficients(const tavelox::cell::Cell_Type& c) {
  const auto& g = c.GR;
  return {g[0][0], g[1][1], g[2][2], 2 * g[1][2], 2 * g[0][2], 2 * g[0][1]};
}

struct Bound_Case {
  const char* name;
  int npr, uni, res, iabscor, nor;
  int slot;
  float start;
  bool refined;  // parameter 1, multiplier 1, shift `shift`
  float shift;
  float value, multiplier;  // expected after the call
  float sigma;              // expected Slot_Sigma (negative: not checked)
  const char* warning;      // a line of the .out file ("" none)
};
void PrintTo(const Bound_Case& c, std::ostream* os) { *os << c.name; }

class PhaseBounds : public ::testing::TestWithParam<Bound_Case> {};

TEST_P(PhaseBounds, ResetsHalvesAndWarns) {
  const auto& c = GetParam();
  prepare();
  auto& pp = job::Phase_Pattern(1, 1);
  pp.Npr = c.npr;
  auto& pat = job::Pattern(1);
  pat.Uni = c.uni;
  pat.Res = c.res;
  pat.Iabscor = c.iabscor;
  pat.Nor = c.nor;
  S(1).Value = 1.0f;  // a positive scale unless the case says otherwise
  const int number = c.refined ? 1 : 0;
  S(c.slot) = {c.start, codes::Codeword_For(number, 1.0f), number, 1.0f};
  if (c.refined) test::solve(1, c.shift, 0.04f);
  apply_shifts();
  EXPECT_NEAR(S(c.slot).Value, c.value, 1e-7f);
  EXPECT_EQ(S(c.slot).Multiplier, c.multiplier);
  // A halved multiplier is written into the codeword with it (10.5 for
  // parameter 1), so the control file states it.
  EXPECT_EQ(S(c.slot).Code, codes::Codeword_For(number, c.multiplier));
  if (c.sigma >= 0.0f) {
    EXPECT_NEAR(Last_Phase_Shift_Work().Slot_Sigma[static_cast<std::size_t>(c.slot - 1)], c.sigma, 1e-6f);
  }
  const std::string out = test::captured(7);
  if (*c.warning != '\0') {
    EXPECT_NE(out.find(std::string(c.warning) + "\n"), std::string::npos) << out;
  } else {
    EXPECT_EQ(out, "");
  }
}

const Bound_Case kBounds[] = {
    {"XNpr7", 7, 0, 0, 0, 0, 15, 0.01f, true, -0.05f, 0.0001f, 0.5f, 1.0f,
     " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"},
    {"XNpr5Untouched", 5, 0, 0, 0, 0, 15, 0.01f, true, -0.05f, -0.04f, 1.0f, 0.2f, ""},
    {"YNpr4", 4, 0, 0, 0, 0, 16, 0.01f, true, -0.05f, 0.0001f, 0.5f, 1.0f,
     " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2"},
    {"LAnisoStrain", 7, 0, 0, 0, 0, 33, 0.01f, true, -0.05f, 0.00001f, 0.5f, 1.0f,
     " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2"},
    {"TofSigma1NoResolution", 9, 1, 0, 0, 0, 4, 0.01f, true, -0.05f, 0.01f, 0.5f, 0.0f,
     " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2"},
    {"TofSigma1WithResolution", 9, 1, 1, 0, 0, 4, 0.01f, true, -0.05f, -0.04f, 1.0f, 0.2f, ""},
    {"TofGamma1NoResolution", 9, 1, 0, 0, 0, 47, 0.01f, true, -0.05f, 0.01f, 0.5f, 0.0f,
     " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2"},
    {"TofAbsorption", 9, 1, 0, 4, 0, 41, 0.01f, true, -0.05f, 0.0001f, 0.5f, 1.0f,
     " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2"},
    {"ScaleFactor", 5, 0, 0, 0, 0, 1, 0.01f, true, -0.05f, 1.0e-10f, 0.5f, -1.0f,
     " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2"},
    {"TofExtinction", 9, 1, 0, 0, 0, 17, 0.01f, true, -0.05f, 0.0001f, 0.5f, -1.0f,
     " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2"},
    {"Pref2Negative", 5, 0, 0, 0, 0, 13, -0.2f, false, 0.0f, 0.0f, 0.5f, -1.0f,
     " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2"},
    {"Pref2AboveOne", 5, 0, 0, 0, 0, 13, 1.3f, false, 0.0f, 1.0f, 0.5f, -1.0f,
     " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2"},
    {"MarchDollasePref1", 5, 0, 0, 0, 1, 12, -0.5f, false, 0.0f, 1.0f, 0.5f, -1.0f,
     " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2"},
};

INSTANTIATE_TEST_SUITE_P(Slots, PhaseBounds, ::testing::ValuesIn(kBounds), [](const auto& i) { return std::string(i.param.name); });

TEST(PhaseShifts, BoxLimitsTakePrecedenceOverTheSlotBounds) {
  prepare();
  job::Job().Control.Nre = 1;
  test::box(1, -1.0f, 1.0f);
  job::Phase_Pattern(1, 1).Npr = 7;
  S(1).Value = 1.0f;
  S(15) = {0.01f, 1.0f, 1, 1.0f};
  test::solve(1, -0.05f, 0.04f);
  Recorded_Flags flags;
  flags.clear(10);
  int n_out = 0;
  Apply_Phase_Shifts(1, 1, n_out, false, false, flags);
  EXPECT_NEAR(S(15).Value, -0.04f, 1e-7f);
  EXPECT_EQ(S(15).Multiplier, 1.0f);
  EXPECT_EQ(n_out, 0);
}

TEST(PhaseShifts, Irf4ScaleFactorsAreNumberedOneToTwentyFour) {
  prepare();
  job::Phase_Pattern(1, 1).Irf = 4;
  S(1).Value = 1.0f;
  S(20).Value = -0.5f;  // factor 7
  S(38).Value = -0.5f;  // factor 24
  job::recording_front_end().clear();
  apply_shifts();
  EXPECT_EQ(S(20).Value, 1.0e-10f);
  EXPECT_EQ(S(38).Multiplier, 0.0f);  // multiplier 0 halved stays 0
  std::vector<int> numbers;
  for (const auto& call : job::recording_front_end().calls())
    if (call.kind == job::Front_End_Call_Kind::Screen_Line_Value) numbers.push_back(call.iv);
  EXPECT_EQ(numbers, (std::vector<int>{7, 24}));
}

TEST(PhaseShifts, SharedNumberRecordedFromTheFirstPositiveSlot) {
  prepare();
  S(1).Value = 1.0f;
  S(3) = {0.5f, -1.0f, 2, -1.0f};
  S(5) = {0.25f, 0.5f, 2, 0.5f};
  S(14) = {0.1f, 1.0f, 2, 1.0f};
  test::solve(2, 0.2f, 0.01f);
  apply_shifts();
  EXPECT_NEAR(S(3).Value, 0.3f, 1e-6f);
  EXPECT_NEAR(S(5).Value, 0.35f, 1e-6f);
  EXPECT_NEAR(S(14).Value, 0.3f, 1e-6f);
  const auto& a = job::Job().Arrays;
  EXPECT_NEAR(a.VALX(2), 0.35f, 1e-6f);
  EXPECT_NEAR(a.SVALX(2), 0.05f, 1e-6f);
  EXPECT_NEAR(a.DVX(1), 0.1f, 1e-6f);
}

TEST(PhaseShifts, MultiAxialFirstFractionAboveOneSetsBothToHalf) {
  prepare();
  job::Pattern(1).Nor = 2;
  job::Phase_Pattern(1, 1).naxes = 2;
  S(1).Value = 1.0f;
  S(85) = {1.0f, 0.0f, 0, 0.0f};
  S(86) = {1.0f, 1.0f, 1, 1.0f};  // fraction of axis 1: 1.0 + 0.2
  S(87) = {1.0f, 0.0f, 0, 0.0f};
  S(88) = {0.0f, 0.0f, 0, 0.0f};
  test::solve(1, 0.2f, 0.0001f);
  Recorded_Flags flags;
  flags.clear(10);
  int n_out = 0;
  Apply_Phase_Shifts(1, 1, n_out, true, false, flags);
  EXPECT_EQ(S(86).Value, 0.5f);
  EXPECT_EQ(S(88).Value, 0.5f);
  EXPECT_EQ(S(86).Multiplier, 0.5f);
  const auto& copies = Last_Phase_Shift_Work().MD_Copies;
  EXPECT_NEAR(copies[0][2], 1.2f, 1e-6f);
  EXPECT_NEAR(copies[1][2], -0.2f, 1e-6f);
  const std::string out = test::captured(7);
  EXPECT_NE(out.find(" WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2"),
            std::string::npos);
  EXPECT_NE(out.find(" WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes"),
            std::string::npos);
}

TEST(PhaseShifts, MultiAxialWithoutAxesChangesNothing) {
  prepare();
  job::Pattern(1).Nor = 3;
  S(1).Value = 1.0f;
  S(86).Value = 0.7f;
  apply_shifts();
  EXPECT_EQ(S(86).Value, 0.7f);
}

// A cell none of whose coefficients is refined keeps the constants it was
// given exactly (rebuilt from its single-precision metric every cycle, beta
// 100 came back as 100.000008, written so to the control file and growing
// from run to run), while a refined one is rebuilt from its coefficients.
TEST(PhaseShifts, CellOfUnrefinedCoefficientsKeepsItsConstants) {
  for (const bool refined : {false, true}) {
    SCOPED_TRACE(refined);
    tavelox::test_support::run_resets();
    prepare();
    const std::array<float, 6> given = {5.1f, 6.2f, 7.3f, 90.0f, 100.0f, 90.0f};
    tavelox::cell::Cell_Type c;
    tavelox::cell::Set_Unit_Cell({given[0], given[1], given[2]}, {given[3], given[4], given[5]}, c);
    const std::array<float, 6> coef = metric_coefficients(c);
    for (int s = 6; s <= 11; ++s) {
      const int number = refined && s == 10 ? 1 : 0;
      S(s) = {coef[s - 6], codes::Codeword_For(number, 1.0f), number, 1.0f};
    }
    job::Microstructure(1).Phase_Cell_Table[0] = given;
    S(1).Value = 1.0f;
    apply_shifts();
    const auto& cell = job::Microstructure(1).Phase_Cell_Table[0];
    for (std::size_t i = 0; i < 6; ++i) {
      if (refined)
        EXPECT_NEAR(cell[i], given[i], 2e-4f * given[i]) << i;
      else
        EXPECT_EQ(cell[i], given[i]) << i;
    }
  }
}

TEST(PhaseShifts, CellAnglesSnapToNinetyAndHundredTwenty) {
  prepare();
  tavelox::cell::Cell_Type c;
  tavelox::cell::Set_Unit_Cell({3.0f, 3.0f, 5.0f}, {89.99999f, 90.0f, 119.99999f}, c);
  const std::array<float, 6> coef = metric_coefficients(c);
  for (int s = 6; s <= 11; ++s) S(s) = {coef[s - 6], 1.0f, s - 5, 1.0f};
  job::Microstructure(1).Phase_Cell_Table[0] = {3.0f, 3.0f, 5.0f, 90.0f, 90.0f, 120.0f};
  S(1).Value = 1.0f;
  apply_shifts();
  const auto& cell = job::Microstructure(1).Phase_Cell_Table[0];
  EXPECT_EQ(cell[3], 90.0f);
  EXPECT_EQ(cell[5], 120.0f);
  EXPECT_NEAR(cell[0], 3.0f, 1e-5f);
  // The cell constants are recorded for the numbers of the coefficients.
  EXPECT_NEAR(job::Job().Arrays.VALX(3), 5.0f, 1e-5f);
  EXPECT_EQ(job::Job().Arrays.VALX(6), 120.0f);
  EXPECT_NEAR(codes::Phase_Areas(1).Cell.Cell_Lengths[2], 5.0f, 1e-5f);
  // The phase's copies of the Cartesian matrices follow the new cell record.
  const auto& rec = codes::Phase_Areas(1).Cell;
  EXPECT_EQ(setup::State().Cr_Orth_Copy[0], rec.Cr_Orth_cel);
  EXPECT_EQ(job::Job().Cycle.Phase_Recip_Cart_Matrix[0][0][1], rec.Orth_Cr_cel[1][0]);
  const auto v = Phase_Volume_Data(1, 1);
  EXPECT_NEAR(v[0], 9.0f * 5.0f * std::sqrt(0.75f), 1e-3f);
}

// A cell none of whose coefficients is refined keeps its constants, but
// angles within 2e-5 of 90 and 120 become those exactly there too, while a
// fixed 100 stays 100.
TEST(PhaseShifts, FixedCellAnglesSnapToNinetyAndHundredTwenty) {
  prepare();
  const std::array<float, 6> given = {3.0f, 3.2f, 5.0f, 89.99999f, 100.0f, 119.99999f};
  tavelox::cell::Cell_Type c;
  tavelox::cell::Set_Unit_Cell({given[0], given[1], given[2]}, {given[3], given[4], given[5]}, c);
  const std::array<float, 6> coef = metric_coefficients(c);
  for (int s = 6; s <= 11; ++s) S(s) = {coef[s - 6], 0.0f, 0, 1.0f};
  job::Microstructure(1).Phase_Cell_Table[0] = given;
  S(1).Value = 1.0f;
  apply_shifts();
  const auto& cell = job::Microstructure(1).Phase_Cell_Table[0];
  EXPECT_EQ(cell[3], 90.0f);
  EXPECT_EQ(cell[4], 100.0f);
  EXPECT_EQ(cell[5], 120.0f);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cell[i], given[i]) << i;
}

// The volume's variance by the full covariance of the refined coefficients:
// slots sharing a number (the constraints of the Laue class) and correlated
// numbers enter. Expected sigma(V) from numpy: V = det(G*)^(-1/2) of the
// coefficients below, its gradient J by the refined numbers by central
// differences (every slot of a number moved by its multiplier), sigma(V) =
// sqrt(J' RJAC J). The cubic case is 3 a^2 sigma(a) with a = 5.4113 and
// sigma(a) = 4e-4 (RJAC(1,1) = (2 sigma(a)/a^3)^2). The other cells, with the
// correlations of the refined numbers: tetragonal 4, 7 (0.6); hexagonal
// 3.2498, 5.2066 (-0.4); rhombohedral 5.1, 55 degrees (0.5); monoclinic 5, 6,
// 7, beta 100 (A-E 0.7, C-E 0.5, A-C 0.3); orthorhombic 5.5, 7.7, 9.9 (A-B -0.8).
struct Volume_Case {
  const char* name;
  int laue;
  std::array<float, 6> x;      // A..F
  std::array<int, 6> number;   // parameter of each slot, 0 fixed
  int nk;                      // refined numbers
  std::array<float, 16> rjac;  // nk x nk, row by row
  double volume, sigma;
};
void PrintTo(const Volume_Case& c, std::ostream* os) { *os << c.name; }

class PhaseVolumeSigma : public ::testing::TestWithParam<Volume_Case> {};

TEST_P(PhaseVolumeSigma, PropagatesTheCoefficientCovariance) {
  const auto& c = GetParam();
  prepare();
  job::Phase(1).Laue = c.laue;
  S(1).Value = 1.0f;
  for (std::size_t i = 0; i < 6; ++i) {
    const int p = c.number[i];
    S(6 + static_cast<int>(i)) = {c.x[i], p ? codes::Codeword_For(p, 1.0f) : 0.0f, p, p ? 1.0f : 0.0f};
  }
  for (int i = 0; i < c.nk; ++i)
    for (int j = 0; j < c.nk; ++j)
      job::Job().Arrays.RJAC(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
          c.rjac[static_cast<std::size_t>(i * c.nk + j)];
  apply_shifts();
  const auto v = Phase_Volume_Data(1, 1);
  EXPECT_NEAR(v[0], c.volume, 2e-5 * c.volume);
  EXPECT_NEAR(std::sqrt(v[1]), c.sigma, 1e-3 * c.sigma);
}

const Volume_Case kVolumes[] = {
    {"CubicOneParameter",
     13,
     {0.0341504775f, 0.0341504775f, 0.0341504775f, 0, 0, 0},
     {1, 1, 1, 0, 0, 0},
     1,
     {2.54900268e-11f},
     158.454592,
     0.0351386},
    {"TetragonalCorrelated",
     5,
     {0.0625f, 0.0625f, 0.0204081628f, 0, 0, 0},
     {1, 1, 2, 0, 0, 0},
     2,
     {3.6e-11f, 1.08e-11f, 1.08e-11f, 9.0e-12f},
     112.000001,
     0.0170172},
    {"HexagonalCorrelated",
     10,
     {0.126248285f, 0.126248285f, 0.0368885472f, 0, 0, 0.126248285f},
     {1, 1, 2, 0, 0, 1},
     2,
     {4.0e-10f, -3.2e-11f, -3.2e-11f, 1.6e-11f},
     47.620955,
     0.00692792},
    {"RhombohedralTwoParameters",
     6,
     {0.066075936f, 0.066075936f, 0.066075936f, -0.0481700152f, -0.0481700152f, -0.0481700152f},
     {1, 1, 1, 2, 2, 2},
     2,
     {2.25e-10f, 1.5e-10f, 1.5e-10f, 4.0e-10f},
     82.886390,
     0.0743544},
    {"MonoclinicBetaRefined",
     2,
     {0.04124365f, 0.027777778f, 0.0210426785f, 0, 0.010231263f, 0},
     {1, 2, 3, 0, 4, 0},
     4,
     {6.4e-11f, 0, 4.8e-12f, 3.36e-11f, 0, 9.0e-12f, 0, 0, 4.8e-12f, 0, 4.0e-12f, 6.0e-12f, 3.36e-11f, 0, 6.0e-12f,
      3.6e-11f},
     206.809618,
     0.0254497},
    {"OrthorhombicAandBCorrelated",
     3,
     {0.0330578499f, 0.01686625f, 0.0102030402f, 0, 0, 0},
     {1, 2, 3, 0, 0, 0},
     3,
     {1.0e-10f, -4.0e-11f, 0, -4.0e-11f, 2.5e-11f, 0, 0, 0, 4.0e-12f},
     419.265023,
     0.0571536},
};

INSTANTIATE_TEST_SUITE_P(Systems, PhaseVolumeSigma, ::testing::ValuesIn(kVolumes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PhaseShifts, ModeAmplitudesClippedInPatternOneWithRemark) {
  prepare();
  job::Job().Sizes.NPATT = 2;
  auto& pc = job::Phase(1);
  pc.Jbt = 6;
  pc.Furth = 4;
  pc.Max_Amplitude_Given = true;
  pc.Max_Amplitude = 0.5f;
  pc.Mode_Amplitude_Names[0] = "A1";
  pc.Mode_Amplitude_Names[1] = "A2";
  pc.Mode_Amplitude_Names[2] = "A3";
  pc.Mode_Amplitude_Names[3] = "A4";
  S(1).Value = 1.0f;
  S(98) = {0.05f, 1.0f, 1, 1.0f};  // sigma 0.03: r = 1.2
  S(99) = {0.05f, 1.0f, 2, 1.0f};  // sigma 0.02: r = 0.8
  S(100) = {0.08f, 1.0f, 3, 1.0f};
  S(101) = {0.9f, 0.0f, 0, 0.0f};  // clipped to 0.5
  test::solve(1, 0.0f, 0.0009f);
  test::solve(2, 0.0f, 0.0004f);
  test::solve(3, 0.0f, 0.01f);
  for (int s : {98, 99, 100, 101}) S(s, 1, 2) = S(s);
  Recorded_Flags flags;
  flags.clear(10);
  int n_out = 0;
  Apply_Phase_Shifts(1, 1, n_out, true, true, flags);
  EXPECT_EQ(S(101).Value, 0.5f);
  const auto sum = test::split_lines(test::captured(8));
  ASSERT_GE(sum.size(), 7u);
  EXPECT_EQ(sum[1], " => Amplitudes of symmetry modes  ==>");
  EXPECT_EQ(sum[3], "     A1                  0.050000      0.030000 => Amplitude candidate to be nullified");
  EXPECT_EQ(sum[4], "     A2                  0.050000      0.020000");
  EXPECT_EQ(sum[5], "     A3                  0.080000      0.100000");
  EXPECT_EQ(sum[6], "     A4                  0.500000      0.000000");
  flags.clear(10);
  Apply_Phase_Shifts(2, 1, n_out, false, false, flags);
  EXPECT_EQ(S(101, 1, 2).Value, 0.9f);
}

}  // namespace
}  // namespace refine::cycle
