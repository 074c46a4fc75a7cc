// The .pik file: read -> write is a fixed point for both layouts, the
// written layouts against hand-checked golden texts, the naming rules and
// the limits of the reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_pik.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/search/profile_search.h"

namespace {

namespace pt = plot::profile_tools;
namespace fs = std::filesystem;

// Binary mode makes the comparison with the golden texts byte for byte; a file that cannot be
// opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The fit data, conditions, search state and text units are reached through global accessors and
// outlive a test, so SetUp resets them before each one.
class PikFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::Clear_Peak_Fit_Data();
    pt::Reset_Peak_Fit_Data();
    pt::Reset_Search_State();
    pt::Reset_Peak_Fit_State();
    tavelox::textio::Reset_Units();
    dir_ = fs::temp_directory_path() /
           ("pik_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A process that died before TearDown may have left a directory of this name, and a leftover
    // .pik file would shift the time-of-flight counter, giving bank2_01.pik where bank2.pik is
    // expected.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads the file, fills the vector as a set-up would and writes it again.
  std::string read_and_write(const fs::path& file, bool cw, const std::string& data_name) {
    bool error = false;
    pt::Load_PIK_File(file.string(), error);
    EXPECT_FALSE(error) << pt::Peak_Fit_Error_Text();
    pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
    pt::Fit_Parameter_Vector v;
    const int np = cw ? pt::Fill_CW_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac, fd.Ratio_Flag)
                      : pt::Fill_TOF_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac);
    pt::Copy_Parameter_Vector(v, np, pt::Peak_Fit_State());
    std::string written;
    // The title has blanks on both sides while both golden texts start with it bare, so the
    // writers have to trim it. The value 12.5 is the chi-square of the last line. The path comes
    // back in written because a time-of-flight name depends on the files already there.
    const bool ok = cw ? pt::Write_PIK_File_CW(12.5f, (dir_ / data_name).string(), "  Title of the run  ", &written)
                       : pt::Write_PIK_File_TOF(12.5f, (dir_ / data_name).string(), "  Title of the run  ", &written);
    EXPECT_TRUE(ok) << pt::Peak_Fit_Error_Text();
    return slurp(written);
  }

  fs::path dir_;
};

// Free-format input with comments in between and values beyond the last one read.
const char* kCwInput = R"(! a comment before the title
Silicon test
! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent
  25.3, 30.1  3 2 25 0 1 0 0 0 1 2.5 extra words
 1.540599 1.544390 <= Lambda1 & Lambda2
0.5 1
   ! a comment that starts with blanks
0.01 0
0.02 1
0.004 1
-0.002 1
0.003 1
0.0 0
0.4 1
0.001 0
!  Background Parameters:
25.5 100.0 1
27.0 110.5 0
30.0 95.25 1
!  Reflection Parameters:
26.1 1500.25 0.0 0.0 1 1 0 0
28.47 820.5 0.001 -0.01 1 1 1 1
!  Chi2 =       1.000000
)";

// The canonical text, checked by hand against the column layout once (28.47
// is the single-precision 28.469999...).
const char* kCwGolden = R"(Title of the run
! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent
   25.3000   30.1000     3     2    25     0     0     0     0    50     1     3
    1.540599    1.544390  <=  Lambda1 & Lambda2
!  Global Profile Parameters:
      0.500000     1      <= Kalph2/Kalph1 ratio  &  Flag 
      0.010000     0      <= Asymmetry-1(S_L)     &    '  
      0.020000     1      <= Asymmetry-2(D_L)     &    '  
      0.004000     1      <= Parameter  U         &    '  
     -0.002000     1      <= Parameter  V         &    '  
      0.003000     1      <= Parameter  W         &    '  
      0.000000     0      <= Parameter  Z         &    '  
      0.400000     1      <= Parameter Eta0       &    '  
      0.001000     0      <= Parameter  X         &    '  
!  Background Parameters:
!     2Theta        Background   Flag 
       25.5000      100.0000     1
       27.0000      110.5000     0
       30.0000       95.2500     1
!  Reflection Parameters:
!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags 
     26.100000      1500.250      0.000000      0.000000  1  1  0  0
     28.469999       820.500      0.001000     -0.010000  1  1  1  1
!  Chi2 =      12.500000
)";

TEST_F(PikFileFixture, ConstantWavelengthReadWriteIsAFixedPoint) {
  spit(dir_ / "in.pik", kCwInput);
  const std::string first = read_and_write(dir_ / "in.pik", true, "sample.dat");
  EXPECT_EQ(first, kCwGolden);
  // What was read: Corr 0 became 50, Constr set, Percent 2.5, Use 1 everywhere.
  EXPECT_EQ(pt::Peak_Fit_Conditions().corr_threshold, 50);
  EXPECT_TRUE(pt::Peak_Fit_Conditions().limit_shifts);
  // The writer rounds the percentage to a whole number, 2.5 to 3, so this has to be checked before
  // the written file is read back further down.
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Conditions().max_change_pct, 2.5f);
  EXPECT_EQ(pt::Peak_Fit_Data().Doublet, 1);  // value 7 of line 3
  EXPECT_EQ(pt::Peak_Fit_Data().Fit_Peaks[1].Use, 1);
  EXPECT_TRUE(pt::Peak_Fit_Data().Intensities_From_File);
  EXPECT_EQ(pt::N_Found_Peaks(), 2);
  EXPECT_EQ(pt::N_Background_Points(), 3);
  // The range widened to the background points: 25.3 stays, 30.1 stays.
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Fit_Start.X, 25.3f);
  spit(dir_ / "again.pik", first);
  EXPECT_EQ(read_and_write(dir_ / "again.pik", true, "sample.dat"), first);
  // The limits go into the name in tenths of a degree with four digits: 25.3 gives 0253 and 30.1
  // gives 0301.
  EXPECT_TRUE(fs::exists(dir_ / "sample-0253-0301.pik"));
}

const char* kTofInput = R"(Time of flight bank 2
!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent 
 9500.0 12000.0 2 2 40 0 0 0 1 70 0 -2.5
 6123.45  <=  d to T.O.F. coefficient
0.7 1
0.3 1
12.5 0
110.25 1
3.0 0
0.0 0
9500 40.5 0
12000 35.0 1
10050.5 25000.75 1.5 0.01 -0.002 0.0 1 1 0 0 0 0
11020.25 14000.0 0.0 0.0 0.0 0.05 1 1 1 1 1 1
)";

// Values pass through single precision before they are printed, which is why 6123.45 appears as
// 6123.450195. The percentage -2.5 is rounded away from zero to -3.
const char* kTofGolden = R"(Title of the run
!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent 
      9500.0000     12000.0000     2     2    40     0     0     0     1    70     0    -3
   6123.450195  <=  d to T.O.F. coefficient
!  Global Profile Parameters:
        0.7000     1      <= Global-Alpha &  Flag 
        0.3000     1      <= Global-Beta  &       
       12.5000     0      <= Sig-2        &       
      110.2500     1      <= Sig-1        &       
        3.0000     0      <= Sig-0        &       
        0.0000     0      <= Eta          &       
!  Background Parameters:
!       TOF        Background   Flag 
     9500.0000       40.5000     0
    12000.0000       35.0000     1
!  Reflection Parameters:
!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags
    10050.5000    25000.7500        1.5000        0.0100       -0.0020        0.0000   1 1 0 0 0 0
    11020.2500    14000.0000        0.0000        0.0000        0.0000        0.0500   1 1 1 1 1 1
!  Chi2 =    12.5000    
)";

// The range is not part of a time-of-flight name, so the second write under the same data name
// meets the first file and has to move on to bank2_01.pik.
TEST_F(PikFileFixture, TimeOfFlightReadWriteIsAFixedPointAndNeverOverwrites) {
  spit(dir_ / "in.pik", kTofInput);
  const std::string first = read_and_write(dir_ / "in.pik", false, "bank2.dat");
  EXPECT_EQ(first, kTofGolden);
  EXPECT_EQ(pt::Peak_Fit_Conditions().corr_threshold, 70);
  EXPECT_FALSE(pt::Peak_Fit_Conditions().limit_shifts);
  EXPECT_TRUE(fs::exists(dir_ / "bank2.pik"));
  spit(dir_ / "again.pik", first);
  EXPECT_EQ(read_and_write(dir_ / "again.pik", false, "bank2.dat"), first);
  EXPECT_TRUE(fs::exists(dir_ / "bank2_01.pik"));
  EXPECT_EQ(slurp(dir_ / "bank2.pik"), first);  // the first file was not overwritten
}

TEST_F(PikFileFixture, FileNamesFollowTheRangeAndTheCounter) {
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  struct Row {
    float start, end, last_background;
    std::string data, expected;
  };
  // The unit of the numbers follows the last background point, not the end of the range: with 150
  // the range 20 to 1200 is written in tenths, 0200-12000, while with 2999 the range 200 to 3000
  // is written whole, 0200-3000. Whole numbers are cut, not rounded: 5678.9 gives 5678. An
  // extension counts if its dot comes after the last slash, so a.b/noext and ../noext stay as they
  // are; the leading dot of .hidden stays too, and its trailing blanks go.
  for (const Row& r : std::vector<Row>{{25.3f, 30.1f, 30.0f, "sample.dat", "sample-0253-0301.pik"},
                                       {5.0f, 120.0f, 119.0f, "a.b/run.xy", "a.b/run-0050-1200.pik"},
                                       {1234.7f, 5678.9f, 5000.0f, "dist.dat", "dist-1234-5678.pik"},
                                       {200.0f, 3000.0f, 2999.0f, "noext", "noext-0200-3000.pik"},
                                       {200.0f, 3000.0f, 2999.0f, "a.b/noext", "a.b/noext-0200-3000.pik"},
                                       {200.0f, 3000.0f, 2999.0f, "../noext", "../noext-0200-3000.pik"},
                                       {20.0f, 1200.0f, 150.0f, ".hidden  ", ".hidden-0200-12000.pik"},
                                       // Limits beyond the integers take the nearest one.
                                       {20.0f, 1.0e30f, 1.0e30f, "huge.dat", "huge-0020-2147483647.pik"},
                                       {-1.0e30f, 30.0f, 30.0f, "low.dat", "low--2147483648-0300.pik"}}) {
    SCOPED_TRACE(r.expected);
    fd.Fit_Start.X = r.start, fd.Fit_End.X = r.end;
    fd.Nbac = 2;
    // With Nbac at 2, index 1 is the last background point, the one that selects the unit.
    pt::Background_Points().Position[1] = r.last_background;
    EXPECT_EQ(pt::CW_Pik_File_Name(r.data), r.expected);
  }
  const std::string base = (dir_ / "tofrun").string();
  EXPECT_EQ(pt::TOF_Pik_File_Name(base + ".dat"), base + ".pik");
  spit(base + ".pik", "x");
  spit(base + "_01.pik", "x");
  EXPECT_EQ(pt::TOF_Pik_File_Name(base + ".dat"), base + "_02.pik");
  // The dot belongs to the directory, not to the file, so nothing is cut off before .pik is added.
  // The directory need not exist for the name to be formed.
  const std::string dotted = (dir_ / "tof.v2" / "run").string();
  EXPECT_EQ(pt::TOF_Pik_File_Name(dotted), dotted + ".pik");
}

TEST_F(PikFileFixture, ReaderRefusesBadFilesNamingFileAndLine) {
  const std::string head = "T\n! Ang_init header\n";
  const std::string kNineGlobals = "0 0\n0 0\n0 0\n0.018 1\n-0.006 1\n0.007 1\n0 0\n0.35 1\n0 0\n";
  struct Row {
    std::string name, text, message, line;
  };
  const std::vector<Row> rows = {
      {"Nbac121", head + "25 30 121 2 10 0 0 0 0 0 0 0\n1.54 1.54\n", " => Error: too many background parameters ! ",
       "line 4"},
      {"Npeak301", head + "25 30 2 301 10 0 0 0 0 0 0 0\n1.54 1.54\n", "too many peaks", "line 4"},
      // A file that ends before the count check keeps no count beyond the tables.
      {"Npeak1040Short", head + "25 30 2 1040 10 0 0 0 0 0 0 0\n", "Lambda1,Lambda2 or d2tof", "line 3"},
      {"Negative", head + "25 30 -1 2 10 0 0 0 0 0 0 0\n", "negative", "line 3"},
      {"ShortLine3", head + "25 30 2\n", " => Error at reading: tof/2theta_ini", "line 3"},
      {"BlankValueLine", head + "25 30 0 0 10 0 0 0 0 0 0 0\n\n", "Lambda1,Lambda2 or d2tof", "line 4"},
      {"BadRatio", head + "25 30 0 0 10 0 0 0 0 0 0 0\n1.54 1.54\nabc 1\n", " => Error at reading Ka2/Ka1 ratio: abc",
       "line 5"},
      {"OnlyTitle", "T\n", " => End of pik-file at reading, title in file: ", "line 1"},
      {"Empty", "", "  => Error in pik input file at reading TITLE !", "line 0"},
      {"ShortPeaks", head + "25 30 0 1 10 0 0 0 0 0 0 0\n1.54 1.54\n0 0\n0 0\n0 0\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n",
       " => Error at reading peak parameter: ", "line 13"},
      // No fitted point depends on a peak beyond the range (widened to the
      // background points): 128.41 typed for 28.41, 10.0 below 20.
      {"PeakAboveTheRange",
       head + "20 100 2 2 10 0 0 0 0 0 0 0\n1.54 1.54\n" + kNineGlobals +
           "20 55 1\n100 38.5 1\n28.41 360 0 0 1 1 0 0\n128.41 360 0 0 1 1 0 0\n",
       " => Error: peak outside the fit range 20.0000 to 100.0000: 128.41 360 0 0 1 1 0 0", "line 17"},
      {"PeakBelowTheRange",
       head + "20 100 2 2 10 0 0 0 0 0 0 0\n1.54 1.54\n" + kNineGlobals +
           "20 55 1\n100 38.5 1\n10.0 360 0 0 1 1 0 0\n28.41 360 0 0 1 1 0 0\n",
       " => Error: peak outside the fit range 20.0000 to 100.0000: 10.0 360", "line 16"},
      {"TofPeakBeyondTheRange",
       "T\n! tof header\n9000 11000 1 1 10 0 0 0 0 0 0 0\n6000\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n9000 5 1\n"
       "12000 50 0 0 0 0 1 1 0 0 0 0\n",
       "peak outside the fit range 9000.0000 to 11000.0000: 12000", "line 12"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    pt::Clear_Peak_Fit_Error();
    const fs::path p = dir_ / (r.name + ".pik");
    spit(p, r.text);
    bool error = false;
    pt::Load_PIK_File(p.string(), error);
    EXPECT_TRUE(error);
    EXPECT_NE(pt::Peak_Fit_Error_Text().find(r.message), std::string::npos) << pt::Peak_Fit_Error_Text();
    EXPECT_NE(pt::Peak_Fit_Error_Text().find(p.string() + ", " + r.line + ")"), std::string::npos)
        << pt::Peak_Fit_Error_Text();
    // A refused count such as 121 or 1040 must not stay in the data, since code that loops up to
    // Nbac or Npeak would run past the tables.
    EXPECT_LE(pt::Peak_Fit_Data().Nbac, pt::kMaxPikBackground);
    EXPECT_LE(pt::Peak_Fit_Data().Npeak, pt::kMaxFitPeaks);
  }
  // Peaks on the limits of the range as the background points widen it are read.
  spit(dir_ / "edges.pik", head + "25 30 2 2 10 0 0 0 0 0 0 0\n1.54 1.54\n" + kNineGlobals +
                               "24 55 1\n31 38.5 1\n24 10 0 0 1 1 0 0\n31 10 0 0 1 1 0 0\n");
  // The file gives 25 to 30 with background points at 24 and 31, so the range becomes 24 to 31.
  // The peaks sit exactly on 24 and 31, which shows that both limits are inclusive.
  bool edges_error = false;
  pt::Load_PIK_File((dir_ / "edges.pik").string(), edges_error);
  EXPECT_FALSE(edges_error) << pt::Peak_Fit_Error_Text();
  bool error = false;
  pt::Load_PIK_File((dir_ / "missing.pik").string(), error);
  EXPECT_TRUE(error);
  EXPECT_EQ(pt::Peak_Fit_Error_Text(), "ERROR opening the file: " + (dir_ / "missing.pik").string());
}

// A file that fails, wherever it fails, leaves the fit data, the conditions
// and the background points of the good file read before it (the values of
// kCwInput), so that a fit started next is not one of a mixture.
TEST_F(PikFileFixture, AFileThatFailsLeavesTheDataOfTheGoodFileBefore) {
  const std::string cw = "T\n! Ang_init header\n";
  // The refined values, all 9, differ from their counterparts in kCwInput, so a parameter stored
  // before the failure is noticed.
  const std::string globals = "0 0\n0 0\n0 0\n9 1\n9 1\n9 1\n9 1\n9 1\n9 1\n";
  struct Row {
    std::string name, text;
  };
  // The rows fail at different depths: at the wavelengths, at the counts, in the global
  // parameters, in the background and in the peaks. Values ahead of the failure differ from the
  // good file, for example 60 to 70 instead of 25.3 to 30.1 and 99 evaluations instead of 25, so a
  // reader that stored them as it went would be caught below.
  const std::vector<Row> rows = {
      {"BadWavelengths", cw + "60 70 5 5 99 0 0 0 1 80 0 7\nx y\n"},
      {"TooManyBackground", cw + "60 70 121 5 99 0 0 0 1 80 0 7\n9 9\n"},
      {"BadGlobal", cw + "60 70 2 1 99 0 0 0 1 80 0 7\n9 9\n0.7 1\n0 0\n0 0\n9 1\nnan 1\n"},
      {"BadBackground", cw + "60 70 4 1 99 0 0 0 1 80 0 7\n9 9\n" + globals + "61 1 1\n62 1 1\n63 x 1\n"},
      {"ShortPeaks", cw + "60 70 2 2 99 0 0 0 1 80 0 7\n9 9\n" + globals + "61 1 1\n69 1 1\n65 10 0 0 1 1 0 0\n"},
      {"TofBadPeak",
       "T\n! tof header\n9000 11000 1 1 99 0 0 0 1 80 0 7\n6000\n9 1\n9 1\n9 1\n9 1\n9 1\n9 1\n"
       "9500 5 1\n9600 x 0 0 0 0 1 1 0 0 0 0\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path good = dir_ / "good.pik", bad = dir_ / (r.name + ".pik");
    spit(good, kCwInput);
    spit(bad, r.text);
    bool error = false;
    // The good file is loaded anew for each row; otherwise damage done by one bad file would be
    // carried into the next row.
    pt::Load_PIK_File(good.string(), error);
    ASSERT_FALSE(error) << pt::Peak_Fit_Error_Text();
    pt::Load_PIK_File(bad.string(), error);
    EXPECT_TRUE(error);
    const pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
    EXPECT_FLOAT_EQ(fd.Fit_Start.X, 25.3f);
    EXPECT_FLOAT_EQ(fd.Fit_End.X, 30.1f);
    EXPECT_EQ(fd.Nbac, 3);
    EXPECT_EQ(fd.Npeak, 2);
    EXPECT_EQ(fd.Doublet, 1);
    EXPECT_FLOAT_EQ(fd.Lambda1, 1.540599f);
    EXPECT_FLOAT_EQ(fd.d2tof, 0.0f);
    // Global_Par begins at U, after the ratio and the two asymmetries of the file: index 0 is U
    // and index 4 is Eta0.
    EXPECT_FLOAT_EQ(fd.Global_Par[0], 0.004f);
    EXPECT_FLOAT_EQ(fd.Global_Par[4], 0.4f);
    EXPECT_FLOAT_EQ(fd.Fit_Peaks[0].Position, 26.1f);
    EXPECT_EQ(pt::Peak_Fit_Conditions().max_evals, 25);
    EXPECT_EQ(pt::Peak_Fit_Conditions().weight_mode, 0);
    EXPECT_EQ(pt::Peak_Fit_Conditions().corr_threshold, 50);
    EXPECT_FLOAT_EQ(pt::Peak_Fit_Conditions().max_change_pct, 2.5f);
    EXPECT_EQ(pt::N_Background_Points(), 3);
    EXPECT_FLOAT_EQ(pt::Background_Points().Position[0], 25.5f);
    EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[1], 110.5f);
    EXPECT_FLOAT_EQ(pt::Background_Points().Position[2], 30.0f);
  }
}

TEST_F(PikFileFixture, HeaderDecidesTheLayoutAndLongLinesAreCut) {
  // A header without "Ang_init" reads the time-of-flight layout: one value on line 4.
  std::string text = "T\n! 2theta header\n25 30 0 0 10 0 0 0 0 0 0 0\n6000.5\n";
  for (int i = 0; i < 6; ++i) text += "1 1\n";
  spit(dir_ / "t.pik", text);
  bool error = false;
  pt::Load_PIK_File((dir_ / "t.pik").string(), error);
  EXPECT_FALSE(error) << pt::Peak_Fit_Error_Text();
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().d2tof, 6000.5f);
  // Values beyond column 150 are not seen.
  tavelox::textio::open_unit_text(30, std::string(149, ' ') + "7 8\n");
  std::string line;
  int n = 0;
  ASSERT_TRUE(pt::Read_Next_Pik_Line(30, line, n));
  // The 149 blanks put 7 in column 150, the last one that is read, and 8 in column 152, which is
  // cut. The leading blanks are gone from the result as well.
  EXPECT_EQ(line, "7");
  EXPECT_FALSE(pt::Read_Next_Pik_Line(30, line, n));
}

}  // namespace
