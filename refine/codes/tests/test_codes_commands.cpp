// Symmetry constraints of atom parameters: the phase commands as a table of
// command lines over one small phase (P m -3 m, an atom on the general
// position and one on the origin), DLIM, the doubling of propagation vectors
// and the bounds of the command lists.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "refine/codes/tests/test_codes_support.h"
#include "spacegroups/symmetry_build.h"

namespace refine::codes::test {
namespace {

using job::Job;
namespace str = tavelox::strings;

// Phase 1: P 1 with atoms Pb1 (Pb), Nb2 (Nb), O3 (O-2); Aut on.
void command_job(std::string_view name_line, std::vector<std::string> commands, std::string_view group = "P 1") {
  Job().Control.Nph = 1;
  Job().Control.Aut = true;
  Job().Sizes.NPATT = 1;
  job::Phase(1).Nat = 3;
  job::Phase(1).Laue = 1;
  tavelox::symmetry::Set_SpaceGroup(group, Phase_Areas(1).Space_Group);
  tavelox::cell::Set_Unit_Cell({4, 4, 4}, {90, 90, 90}, Phase_Areas(1).Cell, "A");
  const char* labels[] = {"Pb1", "Nb2", "O3"};
  const char* species[] = {"Pb", "Nb", "O-2"};
  for (int a = 1; a <= 3; ++a) {
    job::Atom_Record& r = job::Atom(a);
    r.Label = labels[a - 1];
    r.Species = species[a - 1];
    r.P[0] = 0.11f * static_cast<float>(a);
    r.P[1] = 0.13f * static_cast<float>(a);
    r.P[2] = 0.17f * static_cast<float>(a);
    r.P[3] = 0.5f;
  }
  Phase_Areas(1).Phase_Name_Line = name_line;
  for (std::size_t l = 0; l < commands.size(); ++l) Phase_Areas(1).Phase_Command_Lines[l] = commands[l];
  Phase_Areas(1).Command_Line_Count = static_cast<int>(commands.size());
}

std::array<float, 4> xyzb(int atom) {
  const auto& c = job::Atom(atom).C;
  return {c[0], c[1], c[2], c[3]};
}

struct Command_Case {
  const char* name;
  const char* name_line;
  std::vector<std::string> commands;
  std::array<std::array<float, 4>, 3> expected;  // x, y, z, Biso codewords of the three atoms
};
void PrintTo(const Command_Case& c, std::ostream* os) { *os << c.name; }

class Commands : public ::testing::TestWithParam<Command_Case> {};

TEST_P(Commands, GiveTheCodewords) {
  const Command_Case& c = GetParam();
  command_job(c.name_line, c.commands);
  Symmetry_Constraints_Atoms();
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(xyzb(a), c.expected[static_cast<std::size_t>(a - 1)]) << "atom " << a;
  EXPECT_EQ(str::FindFMT_Error_Code, 0);
}

const Command_Case kCommands[] = {
    {"VaryXyzAndB", "PbNbO VARY xyz b", {}, {{{21, 31, 41, 11}, {61, 71, 81, 51}, {101, 111, 121, 91}}}},
    {"VaryXyzMultiplier", "PbNbO VARY xyz 0.5", {}, {{{10.5f, 20.5f, 30.5f, 0}, {40.5f, 50.5f, 60.5f, 0}, {70.5f, 80.5f, 90.5f, 0}}}},
    // Mended: the label Pb1 (or Nb2) does not vary every B.
    {"LabelForms", "PbNbO", {"VARY xyz_Pb1 x_Nb2"}, {{{11, 21, 31, 0}, {41, 0, 0, 0}, {0, 0, 0, 0}}}},
    {"VaryBLabel", "PbNbO", {"VARY b_Nb2"}, {{{0, 0, 0, 0}, {0, 0, 0, 11}, {0, 0, 0, 0}}}},
    // Mended: FIX xyz_Pb1 fixes Pb1's position and no displacement.
    {"FixLabelKeepsB", "PbNbO VARY xyz b", {"FIX xyz_Pb1"}, {{{0, 0, 0, 11}, {31, 41, 51, 21}, {71, 81, 91, 61}}}},
    // Mended: a VARY after a FIX on the phase-name line is kept.
    {"FixThenVary", "PbNbO FIX b VARY xyz", {}, {{{11, 21, 31, 0}, {41, 51, 61, 0}, {71, 81, 91, 0}}}},
    {"FixOnNameLineWins", "PbNbO FIX xyz", {"VARY xyz"}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}},
    {"FixSpecies", "PbNbO VARY xyz", {"FIX_   Nb Pb"}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {11, 21, 31, 0}}}},
    {"Same", "PbNbO", {"SAME     Pb -0.8 O-2 0.3"}, {{{0, 0, 0, 11}, {0, 0, 0, 0}, {0, 0, 0, 21}}}},
};

INSTANTIATE_TEST_SUITE_P(Codes, Commands, ::testing::ValuesIn(kCommands),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SameCommand, NegativeValueSetsBisoAndOnlyValueSignsGo) {
  command_job("PbNbO", {"  SAME     Pb -0.8 O-2 0.3"});
  Symmetry_Constraints_Atoms();
  EXPECT_FLOAT_EQ(job::Atom(1).P[3], 0.8f);
  EXPECT_FLOAT_EQ(job::Atom(3).P[3], 0.5f);
  EXPECT_EQ(Phase_Areas(1).Phase_Command_Lines[0].trimmed(), "  SAME     Pb  0.8 O-2 0.3");
  EXPECT_EQ(Areas().Maximum_Lcode, 2);
}

TEST(SiteConstraints, FollowTheStabiliser) {
  command_job("PbNbO VARY xyz", {}, "P m -3 m");
  job::Atom(2).P = {};  // on the origin: m-3m
  job::Atom(2).N_t = 2;
  for (std::size_t s = 12; s < 18; ++s) job::Atom(2).C[s] = 1.0f;
  job::Atom(3).P[0] = job::Atom(3).P[1] = job::Atom(3).P[2] = 0.2f;  // 3-fold axis x,x,x
  Symmetry_Constraints_Atoms();
  EXPECT_EQ(xyzb(2), (std::array<float, 4>{0, 0, 0, 0}));
  const auto& c2 = job::Atom(2).C;
  EXPECT_EQ(c2[12], c2[13]);
  EXPECT_EQ(c2[12], c2[14]);
  EXPECT_EQ(c2[15], 0.0f);
  EXPECT_EQ(xyzb(3)[1], xyzb(3)[0]);
  EXPECT_EQ(xyzb(3)[2], xyzb(3)[0]);
}

TEST(SiteConstraints, IsotropicStartAndSharedSite) {
  command_job("PbNbO VARY xyz", {}, "P m -3 m");
  job::Atom(1).P = {};
  job::Atom(1).P[3] = 0.8f;
  job::Atom(1).C[3] = 41.0f;
  job::Atom(1).N_t = -2;
  job::Atom(2).P = job::Atom(1).P;  // the same site and kind: takes atom 1's codewords
  job::Atom(2).N_t = -2;
  Symmetry_Constraints_Atoms();
  const auto& a = job::Atom(1);
  EXPECT_EQ(a.N_t, 2);
  EXPECT_FLOAT_EQ(a.P[12], 0.8f / 64.0f);
  EXPECT_FLOAT_EQ(a.C[12], 41.0f);
  EXPECT_FLOAT_EQ(a.C[13], 41.0f);
  EXPECT_FLOAT_EQ(a.C[14], 41.0f);
  EXPECT_FLOAT_EQ(a.C[3], 0.0f);
  for (std::size_t s = 12; s < 18; ++s) EXPECT_EQ(job::Atom(2).C[s], a.C[s]) << s;
}

struct Dlim_Case {
  const char* name;
  const char* name_line;
  std::vector<std::string> commands;
  bool aut;
  float pattern1;
  float pattern2;
  int warnings;
};
void PrintTo(const Dlim_Case& c, std::ostream* os) { *os << c.name; }

class Dlim : public ::testing::TestWithParam<Dlim_Case> {};

TEST_P(Dlim, StoresGoodLimitsOnly) {
  const Dlim_Case& c = GetParam();
  command_job(c.name_line, c.commands);
  Job().Control.Aut = c.aut;
  Symmetry_Constraints_Atoms();
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).DLIM, c.pattern1);
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 2).DLIM, c.pattern2);
  int warnings = 0;
  for (const auto& call : job::test::recorder().calls())
    if (call.text == " => W A R N I N G: Dlim not applied!") ++warnings;
  EXPECT_EQ(warnings, c.warnings);
}

const Dlim_Case kDlims[] = {
    {"NameLineTwo", "PbNbO DLIM 1 0.75 DLIM 2 1.5", {}, false, 0.75f, 1.5f, 0},
    {"CommandBlockNeedsAut", "PbNbO", {"DLIM 1 0.75"}, false, 0.0f, 0.0f, 0},
    {"CommandBlock", "PbNbO", {"  DLIM 2 0.6 DLIM 1 0.4"}, true, 0.4f, 0.6f, 0},
    {"Unreadable", "PbNbO DLIM x 0.75", {}, false, 0.0f, 0.0f, 1},
    {"PatternOutOfRange", "PbNbO DLIM 81 0.75 DLIM 0 0.5", {}, false, 0.0f, 0.0f, 2},
};

INSTANTIATE_TEST_SUITE_P(Codes, Dlim, ::testing::ValuesIn(kDlims),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DlimValues, LineShowsTheValuesRead) {
  command_job("PbNbO DLIM 2 1.5", {});
  Symmetry_Constraints_Atoms();
  ASSERT_FALSE(job::test::recorder().calls().empty());
  EXPECT_EQ(job::test::recorder().calls()[0].text, " Values of n_pat and dlim:   2   1.500");
}

TEST(OppositeVectors, AreAppendedWithTheirCodewords) {
  command_job("PbNbO", {});
  job::Phase(1).Nvk = 2;
  job::Phase(1).Nvk_Negative = 'Y';
  Vector(1, 1).K[0] = {0.5f, 0.5f, 0};
  Vector(1, 2).K[2] = {0.25f, 31.0f, 0};
  job::Atom(1).C[0] = 71.0f;  // Maximum_Lcode 7
  Symmetry_Constraints_Atoms();
  EXPECT_EQ(job::Phase(1).Nvk, 4);
  EXPECT_FLOAT_EQ(Vector(1, 1).K[0].Code, 80.5f);
  EXPECT_FLOAT_EQ(Vector(1, 3).K[0].Code, -80.5f);
  EXPECT_FLOAT_EQ(Vector(1, 3).K[0].Value, -0.5f);
  EXPECT_FLOAT_EQ(Vector(1, 4).K[2].Code, -31.0f);
}

TEST(OppositeVectors, BeyondTwentyFourAreReported) {
  command_job("PbNbO", {});
  job::Phase(1).Nvk = 13;
  job::Phase(1).Nvk_Negative = 'Y';
  Symmetry_Constraints_Atoms();
  EXPECT_EQ(str::FindFMT_Error_Code, 100);
  EXPECT_EQ(job::Phase(1).Nvk, 13);
  command_job("PbNbO", {});
  str::Reset_FindFMT_State();
  job::Phase(1).Nvk = 12;
  Symmetry_Constraints_Atoms();
  EXPECT_EQ(str::FindFMT_Error_Code, 0);
  EXPECT_EQ(job::Phase(1).Nvk, 24);
}

TEST(CommandBounds, OverlongListsAreReportedNotWritten) {
  std::string vary = "VARY";
  for (int k = 0; k < 50; ++k) vary += " x_A" + std::to_string(k);
  std::string fix = "FIX_   Pb Nb O Ca Sr Ba Mg Zn Cu Ni Co";
  std::string same = "SAME     ";
  for (int k = 0; k < 11; ++k) same += " O 0.3";
  command_job("PbNbO", {vary.substr(0, 132), fix, same.substr(0, 132)});
  Symmetry_Constraints_Atoms();
  EXPECT_EQ(str::FindFMT_Error_Code, 100);
  EXPECT_GE(str::FindFMT_Messages.count, 2);
  // Ten words kept: Pb and Nb fixed, the SAME pairs numbered (ten pairs).
  EXPECT_EQ(Areas().Maximum_Lcode, 10);
}

TEST(AutOff, ChangesNoCodewords) {
  command_job("PbNbO VARY xyz b", {"VARY xyz"});
  Job().Control.Aut = false;
  Symmetry_Constraints_Atoms();
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(xyzb(a), (std::array<float, 4>{}));
}

// VARY cell gives every cell item without a code the code 1, FIX cell
// clears them; the Laue class then constrains them and numbers an automatic
// a after the highest codeword of the job (a triclinic cell keeps the other
// five codes of 1 for the automatic numbering; in a cubic one b and c follow
// a and the angles are fixed).
struct Cell_Command_Case {
  const char* name;
  const char* name_line;
  const char* group;
  int laue;
  float given_a;                  // the code of a before the commands
  std::array<float, 6> expected;  // the codes of a, b, c, alpha, beta, gamma
};
void PrintTo(const Cell_Command_Case& c, std::ostream* os) { *os << c.name; }

const Cell_Command_Case kCellCommands[] = {
    {"VaryTriclinic", "PbNbO VARY cell", "P 1", 1, 0.0f, {11, 1, 1, 1, 1, 1}},
    {"VaryCubic", "PbNbO VARY cell", "P m -3 m", 14, 0.0f, {11, 11, 11, 0, 0, 0}},
    {"FixClearsAGivenCode", "PbNbO FIX cell", "P 1", 1, 31.0f, {0, 0, 0, 0, 0, 0}},
    {"NoCommandKeepsTheCodes", "PbNbO", "P 1", 1, 0.0f, {0, 0, 0, 0, 0, 0}},
};

class Cell_Commands : public ::testing::TestWithParam<Cell_Command_Case> {};

TEST_P(Cell_Commands, GiveTheCellCodewords) {
  const Cell_Command_Case& c = GetParam();
  command_job(c.name_line, {}, c.group);
  job::Phase(1).Laue = c.laue;
  job::Phase_Slot(1, 1, job::phase_slot::kCellA).Code = c.given_a;
  Symmetry_Constraints_Atoms();
  std::array<float, 6> codes{};
  for (int s = 0; s < 6; ++s) codes[static_cast<std::size_t>(s)] = job::Phase_Slot(1, 1, job::phase_slot::kCellA + s).Code;
  EXPECT_EQ(codes, c.expected);
  EXPECT_EQ(str::FindFMT_Error_Code, 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, Cell_Commands, ::testing::ValuesIn(kCellCommands),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace refine::codes::test
