// The rigid-body set-up: group labels, kinds and options from P6, the limits
// of 90 groups and 81 TLS groups, satellites, the dependent S22, Uij -> beta
// of free atoms, kind-3 groups reproducing their coordinates, centres of
// mass, the stop texts, the routines that stand alone (mass table, offsets,
// TLS exponent, T/L diagonalisation) and the listings.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/tests/test_reflections_rigid_support.h"

namespace refine::reflections::test {
namespace {

namespace tio = tavelox::textio;

// Feeds small hand-made phases to the rigid-body set-up and checks the group table, the rewritten
// atom slots and the stop texts, then compares the stand-alone derivative routines with numerical
// ones. A Line is one row of the atom table, with slots numbered from 1; phase_of writes such rows
// into phase 1, set_up runs the set-up and group reads the result. These must be called in that
// order, as all of them work on the same global tables. Tests that run several phases in turn
// reset the rigid state between them.
struct Line {
  std::string label, species;
  std::map<int, float> p;
  int kind = 0;
};

// Phase 1 in a cell (x along a) and group P 1 with these atom lines.
void phase_of(const std::vector<Line>& lines, std::array<float, 6> cell = {10, 10, 10, 90, 90, 90},
              int first = 0) {
  // The cell and space group come before the atoms are used: the set-up needs the cell to turn
  // Cartesian offsets into fractional coordinates and Uij into betas.
  auto& pa = codes::Phase_Areas(kRigidPhase);
  tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell, "A");
  job::Phase(kRigidPhase).Jbt = 4;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& a = job::Atom(first + static_cast<int>(i) + 1);
    // The row is emptied before its slots are set, because the set-up writes into the table and an
    // earlier phase may have used the same row.
    a = job::Atom_Record{};
    a.Label = lines[i].label;
    a.Species = lines[i].species;
    a.Mag = lines[i].kind;
    for (const auto& [k, v] : lines[i].p) a.P[static_cast<std::size_t>(k - 1)] = v;
  }
}

bool set_up(int nat, int first = 0) { return Set_Rigid_Body_Groups(kRigidPattern, kRigidPhase, nat, first); }

// Group numbers count from 1 and the table from 0. The reference is to the live table, so it shows
// what the latest set-up left there.
const Rigid_Group_Record& group(int g) { return Rigid_Group_Data().Groups[static_cast<std::size_t>(g - 1)]; }

struct Label_Case {
  const char* label;
  const char* code;
  int number;
  bool valid;
};
void PrintTo(const Label_Case& c, std::ostream* os) { *os << '"' << c.label << '"'; }

class Group_Labels : public ::testing::TestWithParam<Label_Case> {};
// number starts at -1 so that a routine that leaves it alone is noticed. Code and number are
// compared for the refused label too.
TEST_P(Group_Labels, CodeAndNumber) {
  FixedText<2> code;
  int number = -1;
  EXPECT_EQ(Split_Group_Label(GetParam().label, code, number), GetParam().valid);
  EXPECT_EQ(std::string(code.view()), GetParam().code);
  EXPECT_EQ(number, GetParam().number);
}
// The code is the first two letters, padded with a blank, and the digits give the number, 0 if
// there are none: ABC3 gives AB and 3, O gives "O " and 0. Trailing blanks do no harm and case is
// kept, but a letter after the digits, as in C1A, makes the label invalid even though C and 1 were
// read.
INSTANTIATE_TEST_SUITE_P(Labels, Group_Labels,
                         ::testing::Values(Label_Case{"CU", "CU", 0, true}, Label_Case{"C12", "C ", 12, true},
                                           Label_Case{"RB1", "RB", 1, true}, Label_Case{"O", "O ", 0, true},
                                           Label_Case{"ABC3", "AB", 3, true}, Label_Case{"C1A", "C ", 1, false},
                                           Label_Case{"Zn  ", "Zn", 0, true}));

// Kind and option from P6, the rewritten P6 and the listing mark.
struct P6_Case {
  const char* name;
  float p6;
  // Goes into Control.Cry; with the value 2 a negative P6 brings no listing.
  int cry;
  int kind, option;
  float p6_after;
  bool listed;
};
void PrintTo(const P6_Case& c, std::ostream* os) { *os << c.name; }
class P6_Values : public ::testing::TestWithParam<P6_Case> {};
// P6 packs two numbers, the nearest integer as the kind and the hundredths as the option. The test
// reads both from the group table, and P6 again from the atom table, since the set-up may rewrite
// it.
TEST_P(P6_Values, KindOptionAndRewrite) {
  const P6_Case& c = GetParam();
  job::Job().Control.Cry = c.cry;
  phase_of({{"RB1", "C", {{6, c.p6}, {9, 1.0f}}}, {"RB2", "O", {{9, 1.2f}, {10, 1.0f}}}});
  ASSERT_TRUE(set_up(2));
  EXPECT_EQ(group(1).Kind, c.kind);
  EXPECT_EQ(group(1).Option, c.option);
  EXPECT_FLOAT_EQ(job::Atom(1).P[5], c.p6_after);
  EXPECT_EQ(Rigid_Group_Data().Phase_Has_Listing[0], c.listed);
  EXPECT_FALSE(job::recording_front_end().stop_requested());
}
// 1.01 is kind 1 with option 1. 0.3 rounds to 0, which is taken as kind 1 with option 30, and P6
// becomes 1. The sign of -5 asks for a listing and stays in both Kind and P6; with Cry = 2 the
// sign of -1 is dropped from both.
INSTANTIATE_TEST_SUITE_P(Kinds, P6_Values,
                         ::testing::Values(P6_Case{"CentreOfMass", 1.01f, 0, 1, 1, 1.01f, false},
                                           P6_Case{"ListedTls", -5.0f, 0, -5, 0, -5.0f, true},
                                           P6_Case{"RoundsToZero", 0.3f, 0, 1, 30, 1.0f, false},
                                           P6_Case{"ListedButSearch", -1.0f, 2, 1, 0, 1.0f, false}),
                         [](const ::testing::TestParamInfo<P6_Case>& p) { return std::string(p.param.name); });

// Every stop of the set-up, with its detail line.
struct Stop_Case {
  // The name is used in the test name as well, so it has to be made of letters, digits and
  // underscores.
  const char* name;
  std::vector<Line> lines;
  const char* detail;  // a screen line that must precede the stop ("" none)
  const char* stop;
};
void PrintTo(const Stop_Case& c, std::ostream* os) { *os << c.name; }
class Setup_Stops : public ::testing::TestWithParam<Stop_Case> {};
TEST_P(Setup_Stops, StopWithItsText) {
  const Stop_Case& c = GetParam();
  phase_of(c.lines);
  // A stop is reported twice, by the false result to the caller and by the text left with the
  // front end; the test wants both.
  EXPECT_FALSE(set_up(static_cast<int>(c.lines.size())));
  const auto& fe = job::recording_front_end();
  ASSERT_TRUE(fe.stop_requested());
  EXPECT_EQ(fe.stop_text(), c.stop);
  if (std::string(c.detail).empty()) return;
  bool found = false;
  // The detail line may stand anywhere among the recorded texts, so other messages around it do
  // not matter.
  for (const auto& t : fe.texts()) found = found || t == c.detail;
  EXPECT_TRUE(found) << c.detail;
}
// Each phase has one thing wrong. In SatelliteOutsideItsReference, P16 = 3 points at the satellite
// itself and not at an atom of group 1; in SatelliteOfAMissingGroup, 2.05 asks for group 5. O-2
// has no entry in the mass table, and option 1 needs one. The Uij flag in P7 has to be 1, so 2 is
// refused. The collinear case puts its three points at 0.1, 0.3 and 0.2 on the x axis, which
// leaves the group without a plane.
INSTANTIATE_TEST_SUITE_P(
    Stops, Setup_Stops,
    ::testing::Values(
        Stop_Case{"UnknownKind", {{"RB1", "C", {{6, 6.0f}}}}, " => Group No 1 unknown option",
                  " abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
        Stop_Case{"MemberOfAnotherCode", {{"RB1", "C", {{6, 1.0f}}}, {"XY2", "C", {}}},
                  " =>PB : Atoms in a group must have the same label i.e \"RB\"",
                  "  Atoms in a group must have the same label"},
        Stop_Case{"MemberBeforeItsGroup", {{"RB2", "C", {}}}, "", "  Atoms in a group must have the same label"},
        Stop_Case{"SatelliteOutsideItsReference",
                  {{"RB1", "C", {{6, 1.0f}}}, {"RB2", "C", {{9, 1.0f}}}, {"SA1", "C", {{6, 2.01f}, {16, 3.0f}}}},
                  " => The satellite group No 2 has not a reference group", " Satellite group without ref. group"},
        Stop_Case{"SatelliteOfAMissingGroup",
                  {{"RB1", "C", {{6, 1.0f}}}, {"RB2", "C", {{9, 1.0f}}}, {"SA1", "C", {{6, 2.05f}, {16, 2.0f}}}},
                  " => The satellite group No 2 has not a reference group", " Satellite group without ref. group"},
        Stop_Case{"UndefinedMass", {{"RB1", "O-2", {{6, 1.01f}}}}, " => Undefined atom : O-2  in centre of mass calculations",
                  " Problem with IPG=1 option"},
        Stop_Case{"BadUijFlag", {{"Fe", "Fe", {{7, 2.0f}, {13, 0.01f}}}}, "Error in converting atomic temperature factors",
                  "Parameter xl(iat,15) is 1 (Uij)"},
        Stop_Case{"NotAnInteger", {{"C1A", "C", {}}}, "", "  Wrong rigid-body group label: C1A"},
        Stop_Case{"CollinearThreePoints",
                  {{"RB1", "C", {{1, 0.1f}, {6, 3.0f}, {9, 0.2f}, {12, 0.3f}}}}, "",
                  " Coincident or collinear points of a kind-3 group"}),
    [](const ::testing::TestParamInfo<Stop_Case>& p) { return std::string(p.param.name); });

TEST(Rigid_Setup, SatelliteWhoseReferenceGroupComesLater) {
  // The reference atom is found, but in a group numbered after the satellite.
  phase_of({{"SA1", "C", {{6, 2.02f}, {16, 3.0f}}}, {"RB1", "C", {{6, 1.0f}}}, {"RB2", "C", {{9, 1.0f}}}});
  // P6 = 2.02 names group 2 and P16 = 3 its atom RB2, so the reference exists. It is refused for
  // its order: groups are placed one after the other, and the atom would have no position yet.
  EXPECT_FALSE(set_up(3));
  EXPECT_EQ(job::recording_front_end().stop_text(), "Put Main Group before its satellites");
}

TEST(Rigid_Setup, SatelliteWithoutSecondReferenceTakesItsReferenceAngles) {
  // The satellite is given angles of its own, 0.1 and 0.1, so that the test can tell whether they
  // were replaced by the 0.7 and 1.9 of group 1.
  phase_of({{"RB1", "C", {{6, 1.0f}, {7, 0.7f}, {8, 1.9f}, {12, 0.1f}, {13, 0.2f}, {14, 0.3f}}},
            {"RB2", "C", {{9, 1.5f}, {10, 1.0f}, {11, 0.5f}}},
            {"SA1", "O", {{6, 2.01f}, {7, 0.1f}, {8, 0.1f}, {16, 2.0f}, {9, 1.0f}, {10, 0.4f}}}});
  ASSERT_TRUE(set_up(3));
  EXPECT_FLOAT_EQ(group(2).Theta, 0.7f);
  EXPECT_FLOAT_EQ(group(2).Phi, 1.9f);
  EXPECT_FLOAT_EQ(job::Atom(3).P[6], 0.7f);
  // The satellite's origin, P12 to P14, becomes the position of its reference atom RB2, already
  // computed in the same call.
  for (std::size_t q = 0; q < 3; ++q) EXPECT_FLOAT_EQ(job::Atom(3).P[11 + q], job::Atom(2).P[q]);
  EXPECT_EQ(group(2).Ref_Atom_A, 2);
  // P16 = 2.0 has no hundredths, so there is no second reference and the entry is 0.
  EXPECT_EQ(group(2).Ref_Atom_B, 0);
}

TEST(Rigid_Setup, NinetyGroupsAndEightyOneTlsGroupsAreTheLimits) {
  for (int groups : {90, 91}) {
    SCOPED_TRACE(groups);
    reset_rigid_state();
    job::recording_front_end().clear();
    std::vector<Line> lines;
    // A label with number 1 opens a new group even if the code repeats, so this makes as many
    // one-atom groups as there are lines.
    for (int g = 0; g < groups; ++g) lines.push_back({"R1", "C", {{6, 1.0f}}});
    phase_of(lines);
    // Both sides of the limit are tried, so that a shift by one in either direction fails.
    EXPECT_EQ(set_up(groups), groups == 90);
    if (groups == 91) {
      EXPECT_EQ(job::recording_front_end().stop_text(), "  Number of groups greater than maximum:  90");
    }
  }
  for (int groups : {81, 82}) {
    SCOPED_TRACE(groups);
    reset_rigid_state();
    job::recording_front_end().clear();
    std::vector<Line> lines;
    for (int g = 0; g < groups; ++g) lines.push_back({"T1", "C", {{6, 5.0f}}});
    phase_of(lines);
    EXPECT_EQ(set_up(groups), groups == 81);
    if (groups == 82) {
      EXPECT_EQ(job::recording_front_end().stop_text(), "Dimension out of range with TLS option");
      const auto texts = job::recording_front_end().texts();
      ASSERT_FALSE(texts.empty());
      // 97 slots come before the first TLS group and each group takes 21. 82 groups need 97 + 82 x
      // 21 = 1819 slots, more than the 1800 there are.
      EXPECT_EQ(texts.back(), "==> Dimension of MPAR = 1800 too low ! Dimension required : 1819");
    } else {
      // TLS_Counter is the slot just before the group's own 21, so adding 21 gives its last one:
      // 97 + 81 x 21 = 1798, still within 1800.
      EXPECT_EQ(group(81).TLS_Counter + 21, 1798);  // its last slot
    }
  }
  reset_rigid_state();
  job::recording_front_end().clear();
  phase_of({});
  // The number of atoms alone is enough for the stop; no atom lines are written for this case.
  EXPECT_FALSE(set_up(831));
  EXPECT_EQ(job::recording_front_end().stop_text(), " Number of atoms greater than the maximum:830");
}

TEST(Rigid_Setup, S22IsMinusS11PlusS33InTheTableAndTheParameter) {
  // S22 is entered as 0.5, far from the value that follows from the other two, so that keeping it
  // would be noticed. The result is -(0.01 + 0.02) = -0.03.
  phase_of({{"TL1", "C", {{6, 5.0f}, {9, 1.0f}}}});
  auto& pp = job::Job().Phase_Parameters;
  pp.slot(kRigidPhase, kRigidPattern, kTlsSlotBase + 13).Value = 0.01f;  // S11
  pp.slot(kRigidPhase, kRigidPattern, kTlsSlotBase + 14).Value = 0.5f;   // S22 as given
  pp.slot(kRigidPhase, kRigidPattern, kTlsSlotBase + 15).Value = 0.02f;  // S33
  ASSERT_TRUE(set_up(1));
  EXPECT_FLOAT_EQ(group(1).S[1], -0.03f);
  // The parameter slot has to agree with the group table; if it kept 0.5, the two would describe
  // different tensors.
  EXPECT_FLOAT_EQ(pp.slot(kRigidPhase, kRigidPattern, kTlsSlotBase + 14).Value, -0.03f);
  EXPECT_EQ(group(1).TLS, 1);
}

TEST(Rigid_Setup, UijBecomeBetasOnceAndRoundTrip) {
  // Cubic a = 10: beta11 = 2 pi^2 U11 / 100.
  phase_of({{"Fe", "Fe", {{7, 1.0f}, {13, 0.01f}, {14, 0.02f}, {15, 0.03f}}}});
  ASSERT_TRUE(set_up(1));
  // For U11 = 0.01 this is 19.739208 x 0.01 / 100 = 0.00197.
  EXPECT_NEAR(job::Atom(1).P[12], 19.739208f * 0.01f / 100.0f, 1e-8f);
  EXPECT_NEAR(job::Atom(1).P[14], 19.739208f * 0.03f / 100.0f, 1e-8f);
  // Clearing the flag in P7 is what keeps the next set-up from converting the betas as if they
  // were Uij. The second pass below must leave the value exactly as it was.
  EXPECT_EQ(job::Atom(1).P[6], 0.0f);
  EXPECT_EQ(job::Job().Control.Dum, 1);
  const float once = job::Atom(1).P[12];
  ++job::Job().Cycle.Cycle_Number;
  ASSERT_TRUE(set_up(1));
  EXPECT_EQ(job::Atom(1).P[12], once);
  // Monoclinic: U = Cr beta Cr^T / (2 pi^2) gives the Uij back.
  reset_rigid_state();
  // The order is U11, U22, U33, U12, U13, U23, in slots P13 to P18.
  const std::array<float, 6> u = {0.011f, 0.017f, 0.013f, 0.002f, -0.003f, 0.001f};
  phase_of({{"Ox", "O", {{7, 1.0f}, {13, u[0]}, {14, u[1]}, {15, u[2]}, {16, u[3]}, {17, u[4]}, {18, u[5]}}}},
           {7.1f, 9.3f, 11.2f, 90.0f, 103.5f, 90.0f});
  ASSERT_TRUE(set_up(1));
  const auto& a = job::Atom(1);
  // The symmetric matrix is rebuilt from slots in that order: P16 is the 12 element, P17 the 13
  // and P18 the 23.
  const double b[3][3] = {{a.P[12], a.P[15], a.P[16]}, {a.P[15], a.P[13], a.P[17]}, {a.P[16], a.P[17], a.P[14]}};
  const auto& cr = codes::Phase_Areas(kRigidPhase).Cell.Cr_Orth_cel;
  double back[3][3] = {};
  // Cr takes fractional to Cartesian axes, so this product gives U on the Cartesian axes of the
  // cell. Getting the entered numbers back means that they are read as Cartesian components, a
  // difference that the cubic cell above cannot show.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) back[i][j] += cr[i][k] * b[k][l] * cr[j][l] / 19.739208802178716;
  EXPECT_NEAR(back[0][0], u[0], 1e-6);
  EXPECT_NEAR(back[1][1], u[1], 1e-6);
  EXPECT_NEAR(back[2][2], u[2], 1e-6);
  EXPECT_NEAR(back[0][1], u[3], 1e-6);
  EXPECT_NEAR(back[0][2], u[4], 1e-6);
  EXPECT_NEAR(back[1][2], u[5], 1e-6);
}

TEST(Rigid_Setup, KindThreeReproducesItsCoordinatesAndBecomesKindOne) {
  // The coordinates are kept here because the set-up writes over those in the atom table. The
  // slots P9 to P14 of the first line hold two more points, which together with RB1 fix the origin
  // and axes of the group.
  const std::vector<Line> lines = {
      {"RB1", "C", {{1, 0.21f}, {2, 0.33f}, {3, 0.41f}, {6, 3.0f}, {9, 0.35f}, {10, 0.31f}, {11, 0.45f},
                    {12, 0.2f}, {13, 0.3f}, {14, 0.5f}}},
      {"RB2", "N", {{1, 0.31f}, {2, 0.25f}, {3, 0.44f}}},
      {"RB3", "O", {{1, 0.12f}, {2, 0.38f}, {3, 0.52f}}}};
  phase_of(lines, {7.1f, 9.3f, 11.2f, 90.0f, 103.5f, 90.0f});
  ASSERT_TRUE(set_up(3));
  // P6 already says 1 while the group record still says 3 for this cycle: the points have been
  // turned into angles and spherical coordinates, and from the next set-up on the group is an
  // ordinary one.
  EXPECT_EQ(job::Atom(1).P[5], 1.0f);
  EXPECT_EQ(group(1).Kind, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t q = 0; q < 3; ++q)
      EXPECT_NEAR(job::Atom(static_cast<int>(i) + 1).P[q], lines[i].p.at(static_cast<int>(q) + 1), 2e-6f);
  // The next cycle places the group as kind 1 from the generated coordinates.
  ++job::Job().Cycle.Cycle_Number;
  ASSERT_TRUE(set_up(3));
  EXPECT_EQ(group(1).Kind, 1);
  // The limit is wider than in the first pass, as the positions now come from generated values
  // that were rounded to float on the way.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t q = 0; q < 3; ++q)
      EXPECT_NEAR(job::Atom(static_cast<int>(i) + 1).P[q], lines[i].p.at(static_cast<int>(q) + 1), 1e-5f);
}

TEST(Rigid_Setup, CentreOfMassAndMassTable) {
  FixedText<2> fe = "fe";
  float m = -1.0f;
  int missing = -1;
  // The symbol is changed to capitals in place, so the caller's text is altered by the lookup.
  Atomic_Mass_Lookup(fe, m, missing);
  EXPECT_EQ(missing, 0);
  EXPECT_FLOAT_EQ(m, 55.85f);
  EXPECT_EQ(std::string(fe.view()), "FE");
  FixedText<2> ne = "NE";
  m = 7.0f;
  Atomic_Mass_Lookup(ne, m, missing);  // noble gases are not in the table
  EXPECT_EQ(missing, 1);
  // A symbol that is not found leaves the mass argument untouched; callers have to look at missing
  // and not at the mass.
  EXPECT_EQ(m, 7.0f);
  // Two atoms on the group's x axis: C at 1 A, O at 2 A.
  phase_of({{"RB1", "C", {{6, 1.01f}, {9, 1.0f}, {10, 1.5707963f}}}, {"RB2", "O", {{9, 2.0f}, {10, 1.5707963f}}}});
  ASSERT_TRUE(set_up(2));
  // 12.01 + 16.00 = 28.01, and the centre lies at (12.01 x 1 + 16.00 x 2) / 28.01 = 1.571 A along
  // x.
  EXPECT_FLOAT_EQ(group(1).Mass, 28.01f);
  EXPECT_NEAR(group(1).Centre[0], (12.01f + 32.0f) / 28.01f, 1e-5f);
}

TEST(Rigid_Offsets, ClosedFormsEqualCentralDifferences) {
  // Spherical_Offset_Derivatives by finite differences of R(thg, phg) u.
  const std::array<double, 6> x0 = {0.7, 1.9, 0.4, 1.6, 1.1, -0.8};
  // The arguments are the group's theta, phi and chi, then the atom's distance, polar angle and
  // azimuth. Chi enters as an addition to the azimuth, so the derivatives in columns 2 and 5 have
  // to be equal.
  auto offset = [](const std::array<double, 6>& v) {
    const double ct = std::cos(v[0]), st = std::sin(v[0]), cp = std::cos(v[1]), sp = std::sin(v[1]);
    const double u[3] = {v[3] * std::sin(v[4]) * std::cos(v[5] + v[2]), v[3] * std::sin(v[4]) * std::sin(v[5] + v[2]),
                         v[3] * std::cos(v[4])};
    return std::array<double, 3>{ct * cp * u[0] - sp * u[1] + st * cp * u[2], ct * sp * u[0] + cp * u[1] + st * sp * u[2],
                                 -st * u[0] + ct * u[2]};
  };
  std::array<double, 18> D{};
  Spherical_Offset_Derivatives(x0[0], x0[1], x0[2], x0[3], x0[4], x0[5], D);
  for (std::size_t c = 0; c < 6; ++c) {
    auto up = x0, dn = x0;
    up[c] += 1e-6, dn[c] -= 1e-6;
    const auto a = offset(up), b = offset(dn);
    // D holds one block of six for each Cartesian component, hence the index 6 * j + c. Dividing
    // by 2e-6 matches the step of 1e-6 taken to both sides.
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(D[6 * j + c], (a[j] - b[j]) / 2e-6, 1e-8) << j << " " << c;
  }
  // TLS_Exponent_Derivatives: coefficients of -2 pi^2 k^T U k, with the whole
  // (here lower-triangular) matrix; S22 follows S11 and S33.
  const Mat3<double> bm = {{{0.11, 0.0, 0.0}, {0.02, 0.09, 0.0}, {-0.03, 0.01, 0.13}}};
  const Vec3<double> hc = {2, -1, 3};
  std::array<double, 21> d{};
  TLS_Exponent_Derivatives(hc, bm, 0.8, -1.2, 0.5, d);
  auto exponent = [&](std::array<double, 21> p) {
    // S22 is replaced before the exponent is formed, as in the set-up. The derivatives for S11 and
    // S33 therefore include the part that comes through S22, and that for S22 itself is 0.
    p[13] = -(p[12] + p[14]);
    std::array<double, 6> t{}, l{};
    std::array<double, 9> s{};
    for (std::size_t i = 0; i < 6; ++i) t[i] = p[i], l[i] = p[6 + i];
    for (std::size_t i = 0; i < 9; ++i) s[i] = p[12 + i];
    const auto u = TLS_U_Cartesian(t, l, s, Vec3<double>{0.8, -1.2, 0.5});
    Vec3<double> k{};
    for (std::size_t i = 0; i < 3; ++i) k[i] = bm[i][0] * hc[0] + bm[i][1] * hc[1] + bm[i][2] * hc[2];
    // The off-diagonal elements stand twice in k^T U k, hence the factor 2. With these indices k =
    // (0.22, -0.05, 0.32), so the derivative for T11 is -19.7392 x 0.22 x 0.22 = -0.9554.
    return -19.739208802178716 * (u[0] * k[0] * k[0] + u[1] * k[1] * k[1] + u[2] * k[2] * k[2] +
                                  2 * (u[3] * k[0] * k[1] + u[4] * k[0] * k[2] + u[5] * k[1] * k[2]));
  };
  // The exponent is linear in the tensor elements, so the starting point does not matter and even
  // a step of 1e-3 gives the derivative up to rounding.
  std::array<double, 21> p0{};
  for (std::size_t q = 0; q < 21; ++q) {
    auto up = p0, dn = p0;
    up[q] += 1e-3, dn[q] -= 1e-3;
    EXPECT_NEAR(d[q], (exponent(up) - exponent(dn)) / 2e-3, 1e-9) << q;
  }
}

TEST(Rigid_Offsets, GroupAtomPositionDerivativesByKind) {
  phase_of({{"RB1", "C", {{6, 1.0f}, {7, 0.6f}, {8, 1.2f}, {15, 0.3f}, {9, 1.4f}, {10, 0.9f}, {11, 0.5f}}}});
  ASSERT_TRUE(set_up(1));
  std::array<float, 18> D{};
  // The result tells which set of derivatives D holds, and it follows Mag of the atom: 0 here and
  // 1 after Mag is set to 1 below.
  EXPECT_EQ(Group_Atom_Position_Derivatives(1, 1, D), 0);
  // Block j: dM/dtheta v etc. for component j; then M J_j.
  const auto& g = group(1);
  const float r = 1.4f, th = 0.9f, ph = 0.5f;
  // The offset is formed from P9 to P11 alone; the group's chi of 0.3 is left out here because it
  // has to be contained in M and its derivatives.
  const Vec3<float> v = {r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)};
  for (std::size_t j = 0; j < 3; ++j) {
    float dt = 0;
    for (std::size_t k = 0; k < 3; ++k) dt += g.dM_dTheta[j][k] * v[k];
    EXPECT_NEAR(D[6 * j], dt, 1e-6f);
  }
  job::Atom(1).Mag = 1;
  EXPECT_EQ(Group_Atom_Position_Derivatives(1, 1, D), 1);
  // The last three entries of block j are column j of M, so the two indices are swapped compared
  // with the derivative matrix above.
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(D[6 * j + 3 + c], g.M[c][j], 1e-7f);
}

TEST(Rigid_Listings, TlDiagonalisationBlock) {
  tio::open_unit_capture(30);
  tio::open_unit_capture(31);
  // The T and L arrays have the diagonal first. T is printed times 100, so 0.02 becomes 2.0000,
  // and L goes from radians to degrees squared: 0.0004 x 3282.8 = 1.3131. The eigenvalues stay in
  // the order of the axes and are not sorted.
  Write_TL_Diagonalisation("TL", {0.02f, 0.01f, 0.03f, 0.0f, 0.0f, 0.0f}, {0.0004f, 0.0002f, 0.0003f, 0, 0, 0}, 3, 30,
                           31, 5, 5);
  const std::string want =
      " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 3(TL)\n"
      "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"
      "       2.0000   ----    1.00000    0.00000    0.00000\n"
      "       1.0000   ----    0.00000    1.00000    0.00000\n"
      "       3.0000   ----    0.00000    0.00000    1.00000\n"
      " => Diagonalization of L-tensor(degrees**2) of RBG no. 3(TL)\n"
      "    Eigen Value ---->    Eigen vector(Orth. syst.)\n"
      "       1.3131   ----    1.00000    0.00000    0.00000\n"
      "       0.6566   ----    0.00000    1.00000    0.00000\n"
      "       0.9848   ----    0.00000    0.00000    1.00000\n";
  EXPECT_EQ(tio::captured_text(30), want);
  // The second unit receives the same block followed by a blank line, which the first does not
  // have.
  EXPECT_EQ(tio::captured_text(31), want + "\n");
}

}  // namespace
}  // namespace refine::reflections::test
