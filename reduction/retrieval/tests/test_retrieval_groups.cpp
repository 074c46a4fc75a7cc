// Grouping of the numors read into output files and the names of the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reduction/retrieval/tests/retrieval_test_support.h"

namespace {

using namespace retrieval_test;
using reduction::retrieval::Group_Numors;
using reduction::retrieval::Numor_Groups;
using reduction::retrieval::Output_File_Name;
using reduction::retrieval::Retrieval_Options_Type;

// One row of the grouping table: the numors' temperatures and the options go in, and the groups,
// their count and the left-out flag are expected back.
struct Group_Case {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // just letters and digits.
  std::string name;
  std::vector<float> temperatures;
  bool add;
  int block;
  float delta_t;
  // One entry per temperature, in the same order; 0 marks a numor that belongs to no group.
  std::vector<int> groups;
  // Can be smaller than the largest number in groups, because an incomplete last block is numbered
  // but not counted.
  int n_groups;
  bool left_out;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Group_Case; otherwise a failing case is printed as raw bytes.
void PrintTo(const Group_Case& c, std::ostream* os) { *os << c.name; }

class RetrievalGroupTable : public ::testing::TestWithParam<Group_Case> {};

TEST_P(RetrievalGroupTable, GroupsAndTheirCount) {
  const Group_Case& c = GetParam();
  Retrieval_Options_Type o;
  o.Add = c.add;
  o.Add_Block = c.block;
  o.Delta_T = c.delta_t;
  std::vector<int> numbers;
  // Numors run 100, 101, ... so that they are distinct and can't be mistaken for group numbers.
  for (std::size_t i = 0; i < c.temperatures.size(); ++i) numbers.push_back(static_cast<int>(100 + i));
  // Set up before the call, because the text checked below is what the call prints.
  Console con;
  const Numor_Groups g = Group_Numors(numbers, c.temperatures, o);
  EXPECT_EQ(g.Group, c.groups);
  EXPECT_EQ(g.N_Groups, c.n_groups);
  EXPECT_EQ(g.Left_Out, c.left_out);
  // The message is checked just for rows that leave a numor out; the other rows do not assert a
  // silent console.
  if (c.left_out) {
    EXPECT_TRUE(contains(con.text(), "Some Numors weren't selected to be added in a particular range")) << con.text();
    EXPECT_TRUE(contains(con.text(), "  Interval:     0\n")) << con.text();
  }
}

// With blocks of three, seven numors count 7 / 3 = 2 groups although the last numor carries number
// 3, and two numors count 0. With a Delta_T of 1 and a first temperature of 10, the expected
// groups fit open windows 9-11, 11-13 and 13-15: 12.0 falls in the second, 13.9 in the third, and
// 11.0 lies on an edge and gets 0. Windows without a numor use up no number, so 19.9 is still
// group 2.
INSTANTIATE_TEST_SUITE_P(
    Settings, RetrievalGroupTable,
    ::testing::ValuesIn(std::vector<Group_Case>{
        {"EachAlone", {1, 2, 3}, false, 0, 0.0f, {1, 2, 3}, 3, false},
        {"BlocksOfThreeOverSeven", {1, 1, 1, 1, 1, 1, 1}, true, 3, 0.0f, {1, 1, 1, 2, 2, 2, 3}, 2, false},
        {"TwoNumorsBlocksOfThree", {1, 1}, true, 3, 0.0f, {1, 1}, 0, false},
        {"AllTogether", {5, 6, 7}, true, 0, 0.0f, {1, 1, 1}, 1, false},
        {"TemperatureWindows", {10.0f, 10.4f, 12.0f, 13.9f}, true, 0, 1.0f, {1, 1, 2, 3}, 3, false},
        {"OnTheWindowBoundary", {10.0f, 11.0f}, true, 0, 1.0f, {1, 0}, 1, true},
        {"EmptyWindowsUseNoNumber", {10.0f, 19.9f}, true, 0, 1.0f, {1, 2}, 2, false},
        {"FarTemperatureIsReachedQuickly", {10.0f, 10.0f, 5000.0f}, true, 0, 0.01f, {1, 1, 2}, 2, false},
        {"CorruptTemperatureIsLeftOutWithoutAHang", {10.0f, 10.0f, 3.0e7f}, true, 0, 0.01f, {1, 1, 0}, 1, true},
    }),
    [](const ::testing::TestParamInfo<Group_Case>& i) { return i.param.name; });

struct Name_Case {
  std::string name;
  std::string code;
  bool add;
  bool label;
  int detector;
  // When false, the rows expect .xys; when true, the extension follows format.
  bool format_given;
  int format;
  int numor;
  float temperature;
  std::string expected;
};

void PrintTo(const Name_Case& c, std::ostream* os) { *os << c.name << " -> " << c.expected; }

class RetrievalNameTable : public ::testing::TestWithParam<Name_Case> {};

TEST_P(RetrievalNameTable, NameOfTheFirstGroup) {
  const Name_Case& c = GetParam();
  Retrieval_Options_Type o;
  o.Code = c.code;
  o.Add = c.add;
  o.Label = c.label;
  o.Detector = c.detector;
  o.Format_Given = c.format_given;
  o.Format = c.format;
  Numor_Groups g;
  // The group is built by hand, so a name failure can't come from Group_Numors.
  g.Group = {1};
  g.N_Groups = 1;
  const std::vector<int> numbers{c.numor};
  const std::vector<float> temps{c.temperature};
  std::string previous;
  EXPECT_EQ(Output_File_Name(1, g, numbers, temps, o, previous), c.expected);
}

// Numors are padded to six digits, detectors to three and the counter of added files to four, so
// 55001 with detector 7 gives 055001_Det_007. A label writes the temperature with p for its point:
// 4.5 becomes 4p5K. 3.0e7 turns into asterisks, which hold no point, so the one in out.d is the
// only other point before the extension.
INSTANTIATE_TEST_SUITE_P(
    Rules, RetrievalNameTable,
    ::testing::ValuesIn(std::vector<Name_Case>{
        {"LabelRoomTemperature", "ymn2", false, true, 0, false, 1, 12345, 300.0f, "ymn2_012345_300p0K.xys"},
        {"LabelLowTemperature", "ymn2", false, true, 0, false, 1, 12345, 4.5f, "ymn2_012345_4p5K.xys"},
        {"AddedFilesAreCounted", "test", true, false, 0, true, 1, 12345, 0.0f, "test_0001.xys"},
        {"InstrumentAsTyped", "kp2", false, false, 0, false, 1, 12345, 0.0f, "kp2_012345.xys"},
        {"DetectorSuffix", "kp4", false, false, 7, true, 0, 55001, 0.0f, "kp4_055001_Det_007.dat"},
        {"FormatTwoIsDat", "kp2", false, false, 0, true, 2, 1, 0.0f, "kp2_000001.dat"},
        {"UnknownFormatNoExtension", "kp2", false, false, 0, true, 5, 1, 0.0f, "kp2_000001"},
        // A point of the code's folder is neither the temperature's nor an
        // extension: it stays, with a temperature too wide for its field too.
        {"LabelInADottedFolder", "out.d/ymn2", false, true, 0, false, 1, 12345, 300.0f, "out.d/ymn2_012345_300p0K.xys"},
        {"WideTemperatureInADottedFolder", "out.d/ymn2", false, true, 0, false, 1, 12345, 3.0e7f,
         "out.d/ymn2_012345_******K.xys"},
        {"WideTemperatureInAPlainFolder", "plain/ymn2", false, true, 0, false, 1, 12345, 3.0e7f,
         "plain/ymn2_012345_******K.xys"},
    }),
    [](const ::testing::TestParamInfo<Name_Case>& i) { return i.param.name; });

TEST(RetrievalNames, EqualLabelledNamesAreTold) {
  Retrieval_Options_Type o;
  o.Code = "c";
  o.Label = true;
  Numor_Groups g;
  g.Group = {1, 2};
  g.N_Groups = 2;
  // Two groups whose first numors give the same name.
  const std::vector<int> numbers{7, 7};
  const std::vector<float> temps{2.0f, 2.0f};
  // Shared by both calls, which run in group order; the second can tell a repeated name only
  // through it.
  std::string previous;
  EXPECT_EQ(Output_File_Name(1, g, numbers, temps, o, previous), "c_000007_2p0K.xys");
  // The added p goes before the extension, so the file type is kept and the first group's file is
  // not overwritten.
  EXPECT_EQ(Output_File_Name(2, g, numbers, temps, o, previous), "c_000007_2p0Kp.xys");
}

}  // namespace
