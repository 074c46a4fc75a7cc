// The control file and the reflection files: keyword rules, defaults, the
// missing-item messages, the file kinds with their ends and floors, and the
// run-time formats read as Fortran reads them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "reduction/reduce/reduce.h"
#include "reduction/reduce/tests/reduce_test_support.h"

namespace test_reduce_settings {

using namespace reduction::reduce;

std::vector<std::string> control(std::vector<std::string> keys) {
  std::vector<std::string> l = {"TITLE a test", "INPFIL  data.hkl", "OUTFIL  job"};
  l.insert(l.end(), keys.begin(), keys.end());
  return l;
}

TEST(ReduceControlFile, PositionalLinesAloneGiveTheDefaults) {
  Reduction_Settings s;
  ASSERT_TRUE(Read_Control_File(control({}), "t.red", s));
  EXPECT_EQ(s.Title, "TITLE a test");
  EXPECT_EQ(s.Input_File, "data.hkl");
  EXPECT_EQ(s.Output_Code, "job");
  EXPECT_EQ(s.Hkl_Type, 1);
  EXPECT_FLOAT_EQ(s.Warn, 0.25f);
  EXPECT_FLOAT_EQ(s.Epsilon, 0.01f);
  EXPECT_TRUE(s.Friedel);
  EXPECT_FALSE(s.K_Given);
  EXPECT_FALSE(s.Cell_Given);
  // Without SPGR the group is refused, naming the control file.
  s.Control_File = "t.red";
  tavelox::symmetry::SpaceGroup_Type spg;
  EXPECT_FALSE(Build_Space_Group(s, spg));
  EXPECT_NE(std::string(Reduce_Error_Text.trimmed()).find("SPACE GROUP not GIVEN"), std::string::npos);
}

TEST(ReduceControlFile, KeywordTable) {
  Reduction_Settings s;
  ASSERT_TRUE(Read_Control_File(control({"kvec 0.5 0 0", "KVEC0.1 0.1 0.1", "# KVEC 1 1 1", "!KVEC 1 1 1",
                                         "TRANSF0 1 0 1 0 0 0 0 -1", "CELL 5 5 5 90 90 90",
                                         "CELL 4,5,6,90,100,90", "SPGR  P 21/c", "WAVE  0.8", "HKL_T4",
                                         "WARN 0.1", "scale 2.5", "stati", "NFRDL", "EPSIL0.02", "POWDE", "DOMAI"}),
                                "t.red", s));
  EXPECT_TRUE(s.K_Given);
  EXPECT_FLOAT_EQ(s.K[0], 0.5f);  // the line without a blank in column 5 is skipped
  EXPECT_FLOAT_EQ(s.K[1], 0.0f);
  ASSERT_TRUE(s.T_Given);
  // Column 6 is skipped: the matrix starts with the 0 of column 7.
  const Mat3<float> t{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  EXPECT_EQ(s.T, t);
  EXPECT_TRUE(s.Cell_Given);
  EXPECT_FLOAT_EQ(s.Cell_Values[0], 4.0f);  // the second cell wins
  EXPECT_FLOAT_EQ(s.Cell_Values[4], 100.0f);
  EXPECT_EQ(s.Spgr, "P 21/c");
  EXPECT_FLOAT_EQ(s.Lambda, 0.8f);
  EXPECT_EQ(s.Hkl_Type, 4);
  EXPECT_FLOAT_EQ(s.Warn, 0.1f);
  EXPECT_FLOAT_EQ(s.Scale, 2.5f);
  EXPECT_TRUE(s.Stati);
  EXPECT_FALSE(s.Friedel);
  EXPECT_FLOAT_EQ(s.Epsilon, 0.02f);
  EXPECT_TRUE(s.Powder);
  EXPECT_TRUE(s.Domain);
}

TEST(ReduceControlFile, BadLinesNameFileAndLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string text;
  };
  const std::vector<Case> cases = {
      {control({"CELL 5 5 5 90 90 90", "KVEC 0.5 x 0"}), "propagation vector (file t.red, line 5)"},
      {control({"SCALE abc"}), "scale factor (file t.red, line 4)"},
      {control({"CELL 5 5"}), "unit cell (file t.red, line 4)"},
      {{"title", "INPFIL x"}, "before its three first lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reduction_Settings s;
    EXPECT_FALSE(Read_Control_File(c.lines, "t.red", s));
    EXPECT_NE(std::string(Reduce_Error_Text.trimmed()).find(c.text), std::string::npos) << Reduce_Error_Text.trimmed();
  }
  Reduction_Settings s;
  ASSERT_TRUE(Read_Control_File(control({"SPGR  Q 9 9"}), "t.red", s));
  s.Control_File = "t.red";
  tavelox::symmetry::SpaceGroup_Type spg;
  EXPECT_FALSE(Build_Space_Group(s, spg));
  EXPECT_NE(std::string(Reduce_Error_Text.trimmed()).find("line 4"), std::string::npos) << Reduce_Error_Text.trimmed();
}

Reduction_Settings cubic(int kind, bool wave = true) {
  Reduction_Settings s;
  s.Hkl_Type = kind;
  s.Cell_Values = {5, 5, 5, 90, 90, 90};
  tavelox::cell::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, s.Cell);
  s.Cell_Given = true;
  s.Lambda = 1.0f;
  s.Lambda_Given = wave;
  return s;
}

TEST(ReduceReflectionFiles, MissingCellOrWavelengthStopsBeforeReading) {
  Reduction_Settings s = cubic(2, false);
  Observation_Table t;
  EXPECT_FALSE(Read_Reflections({}, "x", s, t));
  EXPECT_EQ(std::string(Reduce_Error_Text.trimmed()), " => WAVELENGTH not GIVEN! Modify your input file.");
  s.Cell_Given = false;
  s.Hkl_Type = 1;
  EXPECT_FALSE(Read_Reflections({}, "x", s, t));
  EXPECT_EQ(std::string(Reduce_Error_Text.trimmed()), " => UNIT CELL not GIVEN! Modify your input file.");
}

TEST(ReduceReflectionFiles, EndsAndFloors) {
  {
    SCOPED_TRACE("kind 0 ends at 0 0 0");
    const std::vector<std::string> l = {"   1   0   0  100.00   10.00", "   0   1   0   -5.00    0.00",
                                        "   0   0   0    1.00    1.00", "   1   1   0   50.00    5.00"};
    Observation_Table t;
    ASSERT_TRUE(Read_Reflections(l, "x", cubic(0), t));
    ASSERT_EQ(t.Obs.size(), 2u);
    EXPECT_FLOAT_EQ(t.Obs[1].Intensity, 0.0001f);
    EXPECT_FLOAT_EQ(t.Obs[1].Sigma, 0.01f);
    // 2 theta of (1 0 0) in a 5 A cube at 1 A: 2 asin(0.1).
    EXPECT_NEAR(t.Obs[0].Two_Theta, 11.4783, 1e-3);
  }
  {
    SCOPED_TRACE("kind 4 ends at numor 0 and floors at 0.001 / 0.004");
    const std::vector<std::string> l = {"    12   1   0   0     -5.00      0.00   10.00   20.00   30.00   40.00",
                                        "    13   2   0   0     50.00      2.00   12.00   20.00   30.00   40.00",
                                        "     0   3   0   0     50.00      2.00   12.00   20.00   30.00   40.00"};
    Observation_Table t;
    ASSERT_TRUE(Read_Reflections(l, "x", cubic(4, false), t));
    ASSERT_EQ(t.Obs.size(), 2u);
    EXPECT_FLOAT_EQ(t.Obs[0].Intensity, 0.001f);
    EXPECT_FLOAT_EQ(t.Obs[0].Sigma, 0.004f);
    EXPECT_EQ(t.Obs[0].Numor, 12);
    EXPECT_FLOAT_EQ(t.Obs[0].Two_Theta, 10.0f);  // kept: no wavelength
    EXPECT_FLOAT_EQ(t.Obs[1].Angles[2], 40.0f);
  }
  {
    SCOPED_TRACE("kind 1: free format, non-integral removed, kept with k");
    const std::vector<std::string> l = {"1 0 0 100 10", "0.5 0 0 20 2", "0 1", "  0 30 3"};
    Observation_Table t;
    ASSERT_TRUE(Read_Reflections(l, "x", cubic(1), t));
    ASSERT_EQ(t.Obs.size(), 2u);
    ASSERT_EQ(t.Notes.size(), 1u);
    EXPECT_EQ(t.Notes[0], " => Removed reflection (non-integer):    0.500   0.000   0.000");
    EXPECT_FLOAT_EQ(t.Obs[1].Intensity, 30.0f);
    Reduction_Settings sk = cubic(1);
    sk.K_Given = true;
    sk.K = {0.5f, 0, 0};
    ASSERT_TRUE(Read_Reflections(l, "x", sk, t));
    EXPECT_EQ(t.Obs.size(), 3u);
    EXPECT_TRUE(t.Real_Indices);
  }
}

// Blank lines: a free-format list passes over them; a fixed-format record
// read from one holds zeros, which ends the data where zero indices (kinds 0
// and 7) or numor 0 (kind 4) do and is no reflection for the other kinds.
struct Blank_Case {
  const char* name;
  int kind;
  bool wave;
  std::vector<std::string> lines;
  std::vector<float> intensities;  // of the observations read, in file order
};
void PrintTo(const Blank_Case& c, std::ostream* os) { *os << c.name; }

const Blank_Case kBlankCases[] = {
    {"Kind1MidFile",
     1,
     true,
     {"1 0 0 100 10", "0 1 0 200 10", "", "1 1 0 300 10", "2 0 0 400 10"},
     {100, 200, 300, 400}},
    {"Kind1InsideAReflection", 1, true, {"1 0 0 100 10", "0 1", "  ", "0 200 10", "1 1 0 300 10"}, {100, 200, 300}},
    {"Kind1LeadingAndTrailing", 1, true, {"", "1 0 0 100 10", "0 1 0 200 10", " ", ""}, {100, 200}},
    {"Kind9MidFile",
     9,
     false,
     {"    12    1.0000    0.0000    0.0000     20.00      2.00   10.00    1.00    2.00    3.00", "",
      "    13    2.0000    0.0000    0.0000     40.00      4.00   20.00    1.00    2.00    3.00"},
     {20, 40}},
    {"Kind0EndsAtABlankLine", 0, true, {"   1   0   0  100.00   10.00", "", "   1   1   0   50.00    5.00"}, {100}},
    {"Kind4EndsAtABlankLine",
     4,
     false,
     {"    12   1   0   0     50.00      2.00   12.00   20.00   30.00   40.00", "",
      "    13   2   0   0     60.00      2.00   12.00   20.00   30.00   40.00"},
     {50}},
};

class ReduceBlankLines : public ::testing::TestWithParam<Blank_Case> {};

TEST_P(ReduceBlankLines, SkippedOrEndOfDataByKind) {
  const Blank_Case& c = GetParam();
  Observation_Table t;
  ASSERT_TRUE(Read_Reflections(c.lines, "x", cubic(c.kind, c.wave), t)) << Reduce_Error_Text.trimmed();
  std::vector<float> got;
  for (const Observation& o : t.Obs) got.push_back(o.Intensity);
  EXPECT_EQ(got, c.intensities);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReduceBlankLines, ::testing::ValuesIn(kBlankCases),
                         [](const ::testing::TestParamInfo<Blank_Case>& p) { return std::string(p.param.name); });

TEST(ReduceReflectionFiles, Kind3TwoThetaUsesTheFilesWavelength) {
  // Cell 5 6 7 and WAVE 0.8, but the file was measured at 1.5: 2 theta of
  // (1 0 0) is 2 asin(1.5 / 10), not 2 asin(0.8 / 10) = 9.177.
  Reduction_Settings s = cubic(3);
  tavelox::cell::Set_Unit_Cell({5, 6, 7}, {90, 90, 90}, s.Cell);
  s.Lambda = 0.8f;
  const std::vector<std::string> l = {"Title of int file",
                                      "(3i4,2F14.4,i5,4f8.2)",
                                      "  1.50000   0   0",
                                      "   1   0   0      100.0000       10.0000    1   10.00    0.00    0.00    0.00",
                                      "   0   1   0      200.0000       10.0000    1   11.00    0.00    0.00    0.00",
                                      "   0   0   1      300.0000       10.0000    1   12.00    0.00    0.00    0.00"};
  Observation_Table t;
  ASSERT_TRUE(Read_Reflections(l, "x", s, t));
  ASSERT_EQ(t.Obs.size(), 3u);
  EXPECT_NEAR(t.Obs[0].Two_Theta, 17.25385, 1e-3);
  EXPECT_NEAR(t.Obs[1].Two_Theta, 14.36151, 1e-3);
  EXPECT_NEAR(t.Obs[2].Two_Theta, 12.30128, 1e-3);
}

TEST(ReduceReflectionFiles, Kind5DerivesItsFormat) {
  // Points at 11, 19 and 27: index fields of width 8 with 3 decimals.
  const std::vector<std::string> l = {"    12   1.000   0.000   0.000     20.00      2.00   10.00    1.00    2.00    3.00",
                                      "    13   2.000   0.000   0.000     40.00      4.00   20.00    1.00    2.00    3.00",
                                      "    14   2.500   0.000   0.000     40.00      4.00   20.00    1.00    2.00    3.00"};
  Observation_Table t;
  ASSERT_TRUE(Read_Reflections(l, "x", cubic(5, false), t));
  EXPECT_EQ(t.Data_Format, "(i6,3f8.3,2f10.2,4f8.2)");
  ASSERT_EQ(t.Obs.size(), 2u);
  EXPECT_FLOAT_EQ(t.Obs[1].H[0], 2.0f);
  EXPECT_FLOAT_EQ(t.Obs[1].Intensity, 40.0f);
  EXPECT_FLOAT_EQ(t.Obs[1].Angles[0], 1.0f);
}

TEST(ReduceReflectionFiles, Kind3ReadsTheFilesFormat) {
  // A repeat group, implied decimals (no point in the field) and a skip.
  Observation_Table t;
  const std::vector<std::string> l2 = {"title", "(3i4,2(f8.2),2x,i3,4f8.2)", "  1.5400",
                                       "   1   2   3   10000   20.50    1   30.00    1.00    2.00    3.00",
                                       "   2   0   0   50.00    5.00    1   31.00    1.00    2.00    3.00"};
  ASSERT_TRUE(Read_Reflections(l2, "x", cubic(3, false), t));
  EXPECT_FLOAT_EQ(t.File_Lambda, 1.54f);
  ASSERT_EQ(t.Obs.size(), 2u);
  EXPECT_FLOAT_EQ(t.Obs[0].Intensity, 100.0f);  // "10000" in f8.2 is 100.00
  EXPECT_FLOAT_EQ(t.Obs[0].Two_Theta, 30.0f);
  EXPECT_FLOAT_EQ(t.Obs[1].H[0], 2.0f);
}

}  // namespace test_reduce_settings

namespace test_reduce_settings_kind7 {

using namespace reduction::reduce;

TEST(ReduceKind7, HeaderCommentsAndVectors) {
  Reduction_Settings s;
  s.Hkl_Type = 7;
  tavelox::cell::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, s.Cell);
  s.Cell_Given = true;
  s.K_Given = true;
  s.K = {0.5f, 0, 0};
  const std::vector<std::string> l = {"SXD title line", "second header line", "(3i4,i2,2f8.2,i3,4f8.4)",
                                      "  1.0000", "1", "1 0.5 0.0 0.0",
                                      "! a comment of the data",
                                      "   1   0   0 1  100.00   10.00  1  1.0000 20.0000  0.5000  1.0000",
                                      "#another",
                                      "   2   0   0 0   -5.00    0.00  1  1.0000 30.0000  0.5000  1.0000",
                                      "   1   0   0 1   90.00    9.00  1  1.1000 20.0000  0.5000  1.0000",
                                      "   0   0   0 0    1.00    1.00  1  1.0000 30.0000  0.5000  1.0000",
                                      "   3   0   0 0   10.00    1.00  1  1.0000 30.0000  0.5000  1.0000"};
  Observation_Table t;
  ASSERT_TRUE(Read_Reflections(l, "x.hkl", s, t)) << Reduce_Error_Text.trimmed();
  EXPECT_EQ(t.Data_Format, "(3i4,i2,2f8.2,i3,4f8.4)");
  EXPECT_TRUE(t.Code_Is_Integer);
  ASSERT_EQ(t.Obs.size(), 3u);  // ends at 0 0 0 with k index 0
  EXPECT_FLOAT_EQ(t.Obs[0].H[0], 1.5f);  // h + k(1)
  EXPECT_NEAR(t.Obs[0].Two_Theta, 1.5 / 10.0, 1e-6);  // the column holds sin(theta)/lambda
  EXPECT_FLOAT_EQ(t.Obs[1].Intensity, 0.0001f);
  EXPECT_FLOAT_EQ(t.Obs[1].Sigma, 0.01f);
  EXPECT_FLOAT_EQ(t.Obs[2].Extra[1], 1.1f);
  const std::vector<std::string> header = {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[8]};
  EXPECT_EQ(t.Int_Header, header);
}

TEST(ReduceReflectionFiles, WrongFormatNamesTheLineThatHoldsIt) {
  // Kind 3 has its format on line 2; kind 7 on the first line that begins with "(".
  struct Case {
    const char* name;
    int kind;
    std::vector<std::string> lines;
    std::string message;
  };
  const std::string data = "   1   0   0  100.00   10.00  1  1.0000 20.0000  0.5000  1.0000";
  const std::vector<Case> cases = {
      {"kind 3", 3, {"title", "(3i4,2f8.2,i3,4f8.2", "  1.5400", data}, "(file x.hkl, line 2): "},
      {"kind 7, format on line 3",
       7,
       {"SXD", "second header line", "(3i4,2f8.2,i3,4f8.4", "  1.0000", data},
       "(file x.hkl, line 3): "},
      {"kind 7, format on line 5",
       7,
       {"SXD", "a", "b", "c", "(3i4,2f8.2,i3,4f8.4", "  1.0000", data},
       "(file x.hkl, line 5): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reduction_Settings s;
    s.Hkl_Type = c.kind;
    tavelox::cell::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, s.Cell);
    s.Cell_Given = true;
    Observation_Table t;
    EXPECT_FALSE(Read_Reflections(c.lines, "x.hkl", s, t));
    const std::string text(Reduce_Error_Text.trimmed());
    EXPECT_NE(text.find(" => Wrong format \"(3i4,2f8.2,i3,4f8."), std::string::npos) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

}  // namespace test_reduce_settings_kind7

namespace test_reduce_settings_kind7_int {

using namespace reduction::reduce;

TEST(ReduceKind7, IntFileKeepsTheHeaderAndTheInputFormat) {
  Reduction_Settings s;
  s.Hkl_Type = 7;
  tavelox::cell::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, s.Cell);
  s.Cell_Given = true;
  tavelox::maths::Set_Tolerance(0.01f);
  const std::vector<std::string> l = {"SXD title line", "(3i4,2f8.2,i3,4f8.4)", "  1.0000",
                                      "   1   0   0  100.00   10.00  1  1.0000 20.0000  0.5000  1.0000",
                                      "! comment",
                                      "  -1   0   0  140.00   10.00  1  1.0000 20.0000  0.5000  1.0000",
                                      "   0   0   2   10.00    1.00  1  1.0000 40.0000  0.5000  1.0000"};
  Observation_Table t;
  ASSERT_TRUE(Read_Reflections(l, "x.hkl", s, t)) << Reduce_Error_Text.trimmed();
  Sort_And_Scale(t, 1.0f);
  Symmetry_Context sym;
  tavelox::symmetry::Set_SpaceGroup("P -1", sym.Spg);
  const Merge_Result m = Merge_Equivalents(t, s, sym);
  const std::vector<std::string> out = Int_File_Lines(s, t, m, sym);
  const std::vector<std::string> expected = {
      "SXD title line", "(3i4,2f8.2,i3,4f8.4)", "  1.0000", "! comment",
      "   1   0   0  120.00   20.00  1  1.0000 20.0000  0.5000  1.0000",
      "   0   0   2   10.00    1.00  1  1.0000 40.0000  0.5000  1.0000"};
  EXPECT_EQ(out, expected);
}

}  // namespace test_reduce_settings_kind7_int
