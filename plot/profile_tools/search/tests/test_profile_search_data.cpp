// The mark tables, their sort, the start-up settings and the doublet ratios.
#include <sstream>

#include "test_profile_search_support.h"

namespace {

namespace pt = plot::profile_tools;

// The order of equal keys is fixed too, although the sort is not stable. Exchanging the first and
// the last entry of 2, 2, 1 gives 30, 20, 10 for the partners, whereas a stable sort would give
// 30, 10, 20.
TEST(ProfileSearchMarks, SortKeepsPartnerFieldsAndTiesAsTheExchangesLeaveThem) {
  // The example of equal positions: 2, 2, 1 with 10, 20, 30 -> 1, 2, 2 with 30, 20, 10.
  std::vector<float> pos = {2.0f, 2.0f, 1.0f}, val = {10.0f, 20.0f, 30.0f}, bgr = {1.0f, 2.0f, 3.0f};
  pt::Sort_Marks_By_X(pos, val, 3, std::span<float>(bgr));
  EXPECT_EQ(pos, (std::vector<float>{1.0f, 2.0f, 2.0f}));
  EXPECT_EQ(val, (std::vector<float>{30.0f, 20.0f, 10.0f}));
  EXPECT_EQ(bgr, (std::vector<float>{3.0f, 2.0f, 1.0f}));
  // Distinct keys: every partner stays with its key; counts 0 and 1 change nothing.
  std::vector<float> p2 = {5, 3, 9, 1, 7}, v2 = {50, 30, 90, 10, 70}, e2 = {-5, -3, -9, -1, -7};
  pt::Sort_Marks_By_X(p2, v2, 5, std::span<float>(e2));
  // The partners were built as 10 times and minus the key, so any entry that lost its key breaks
  // the arithmetic.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(v2[i], 10.0f * p2[i]);
    EXPECT_FLOAT_EQ(e2[i], -p2[i]);
    if (i > 0) {
      EXPECT_LT(p2[i - 1], p2[i]);
    }
  }
  std::vector<float> p3 = {4, 1}, v3 = {1, 2};
  // The count, not the vector's size, limits the sort: with 1 the pair 4, 1 stays unsorted. The
  // third field may be left out.
  pt::Sort_Marks_By_X(p3, v3, 1);
  pt::Sort_Marks_By_X(p3, v3, 0);
  EXPECT_EQ(p3, (std::vector<float>{4, 1}));
}

// A setting, a count and the error flag are changed first, so the checks show that the reset
// restores them.
TEST(ProfileSearchMarks, StartUpSettingsAndResetTables) {
  pt::Auto_Search_Settings().peak_threshold = 0.5f;
  pt::N_Found_Peaks() = 7;
  pt::Search_Error() = true;
  pt::Reset_Search_State();
  const auto& s = pt::Auto_Search_Settings();
  EXPECT_FLOAT_EQ(s.peak_threshold, 0.02f);
  EXPECT_FLOAT_EQ(s.shoulder_threshold, 2.0f);
  EXPECT_FLOAT_EQ(s.bkg_threshold, 0.05f);
  EXPECT_EQ(s.Iterations, 3);
  EXPECT_EQ(s.Peak_Type, 1);
  EXPECT_EQ(pt::N_Found_Peaks(), 0);
  EXPECT_EQ(pt::N_Background_Points(), 0);
  EXPECT_FALSE(pt::Search_Error());
}

TEST(ProfileSearchMarks, MouseMarksBeyondTheTableAreRefused) {
  pt::Reset_Search_State();
  std::string msg;
  for (int i = 0; i < pt::kMaxSearchMarks; ++i) {
    // Each mark goes in before all earlier ones: the last, i = 299, has x = 1 and intensity 299
    // and must end at index 0.
    ASSERT_TRUE(pt::Insert_Peak_Mark(static_cast<float>(pt::kMaxSearchMarks - i), static_cast<float>(i), 1.0f, msg));
    ASSERT_TRUE(pt::Insert_Background_Mark(static_cast<float>(pt::kMaxSearchMarks - i), static_cast<float>(i), msg));
  }
  // x = 0.5 would belong at the front, so a refused mark that had shifted the table would show in
  // the checks of the first and last entries.
  EXPECT_FALSE(pt::Insert_Peak_Mark(0.5f, 1.0f, 0.0f, msg));
  EXPECT_EQ(msg, "Maximum number of peaks reached!");
  EXPECT_FALSE(pt::Insert_Background_Mark(0.5f, 1.0f, msg));
  EXPECT_EQ(msg, "Max num. points for background");
  EXPECT_EQ(pt::N_Found_Peaks(), 300);
  EXPECT_EQ(pt::N_Background_Points(), 300);
  // Inserted in decreasing x, kept in increasing x with their intensities.
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Position[0], 1.0f);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Intensity[0], 299.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[299], 300.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[299], 0.0f);
}

TEST(ProfileSearchMarks, DoubletRatiosAgreeWithPublishedWavelengths) {
  int seen = 0;
  for (const std::string& line : search_test::reference_lines()) {
    if (line.rfind("wave ", 0) != 0) continue;
    std::istringstream in(line.substr(5));
    std::string el;
    double a1 = 0, a2 = 0, ratio = 0;
    in >> el >> a1 >> a2 >> ratio;
    SCOPED_TRACE(el);
    // The type numbers the search uses: 2 for Cu, 3 for Mo and 4 for the remaining element of the
    // reference lines.
    const int type = el == "Cu" ? 2 : el == "Mo" ? 3 : 4;
    // The search's ratio is the published one to its four decimals.
    EXPECT_NEAR(pt::Alpha2_Wavelength_Ratio(type), ratio, 5e-5);
    // The dialog's wavelength pair is the published pair.
    const pt::Doublet_Wavelengths_Type w = pt::Doublet_Wavelengths(type, 9.0f);
    EXPECT_NEAR(w.Lambda1, a1, 1e-4);
    EXPECT_NEAR(w.Lambda2, a2, 1e-4);
    EXPECT_NEAR(w.Lambda2 / w.Lambda1, ratio, 5e-5);
    EXPECT_FLOAT_EQ(w.Ratio, 0.5f);
    ++seen;
  }
  // Without this count, reference data lacking wave lines would let the loop pass with nothing
  // checked.
  EXPECT_EQ(seen, 3);
  // Ratio 0 means no doublet. Type 1 hands back the given wavelength twice, while an unknown type
  // such as 9 ignores it and uses 1.540599 for both.
  EXPECT_EQ(pt::Alpha2_Wavelength_Ratio(1), 0.0f);
  const pt::Doublet_Wavelengths_Type single = pt::Doublet_Wavelengths(1, 1.2345f);
  EXPECT_FLOAT_EQ(single.Lambda1, 1.2345f);
  EXPECT_FLOAT_EQ(single.Lambda2, 1.2345f);
  EXPECT_FLOAT_EQ(single.Ratio, 1.0f);
  const pt::Doublet_Wavelengths_Type other = pt::Doublet_Wavelengths(9, 1.2345f);
  EXPECT_FLOAT_EQ(other.Lambda1, 1.540599f);
  EXPECT_FLOAT_EQ(other.Lambda2, 1.540599f);
  EXPECT_FLOAT_EQ(other.Ratio, 1.0f);
  EXPECT_EQ(pt::Alpha2_Wavelength_Ratio(7), 0.0f);
}

}  // namespace
