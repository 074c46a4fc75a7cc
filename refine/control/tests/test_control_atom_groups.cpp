// Rigid groups and molecules (roles from labels, conversions of internal
// coordinates, angle units) and the symmetry-mode lines (vector modes, the
// forms of the amplitude-flag line, the amplitude bound and the amplitudes).
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/control/tests/test_control_support.h"

namespace refine::control::test {
namespace {

// The codes that follow the atom line of a group start or member. A free atom has six numbers on
// that line in the test below.
const std::string kCodes8 = "0 0 0 0 0 0 0 0\n";
// The codes that follow the line with the internal coordinates.
const std::string kCodes7 = "0 0 0 0 0 0 0\n";

// Four lines that make a group start, provided the number in the label is 1. The two angles go to
// slots 7 and 8, the triple to slots 9 to 11 and 0.75 to slot 15. DEG and KIND end the third line
// and are kept in Vek and Mag.
std::string group_start(const std::string& label, const std::string& angles, const std::string& triple, int deg,
                        int kind) {
  return label + " C 0.1 0.2 0.3 0.5 1.0 0 " + angles + " 0\n" + kCodes8 + triple + " 0 0 0 0.75 0 " +
         std::to_string(deg) + " " + std::to_string(kind) + "\n" + kCodes7;
}

// A member has the same four lines, but zeros where the start gives DEG and KIND. It takes both
// from the start of its group, which therefore has to come first.
std::string member(const std::string& label, const std::string& triple) {
  return label + " C 0.1 0.2 0.3 0.5 1.0 0 0 0 0\n" + kCodes8 + triple + " 0 0 0 0 0\n" + kCodes7;
}

// The number in the label decides the role: C1 starts a group, C2 is a member, and Ow (no number)
// and O0 (number 0) are free atoms. Each role has its own count of lines, so a wrong role would
// shift every line after it. The surplus numbers are deliberately nonzero: the sixth code of Ow
// and the fourth internal coordinate of C2 must come back as 0.
TEST(Rigid_Groups, RolesFromLabelsAndTheLinesOfEachRole) {
  phase(1, 4, 4);
  const std::string block = "Ow O 0.1 0.2 0.3 0.5 1.0 2.5 0 0 0\n1 2 3 4 5 6\n" +
                            group_start("C1", "10 20", "1.5 2.5 3.5", 1, 1) +
                            "C2 C 0.1 0.2 0.3 0.5 1.0 0 0 0 0\n11 12 13 14 15 16 17 18\n4 5 6 7 8 9 10 11\n"
                            "21 22 23 24 25 26 27\n" +
                            "O0 O 0.1 0.2 0.3 0.5 1.0 -4.6 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
                            "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";
  read_block(1, block);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // Free atom: N_t from P6 rounded (2.5 -> 3, no extra line), DEG and KIND 0.
  EXPECT_EQ(atom(1).N_t, 3);
  EXPECT_EQ(atom(1).Mag, 0);
  EXPECT_EQ(atom(1).Vek, 0);
  EXPECT_FLOAT_EQ(C(1, 5), 5.0f);
  EXPECT_FLOAT_EQ(C(1, 6), 0.0f);
  // Group start: the orientation line and its codes.
  EXPECT_FLOAT_EQ(P(2, 7), 10.0f);
  EXPECT_FLOAT_EQ(P(2, 9), 1.5f);
  EXPECT_FLOAT_EQ(P(2, 15), 0.75f);
  EXPECT_EQ(atom(2).Vek, 1);
  EXPECT_EQ(atom(2).Mag, 1);
  // Member: DEG and KIND of its group; only the first numbers of its lines.
  EXPECT_EQ(atom(3).Vek, 1);
  EXPECT_EQ(atom(3).Mag, 1);
  EXPECT_FLOAT_EQ(C(3, 5), 15.0f);
  EXPECT_FLOAT_EQ(C(3, 6), 0.0f);
  EXPECT_FLOAT_EQ(P(3, 11), 6.0f);
  EXPECT_FLOAT_EQ(P(3, 12), 0.0f);
  EXPECT_FLOAT_EQ(C(3, 11), 23.0f);
  EXPECT_FLOAT_EQ(C(3, 12), 0.0f);
  // Free atom with P6 -4.6: N_t -5, the two pairs without anisotropic lines.
  EXPECT_EQ(atom(4).N_t, -5);
  EXPECT_TRUE(written().empty());
}

// One triple of internal coordinates with its KIND and DEG as written, and what slots 9 to 11 and
// Mag must hold after the read.
struct Conversion_Case {
  std::string name;
  int kind;
  int deg;
  std::string triple;
  std::array<double, 3> expected;
  int kind_after;
};
void PrintTo(const Conversion_Case& c, std::ostream* os) { *os << c.name; }

// In the six kinds converted here the tens digit gives the source and the last digit the target,
// with 0 spherical, 1 Cartesian and 2 cylindrical: -21 turns cylindrical 2 90 3 into Cartesian 0 2
// 3. The target becomes the new KIND. Another negative value such as -5 changes nothing. With DEG
// -1 angles end in degrees, and only angles are scaled: the height 1.0 of cylindrical_in_radians
// stays, while kind 3 has two angles to scale.
std::vector<Conversion_Case> conversion_cases() {
  const double r2 = std::sqrt(2.0);
  return {
      {"spherical_to_cartesian", -1, 1, "2 90 0", {2, 0, 0}, 1},
      {"cylindrical_to_cartesian", -21, 1, "2 90 3", {0, 2, 3}, 1},
      {"spherical_to_cylindrical", -2, 1, "2 90 90", {2, 90, 0}, 2},
      {"cartesian_to_cylindrical", -12, 1, "0 3 4", {3, 90, 4}, 2},
      {"cartesian_to_spherical", -10, 1, "1 1 0", {r2, 90, 45}, 0},
      {"cylindrical_to_spherical", -20, 1, "1 45 1", {r2, 45, 45}, 0},
      {"cartesian_to_spherical_radians_then_degrees", -10, -1, "1 1 0", {r2, 90, 45}, 0},
      {"spherical_radians_to_cartesian", -1, 0, "2 1.5707963 0", {2, 0, 0}, 1},
      {"other_negative_kind_unchanged", -5, 1, "1 2 3", {1, 2, 3}, -5},
      {"distance_angles_in_radians", 3, -1, "1.5 0.5 1.0", {1.5, 28.64788975654116, 57.29577951308232}, 3},
      {"cylindrical_in_radians", 2, -1, "1.5 0.5 1.0", {1.5, 28.64788975654116, 1.0}, 2},
  };
}

class Internal_Coordinates : public ::testing::TestWithParam<Conversion_Case> {};

// Start and member get the same triple and must end up equal, although only the start carries DEG
// and KIND. This shows that the conversion uses the values inherited from the group.
TEST_P(Internal_Coordinates, GroupAndMembersAreConverted) {
  const Conversion_Case& c = GetParam();
  phase(1, -4, 2);
  read_block(1, group_start("C1", "0.5 0.25", c.triple, c.deg, c.kind) + member("C2", c.triple));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE(g);
    // A tolerance replaces equality, since the trigonometry and the change of units both round.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(P(g, 9 + k), c.expected[static_cast<std::size_t>(k)], 2e-5) << k;
    EXPECT_EQ(atom(g).Mag, c.kind_after);
    // Angles read in radians are held, and flagged, in degrees.
    EXPECT_EQ(atom(g).Vek, c.deg < 0 ? 1 : c.deg);
  }
  // Orientation angles of the group start turn to degrees with DEG < 0 only.
  const double factor = c.deg < 0 ? 57.29577951308232 : 1.0;
  EXPECT_NEAR(P(1, 7), 0.5 * factor, 1e-5);
  EXPECT_NEAR(P(1, 8), 0.25 * factor, 1e-5);
  EXPECT_NEAR(P(1, 15), 0.75 * factor, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Internal_Coordinates, ::testing::ValuesIn(conversion_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// The same change of units for a phase with Jbt 4, where the cases above use -4: 0.5 times
// 57.29578 gives 28.6479 in slot 7.
TEST(Rigid_Groups, ThetaInRadiansIsStoredInDegrees) {
  phase(1, 4, 1);
  read_block(1, group_start("C1", "0.5 0", "1 0.5 0.5", -1, 3));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_NEAR(P(1, 7), 28.6479f, 1e-4);
  EXPECT_EQ(atom(1).Vek, 1);  // degrees from now on: the set-up turns them into radians
}

// ---------------------------------------------------------------------------
// Symmetry modes.
// ---------------------------------------------------------------------------
std::string amplitudes(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "A" + std::to_string(k) + " " + std::to_string(k) + ".5 " + std::to_string(k % 3) + "\n";
  return s;
}

// The number of expected flags is also the number of amplitude lines that the test writes, so it
// has to equal the count on the flag line.
struct Flag_Case {
  std::string name;
  std::string line;
  std::vector<int> flags;
};
void PrintTo(const Flag_Case& c, std::ostream* os) { *os << c.name; }

// The first number is the count n. A second number n switches all amplitudes on, and -n switches
// all off. Otherwise it may open a list: "6 3 4 -6 2" has three entries that set 4 on, 6 off and 2
// on, and leaves the others at -1. An entry beyond the count, like 9 among 4 amplitudes, is passed
// over. Without flags five amplitudes get -1, but three get 0. The largest count tried, 1703, is
// the most the reader accepts.
std::vector<Flag_Case> flag_cases() {
  return {
      {"all_on", "A_MODES 5 5", {1, 1, 1, 1, 1}},
      {"all_off", "A_MODES 5 -5", {0, 0, 0, 0, 0}},
      {"no_flags", "A_MODES 5", {-1, -1, -1, -1, -1}},
      {"zero_flags", "A_MODES 5 0 0 0 0 0", {-1, -1, -1, -1, -1}},
      {"list", "A_MODES 6 3 4 -6 2", {-1, 1, -1, 1, -1, 0}},
      {"kept_as_read", "A_MODES 4 1 0 2 1", {1, 0, 2, 1}},
      {"three_without_flags", "A_MODES 3", {0, 0, 0}},
      {"list_naming_amplitude_beyond_count", "A_MODES 4 3 3 9 -1", {0, -1, 1, -1}},
      {"count_above_a_hundred_all_on", "A_MODES 150 150", std::vector<int>(150, 1)},
      {"every_amplitude_on", "A_MODES 1703 1703", std::vector<int>(1703, 1)},
  };
}

class Amplitude_Flags : public ::testing::TestWithParam<Flag_Case> {};

TEST_P(Amplitude_Flags, FormsOfTheFlagLine) {
  const Flag_Case& c = GetParam();
  phase(1, 6, 0);
  const int n = static_cast<int>(c.flags.size());
  read_block(1, "V_MODES 1\n1 Fe1 GM1+ 0 0 1 1\n" + c.line + "\n" + amplitudes(n));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& p = job::Phase(1);
  EXPECT_EQ(p.N_amp, n);
  EXPECT_EQ(p.Furth, n);
  // The amplitudes take the slots from 98 on, so the last one sits at 97 + n. For n = 5 that is
  // slot 102, with the value 5.5 checked below.
  EXPECT_EQ(p.SpRef_Base, 97 + n);
  const std::vector<int> got(p.Mode_Amplitude_Flags.begin(), p.Mode_Amplitude_Flags.begin() + n);
  EXPECT_EQ(got, c.flags);
  EXPECT_FLOAT_EQ(job::Job().Phase_Parameters.slot(1, 1, 97 + n).Value, static_cast<float>(n) + 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Lines, Amplitude_Flags, ::testing::ValuesIn(flag_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// The mode lines come after the atoms of the phase, here with a negative Jbt. The names are
// indented in the text and must be stored without those blanks.
TEST(Symmetry_Modes, VectorModesAmplitudesAndTheirSlots) {
  phase(1, -6, 1);
  read_block(1, "Ti1 TI 0 0 0 0.3 1 0 0 0 0\n0 0 0 0 0\nV_MODES 2\n 3 Ti1 GM4- 0.1 0.2 0.3 0.5\n 4 Ti1 X5+ 1 0 0 1\n"
                "A_MODES 2 1 1\n  GM4-_1   0.0125  11.0\n  X5+_1   -0.5  0\n");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_TRUE(job::Job().Phase_Areas.Symmetry_Modes_Used);
  auto& table = job::Job().Phase_Areas.Vector_Modes;
  // The second row is read further down, so the test stops here if the table has another size.
  ASSERT_EQ(table.Rows, 2);
  // The first index is the mode and the second the phase, both counted from 1.
  const auto& v = table.at(1, 1);
  EXPECT_EQ(v.Nm, 3);
  EXPECT_EQ(v.Atm, "Ti1");
  EXPECT_EQ(v.Irrep, "GM4-");
  EXPECT_FLOAT_EQ(v.Vx, 0.1f);
  EXPECT_FLOAT_EQ(v.Vz, 0.3f);
  EXPECT_FLOAT_EQ(v.Coeff, 0.5f);
  EXPECT_EQ(table.at(2, 1).Irrep, "X5+");
  const auto& p = job::Phase(1);
  // The names are held in an array that starts at 0, while the slots of the same amplitudes start
  // at 98.
  EXPECT_EQ(p.Mode_Amplitude_Names[0], "GM4-_1");
  EXPECT_EQ(p.Mode_Amplitude_Names[1], "X5+_1");
  const auto& slots = job::Job().Phase_Parameters;
  EXPECT_FLOAT_EQ(slots.slot(1, 1, 98).Value, 0.0125f);
  EXPECT_FLOAT_EQ(slots.slot(1, 1, 98).Code, 11.0f);
  EXPECT_FLOAT_EQ(slots.slot(1, 1, 99).Value, -0.5f);
  EXPECT_EQ(p.SpRef_Base, 99);
  EXPECT_FALSE(p.Max_Amplitude_Given);
}

struct Bound_Case {
  std::string name;
  std::string line;  // the line after the flag line ("" none)
  // Tells whether the keyword was recognised, even when its number cannot be read. The bound is
  // compared only if this is true.
  bool given;
  float bound;
};

// The line is optional, its keyword may be in lower case, and it counts even behind an exclamation
// mark. If its number is unreadable, the bound becomes 2.0 and no error is raised for that line.
TEST(Symmetry_Modes, AmplitudeBoundLine) {
  const std::vector<Bound_Case> cases = {
      {"given", "Max_Amplitude 0.5", true, 0.5f},
      {"lower_case_unreadable", "max_amplitude x", true, 2.0f},
      {"comment_form", "! Max_Amplitude   1.25", true, 1.25f},
      {"absent", "", false, 0.0f},
  };
  for (const Bound_Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Reset_Control_State();
    phase(1, 6, 0);
    // The amplitude line is broken on purpose: its line number shows how the
    // bound line was counted.
    const std::string bound = c.line.empty() ? "" : c.line + "\n";
    read_block(1, "V_MODES 1\n1 Fe1 GM1+ 0 0 1 1\nA_MODES 1 1\n" + bound + "A1 x 0\n");
    EXPECT_EQ(job::Phase(1).Max_Amplitude_Given, c.given);
    if (c.given) {
      EXPECT_FLOAT_EQ(job::Phase(1).Max_Amplitude, c.bound);
    }
    EXPECT_GT(error_code(), 0);
    const auto lines = messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), tavelox::textio::trim_right(check_line(c.line.empty() ? 4 : 5))),
              lines.end())
        << joined_messages();
  }
}

// The count of phase 1 is the limit for the later phases: with 10 modes there, 8 and 9 are
// accepted in phases 2 and 3, and 12 is refused.
TEST(Symmetry_Modes, FirstPhaseMustHaveTheMostVectorModes) {
  auto modes = [](int n) {
    std::string s = "V_MODES " + std::to_string(n) + "\n";
    for (int j = 1; j <= n; ++j) s += std::to_string(j) + " Fe1 GM1+ 0 0 1 1\n";
    return s + "A_MODES 1 1\nA1 0 0\n";
  };
  job::Job().Control.Nph = 3;
  phase(1, 6, 0);
  phase(2, 6, 0);
  phase(3, 6, 0);
  read_block(1, modes(10));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  read_block(2, modes(8));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  read_block(3, modes(9));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // The last mode of phase 3 is row 9, although phase 2, read just before, has only 8.
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(9, 3).Nm, 9);
  // Phase 2 is read a second time, now with more modes than phase 1. An equal count is not tried
  // here.
  read_block(2, modes(12));
  EXPECT_EQ(error_code(), 100);
  const auto lines = messages();
  // Both lines are indexed below, so the test must stop if fewer were written.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], " Allocation problem: The first phase must have the highest number of modes!");
  EXPECT_EQ(lines[1],
            " Change the order of phases in order to have N_vector_modes(Phase-1) > N_vector_modes(Phase-n)");
}

// The second component is too large for a float. The reader keeps what came before it (Vx 0.5),
// leaves Vy and the later Coeff at 0, raises no error and goes on with the next mode. A single bad
// number therefore shows only as zeros in its record.
TEST(Symmetry_Modes, AValueThatDoesNotConvertKeepsTheRestOfTheRecord) {
  phase(1, 6, 0);
  read_block(1, "V_MODES 2\n1 Fe1 GM1+ 0.5 99999999999999999999999999999999999999999 1 1\n2 Fe1 GM2+ 0 0 1 1\n"
                "A_MODES 1 1\nA1 0 0\n");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& v = job::Job().Phase_Areas.Vector_Modes.at(1, 1);
  EXPECT_EQ(v.Irrep, "GM1+");
  EXPECT_FLOAT_EQ(v.Vx, 0.5f);
  EXPECT_FLOAT_EQ(v.Vy, 0.0f);
  EXPECT_FLOAT_EQ(v.Coeff, 0.0f);
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(2, 1).Irrep, "GM2+");
}

}  // namespace
}  // namespace refine::control::test
