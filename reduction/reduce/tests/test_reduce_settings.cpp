// The control file and the reflection files: keyword rules, defaults, the
// missing-item messages, the file kinds with their ends and floors, and the
// run-time formats read as Fortran reads them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <sstream>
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

// Values read but of no use: a singular index transformation sends whole
// rows of reflections onto the same indices, a wavelength at or below zero
// gives negative angles, and an empty or non-positive tolerance matches no
// real index. Each stops at its own line.
TEST(ReduceControlFile, UnusableValuesStopAtTheirLine) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"TransAllZero",
       {"SPGR P 1", "TRANS 0 0 0 0 0 0 0 0 0"},
       "Singular transformation matrix: its rows are dependent (file t.red, line 5)"},
      // Row 3 is row 1 plus row 2: rank 2, determinant 0.
      {"TransRankTwo",
       {"TRANS 1 0 0 0 1 0 1 1 0", "SPGR P 1"},
       "Singular transformation matrix: its rows are dependent (file t.red, line 4)"},
      // Rows 1 and 2 differ in the fourth decimal only: determinant -6.7e-5
      // against row lengths whose product is 0.56.
      {"TransNearlyRankTwo", {"TRANS 0.3333 0.6667 0 0.3334 0.6667 0 0 0 1"}, "Singular transformation matrix"},
      {"WaveNegative", {"WAVE 0.71", "WAVE -1"}, "wavelength must be a positive number (file t.red, line 5)"},
      {"WaveZero", {"WAVE 0"}, "wavelength must be a positive number (file t.red, line 4)"},
      {"WaveEmptyValue", {"WAVE ,"}, "wavelength must be a positive number (file t.red, line 4)"},
      {"EpsilEmptyValue",
       {"CELL 5 5 5 90 90 90", "EPSIL ,"},
       "tolerance must be a positive number (file t.red, line 5)"},
      {"EpsilNegative", {"EPSIL -0.01"}, "tolerance must be a positive number (file t.red, line 4)"},
      {"EpsilZero", {"EPSIL 0"}, "tolerance must be a positive number (file t.red, line 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reduction_Settings s;
    EXPECT_FALSE(Read_Control_File(control(c.keys), "t.red", s));
    EXPECT_NE(std::string(Reduce_Error_Text.trimmed()).find(c.text), std::string::npos) << Reduce_Error_Text.trimmed();
  }
  // Usable matrices stay accepted: a setting change with thirds (determinant
  // 1/3 by hand) and a doubling of one axis.
  for (const std::string t :
       {"TRANS 0.6667 0.3333 0.3333 -0.3333 0.3333 0.3333 -0.3333 -0.6667 0.3333", "TRANS 2 0 0 0 1 0 0 0 1"}) {
    SCOPED_TRACE(t);
    Reduction_Settings s;
    EXPECT_TRUE(Read_Control_File(control({t, "WAVE 1.5", "EPSIL 0.001"}), "t.red", s)) << Reduce_Error_Text.trimmed();
    EXPECT_TRUE(s.T_Given);
  }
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

// The wavelength of line 3 goes into the .int file and the angles: a line
// that holds none stops the run, naming it (as a bad format on line 2 does).
TEST(ReduceReflectionFiles, Kind3UnreadableWavelengthNamesLine3) {
  const std::string data = "   1   0   0      100.0000       10.0000    1   10.00    0.00    0.00    0.00";
  for (const std::string third : {"  abc", ""}) {
    SCOPED_TRACE("line 3: \"" + third + "\"");
    const std::vector<std::string> l = {"title", "(3i4,2F14.4,i5,4f8.2)", third, data, data, data};
    Observation_Table t;
    EXPECT_FALSE(Read_Reflections(l, "k3.int", cubic(3, false), t));
    EXPECT_NE(std::string(Reduce_Error_Text.trimmed()).find("wavelength (file k3.int, line 3)"), std::string::npos)
        << Reduce_Error_Text.trimmed();
  }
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

// A kind-7 file whose own vector list holds the star of k = (0.3 0 0.2) in
// Pnma in another order than the run's star. The .int file must hold one
// vector block, where the reader of .int files takes it (after the
// wavelength line), and the ivk of every line must name in it the arm that
// gives back the indices measured. Expected full indices: the file's h k l
// plus its own vector of the line, by hand. A second block (or a data line
// read from it) would fit none of them.
TEST(ReduceKind7, IntFileHoldsTheVectorBlockItsLinesIndex) {
  struct Case {
    const char* name;
    bool domain;
  };
  const std::vector<Case> cases = {{"StarOfK", false}, {"DomainAveraged", true}};
  const std::vector<std::string> l = {
      "Pnma SXD list",
      "! header comment",
      "(3i4,i4,2f12.3,i5,4f10.4)",
      "  1.000  0  0",
      "  4",
      "  1   0.3000   0.0000   0.2000",
      "  2  -0.3000   0.0000  -0.2000",
      "  3   0.3000   0.0000  -0.2000",
      "  4  -0.3000   0.0000   0.2000",
      "   1   0   0   1      91.756      10.573    1    1.0000    0.0000    0.1000    0.2000",
      "   1   0   0   2      35.723       7.598    1    1.0000    0.0000    0.1000    0.2000",
      "# a comment of the data",
      "   0   1   0   3      66.332       8.392    1    1.0000    0.0000    0.1000    0.2000",
      "   0   2   1   4     122.077      12.635    1    1.0000    0.0000    0.1000    0.2000",
      "   2   0   0   0     167.522      13.334    1    1.0000    0.0000    0.1000    0.2000"};
  // h k l + k(file index) of the five data lines.
  const std::vector<Vec3<float>> measured = {
      {1.3f, 0, 0.2f}, {0.7f, 0, -0.2f}, {0.3f, 1, -0.2f}, {-0.3f, 2, 1.2f}, {2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reduction_Settings s;
    s.Hkl_Type = 7;
    tavelox::cell::Set_Unit_Cell({5.5f, 7.5f, 5.3f}, {90, 90, 90}, s.Cell);
    s.Cell_Given = true;
    s.K_Given = true;
    s.K = {0.3f, 0.0f, 0.2f};
    s.Domain = c.domain;
    tavelox::maths::Set_Tolerance(0.01f);
    Observation_Table t;
    ASSERT_TRUE(Read_Reflections(l, "x.hkl", s, t)) << Reduce_Error_Text.trimmed();
    ASSERT_EQ(t.Obs.size(), 5u);
    Sort_And_Scale(t, 1.0f);
    Symmetry_Context sym;
    sym.K_Given = true;
    tavelox::symmetry::Set_SpaceGroup("P n m a", sym.Spg);
    tavelox::symmetry::Group_And_Star_Of_K(s.K, sym.Spg, sym.Gk);
    const Merge_Result m = Merge_Equivalents(t, s, sym);
    const std::vector<std::string> out = Int_File_Lines(s, t, m, sym);
    ASSERT_GT(out.size(), 5u);
    // The header as read up to the wavelength line, then the block.
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
              std::vector<std::string>(l.begin(), l.begin() + 4));
    int nk = 0;
    ASSERT_TRUE(static_cast<bool>(std::istringstream(out[4]) >> nk)) << out[4];
    ASSERT_GE(nk, 1);
    ASSERT_GE(out.size(), 5u + static_cast<std::size_t>(nk));
    std::vector<Vec3<float>> arms;
    for (int j = 0; j < nk; ++j) {
      std::istringstream in(out[5 + static_cast<std::size_t>(j)]);
      int num = 0;
      Vec3<float> a{};
      in >> num >> a[0] >> a[1] >> a[2];
      EXPECT_EQ(num, j + 1);
      arms.push_back(a);
    }
    std::size_t data_lines = 0;
    for (std::size_t n = 5 + static_cast<std::size_t>(nk); n < out.size(); ++n) {
      const std::string& d = out[n];
      SCOPED_TRACE(d);
      if (d.empty() || d[0] == '#' || d[0] == '!') continue;
      ++data_lines;
      // h k l and ivk in columns of four: a line of another block reads wrong.
      std::array<int, 4> f{};
      bool read = d.size() >= 16;
      for (std::size_t i = 0; read && i < 4; ++i) {
        std::istringstream in(d.substr(4 * i, 4));
        read = static_cast<bool>(in >> f[i]);
      }
      ASSERT_TRUE(read) << "not a reflection line";
      const Vec3<float> h{static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
      const int ivk = f[3];
      ASSERT_GE(ivk, 0);
      ASSERT_LE(ivk, nk);
      Vec3<float> full = h;
      if (ivk > 0)
        for (std::size_t i = 0; i < 3; ++i) full[i] += arms[static_cast<std::size_t>(ivk - 1)][i];
      if (c.domain) continue;  // the arms are folded together: checked by the block below
      bool found = false;
      for (const Vec3<float>& x : measured) {
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i) same = same && std::fabs(full[i] - x[i]) < 1e-3f;
        found = found || same;
      }
      EXPECT_TRUE(found) << "H + arm(ivk) = " << full[0] << " " << full[1] << " " << full[2];
    }
    if (c.domain) {
      // Domain averaging declares k itself, with -k as well when -k is not
      // an arm of k's own orbit: the lines' ivk 1 (and 2) index those.
      ASSERT_LE(nk, 2);
      const Vec3<float> k = s.K;
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(arms[0][i], k[i], 1e-4f);
        if (nk == 2) {
          EXPECT_NEAR(arms[1][i], -k[i], 1e-4f);
        }
      }
    }
    EXPECT_EQ(data_lines, c.domain ? Domain_Average(m, t, sym).Reflections.size() : 5u);
  }
}

}  // namespace test_reduce_settings_kind7_int
