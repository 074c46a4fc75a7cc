// The saved-run and sequential results files: a .seq block checked by hand,
// two runs giving two blocks, Rpa -3 replacing the file once and then
// appending, the PARVAL pairs of 30 patterns, the deviation rule of the
// parameters, and the .sav header, lines and trailer.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_run_files.h"
#include "refine/results/tests/test_results_files_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using files_test::Refl;

// One pair fed to Sequential_Value_Pair and the pair expected back. The name becomes part of the
// test's name, so it must be unique and hold no characters beyond letters, digits and underscores.
struct Pair_Case {
  const char* name;
  float value, sigma, want_value, want_sigma;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Pair_Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Pair_Case& c, std::ostream* os) { *os << c.name; }
class Sequential_Pair_Test : public ::testing::TestWithParam<Pair_Case> {};

TEST_P(Sequential_Pair_Test, DeviationPastTwiceTheValue) {
  const auto& c = GetParam();
  const auto got = Sequential_Value_Pair(c.value, c.sigma);
  EXPECT_FLOAT_EQ(got[0], c.want_value);
  EXPECT_FLOAT_EQ(got[1], c.want_sigma);
}

INSTANTIATE_TEST_SUITE_P(Values, Sequential_Pair_Test,
                         ::testing::Values(Pair_Case{"dev_0p05_of_0p01", 0.01f, 0.05f, 0.0f, 0.01f},
                                           Pair_Case{"dev_0p02_of_0p01", 0.01f, 0.02f, 0.01f, 0.02f},
                                           Pair_Case{"negative_value", -0.01f, 0.05f, 0.0f, 0.01f},
                                           Pair_Case{"exactly_twice", 0.01f, 0.02f, 0.01f, 0.02f},
                                           Pair_Case{"zero_value", 0.0f, 0.001f, 0.0f, 0.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

// Fills the job for one pattern, one phase and two parameters. Tests change single fields after
// SetUp and then call run(), so the expected texts below depend on the numbers set here.
class Sequential_File_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    files_test::allocate_arrays(4, 4);
    auto& jb = job::Job();
    // This gives the block its file name, run.seq.
    jb.Files.Control_Code = "run";
    jb.Files.Data_File_Names[0] = "data1";
    // With -2 each run appends a block; the tests below cover -3 and the values above -2.
    jb.Control.Rpa = -2;
    jb.Control.Nph = 1;
    jb.Control.Refined_Parameter_Count = 2;
    jb.Control.Global_Chi2 = 1.2345f;
    job::Pattern(1).TSAMP = 10.5f;
    job::Pattern(1).Numor = 77;
    auto& ag = Phase_Agreement_Tables();
    ag.at(ag.R_Bragg, 1, 1) = 5.5f;
    ag.at(ag.RF, 1, 1) = 3.25f;
    cycle::Phase_Volume_Data(1, 1) = {160.25f, 0.25f, 0.0f};
    auto& a = jb.Arrays;
    // Names count from 0 but values and deviations from 1: parameter n has its name in NAMPAR(n-1)
    // and its numbers in VALX(n) and SVALX(n).
    a.NAMPAR(0) = "Scale_ph1_pat1";
    a.NAMPAR(1) = "Zero_pat1";
    a.VALX(1) = 1.5f;
    a.SVALX(1) = 0.0625f;
    // Chosen to trigger the pair rule inside the block: 0.125 exceeds 2 x 0.03125, so the line of
    // Zero_pat1 shows 0 and 0.03125.
    a.VALX(2) = 0.03125f;
    a.SVALX(2) = 0.125f;
  }
  // The 3 is the number printed after PARVAL.
  void run() { Write_Sequential_Block(w, sw, 3); }
  std::vector<float> w{100.0f}, sw{0.0f};
};

// The block has 11 lines: six of header, three for the phase and two for the parameters. The line
// counts in the next two tests rest on this.
TEST_F(Sequential_File_Test, BlockCheckedByHand) {
  run();
  EXPECT_EQ(read_file("run.seq"),
            "NEW_REFINEMENT       data1\n"
            "NUMPAR     2\n"
            "N_PATT     1\n"
            "NPHASE     1\n"
            "PARVAL     3     10.5000       77\n"
            "GLOBAL_CHI_2       1.23450    \n"
            "     1         R_Bragg(%):     5.5000000         3.2500000    \n"
            "     1   Unit_Cell_Volume:     160.25000        0.50000000    \n"
            "     1    Weight_Fraction:     100.00000         0.0000000    \n"
            "     1      Scale_ph1_pat1     1.5000000        0.62500000E-01\n"
            "     2           Zero_pat1     0.0000000        0.31250000E-01\n");
}

// With 11 lines a block, the second one starts at index 11.
TEST_F(Sequential_File_Test, TwoRunsLeaveTwoBlocks) {
  run();
  run();
  const auto lines = files_test::split_lines(read_file("run.seq"));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0].substr(0, 14), "NEW_REFINEMENT");
  EXPECT_EQ(lines[11].substr(0, 14), "NEW_REFINEMENT");
}

TEST_F(Sequential_File_Test, RpaMinusThreeReplacesOnceThenAppends) {
  write_file("run.seq", "an old sequence\n");
  job::Job().Control.Rpa = -3;
  run();
  // The run that replaces the file also turns -3 into -2, so later runs append.
  EXPECT_EQ(job::Job().Control.Rpa, -2);
  std::string text = read_file("run.seq");
  EXPECT_EQ(text.find("an old sequence"), std::string::npos);
  EXPECT_EQ(files_test::split_lines(text).size(), 11u);
  // The next job reads -3 again from its control file: the file is not replaced.
  job::Job().Control.Rpa = -3;
  // Rpa is -3 again here, yet the count grows from 11 to 22, so Rpa alone cannot be what records
  // that the replacement was done.
  run();
  EXPECT_EQ(files_test::split_lines(read_file("run.seq")).size(), 22u);
}

TEST_F(Sequential_File_Test, NoFileAboveMinusTwo) {
  for (int rpa : {-1, 0, 2}) {
    job::Job().Control.Rpa = rpa;
    run();
  }
  // One check after the loop covers the three values, since a file left by an earlier run would
  // still be there.
  EXPECT_FALSE(exists("run.seq"));
}

// A file the block cannot be opened on (here a folder of its name) fails
// the job, as the other result files do: the sequence's blocks would be
// lost without a word.
TEST_F(Sequential_File_Test, FileThatCannotBeOpenedFailsTheJob) {
  (void)job::Take_Result_File_Failure();
  std::filesystem::create_directory("run.seq");
  run();
  const std::string failure = job::Take_Result_File_Failure();
  EXPECT_NE(failure.find("run.seq"), std::string::npos) << failure;
}

// A PARVAL line holds 25 pairs, so 30 patterns leave five for a second line, which pushes
// GLOBAL_CHI_2 from index 5 to 6.
TEST_F(Sequential_File_Test, ThirtyPatternsContinueParvalAfterTwentyFive) {
  job::Job().Sizes.NPATT = 30;
  for (int n = 1; n <= 30; ++n) {
    job::Pattern(n).TSAMP = static_cast<float>(n);
    job::Pattern(n).Numor = 100 + n;
  }
  run();
  const auto lines = files_test::split_lines(read_file("run.seq"));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[1], "NUMPAR     2");
  EXPECT_EQ(lines[2], "N_PATT    30");
  // "PARVAL " + I5 + 2X, then 25 pairs of F10.4 and I9.
  ASSERT_EQ(lines[4].size(), 14u + 25u * 19u);
  EXPECT_EQ(lines[4].substr(0, 14 + 19), "PARVAL     3      1.0000      101");
  // The 25th pair starts at 14 + 24 x 19 = 470 and must end the line.
  EXPECT_EQ(lines[4].substr(14 + 24 * 19), "   25.0000      125");
  // The continuation has no PARVAL prefix: its first pair starts in column 0.
  EXPECT_EQ(lines[5], "   26.0000      126   27.0000      127   28.0000      128   29.0000      129   30.0000      130");
  EXPECT_EQ(lines[6].substr(0, 12), "GLOBAL_CHI_2");
}

// Five reflections, each testing one reason to write or drop a line, with kSavUnit already open
// because the test calls the writers directly.
class Saved_Run_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    files_test::allocate_arrays(4, 6);
    auto& jb = job::Job();
    jb.Control.Nph = 2;
    // The leading COMM does not reach the header, which starts at Silicon.
    jb.Files.Title = "COMMSilicon at 10 K";
    auto& p = job::Pattern(1);
    p.Numor = 1234;
    p.TSAMP = 10.25f;
    p.Plot_Xmin = 20.0f;
    p.Plot_Xmax = 80.0f;
    job::Phase(1).Jbt = 2;
    job::Phase(2).Jbt = 0;
    // Lies exactly on Plot_Xmin and is still written, so the lower limit is inclusive.
    files_test::set_reflection(1, 1, Refl{.h = 1, .k = 1, .l = 1, .mult = 8, .pos = 20.0f, .d = 3.1355f});
    files_test::set_reflection(1, 2, Refl{.h = 2, .k = 2, .l = 0, .mult = 12, .pos = 47.3f, .d = 1.920117f});
    // Inside the range, but its code of 2 keeps it out of the file.
    files_test::set_reflection(1, 3, Refl{.code = 2, .h = 3, .k = 1, .l = 1, .mult = 24, .pos = 56.1f, .d = 1.6375f});
    // At 80.5 it is past Plot_Xmax and is dropped.
    files_test::set_reflection(1, 4, Refl{.h = 4, .k = 0, .l = 0, .mult = 6, .pos = 80.5f, .d = 1.3578f});
    // Also inside the range, but it belongs to phase 2, whose Jbt is 0, and gets no line.
    files_test::set_reflection(1, 5, Refl{.phase = 2, .h = 1, .k = 0, .l = 0, .mult = 6, .pos = 30.0f, .d = 2.9f});
    ASSERT_EQ(tx::open_unit(kSavUnit, "run.sav", tx::OpenMode::Write), 0);
  }
};

TEST_F(Saved_Run_Test, HeaderLinesInTheRangeAndTrailer) {
  Write_Sav_Header(1);
  Reflection_Values v;
  // The negative intensity is written as 0.001. The three values of 100 belong to reflections that
  // must not appear.
  const float iobs[] = {2500.125f, -3.0f, 100.0f, 100.0f, 100.0f};
  for (int j = 1; j <= 5; ++j) {
    v.Iobs = iobs[j - 1];
    Write_Sav_Line(1, j <= 4 ? 1 : 2, j, v);
  }
  Write_Sav_Trailer();
  // The trailer closes the unit as well as writing -100, so the text is complete on disk before it
  // is read back.
  EXPECT_FALSE(tx::unit_is_open(kSavUnit));
  EXPECT_EQ(read_file("run.sav"),
            "Silicon at 10 K\n"
            "       2    1234   10.25\n"
            "   1   1   1   8      2500.125     20.0000    3.135500\n"
            "   2   2   0  12         0.001     47.3000    1.920117\n"
            "-100\n");
}

}  // namespace
}  // namespace refine::results
