// The job record's defaults and the dialog's derived values: Smax from the
// 2theta range and the data file name rule.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "powder_pattern/powder_core.h"

namespace {

namespace pw = tavelox::powder_pattern;

// The record starts with an old code, file name and supercell so that the test can tell what the
// reset clears from what it leaves. Code and file name must come back blank, while the supercell
// switch and its sizes must survive.
TEST(PowderConditions, DefaultsAreTheNeutronJob) {
  pw::Powder_Job job;
  job.Code = "old";
  job.File_Name = "old.tvl";
  job.Supercell = true;
  job.N = {2, 3, 4};
  pw::Set_Default_Conditions(job);
  const pw::Powder_Conditions_Type& c = job.PPC;
  EXPECT_EQ(c.Title.trimmed(), "Default Powder Pattern (neutrons)");
  EXPECT_EQ(c.Job, 1);
  EXPECT_FLOAT_EQ(c.Lambda, 1.56f);
  EXPECT_FLOAT_EQ(c.U, 0.02f);
  EXPECT_FLOAT_EQ(c.V, -0.02f);
  EXPECT_FLOAT_EQ(c.W, 0.12f);
  EXPECT_FLOAT_EQ(c.X, 0.0015f);
  EXPECT_FLOAT_EQ(c.Thmin, 1.0f);
  EXPECT_FLOAT_EQ(c.Step, 0.05f);
  EXPECT_FLOAT_EQ(c.Thmax, 140.0f);
  EXPECT_FLOAT_EQ(c.Ls, 4900.0f);
  EXPECT_FLOAT_EQ(c.Gs, 4900.0f);
  EXPECT_FLOAT_EQ(c.Bkg, 20.0f);
  // Smax is derived from the other defaults: sin((140 + 10) / 2 degrees) / 1.56 = 0.965926 / 1.56
  // = 0.619183.
  EXPECT_NEAR(c.Smax, 0.619183f, 1e-6f);
  EXPECT_TRUE(job.Code.blank());
  EXPECT_TRUE(job.File_Name.blank());
  EXPECT_TRUE(job.Data_File.blank());
  EXPECT_TRUE(job.Work_Dir.blank());
  // The supercell options belong to the user, not to the defaults.
  EXPECT_TRUE(job.Supercell);
  EXPECT_EQ(job.N[2], 4);
}

// The expected values add 10 degrees to Thmax before halving, so 100 gives sin(55 degrees) /
// 1.5406. At 170 the half angle reaches 90 degrees and the sine its largest value, 1. Beyond that
// the result must stay at 1 / lambda: uncapped, 200 would give sin(105 degrees) and Smax would
// fall again.
TEST(PowderConditions, SmaxFollowsTheUpperAngleUpToBackScattering) {
  struct Case {
    float thmax, lambda;
    double expected;
  };
  const double deg = std::numbers::pi / 180.0;
  const Case cases[] = {
      {140.0f, 1.56f, std::sin(75.0 * deg) / 1.56},
      {100.0f, 1.5406f, std::sin(55.0 * deg) / 1.5406},
      {170.0f, 2.0f, 1.0 / 2.0},
      {175.0f, 1.56f, 1.0 / 1.56},
      {200.0f, 0.7f, 1.0 / 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Thmax " + std::to_string(c.thmax) + ", lambda " + std::to_string(c.lambda));
    EXPECT_NEAR(pw::Smax_For_Range(c.thmax, c.lambda), c.expected, 2e-6 * c.expected);
  }
}

// A ".dat" anywhere in the file name keeps the name as typed, but one in a folder such as
// "run.data" does not count.
TEST(PowderConditions, DataFileNameRule) {
  struct Case {
    const char* typed;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"run1", "abc", "run1.dat"},
      {"run1.dat.old", "abc", "run1.dat.old"},
      {"/home/u/run.data/p1", "abc", "/home/u/run.data/p1.dat"},
      {"/home/u/run.data/p1.dat", "abc", "/home/u/run.data/p1.dat"},
      {"  run2.dat  ", "abc", "run2.dat"},
      {"", "abc", "abc_powpat.dat"},
      {"   ", "SrTiO3_Template  ", "SrTiO3_Template_powpat.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    EXPECT_EQ(pw::Data_File_Name(c.typed, c.code), c.expected);
  }
}

}  // namespace
