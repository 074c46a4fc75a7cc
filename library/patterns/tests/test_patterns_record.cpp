// The record's defaults, allocation and purging.
#include <gtest/gtest.h>

#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace {

// Follows a pattern record through construction, allocation, a second allocation and purging by
// mode. Every case builds its own record, so what they share is the module's error flag and text.
// The record keeps Set and Allocated flags beside its vectors, and the cases compare both, since
// code that trusts a flag would go wrong if the vector behind it had another size.
TEST(PatternRecord, FreshRecordHasVariancesAndNothingAllocated) {
  const Diffraction_Pattern_Type pat;
  EXPECT_TRUE(pat.Sigma_Is_Variance);
  for (const bool flag : {pat.Constant_Step, pat.Y_Set, pat.Ycalc_Set, pat.Bgr_Set, pat.Sigma_Set, pat.X_Allocated,
                          pat.Y_Allocated, pat.Ycalc_Allocated, pat.Bgr_Allocated, pat.Sigma_Allocated,
                          pat.Status_Allocated})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(pat.Title.blank());
  EXPECT_EQ(pat.Npts, 0);
  EXPECT_TRUE(pat.X.empty());
}

TEST(PatternRecord, AllocateOnePointFillsEveryArray) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, 1);
  ASSERT_FALSE(DiffPatt_Error);
  // With one point the whole vector can be compared at once, so this checks the length as well as
  // the fill value.
  for (const auto* v : {&pat.X, &pat.Y, &pat.Sigma, &pat.Ycalc, &pat.Bgr}) EXPECT_EQ(*v, std::vector<float>{0.0f});
  // Status is the array that does not start at zero: a new point gets 1.
  EXPECT_EQ(pat.Point_Status, std::vector<int>{1});
  EXPECT_EQ(pat.N_Contrib, std::vector<int>{0});
  for (const bool flag : {pat.Y_Set, pat.Ycalc_Set, pat.Bgr_Set, pat.Sigma_Set, pat.X_Allocated, pat.Y_Allocated,
                          pat.Ycalc_Allocated, pat.Bgr_Allocated, pat.Sigma_Allocated, pat.Status_Allocated})
    EXPECT_TRUE(flag);
}

TEST(PatternRecord, AllocateWithStoredZeroFailsAndKeepsArrays) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, 3);
  pat.Y[1] = 7.0f;
  pat.Title = "kept";
  Allocate_Diffraction_Pattern(pat, 0);
  EXPECT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text(), " Attempt to allocate Diffraction_Pattern with 0-dimension");
  // The refused size is stored all the same, so Npts reads 0 while Y still has three elements.
  // After a failed allocation Npts does not give the length of the arrays.
  EXPECT_EQ(pat.Npts, 0);
  EXPECT_EQ(pat.Y.size(), 3u);
  EXPECT_EQ(pat.Y[1], 7.0f);
}

TEST(PatternRecord, ReallocationDiscardsPointsButKeepsScalars) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, 4);
  pat.Y[2] = 5.0f;
  pat.Title = "Pattern A";
  pat.X_Max = 20.0f;
  pat.Sigma_Is_Variance = false;
  // Called without a size on a record that already has four points. Y[2] falls from 5 back to 0,
  // so point data must be copied out beforehand if it is still needed.
  Allocate_Diffraction_Pattern(pat);
  EXPECT_EQ(pat.Y[2], 0.0f);
  EXPECT_EQ(pat.Title, "Pattern A");
  EXPECT_EQ(pat.X_Max, 20.0f);
  EXPECT_FALSE(pat.Sigma_Is_Variance);
}

struct Purge_Case {
  const char* mode;
  bool ycalc, bgr, sigma, status;  // still allocated afterwards
};

TEST(PatternRecord, PurgeModesFreeTheirArrays) {
  // Letter case and trailing blanks do not matter, but the word must match in full: "DAT" frees
  // nothing, and "DATAS" differs from "DATA" by keeping Sigma. Unknown and empty modes leave the
  // record as it was.
  const Purge_Case cases[] = {
      {"DATA", false, false, false, false}, {"data", false, false, false, false}, {"Data   ", false, false, false, false},
      {"DATAS", false, false, true, false}, {"RIETV", true, true, true, false},   {"GRAPH", false, false, true, true},
      {"DAT", true, true, true, true},      {"PRF", true, true, true, true},      {"", true, true, true, true},
  };
  for (const Purge_Case& c : cases) {
    SCOPED_TRACE(std::string("mode '") + c.mode + "'");
    Diffraction_Pattern_Type pat;
    Allocate_Diffraction_Pattern(pat, 5);
    // The second purge meets arrays that are already freed and must change nothing and raise no
    // error.
    for (int twice = 0; twice < 2; ++twice) Purge_Pattern_Arrays(pat, c.mode);
    EXPECT_EQ(pat.Ycalc_Allocated, c.ycalc);
    EXPECT_EQ(pat.Ycalc_Set, c.ycalc);
    EXPECT_EQ(pat.Ycalc.empty(), !c.ycalc);
    EXPECT_EQ(pat.Bgr_Allocated, c.bgr);
    EXPECT_EQ(pat.Bgr.empty(), !c.bgr);
    EXPECT_EQ(pat.Sigma_Allocated, c.sigma);
    EXPECT_EQ(pat.Sigma_Set, c.sigma);
    EXPECT_EQ(pat.Status_Allocated, c.status);
    EXPECT_EQ(pat.Point_Status.empty(), !c.status);
    // None of the modes touches X, Y or N_Contrib, so the measured points outlive every purge.
    EXPECT_EQ(pat.X.size(), 5u);
    EXPECT_EQ(pat.Y.size(), 5u);
    EXPECT_EQ(pat.N_Contrib.size(), 5u);
    EXPECT_FALSE(DiffPatt_Error);
  }
}

}  // namespace
}  // namespace tavelox::patterns
