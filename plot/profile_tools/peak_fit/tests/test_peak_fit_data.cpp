// The fit data's reset and the parameter vectors of both fits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plot/profile_tools/peak_fit/peak_fit_data.h"

namespace {

namespace pt = plot::profile_tools;

class PeakFitDataFixture : public ::testing::Test {
 protected:
  // Peak_Fit_Data() hands out one object that lives on between tests, and Reset_Peak_Fit_Data()
  // leaves fields such as Nbac and Ratio alone, so the full clear is needed to keep one test's
  // values out of the next.
  void SetUp() override { pt::Clear_Peak_Fit_Data(); }
};

// Golden table: "# cw ..." or "# tof ..." then "index name" lines.
std::vector<std::pair<int, std::string>> golden(const std::string& section) {
  // If the file cannot be opened the loop reads nothing and an empty table comes back, which the
  // size checks in the test then catch.
  std::ifstream in(std::filesystem::path(TAVELOX_TEST_DATA) / "parameter_names.txt");
  std::vector<std::pair<int, std::string>> out;
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      // The section is matched by prefix, so "cw" accepts any heading that begins "# cw". Another
      // heading turns collecting off again.
      on = line.rfind("# " + section, 0) == 0;
      continue;
    }
    if (!on) continue;
    std::istringstream s(line);
    int i = 0;
    std::string name;
    s >> i >> name;
    out.emplace_back(i, name);
  }
  return out;
}

TEST_F(PeakFitDataFixture, ParameterNamesOfBothFitsMatchTheGoldenTable) {
  pt::Fit_Parameter_Vector v;
  // A name far behind the 33 in use shows that the setter blanks the whole vector and not just the
  // slots it fills.
  v.Name[2999] = "left over";
  // 12 background points and 3 peaks give 9 + 12 + 3 * 4 = 33 names.
  pt::Set_CW_Parameter_Names(v, 12, 3);
  auto g = golden("cw");
  ASSERT_EQ(g.size(), 33u);
  // The table counts parameters from 1, the vector from 0.
  for (const auto& [i, name] : g) EXPECT_EQ(v.Name[static_cast<std::size_t>(i - 1)].trimmed(), name) << i;
  for (std::size_t i = g.size(); i < v.Name.size(); ++i) ASSERT_TRUE(v.Name[i].blank()) << i;
  // The vector is reused on purpose: 6 + 2 + 2 * 6 = 20 names are set, so the constant-wavelength
  // names in slots 20 to 32 must vanish.
  pt::Set_TOF_Parameter_Names(v, 2, 2);
  g = golden("tof");
  ASSERT_EQ(g.size(), 20u);
  for (const auto& [i, name] : g) EXPECT_EQ(v.Name[static_cast<std::size_t>(i - 1)].trimmed(), name) << i;
  for (std::size_t i = g.size(); i < v.Name.size(); ++i) ASSERT_TRUE(v.Name[i].blank()) << i;
  // Three-digit numbers and the largest constant-wavelength vector.
  EXPECT_EQ(pt::Numbered_Parameter_Name("Shf___Eta_", 101), "Shf___Eta_101");
  // 9 + 120 + 4 * 300 = 1329 parameters, so the last name sits at index 1328 and index 1329 is the
  // first blank.
  pt::Set_CW_Parameter_Names(v, 120, 300);
  EXPECT_EQ(v.Name[1328].trimmed(), "Shf_EtaPV_300");
  EXPECT_TRUE(v.Name[1329].blank());
}

TEST_F(PeakFitDataFixture, ResetGivesTheListedValuesAndKeepsTheRest) {
  auto& f = pt::Peak_Fit_Data();
  f.Fit_Cycles = 5;
  f.Fit_Start = {1.0f, 2.0f, true};
  f.Fit_End = {3.0f, 4.0f, true};
  f.Npeak = 7;
  f.Fit_Peaks_Ready = true;
  // Dirtying both the last and the first row makes the reset prove that it covers the whole peak
  // table.
  f.Fit_Peaks[299].Position = 5.0f;
  f.Fit_Peaks[0].Show_Mark = true;
  f.Fit_Peaks[0].Label = "x";
  f.d2tof = 9.0f;
  f.Global_Par[5] = 1.0f;
  f.Global_Flags[0] = 1;
  f.Asym[1] = 2.0f;
  f.Asym_Flags[0] = 1;
  f.Nbac = 11;
  f.Lambda1 = 1.5f;
  f.Ratio = 0.5f;
  f.Bkg_Flags[3] = 1;
  f.Peaks_Auto_Detected = true;
  pt::Reset_Peak_Fit_Data();
  EXPECT_EQ(f.Fit_Cycles, 30);
  for (const auto* r : {&f.Fit_Start, &f.Fit_End}) {
    EXPECT_EQ(r->X, 0.0f);
    EXPECT_EQ(r->Y, 0.0f);
    EXPECT_FALSE(r->Defined);
  }
  EXPECT_EQ(f.Npeak, 0);
  EXPECT_FALSE(f.Fit_Peaks_Ready);
  for (const pt::Fit_Peak_Type& p : f.Fit_Peaks) {
    ASSERT_TRUE(p.Label.blank());
    ASSERT_EQ(p.Position, 0.0f);
    ASSERT_EQ(p.Intensity + p.Shift_Alpha + p.Shift_Beta + p.Shift_Width + p.Shift_Eta, 0.0f);
    ASSERT_FALSE(p.Show_Mark || p.Show_Width);
    ASSERT_EQ(p.Use, 1);
    ASSERT_EQ(p.Flags, (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
  }
  EXPECT_EQ(f.d2tof, 0.0f);
  EXPECT_EQ(f.Global_Par, (std::array<float, 6>{}));
  EXPECT_EQ(f.Global_Flags, (std::array<int, 6>{}));
  EXPECT_EQ(f.Asym, (std::array<float, 2>{}));
  EXPECT_EQ(f.Asym_Flags, (std::array<int, 2>{}));
  // Unchanged by the reset.
  EXPECT_EQ(f.Nbac, 11);
  EXPECT_EQ(f.Lambda1, 1.5f);
  EXPECT_EQ(f.Ratio, 0.5f);
  EXPECT_EQ(f.Bkg_Flags[3], 1);
  EXPECT_TRUE(f.Peaks_Auto_Detected);
}

TEST_F(PeakFitDataFixture, UnusedPeaksTakeNoPlaceInTheVector) {
  // The reset sets Use to 1 in each row, so only the row to be left out has to be changed below.
  pt::Reset_Peak_Fit_Data();
  auto& f = pt::Peak_Fit_Data();
  f.Npeak = 4;
  for (int i = 0; i < 4; ++i) f.Fit_Peaks[static_cast<std::size_t>(i)].Position = 10.0f + static_cast<float>(i);
  f.Fit_Peaks[1].Use = 0;
  f.Ratio = 0.5f;
  f.Global_Par = {1, 2, 3, 4, 5, 6};
  f.Global_Flags = {1, 0, 1, 0, 0, 1};
  f.Bkg_Flags[1] = 1;
  const float bgr[3] = {100.0f, 110.0f, 120.0f};
  pt::Fit_Parameter_Vector v;
  // Nine leading parameters, three background heights and four for each of the three used peaks
  // make 24.
  EXPECT_EQ(pt::Fill_CW_Parameters(v, bgr, 3, 1), 9 + 3 + 12);
  EXPECT_FALSE(v.All_Free);
  EXPECT_EQ(v.Code[0], 1);
  // Global_Par starts at slot 3, so Code[3] comes from Global_Flags[0] and Code[4] from
  // Global_Flags[1].
  EXPECT_EQ(v.Code[3], 1);
  EXPECT_EQ(v.Code[4], 0);
  // Background heights start at slot 9, which puts bgr[1] and its flag Bkg_Flags[1] at slot 10.
  EXPECT_FLOAT_EQ(v.Value[10], 110.0f);
  EXPECT_EQ(v.Code[10], 1);
  EXPECT_EQ(v.Code[9], 0);
  // The third used peak is table row 4, named with 3.
  EXPECT_EQ(v.Name[12 + 8].trimmed(), "Bragg_Pos_3");
  EXPECT_FLOAT_EQ(v.Value[12 + 8], 13.0f);
  EXPECT_EQ(v.Code[12 + 8], 1);
  EXPECT_EQ(v.Code[12 + 8 + 3], 0);  // eta shift fixed after a reset
  // Here there are six leading parameters and six per peak, so the third used peak starts at 6 + 3
  // + 2 * 6 = 21.
  EXPECT_EQ(pt::Fill_TOF_Parameters(v, bgr, 3), 6 + 3 + 18);
  EXPECT_EQ(v.Name[9 + 12].trimmed(), "TOF___Pos_3");
  EXPECT_FLOAT_EQ(v.Value[9 + 12], 13.0f);
  EXPECT_FLOAT_EQ(v.Value[6], 100.0f);
  // Slot 24 is the fourth parameter of the peak that starts at 21, and the reset leaves its flag
  // at 0.
  EXPECT_EQ(v.Code[24], 0);
}

}  // namespace
