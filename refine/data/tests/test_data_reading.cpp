// The reader around the layouts: patterns read in sequence from one open
// file, step reduction, the point limit, the parameter-file line, the choice
// of layout, and the messages of truncated and malformed files.
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/data/tests/test_data_support.h"
#include "refine/job/job_run_files.h"

namespace refine::data::test {
namespace {

bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(Data_Test, TimeOfFlightBanksReadAsConsecutivePatternsOfOneFile) {
  make_job(3, 100);
  for (int n = 1; n <= 3; ++n) use_file(n, fixture("tof_banks.dat"), 14);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_TRUE(Reader_State().Data_File_Kept_Open);
  EXPECT_TRUE(tavelox::textio::unit_is_open(4));
  const job::Pattern_Control& p1 = job::Pattern(1);
  EXPECT_FLOAT_EQ(p1.TSAMP, 290.0f);  // the TSAMP line after the title's T= 295.3 K
  EXPECT_EQ(p1.Numor, 12345);
  EXPECT_FLOAT_EQ(Reader_State().fac_y, 2.0f);
  EXPECT_EQ(npts(1), 4);
  EXPECT_FLOAT_EQ(p1.Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(p1.Step, 10.0f);
  EXPECT_FLOAT_EQ(p1.Thmax, 1030.0f);
  EXPECT_EQ(p1.Const_Step, 0);
  const std::vector<std::array<float, 4>> bank1 = {{1000, 20, 4, 5}, {1010, 40, 16, 3}, {1020, 60, 36, 2}, {1030, 80, 64, 1}};
  for (int i = 1; i <= 4; ++i) {
    const auto& e = bank1[static_cast<std::size_t>(i - 1)];
    EXPECT_FLOAT_EQ(txv(i, 1), e[0]);
    EXPECT_FLOAT_EQ(y(i, 1), e[1]);
    EXPECT_FLOAT_EQ(var(i, 1), e[2]);
    EXPECT_EQ(iww(i, 1), static_cast<int>(e[3]));
  }
  EXPECT_FLOAT_EQ(txv(5, 1), 1040.0f);
  // Bank 2: no deviations (variances from the intensities), ended by a zero line.
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(2), 3);
  EXPECT_FLOAT_EQ(y(3, 2), 14.0f);
  EXPECT_FLOAT_EQ(var(3, 2), 14.0f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Step, 20.0f);
  EXPECT_TRUE(Reader_State().Data_File_Kept_Open);
  // The lines after the zero line start the next call.
  Read_Pattern_Data(3);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(3), 2);
  EXPECT_FLOAT_EQ(txv(1, 3), 2060.0f);
  EXPECT_FLOAT_EQ(txv(2, 3), 2080.0f);
  EXPECT_FALSE(Reader_State().Data_File_Kept_Open);
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  const std::string out = listing();
  EXPECT_EQ(out.find(" -> Format ISIS multi-bank"), out.rfind(" -> Format ISIS multi-bank"));  // the header once
  EXPECT_NE(out.find(" -> Temperature read in Kelvin:  295.30"), std::string::npos);
  EXPECT_NE(out.find("    Warning! Problem reading variances!"), std::string::npos);
}

TEST_F(Data_Test, RalfBankGivesCountsPerUnitTimeOfFlight) {
  make_job(1, 100);
  use_file(1, fixture("tof_ralf.dat"), -14);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_TRUE(Reader_State().RALF_Mode);
  EXPECT_EQ(npts(1), 2);
  EXPECT_FLOAT_EQ(y(1, 1), 1000.0f);
  EXPECT_FLOAT_EQ(y(2, 1), 1000.0f);
  EXPECT_FLOAT_EQ(var(1, 1), 1.0e4f);
  EXPECT_FLOAT_EQ(var(2, 1), 1.0e4f);
  EXPECT_EQ(iww(1, 1), 1);
}

TEST_F(Data_Test, TimeOfFlightWindowFiltersPoints) {
  make_job(1, 100);
  use_file(1, fixture("tof_banks.dat"), 14);
  job::Job().Sizes.NPATT = 1;
  job::Resolution(1).Tof_Range_Low = 1005.0f;
  job::Resolution(1).Tof_Range_High = 1025.0f;
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 2);
  EXPECT_FLOAT_EQ(txv(1, 1), 1010.0f);
  EXPECT_FLOAT_EQ(txv(2, 1), 1020.0f);
}

TEST_F(Data_Test, BankFormatBanksReadInSequence) {
  make_job(2, 100);
  use_file(1, fixture("banks_two.gsa"), 12);
  use_file(2, fixture("banks_two.gsa"), 12);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 12);
  EXPECT_TRUE(Reader_State().Data_File_Kept_Open);
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(2), 3);
  EXPECT_FLOAT_EQ(job::Pattern(2).Thmin, 20.0f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Step, 0.05f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Cnorm, 1.0f);  // sigma^2 = Y at every point
  EXPECT_FLOAT_EQ(y(2, 2), 9.0f);
  EXPECT_FLOAT_EQ(var(2, 2), 9.0f);
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  // The heading is written for the first bank only.
  const std::string out = listing();
  EXPECT_EQ(out.find(" => Heading of GSAS file:"), out.rfind(" => Heading of GSAS file:"));
}

// A BANK line inside a bank's records ends that bank with the points read and
// starts the next pattern's bank (a damaged record elsewhere stops the run:
// see the fault cases).
TEST_F(Data_Test, BankEndedEarlyByTheNextBankLineKeepsItsPoints) {
  make_job(2, 100);
  use_file(1, fixture("bank_ended_by_bank.gsa"), 12);
  use_file(2, fixture("bank_ended_by_bank.gsa"), 12);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 10);
  EXPECT_FLOAT_EQ(y(10, 1), 109.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Thmax, txv(10, 1));  // the range ends at the last point read
  EXPECT_TRUE(has_line(screen(), "a bank ended before its points"));
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(2), 10);
  EXPECT_FLOAT_EQ(y(1, 2), 200.0f);
  EXPECT_FLOAT_EQ(y(10, 2), 209.0f);
}

// An ESD bank whose records stop after 7 of its 12 points: the pattern keeps
// those points and its range ends at the last of them (15 + 6 x 0.05 = 15.30).
TEST_F(Data_Test, EsdBankCutShortEndsItsRangeAtTheLastPoint) {
  make_job(2, 100);
  use_file(1, fixture("esd_bank_cut_short.gsa"), 12);
  use_file(2, fixture("esd_bank_cut_short.gsa"), 12);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 25);
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(2), 7);
  EXPECT_FLOAT_EQ(txv(7, 2), 15.30f);
  EXPECT_FLOAT_EQ(job::Pattern(2).Thmax, 15.30f);
  EXPECT_TRUE(has_line(screen(), "a bank ended before its points"));
}

// Free-format patterns one after another in one file: the second call goes
// on after the first pattern's values (the rest of their last line is passed
// over), and the last pattern closes the file.
TEST_F(Data_Test, FreeFormatPatternsInSequenceFromOneFile) {
  make_job(2, 50);
  write_file("two.dat", "! two patterns\n 10.0 1.0 13.0\n 1 2 3 4 9 9\n 20.0 0.5 21.0 TSAMP 10.0\n 5 6\n 7\n");
  use_file(1, "two.dat", 0);
  use_file(2, "two.dat", 0);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_TRUE(tavelox::textio::unit_is_open(4));
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  EXPECT_EQ(npts(1), 4);
  EXPECT_FLOAT_EQ(y(4, 1), 4.0f);
  EXPECT_EQ(npts(2), 3);
  EXPECT_FLOAT_EQ(job::Pattern(2).Thmin, 20.0f);
  EXPECT_FLOAT_EQ(job::Pattern(2).TSAMP, 10.0f);
  EXPECT_FLOAT_EQ(y(1, 2), 5.0f);
  EXPECT_FLOAT_EQ(y(3, 2), 7.0f);
  EXPECT_FLOAT_EQ(txv(3, 2), 21.0f);
}

// The last of the job's fixed pattern slots closes its file even when the
// pattern count says more (no look at a slot past the last).
TEST_F(Data_Test, LastPatternSlotClosesTheFile) {
  make_job(job::kMaxPatterns, 12);
  job::Job().Sizes.NPATT = job::kMaxPatterns + 20;
  use_file(job::kMaxPatterns, fixture("free_comments.dat"), 0);
  Read_Pattern_Data(job::kMaxPatterns);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(job::kMaxPatterns), 10);
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  EXPECT_FALSE(Reader_State().Data_File_Kept_Open);
}

TEST_F(Data_Test, DifferentFilesAreClosedBetweenPatterns) {
  make_job(2, 100);
  use_file(1, fixture("free_comments.dat"), 0);
  use_file(2, fixture("free_bank.dat"), 0);
  Read_Pattern_Data(1);
  EXPECT_FALSE(Reader_State().Data_File_Kept_Open);
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 10);
  EXPECT_EQ(npts(2), 5);
}

TEST_F(Data_Test, StepReductionPicksEveryThirdPoint) {
  make_job(1, 100);
  use_file(1, fixture("free_comments.dat"), 0);
  job::Pattern(1).Ste = 3;
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  const job::Pattern_Control& p = job::Pattern(1);
  EXPECT_EQ(npts(1), 3);
  EXPECT_FLOAT_EQ(p.Step, 1.5f);
  EXPECT_FLOAT_EQ(p.Thmax, 13.0f);
  // Points 1, 4 and 7 of the file: 10, 40, 70 at 10.0, 11.5, 13.0.
  EXPECT_FLOAT_EQ(y(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(y(2, 1), 40.0f);
  EXPECT_FLOAT_EQ(y(3, 1), 70.0f);
  EXPECT_FLOAT_EQ(txv(2, 1), 11.5f);
  EXPECT_FLOAT_EQ(txv(3, 1), 13.0f);
  EXPECT_FLOAT_EQ(txv(4, 1), 14.5f);
  EXPECT_FLOAT_EQ(var(3, 1), 70.0f);
}

// A step reduction that would keep no point stops the job naming the file
// (one point with Ste 2 left an empty pattern before).
TEST_F(Data_Test, StepReductionKeepingNoPointStops) {
  make_job(1, 100);
  use_file(1, fixture("free_one.dat"), 0);
  job::Pattern(1).Ste = 2;
  Read_Pattern_Data(1);
  ASSERT_TRUE(stopped());
  EXPECT_NE(stop_text().find("1 data points are fewer than the step reduction 2 keeps"), std::string::npos) << stop_text();
}

// Ste of 1 or less leaves the pattern as read.
TEST_F(Data_Test, StepReductionOfOneOrLessChangesNothing) {
  for (int ste : {1, 0, -2}) {
    SCOPED_TRACE(ste);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 100);
    use_file(1, fixture("free_comments.dat"), 0);
    job::Pattern(1).Ste = ste;
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    EXPECT_EQ(npts(1), 10);
    EXPECT_FLOAT_EQ(job::Pattern(1).Step, 0.5f);
    EXPECT_FLOAT_EQ(y(4, 1), 40.0f);
  }
}

// The abscissa after the last point: skipped for a pattern of one point
// (there is no last step), written in the extra row of TXV when the
// pattern fills every row of the other arrays.
TEST_F(Data_Test, AbscissaAfterTheLastPoint) {
  make_job(2, 10);
  use_file(1, fixture("free_one.dat"), 0);
  use_file(2, fixture("free_comments.dat"), 0);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 1);
  EXPECT_FLOAT_EQ(y(1, 1), 42.0f);
  EXPECT_FLOAT_EQ(txv(1, 1), 10.0f);
  EXPECT_EQ(txv(2, 1), 0.0f);
  Read_Pattern_Data(2);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(2), 10);  // MaxPOINT rows
  EXPECT_FLOAT_EQ(txv(11, 2), 15.0f);
  // The row after the last of column 1 is untouched by column 2.
  EXPECT_EQ(txv(11, 1), 0.0f);
}

// An XRDML scan line longer than any fixed line buffer (40000 values, some
// 280000 characters) is read in full.
TEST_F(Data_Test, XrdmlScanLinesOfAnyLength) {
  constexpr int kPoints = 40000;
  make_job(1, kPoints);
  std::string values;
  for (int i = 0; i < kPoints; ++i) values += (i ? "     " : "") + std::to_string(i % 97 + 1);
  ASSERT_GT(values.size(), 256000u);
  const std::string scan = "   <positions axis=\"2Theta\" unit=\"deg\">\n    <startPosition>5.0</startPosition>\n"
                           "    <endPosition>84.998</endPosition>\n   </positions>\n   <intensities unit=\"counts\">" +
                           values + "</intensities>\n";
  write_file("long.xrdml", "<xrdMeasurements>\n <xrdMeasurement>\n" + scan + scan + " </xrdMeasurement>\n</xrdMeasurements>\n");
  use_file(1, "long.xrdml", 13);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), kPoints);
  EXPECT_NEAR(job::Pattern(1).Step, 0.002f, 1e-7f);
  for (int i : {1, 97, 98, 20000, kPoints}) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(y(i, 1), 2.0f * static_cast<float>((i - 1) % 97 + 1));
  }
}

TEST_F(Data_Test, ParameterFileLineOnlyWithRpa) {
  for (int rpa : {0, 1}) {
    SCOPED_TRACE(rpa);
    Reset_Data_State();
    job::test::Reset_Job_State();
    make_job(1, 100);
    job::Job().Control.Rpa = rpa;
    job::Pattern(1).Numor = 77;
    Reader_State().Bank_Number = 2;
    use_file(1, fixture("free_comments.dat"), 0);
    tavelox::textio::open_unit_capture(2);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    EXPECT_EQ(tavelox::textio::captured_text(2), rpa > 0 ? "DATT       77   2      295.50\n" : "");
    tavelox::textio::close_unit(2);
  }
}

TEST_F(Data_Test, MultiSetScanCorrectsDeadTimeAndMonitor) {
  make_job(1, 100);
  use_file(1, fixture("multi_set.dat"), -4);
  job::Pattern(1).Step = 0.1f;
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(npts(1), 20);
  EXPECT_FLOAT_EQ(job::Pattern(1).Thmin, 10.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Thmax, 11.9f);
  double sum = 0.0;
  for (int j = 1; j <= 20; ++j) {
    SCOPED_TRACE(j);
    // Set 1: N = 100.., M = 1000; set 2: N = 200.., M = 500; T = 10, a = 1000.
    const double cn = j <= 10 ? 99 + j : 189 + j, mon = j <= 10 ? 1000 : 500;
    const double r = cn / 10, q = 1 - 2.4621e-6 * r, w = (r / q) * 1000 / mon;
    const double v = cn * std::pow(1000 / (mon * 10 * q), 2);
    EXPECT_NEAR(y(j, 1), w, 1e-5 * w);
    EXPECT_NEAR(var(j, 1), v, 1e-5 * v);
    EXPECT_NEAR(txv(j, 1), 10.0 + 0.1 * (j - 1), 1e-4);
    sum += v / w;
  }
  EXPECT_NEAR(job::Pattern(1).Cnorm, sum / 20, 1e-5 * sum / 20);
}

// A point of zero counts and zero background: w = 0 is stored as 1.0, and
// its variance (zero counts) gets 1.0 instead of an infinite weight; a zero
// net monitor stops the run instead of dividing by it.
TEST_F(Data_Test, MultiSetScanGuardsZeroCountsAndZeroMonitor) {
  make_job(1, 100);
  job::Pattern(1).Step = 0.5f;
  // AUG86 lines: monitor M in columns 52-61, counts N in 63-72.
  write_file("zero.dat",
             "AUG86zero counts                                            \n"
             "       1    1000         0\n"
             "   10.00    0.00   11.00   10.00    0.00    0.00\n"
             "                                                         1000          0\n"
             "                                                         1000         40\n"
             "                                                         1000         90\n");
  use_file(1, "zero.dat", -4);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), 3);
  EXPECT_FLOAT_EQ(y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(var(1, 1), 1.0f);
  // N = 40, M = 1000, T = 10: r = 4, q = 1 - 2.4621e-6 * 4.
  const double q = 1 - 2.4621e-6 * 4;
  EXPECT_NEAR(y(2, 1), 4 / q, 1e-5);
  EXPECT_NEAR(var(2, 1), 40 * std::pow(1000 / (1000 * 10 * q), 2), 1e-6);
  job::test::Reset_Job_State();
  Reset_Data_State();
  make_job(1, 100);
  job::Pattern(1).Step = 0.5f;
  write_file("nomon.dat",
             "AUG86zero monitor                                           \n"
             "       1    1000         0\n"
             "   10.00    0.00   11.00   10.00  500.00    0.00\n"
             "                                                          500         10\n");
  use_file(1, "nomon.dat", -4);
  Read_Pattern_Data(1);
  EXPECT_TRUE(stopped());
  EXPECT_TRUE(has_line(screen(), "nomon.dat, line 4")) << ::testing::PrintToString(screen());
}

TEST_F(Data_Test, LayoutChoice) {
  for (int instr : {15, -1, -12}) {
    SCOPED_TRACE(instr);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    use_file(1, fixture("free_comments.dat"), instr);
    Read_Pattern_Data(1);
    EXPECT_TRUE(stopped());
    EXPECT_EQ(stop_text(), " Invalid INSTR parameter");
    EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  }
  // INSTR 13 with an extension of no listed form stops instead of leaving zeros.
  job::test::Reset_Job_State();
  Reset_Data_State();
  make_job(1, 50);
  write_file("pattern.Xy", "10 20\n");
  use_file(1, "pattern.Xy", 13);
  Read_Pattern_Data(1);
  EXPECT_TRUE(stopped());
  EXPECT_NE(stop_text().find("Unknown extension"), std::string::npos);
}

TEST_F(Data_Test, MissingFileStopsWithTheOpenersText) {
  make_job(1, 50);
  use_file(1, "no_such_pattern.dat", 0);
  Read_Pattern_Data(1);
  EXPECT_TRUE(stopped());
  EXPECT_NE(stop_text().find("Error opening file"), std::string::npos);
}

// Truncated and malformed files: the stop text, and a screen line naming the
// file and the line at fault.
struct Fault_Case {
  const char* name;
  const char* file;
  int instr;
  int max_point;
  const char* stop;
  const char* where;  // part of a screen line ("" when none is expected)
  int job = 0;
};
void PrintTo(const Fault_Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Fault_Case>& fault_cases() {
  static const std::vector<Fault_Case> cases = {
      {"free_too_few_values", "free_short.dat", 0, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 3"},
      {"free_bad_value", "free_bad_value.dat", 0, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 2"},
      {"free_no_header", "free_untitled.dat", 0, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 8"},
      {"free_empty", "free_empty.dat", 0, 50, " End of file *.DAT ", ".dat, line 1"},
      {"free_zero_step", "free_zero_step.dat", 0, 50, " Error on Intensity file, check your instr parameter! ", "line 1"},
      {"free_falling_range", "free_falling.dat", 0, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 1"},
      {"free_bank_falling_step", "free_bank_falling.dat", 0, 50, " Error on Intensity file, check your instr parameter! ",
       ".dat, line 1"},
      {"free_too_many", "free_comments.dat", 0, 8, " Too many points ", " => Program can handle    8 points,    10 points were input"},
      {"xy_bad_line", "xys_badline.xy", 10, 50, " Program interrupted", "FindFMT"},
      {"xy_too_many", "xys_header.xy", 10, 3, " Too many points ", "    3 points,     4 points were input"},
      {"sigma_too_many", "sigma_lines.dat", 4, 20, " Too many points ", "   20 points,    25 points were input"},
      {"times_zero", "times_zero.dat", 11, 50, " Zero time in *.DAT ", "times_zero.dat, line 6"},
      {"six_wide_step", "counters_six_wide.dat", 6, 50, " Error on Intensity file, check your instr parameter! ", "line 4"},
      {"cells_too_many", "cells.dat", 2, 300, " Too many points ", "  300 points,   400 points were input"},
      {"numor_too_many", "numor.dat", 3, 12, " Too many points ", "   12 points,    13 points were input"},
      {"counters_truncated", "counters_cut.dat", 1, 50, " Error on Intensity file, check your instr parameter! ", "line 2"},
      {"tof_bad_line", "tof_bad.dat", 14, 50, " Program interrupted", "FindFMT"},
      {"tof_too_many", "tof_banks.dat", 14, 3, " Too many points ", "    3 points,     4 points were input"},
      {"uxd_too_many", "uxd_too_many.uxd", 9, 100, " Too many points ", "  100 points,  5000 points were input"},
      {"uxd_no_data", "uxd_no_data.uxd", 9, 50, " Error on Socabim UXD Intensity file, check your instr parameter! ", "line 2"},
      {"uxd_bad_key", "uxd_bad_key.uxd", 9, 50, " Error on Socabim UXD Intensity file, check your instr parameter! ", "line 1"},
      {"bank_few_items", "bank_items.gsa", 12, 50, " => Error in the input GSAS-file: BANK line of fewer than two items", "line 2"},
      {"bank_unknown_type", "bank_type.gsa", 12, 50, " => Error in the input GSAS-file: unknown data type XYZ", "line 2"},
      {"bank_not_found", "bank_none.gsa", 12, 50, " => Error in the input GSAS-file: BANK not found!", "line 7"},
      {"bank_too_many", "bank_many.gsa", 12, 100, " Too many points ", "  100 points,   500 points were input"},
      {"xrdml_scan_count", "scans_count.xrdml", 13, 50, " Program interrupted", "a scan of another count than the first"},
      {"xrdml_scan_range", "scans_range.xrdml", 13, 50, " Program interrupted", "a scan of another range than the first"},
      {"xrdml_one_value", "scans_one.xrdml", 13, 50, " Program interrupted", "a scan of one value has no step"},
      {"xrdml_no_positions", "scans_nopos.xrdml", 13, 50, " Program interrupted", "end of file while trying to read Wavelength"},
      {"xrdml_tags_on_positions_line", "scans_inline.xrdml", 13, 50, " Program interrupted", "<startPosition> string not found!"},
      {"xrdml_too_many", "scans.xrdml", 13, 4, " Too many points ", "    4 points,     5 points were input"},
      {"udf_truncated", "scan_cut.udf", 13, 50, " Program interrupted", "UDF-DATA file: end of file!"},
      {"udf_no_rawscan", "scan_nohead.udf", 13, 50, " Program interrupted", "UDF-DATA file: end of file!"},
      {"udf_too_many", "scan.udf", 13, 10, " Too many points ", "   10 points,    11 points were input"},
      {"csv_bad_header", "scan_badhead.csv", 13, 50, " => Unreadable value in a CSV header line ", ".csv, line 1"},
      {"csv_no_header_end", "scan_nohead.csv", 13, 50, " Program interrupted", "CSV-DATA file: end of file!"},
      {"jcp_no_end", "scan_noend.jcp", 13, 50, " Program interrupted", "JCP-DATA file: end of file!"},
      {"jcp_bad_label", "scan_badlabel.jcp", 13, 50, " => Unreadable value in a JCP label line ", ".jcp, line 4"},
      {"udf_bad_header", "scan_badhead.udf", 13, 50, " => Unreadable value in a UDF header line ", ".udf, line 3"},
      {"bank_bad_item", "bank_bad_item.gsa", 12, 50, " => Error in the input GSAS-file: unreadable BANK item", "line 2"},
      {"bank_std_ralf", "bank_std_ralf.gsa", 12, 50, " => Only BINTYP=CONST is allowed for standard data", "line 2"},
      {"tof_bad_fac_y", "tof_bad_facy.dat", 14, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 2"},
      {"tof_one_point", "tof_one_point.dat", 14, 50, " => Fewer than two points in a time-of-flight bank ", ".dat, line 3"},
      {"xy_bad_temp", "xys_bad_temp.xy", 10, 50, " Error on Intensity file, check your instr parameter! ", ".xy, line 2"},
      {"xy_one_point", "xys_one_point.xy", 10, 50, " => Fewer than two points in an X,Y,Sigma file ", ".xy, line 7"},
      {"monitor_flag_beyond_integers", "monitor_huge_flag.dat", 5, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 5"},
      {"xy_interpolation_equal_abscissae", "xys_inter_equal.xy", 10, 50, " => X,Y,Sigma abscissae do not rise: no interpolation", "xys_inter_equal.xy"},
      {"tof_value_beyond_range", "tof_bad_value.dat", 14, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 4"},
      {"tof_ralf_falling_times", "tof_ralf_falling.dat", 14, 50, " => Times of flight do not rise in a RALF bank", "tof_ralf_falling.dat"},
      {"bank_ralf_falling_times", "bank_ralf_falling.gsa", 12, 50, " => Times of flight do not rise in a RALF bank", "bank_ralf_falling.gsa", -1},
      {"multi_set_date_code", "multi_set_date.dat", -4, 50, " Error on Intensity file, check your instr parameter! ", ".dat, line 2"},
      {"uxd_zero_step", "uxd_zero_step.uxd", 9, 50, " => No step above zero before the data of a UXD file ", ".uxd, line 3"},
      {"monitor_zero_step", "monitor_zero_step.dat", 5, 50, " => No step above zero on the range line of a data file ", ".dat, line 6"},
      {"uxd_text_inside_the_data", "uxd_text_line.uxd", 9, 50, " => Unreadable data line in a UXD file ", ".uxd, line 5"},
      // A value that does not read, with data after it, in ";" blocks of
      // angles and intensities and of intensities alone.
      {"uxd_semicolon_bad_value", "uxd_semicolon_bad_value.uxd", 9, 50, " => Unreadable data line in a UXD file ",
       ".uxd, line 6"},
      {"uxd_semicolon_bad_intensity", "uxd_semicolon_bad_intensity.uxd", 9, 50,
       " => Unreadable data line in a UXD file ", ".uxd, line 5"},
      // No data line reads: the stop names the first of them.
      {"uxd_no_readable_data_line", "uxd_no_readable_data.uxd", 9, 50,
       " Error on Socabim UXD Intensity file, check your instr parameter! ", ".uxd, line 4"},
      {"csv_text_inside_the_data", "scan_words.csv", 13, 50, " => Unreadable data line in a CSV file ", ".csv, line 6"},
      {"six_negative_monitor", "counters_six_negative_monitor.dat", 6, 50, " => Negative monitor count in a data file ",
       ".dat, line 4"},
      {"xy_falling_abscissae", "xys_falling.xy", 10, 50, " => X,Y,Sigma abscissae do not rise ", ".xy, line 9"},
      {"tof_falling_times", "tof_falling.dat", 14, 50, " => Times of flight do not rise in a bank ", ".dat, line 10"},
      {"bank_alt_off_grid", "bank_alt_off_grid.gsa", 12, 50,
       " => Error in the input GSAS-file: ALT data off the CONST grid of the BANK line", "bank_alt_off_grid.gsa", -1},
      {"bank_text_past_column_80", "bank_past_80.gsa", 12, 50,
       " => Error in the input GSAS-file: text past column 80 of a data record", ".gsa, line 3"},
      {"triplets_text_past_column_110", "triplets_wide.dat", 7, 50, " => Text past column 110 of a data line ",
       ".dat, line 2"},
      {"bank_zero_step", "bank_zero_step.gsa", 12, 50, " => Error in the input GSAS-file: a CONST bank of step zero or below",
       ".gsa, line 2"},
      {"bank_coefficient_not_a_number", "bank_nan_coeff.gsa", 12, 50,
       " => Error in the input GSAS-file: unreadable BANK item", ".gsa, line 2"},
      {"xrdml_intensity_not_a_number", "scans_nan.xrdml", 13, 50, " Program interrupted", "error reading the intensities"},
      {"xrdml_end_below_start", "scans_falling.xrdml", 13, 50, " Program interrupted",
       "<endPosition> not above <startPosition>"},
      {"jcp_count_after_data_differs", "scan_late_count.jcp", 13, 50,
       " => Number of points after the data of a JCP file differs from the points read ", ".jcp, line 8"},
      {"jcp_count_after_data_too_many", "scan_big_count.jcp", 13, 50, " Too many points ",
       "   50 points,    60 points were input"},
      {"triplets_falling_abscissae", "triplets_falling.dat", 7, 50, " => Triplet abscissae do not rise ",
       ".dat, line 2"},
      {"numor_zero_step", "numor_zero_step.dat", 3, 50, " => No step above zero on the parameter line of a data file ",
       ".dat, line 4"},
      {"free_step_below_float_resolution", "free_step_too_small.dat", 0, 100,
       " => Step below the single-precision resolution of the abscissae in a data file ", ".dat, line 1"},
      {"uxd_step_below_float_resolution", "uxd_step_too_small.uxd", 9, 50,
       " => Step below the single-precision resolution of the abscissae in a data file ", ".uxd, line 5"},
      {"csv_falling_abscissae", "scan_falling.csv", 13, 50, " => CSV abscissae do not rise ", ".csv, line 9"},
      {"jcp_falling_abscissae", "scan_falling.jcp", 13, 50, " => JCP abscissae do not rise ", ".jcp, line 8"},
      {"counters_text_past_column_80", "counters_past_80.dat", 1, 50, " => Text past column 80 of a data line ",
       ".dat, line 2"},
      {"sigma_lines_text_past_column_80", "sigma_lines_past_80.dat", 4, 50, " => Text past column 80 of a data line ",
       ".dat, line 4"},
      {"udf_text_past_column_72", "scan_past_72.udf", 13, 50, " => Text past column 72 of a data line ",
       ".udf, line 9"},
      {"jcp_text_past_column_65", "scan_past_65.jcp", 13, 50, " => Text past column 65 of a data line ",
       ".jcp, line 9"},
      {"monitor_sigma_beyond_single_precision", "monitor_sigma_huge.dat", 5, 50,
       " => A standard deviation beyond single precision in a data file ", ".dat, line 8"},
      // A monitor ratio that scales the counts past single precision: caught
      // by the check every accepted pattern passes, which names the point.
      {"monitor_ratio_beyond_single_precision", "monitor_norm_huge.dat", 5, 50,
       " => A value beyond single precision in the data file, point 1", "monitor_norm_huge.dat"},
      // A blank field within the points stated is no zero count.
      {"jcp_record_short_of_the_count", "scan_short_record.jcp", 13, 50,
       " => Fewer values than points in a JCP data record ", ".jcp, line 10"},
      {"udf_record_short_of_the_count", "scan_short_record.udf", 13, 50,
       " => Fewer counts than points in a UDF data record ", ".udf, line 10"},
      // Three abscissae that single precision holds, the one after them not.
      {"free_range_at_the_float_limit", "free_range_at_float_limit.dat", 0, 50,
       " => A value beyond single precision in the data file, point 3", "free_range_at_float_limit.dat"},
      {"xy_variance_beyond_single_precision", "xys_sigma_huge.xy", 10, 50,
       " => A value beyond single precision in a data file ", ".xy, line 8"},
      {"tof_variance_beyond_single_precision", "tof_sigma_huge.dat", 14, 50,
       " => A value beyond single precision in a data file ", ".dat, line 6"},
      {"triplets_variance_beyond_single_precision", "triplets_sigma_huge.dat", 7, 50,
       " => A value beyond single precision in a data file ", ".dat, line 2"},
      {"sigma_lines_variance_beyond_single_precision", "sigma_lines_huge.dat", 4, 50,
       " => A value beyond single precision in a data file ", ".dat, line 5"},
      // A count that is no number inside a bank is damaged data, not its end.
      {"bank_record_not_a_number", "bank_bad_count.gsa", 12, 50,
       " => Error in the input GSAS-file: unreadable data record", ".gsa, line 4"},
      {"bank_line_text_past_column_80", "bank_line_past_80.gsa", 12, 50,
       " => Error in the input GSAS-file: text past column 80 of the BANK line", ".gsa, line 2"},
  };
  return cases;
}

class Faults : public Data_Test, public ::testing::WithParamInterface<Fault_Case> {};

TEST_P(Faults, StopWithFileAndLineAndStoreNothingPastTheColumn) {
  const Fault_Case& c = GetParam();
  make_job(2, c.max_point);
  use_file(1, fixture(c.file), c.instr);
  job::Pattern(1).Job = c.job;
  Read_Pattern_Data(1);
  EXPECT_TRUE(stopped());
  EXPECT_EQ(stop_text(), tavelox::textio::trim_right(c.stop));
  EXPECT_TRUE(job::Job().Front_End.Run_Error_Flag);
  const std::vector<std::string> lines = screen();
  EXPECT_TRUE(has_line(lines, c.where)) << ::testing::PrintToString(lines);
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
  EXPECT_FALSE(Reader_State().Data_File_Kept_Open);
  // The next column (pattern 2) is untouched: nothing was written past MaxPOINT.
  for (int i = 1; i <= c.max_point; ++i) {
    ASSERT_EQ(y(i, 2), 0.0f) << i;
    ASSERT_EQ(var(i, 2), 0.0f) << i;
    ASSERT_EQ(iww(i, 2), 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Faults, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<Fault_Case>& i) { return std::string(i.param.name); });

// Files that end early or hold fewer values than they state keep the points
// read, with a warning, and no points are made up.
TEST_F(Data_Test, ShortFilesKeepThePointsRead) {
  struct C {
    const char* file;
    int instr;
    int npts;
    int last_with_sigma;  // points past it take counting statistics
  };
  for (const C& c : {C{"scan_short.csv", 13, 3, 3}, C{"blocks_short.dat", 8, 20, 10},
                     C{"uxd_two_theta_start.uxd", 9, 5, 5},
                     // Blank fields at the end of a record are no points.
                     C{"bank_short.gsa", 12, 11, 11}, C{"triplets_short.dat", 7, 6, 6}}) {
    SCOPED_TRACE(c.file);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    use_file(1, fixture(c.file), c.instr);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    EXPECT_EQ(npts(1), c.npts);
    if (c.instr == 8) {
      EXPECT_FLOAT_EQ(var(c.last_with_sigma, 1), 100.0f);
      EXPECT_FLOAT_EQ(var(c.last_with_sigma + 1, 1), y(c.last_with_sigma + 1, 1));
    }
    EXPECT_TRUE(has_line(screen(), " Warning!!, "));
  }
}

// Free-format data lines are read whole: a deviation that runs across column
// 132 keeps all its digits (12.345, not 12.3).
TEST_F(Data_Test, DataLinesPastColumn132AreReadWhole) {
  struct C {
    const char* file;
    int instr;
    float x, y, sigma;  // the second point as the file holds it
  };
  for (const C& c : {C{"xys_wide.xy", 10, 10.5f, 200.0f, 12.345f}, C{"tof_wide.dat", 14, 1010.0f, 20.0f, 12.345f}}) {
    SCOPED_TRACE(c.file);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    use_file(1, fixture(c.file), c.instr);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    ASSERT_EQ(npts(1), 3);
    EXPECT_FLOAT_EQ(txv(2, 1), c.x);
    EXPECT_FLOAT_EQ(y(2, 1), c.y);
    EXPECT_FLOAT_EQ(var(2, 1), c.sigma * c.sigma);
  }
}

// Two intensities a line, without an angle column, whatever separates them:
// all six in order, on the angles of the _START and _STEPSIZE lines.
TEST_F(Data_Test, UxdTwoIntensitiesALineUnderEverySeparator) {
  struct C {
    const char* name;
    const char* sep;
  };
  for (const C& c :
       {C{"tab", "\t"}, C{"semicolon", ";"}, C{"comma", ","}, C{"blank", " "}, C{"comma_and_blank", ", "}}) {
    SCOPED_TRACE(c.name);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    const std::string s = c.sep;
    write_file("two.uxd", "_START=1\n_STEPSIZE=0.1\n_COUNTS\n2" + s + "3\n4" + s + "5\n6" + s + "7\n");
    use_file(1, "two.uxd", 9);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    ASSERT_EQ(npts(1), 6);
    EXPECT_FLOAT_EQ(job::Pattern(1).Thmax, 1.5f);
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(txv(i, 1), 1.0f + 0.1f * static_cast<float>(i - 1));
      EXPECT_FLOAT_EQ(y(i, 1), static_cast<float>(i + 1));
    }
  }
}

// After a mode line with "=" a heading line is passed over, while a line of
// numbers there is the first data line: no count is lost, and each stays on
// its own angle (the file's angle column agrees).
TEST_F(Data_Test, UxdLineAfterAModeLineWithEqualsIsDataOrHeading) {
  struct C {
    const char* name;
    const char* after;
  };
  for (const C& c : {C{"data", ""}, C{"heading", "; 2theta counts\n"}, C{"blank", "\n"}}) {
    SCOPED_TRACE(c.name);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    write_file("eq.uxd", std::string("_START=15\n_STEPSIZE=0.02\n_2THETACOUNTS=\n") + c.after +
                             "15.00 3310\n15.02 3369\n15.04 3335\n");
    use_file(1, "eq.uxd", 9);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    ASSERT_EQ(npts(1), 3);
    EXPECT_FLOAT_EQ(txv(1, 1), 15.0f);
    EXPECT_FLOAT_EQ(y(1, 1), 3310.0f);
    EXPECT_FLOAT_EQ(y(3, 1), 3335.0f);
  }
}

// An XRDML file cut inside the line of a scan (no closing tag on it) stops,
// naming the file and the line, where its values would be taken for a scan
// of fewer points over the whole range; the whole file reads.
TEST_F(Data_Test, XrdmlScanLineCutShortStops) {
  make_job(2, 200);
  std::string values;
  for (int i = 0; i < 101; ++i) values += (i ? " " : "") + std::to_string(1000 + 7 * i);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>\n<xrdMeasurement>\n"
      "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n"
      "<endPosition>30.0</endPosition>\n</positions>\n<intensities unit=\"counts\">";
  write_file("whole.xrdml", head + values + "</intensities>\n</xrdMeasurement>\n</xrdMeasurements>\n");
  write_file("cut.xrdml", head + values.substr(0, 198));  // 39 values and "127" of 1273
  use_file(1, "whole.xrdml", 13);
  use_file(2, "cut.xrdml", 13);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), 101);
  EXPECT_FLOAT_EQ(job::Pattern(1).Step, 0.2f);
  EXPECT_FLOAT_EQ(y(1, 1), 1000.0f);
  EXPECT_FLOAT_EQ(y(101, 1), 1700.0f);
  Read_Pattern_Data(2);
  EXPECT_TRUE(stopped());
  EXPECT_EQ(stop_text(), " Program interrupted");
  const std::vector<std::string> lines = screen();
  EXPECT_TRUE(has_line(lines, "</intensities>")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has_line(lines, "cut.xrdml, line 8")) << ::testing::PrintToString(lines);
  EXPECT_EQ(y(1, 2), 0.0f);
}

// Header and range lines are read whole too: a value that runs across
// column 132 keeps its digits (the range's end 10.47, not 10.; the step
// 0.02345, not 0.0; the count 15, not 1; the interpolation step 0.025, not 0).
TEST_F(Data_Test, HeaderLinesPastColumn132AreReadWhole) {
  struct C {
    const char* file;
    int instr;
    int npts;
    float step;
  };
  for (const C& c : {C{"sigma_range_wide.dat", 4, 6, 0.1f}, C{"uxd_key_wide.uxd", 9, 5, 0.02345f},
                     C{"scan_count_wide.csv", 13, 15, 0.5f}, C{"xys_inter_wide.xy", 10, 21, 0.025f}}) {
    SCOPED_TRACE(c.file);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    use_file(1, fixture(c.file), c.instr);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    EXPECT_EQ(npts(1), c.npts);
    if (c.instr != 13) {
      EXPECT_FLOAT_EQ(job::Pattern(1).Step, c.step);
    }
    EXPECT_NEAR(txv(2, 1) - txv(1, 1), c.step, 1.0e-5f);
  }
}

// A UDF record of eight counts fills its 72 columns; the '/' that closes the
// data after it is no text past the fields.
TEST_F(Data_Test, UdfDataClosedBySlashAfterAFullRecord) {
  make_job(1, 50);
  use_file(1, fixture("scan_slash.udf"), 13);
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), 8);
  EXPECT_FLOAT_EQ(y(8, 1), 80.0f);
}

// The wavelengths and the ratio of the exports are only listed: a value that
// does not read (a "Cu", an empty field) is passed over without a line, and
// all the points are read. The counts are those the files hold.
TEST_F(Data_Test, UnreadableListedHeaderValuesAreSkipped) {
  struct C {
    const char* name;
    const char* file;
    std::string text;
    const char* skipped;  // the listing line that must not appear
  };
  const std::string csv_tail =
      "Data angle range,10.0000,12.0000\nScan step size,0.5\nNo. of points,5\n[Scan points]\nAngle,Intensity\n"
      "10.0,10\n10.5,20\n11.0,30\n11.5,40\n12.0,50\n";
  const std::string udf_tail =
      "DataAngleRange,   10.0000,   12.0000,/\nScanStepSize,    0.5000,/\nRawScan\n"
      "      10       20       30       40       50\n";
  const std::string jcp_tail =
      "## FIRSTX= 10.0\n## LASTX= 12.0\n## DELTAX= 0.5\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n"
      "   10.000      10.000     20.000     30.000     40.000     50.000\n## END=\n";
  const std::vector<C> cases = {
      {"csv_wavelength_word", "w.csv",
       "K-Alpha1 wavelength,Cu\nK-Alpha2 wavelength,1.54443\nRatio K-Alpha2/K-Alpha1,0.5\n" + csv_tail,
       " -> K-Alpha1 wavelength: "},
      {"csv_ratio_empty", "r.csv",
       "K-Alpha1 wavelength,1.54060\nK-Alpha2 wavelength,1.54443\nRatio K-Alpha2/K-Alpha1,\n" + csv_tail,
       " -> Ratio K-Alpha2/K-Alpha1: "},
      // The value starts in column 23; this one ends before it.
      {"udf_wavelength_field_empty", "w.udf",
       "SampleIdent,quartz ,/\nLabdaAlpha1, 1.54056 ,/\nLabdaAlpha2,          1.54443,/\nRatioAlpha21,0.50000,/\n" +
           udf_tail,
       " -> K-Alpha1 wavelength: "},
      {"udf_ratio_word", "r.udf",
       "SampleIdent,quartz ,/\nLabdaAlpha1,          1.54060,/\n"
       "LabdaAlpha2,          1.54443,/\nRatioAlpha21,half,/\n" +
           udf_tail,
       " -> Ratio K-Alpha2/K-Alpha1: "},
      {"jcp_wavelength_word", "w.jcp",
       "## TITLE= quartz\n##$WAVELENGTH ALPHA1= Cu\n##$WAVELENGTH ALPHA2= 1.54443\n"
       "##$INTENSITY RATIO ALPHA2/ALPHA1= 0.5\n" +
           jcp_tail,
       " -> K-Alpha1 wavelength: "},
      {"jcp_ratio_word", "r.jcp",
       "## TITLE= quartz\n##$WAVELENGTH ALPHA1= 1.54060\n##$WAVELENGTH ALPHA2= 1.54443\n"
       "##$INTENSITY RATIO ALPHA2/ALPHA1= half\n" +
           jcp_tail,
       " -> Ratio K-Alpha2/K-Alpha1: "},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    job::test::Reset_Job_State();
    Reset_Data_State();
    make_job(1, 50);
    write_file(c.file, c.text);
    use_file(1, c.file, 13);
    Read_Pattern_Data(1);
    EXPECT_FALSE(stopped()) << stop_text() << ::testing::PrintToString(screen());
    EXPECT_EQ(npts(1), 5);
    if (stopped() || npts(1) != 5) continue;
    for (int i = 1; i <= 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(txv(i, 1), 10.0f + 0.5f * static_cast<float>(i - 1));
      EXPECT_FLOAT_EQ(y(i, 1), 10.0f * static_cast<float>(i));
    }
    const std::string out = listing();
    EXPECT_EQ(out.find(c.skipped), std::string::npos) << out;
    EXPECT_NE(out.find(" -> K-Alpha2 wavelength:    1.54443"), std::string::npos) << out;
  }
}

TEST(Count_Line_Fields, CountsBlankSeparatedFields) {
  struct C {
    const char* text;
    int count;
  };
  for (const C& c : {C{"", 1}, C{"   ", 1}, C{"7", 1}, C{"  12", 1}, C{"1 2 3", 3}, C{"   1   2  ", 2}, C{"1\t2", 1},
                     C{"a  b c d", 4}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Count_Line_Fields(c.text), c.count);
  }
}

}  // namespace
}  // namespace refine::data::test
