// The time-of-flight resolution look-up table: the bank header of patterns 3
// and 12 checked by hand, the 0.001 angstrom rule between lines, the shift of
// function 10 and of a special reflection, and the file read back through
// the resolution reader as Res 5 once NPOINTS is filled in.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_resolution.h"
#include "refine/results/tests/test_results_files_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using files_test::Refl;

// Unit number for the in-memory captures; the round-trip test below uses instead the unit that
// Open_TOF_Irf_File returns.
constexpr int kUnit = 77;

// Two headers go to one capture, so the second must start directly after the eleven records of the
// first. Only pattern 3 gets values; for pattern 12 just the title and the column line are
// compared, which pins the two-character field of the number ("Bank 3", "Bank12").
TEST(TOF_Irf_Test, BankHeaderOfPatternsThreeAndTwelve) {
  auto& p3 = job::Pattern(3);
  p3.Thmin = 1000.0f;
  p3.Step = 2.5f;
  p3.Thmax = 20000.0f;
  p3.Dtt1_Eff = 6200.5f;
  p3.Dtt2_Eff = -1.25f;
  job::Global_Slot(3, 1).Value = 12.3f;
  p3.TwoThetaBank = 145.0f;
  job::Global_Slot(3, 9).Value = 1.90743f;  // 2 sin(72.5 deg), the pattern's global parameter
  ASSERT_EQ(tx::open_unit_capture(kUnit), 0);
  Write_TOF_Irf_Bank_Header(kUnit, 3);
  Write_TOF_Irf_Bank_Header(kUnit, 12);
  const std::vector<std::string> expected = {
      "! ----------------------------------------------------  Bank 3",
      "!  Type of profile function: back-to-back expon * pseudo-Voigt",
      "NPROF   9",
      "!       Tof-min(us)       step      Tof-max(us)",
      "TOFRG    1000.00000       2.50000   20000.00000",
      "!             Zero        Dtt1              Dtt2",
      "ZD2TOF      12.30000    6200.50000      -1.25000",
      "!     TOF-TWOTH of the bank",
      "TWOTH     145.000",
      "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern # 3",
      "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below",
      "! ----------------------------------------------------  Bank12",
  };
  const auto got = files_test::captured_lines(kUnit);
  ASSERT_GE(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "record " << i + 1;
  // Eleven records per header put the column line, tenth of its header, at index 11 + 9 = 20 for
  // the second bank.
  EXPECT_EQ(got[20], "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern #12");
}

// d2 is the spacing of the second reflection, the first being fixed at 2.0; lines is the number of
// data lines expected from the two.
struct Spacing_Case {
  const char* name;
  float d2;
  int lines;
};
void PrintTo(const Spacing_Case& c, std::ostream* os) { *os << c.name; }
class TOF_Irf_Spacing_Test : public ::testing::TestWithParam<Spacing_Case> {};

// Offers two reflections to the line writer and counts what reaches the file. The first is written
// in each case; the second depends on its distance from the first.
TEST_P(TOF_Irf_Spacing_Test, LinesMoreThanAThousandthApart) {
  files_test::allocate_arrays(4, 4);
  job::Phase_Pattern(1, 1).Npr = 9;
  files_test::set_reflection(1, 1, Refl{.H = 10.0f, .pos = 12000.0f, .d = 2.0f, .alpha = 0.5f, .beta = 0.04f});
  files_test::set_reflection(1, 2, Refl{.H = 10.0f, .pos = 12004.0f, .d = GetParam().d2, .alpha = 0.5f, .beta = 0.04f});
  auto& a = job::Job().Arrays;
  // Reflection numbers start at 1 but these arrays at 0, so index 0 belongs to reflection 1. The
  // two values come out in the Sigma^2 and Gamma columns.
  a.HALFG(0) = 123.25f;
  a.HALFL(0) = 1.5f;
  ASSERT_EQ(tx::open_unit_capture(kUnit), 0);
  Write_TOF_Irf_Bank_Header(kUnit, 1);
  Write_TOF_Irf_Line(kUnit, 1, 1, 1);
  Write_TOF_Irf_Line(kUnit, 1, 1, 2);
  Write_TOF_Irf_Bank_End(kUnit);
  const auto got = files_test::captured_lines(kUnit);
  // Eleven header records, the data lines, then the NPOINTS record and END.
  ASSERT_EQ(got.size(), 11u + static_cast<std::size_t>(GetParam().lines) + 2u);
  // With function 9 the last column is zero although the reflection has a position of 12000.
  EXPECT_EQ(got[11], "     2.00000     123.25000       1.50000       0.50000       0.04000       0.00000");
  // The closing record counts lines written, not reflections offered: a skipped second reflection
  // gives 1.
  EXPECT_EQ(got[got.size() - 2], "NPOINTS     " + std::to_string(GetParam().lines) +
                                     "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  EXPECT_EQ(got.back(), "END");
}

// The rule has a direction: 2.0008 is only 0.0008 above 2.0 and is dropped, 2.0011 is kept, and
// 1.5 is dropped although it lies 0.5 away, because the spacing does not rise.
INSTANTIATE_TEST_SUITE_P(Spacings, TOF_Irf_Spacing_Test,
                         ::testing::Values(Spacing_Case{"skipped_0p0008", 2.0008f, 1},
                                           Spacing_Case{"kept_0p0011", 2.0011f, 2},
                                           Spacing_Case{"below_is_skipped", 1.5f, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// No header is written here, so the capture holds the single data line. The shift has two parts:
// what the position exceeds Dtt1 times d by, and the parameter value of the special reflection.
TEST(TOF_Irf_Test, ShiftOfFunctionTenAndOfASpecialReflection) {
  files_test::allocate_arrays(4, 4);
  job::Pattern(1).Dtt1_Eff = 5000.0f;
  job::Phase_Pattern(1, 1).Npr = 10;
  files_test::set_reflection(1, 1, Refl{.pos = 10003.5f, .d = 2.0f});
  auto& a = job::Job().Arrays;
  a.SPEC_REF(0) = 1;
  // Code 40 and parameter slot 42 below go together; changing one alone would lose the 0.25 from
  // the expected shift.
  a.ICOD(0) = 40;
  job::Job().Phase_Parameters.slot(1, 1, 42).Value = 0.25f;
  ASSERT_EQ(tx::open_unit_capture(kUnit), 0);
  Write_TOF_Irf_Line(kUnit, 1, 1, 1);
  // 10003.5 - 5000 x 2 + 0.25
  EXPECT_EQ(tx::captured_text(kUnit),
            "     2.00000       0.00000       0.00000       0.00000       0.00000       3.75000\n");
}

class TOF_Irf_File_Test : public job::test::Temp_Dir_Test {};

// Writes a bank to a real file, makes the edit its header asks for, clears the pattern's settings
// and compares what the reader restores with the values written.
TEST_F(TOF_Irf_File_Test, ReadsBackThroughTheResolutionReader) {
  files_test::allocate_arrays(4, 4);
  auto& p = job::Pattern(1);
  p.Uni = 1;
  p.Thmin = 1500.0f;
  p.Step = 4.0f;
  p.Thmax = 18000.0f;
  p.Dtt1_Eff = 7100.25f;
  p.Dtt2_Eff = -2.5f;
  job::Global_Slot(1, 1).Value = -3.75f;
  p.TwoThetaBank = 90.0f;
  job::Global_Slot(1, 9).Value = 1.41421f;  // 2 sin(45 deg)
  job::Phase_Pattern(1, 1).Npr = 9;
  auto& a = job::Job().Arrays;
  // Rising spacings with steps of 0.5 and 0.7, far above 0.001, so that all three lines are kept
  // and the count of 3 typed in below is right.
  const float d[3] = {1.1f, 1.6f, 2.3f};
  for (int j = 1; j <= 3; ++j) {
    const auto J = static_cast<std::size_t>(j - 1);
    // The position is exactly Dtt1 times d, leaving no offset for the shift column.
    files_test::set_reflection(1, j, Refl{.pos = 7100.25f * d[J], .d = d[J], .alpha = 0.3f * static_cast<float>(j),
                                          .beta = 0.02f * static_cast<float>(j)});
    a.HALFG(J) = 40.0f * static_cast<float>(j);
    a.HALFL(J) = 0.5f * static_cast<float>(j);
  }
  const int u = Open_TOF_Irf_File();
  ASSERT_GT(u, 0);
  Write_TOF_Irf_Bank_Header(u, 1);
  for (int j = 1; j <= 3; ++j) Write_TOF_Irf_Line(u, 1, 1, j);
  Write_TOF_Irf_Bank_End(u);
  // Closed before the text is read back, so that the whole file is on disk.
  Close_TOF_Irf_File(u);
  ASSERT_TRUE(exists(std::string(kTofIrfFileName)));
  // The user's edit that the header asks for.
  std::string text = read_file(std::string(kTofIrfFileName));
  // This replacement must come first: it removes the NPOINTS in the header, so the next search
  // finds the closing record instead of the list item.
  const std::string ask = "NPOINTS <- Put here the number of points by editing NPOINTS below";
  const auto at = text.find(ask);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, ask.size(), "3");
  const auto np = text.find("NPOINTS");
  ASSERT_NE(np, std::string::npos);
  // The + 1 takes the newline too, so the whole record goes and no blank line stays between the
  // last row and END.
  text.erase(np, text.find('\n', np) + 1 - np);
  write_file("edited.irf", text);

  // Function and range are cleared so that the values checked below can only have come from the
  // file.
  p.Res = 5;
  p.Npr = 0;
  p.Thmin = p.Step = p.Thmax = 0.0f;
  job::Job().Files.Resolution_File_Names[0] = "edited.irf";
  job::Read_Resolution_File(1);
  ASSERT_FALSE(job::Job().Front_End.Run_Error_Flag) << job::test::run_error();
  const auto& res = job::Resolution(1);
  EXPECT_EQ(p.Npr, 9);
  EXPECT_FLOAT_EQ(p.Thmin, 1500.0f);
  EXPECT_FLOAT_EQ(p.Step, 4.0f);
  EXPECT_FLOAT_EQ(p.Thmax, 18000.0f);
  EXPECT_FLOAT_EQ(res.Zero_i, -3.75f);
  EXPECT_FLOAT_EQ(res.Dtt1_i, 7100.25f);
  EXPECT_FLOAT_EQ(res.Dtt2_i, -2.5f);
  EXPECT_FLOAT_EQ(res.TwoThetaBank, 90.0f);
  ASSERT_EQ(res.Row_Count, 3);
  EXPECT_TRUE(res.Shift_From_List);
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    const auto& row = res.Table[static_cast<std::size_t>(j - 1)];
    const auto J = static_cast<std::size_t>(j - 1);
    // The file holds five decimals, so a value read back may differ by half a unit of the last
    // one, 5e-6.
    EXPECT_NEAR(row.X, d[J], 5e-6f);
    EXPECT_NEAR(row.A, a.HALFG(J), 5e-6f);
    EXPECT_NEAR(row.B, a.HALFL(J), 5e-6f);
    EXPECT_NEAR(row.Alpha, 0.3f * static_cast<float>(j), 5e-6f);
    EXPECT_NEAR(row.Beta, 0.02f * static_cast<float>(j), 5e-6f);
    EXPECT_FLOAT_EQ(row.Shift, 0.0f);
  }
}

}  // namespace
}  // namespace refine::results
