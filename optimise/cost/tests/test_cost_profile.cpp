// Profile intensities: .spr files with 8 and 9 contributions per point, the
// scale step (sum Ycalc = sum Yobs), the relative and chi-square costs against
// numpy, the refusals, and the profile file with its read-back.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "optimise/cost/tests/test_cost_support.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::cost::test {
namespace {

// Builds the reflection list from the fixture rows in their order, which matters because the
// profile points refer to reflections by position. NRef is set to the number of rows read.
reflections::Reflection_List_Type fc_list() {
  reflections::Reflection_List_Type reflex;
  for (const auto& r : rows_of("profile_fc.tsv")) {
    reflections::Reflection_Type ref;
    ref.Fc = std::stof(r[1]);
    ref.H = {std::stoi(r[0]), 0, 1};
    reflex.Ref.push_back(ref);
  }
  reflex.NRef = static_cast<int>(reflex.Ref.size());
  return reflex;
}

// A file with the form of the cost to apply to it. The mode is also the key of the COST rows in
// the reference table, where -1 marks the relative form.
struct Profile_Case {
  const char* name;
  const char* file;
  int contributions;
  bool weighting;
  int mode;  // -1: relative form
};

void PrintTo(const Profile_Case& c, std::ostream* os) { *os << c.name; }

// Each of the two files is run through the relative form and the three variance modes.
const Profile_Case kProfile_Cases[] = {
    {"eight_relative", "profile_8.spr", 8, false, -1}, {"eight_variance", "profile_8.spr", 8, true, 0},
    {"eight_mean_variance", "profile_8.spr", 8, true, 1}, {"eight_model_variance", "profile_8.spr", 8, true, 2},
    {"nine_relative", "profile_9.spr", 9, false, -1},   {"nine_variance", "profile_9.spr", 9, true, 0},
    {"nine_mean_variance", "profile_9.spr", 9, true, 1}, {"nine_model_variance", "profile_9.spr", 9, true, 2},
};

class CostProfile : public ::testing::TestWithParam<Profile_Case> {};

TEST_P(CostProfile, MatchesNumpy) {
  const Profile_Case& c = GetParam();
  Read_Profile_Intensities(data_path(c.file));
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  auto& pd = Profile_Data;
  // The loops below index twelve points, so any other number has to end the test here.
  ASSERT_EQ(pd.Num_Profile_Points, 12);
  EXPECT_EQ(pd.Num_Profile_Reflections, 40);
  EXPECT_EQ(pd.Max_Profile_Reflection, 40);  // taken from the header
  for (int i = 0; i < 12; ++i) {
    const auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    // Point 6 has no contribution in either file. It must stay in the list with an empty Contrib,
    // so that later points keep their places.
    EXPECT_EQ(p.Num_Contrib, i == 5 ? 0 : c.contributions) << "point " << i + 1;
    EXPECT_EQ(static_cast<int>(p.Contrib.size()), p.Num_Contrib);
  }
  pd.Profile_Weighting = c.weighting;
  // The -1 of the relative form is no variance mode and is raised to 0; with the weighting off,
  // the relative form is used.
  pd.Variance_Mode = std::max(c.mode, 0);
  // Three refined parameters against twelve points leave 9 degrees of freedom for the chi-square
  // forms.
  refcodes::Refinable_Count = 3;
  const auto reflex = fc_list();
  float term = 0.0f;
  // Besides the term, this call writes the scaled Ycalc of every point, which the checks below
  // read.
  Profile_Cost(reflex, term);
  double ycalc_sum = 0.0;
  std::map<int, double> ref_y;
  double ref_cost = 0.0;
  for (const auto& r : rows_of("profile_reference.tsv")) {
    if (r[1] != c.file) continue;
    // A Y row gives the intensity of one point, numbered from 1, and a COST row the value for one
    // mode. The second column tells which .spr file the row belongs to.
    if (r[0] == "Y") ref_y[std::stoi(r[2])] = std::stod(r[3]);
    if (r[0] == "COST" && std::stoi(r[2]) == c.mode) ref_cost = std::stod(r[3]);
  }
  for (int i = 0; i < 12; ++i) {
    const auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    // at() throws for a point missing from the reference, where [] would quietly supply 0. The
    // tolerance is relative, but not below 1e-5 for intensities under 1.
    EXPECT_NEAR(p.Ycalc, ref_y.at(i + 1), 1e-5 * std::max(1.0, ref_y.at(i + 1))) << "point " << i + 1;
    ycalc_sum += p.Ycalc;
  }
  EXPECT_NEAR(ycalc_sum, pd.Sum_Profile_Observed, 1e-5 * pd.Sum_Profile_Observed);
  // Had no COST row matched, ref_cost would still be 0 and the tolerance 0 with it, so a missing
  // reference fails instead of passing.
  EXPECT_NEAR(term, ref_cost, 1e-5 * ref_cost);
}

INSTANTIATE_TEST_SUITE_P(Files, CostProfile, ::testing::ValuesIn(kProfile_Cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CostProfileReading, LimitNameAndContributionLines) {
  // The limit set before reading stops at the first point beyond it.
  Profile_Data.Max_Profile_Reflection = 12;
  // A limit set beforehand holds against the 40 reflections announced in the header.
  Read_Profile_Intensities(data_path("profile_9.spr"));
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  EXPECT_EQ(Profile_Data.Num_Profile_Points, 2);  // point 3 reaches reflection 15
  // A name without "." gets ".spr".
  Reset_Cost();
  const test_support::Removed_File written{"plain.spr"};
  // The smallest readable file: a title, a header with 1 point and 3 reflections, two caption
  // lines, one point line and its contributions. The contributions are in fixed columns, 24 blanks
  // and then fields of 12 characters, so the blanks are part of the data.
  write_file("plain.spr", "c\n 1 3 2THETA\nc\nc\n 1 1 1 2 30.0 4.0 0 0 10.0\n" + std::string(24, ' ') +
                              "      0.5000        2500\n");
  Read_Profile_Intensities("plain");
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  ASSERT_EQ(Profile_Data.Num_Profile_Points, 1);
  EXPECT_FLOAT_EQ(Profile_Data.Profile_Points[0].Contrib[0], 0.5f);
  EXPECT_FLOAT_EQ(Profile_Data.Profile_Points[0].Contrib[1], 0.25f);  // four implied decimals
  // With a single point the mean is that point's own variance.
  EXPECT_FLOAT_EQ(Profile_Data.Mean_Profile_Variance, 4.0f);
}

TEST(CostProfileReading, OnlyTheFileNameTellsWhetherSprIsAdded) {
  // A file and the name it is asked for by. Where the two differ, the reader has to add ".spr"
  // itself.
  struct Case {
    const char* written;  // the file on disk
    const char* given;    // the name handed to the reader
  };
  // A point of a folder ("in.d", "in.spr") is no extension of the file in it.
  const Case cases[] = {
      {"in.d/plain.spr", "in.d/plain"},
      {"in.spr/plain.spr", "in.spr/plain"},
      {"in.d/plain.dat", "in.d/plain.dat"},
      {"plain/plain.spr", "plain/plain"},
      {"plain/plain.dat", "plain/plain.dat"},
  };
  const test_support::Temp_Folder folder(test_support::run_folder_name("cost_profile_names_"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // Reading leaves state behind, such as the reflection limit taken from the header, which would
    // carry over into the next case.
    Reset_Cost();
    std::filesystem::create_directories(std::filesystem::path(folder.file(c.written)).parent_path());
    write_file(folder.file(c.written), "c\n 1 3 2THETA\nc\nc\n 1 1 1 2 30.0 4.0 0 0 10.0\n" + std::string(24, ' ') +
                                          "      0.5000        2500\n");
    Read_Profile_Intensities(folder.file(c.given));
    EXPECT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
    // The one point read shows that the file written above was found under the name given.
    EXPECT_EQ(Profile_Data.Num_Profile_Points, 1);
    // Some cases share a folder, such as "in.d" and "plain". Removing it keeps a file of an
    // earlier case from being found by a later one.
    std::filesystem::remove_all(std::filesystem::path(folder.file(c.written)).parent_path());
  }
}

// Variance mode 2 with Yobs = Ycalc = 30: v = 0.04 * 900 + variance.
TEST(CostProfileReading, ModelVarianceOfEqualIntensities) {
  // The points are filled in by hand, so everything the reader would derive, the observed sum
  // included, has to be set here as well.
  Profile_Data.Num_Profile_Points = 2;
  Profile_Data.Profile_Points.resize(2);
  for (auto& p : Profile_Data.Profile_Points) {
    p.Yobs = 30.0f;
    p.Variance = 4.0f;
    p.Num_Contrib = 1;
    p.First_Ref = p.Last_Ref = 1;
    // Each point takes one reflection with a contribution of 1, so its intensity before scaling is
    // simply Fc squared.
    p.Contrib = {1.0f};
  }
  Profile_Data.Profile_Points[1].Yobs = 40.0f;
  Profile_Data.Profile_Points[1].First_Ref = Profile_Data.Profile_Points[1].Last_Ref = 2;
  // The scale step divides this sum by the calculated one. It must agree with the two intensities,
  // 30 + 40.
  Profile_Data.Sum_Profile_Observed = 70.0f;
  Profile_Data.Profile_Weighting = true;
  Profile_Data.Variance_Mode = 2;
  // Two points and one parameter leave one degree of freedom, so dividing by it does not change
  // the sum expected below.
  refcodes::Refinable_Count = 1;
  reflections::Reflection_List_Type reflex;
  reflex.NRef = 2;
  reflex.Ref.resize(2);
  reflex.Ref[0].Fc = std::sqrt(30.0f);
  reflex.Ref[1].Fc = std::sqrt(30.0f);  // both points get 35
  float term = 0.0f;
  Profile_Cost(reflex, term);
  // Fc squared is 30 for both reflections, so the calculated sum is 60 and the scale 70/60 brings
  // each point to 35.
  EXPECT_FLOAT_EQ(Scale_Factor, 70.0f / 60.0f);
  // The model variance uses (Yobs + 2 Ycalc) / 3, where 2 Ycalc is 70. Point 1 gives 0.04 *
  // 33.33^2 + 4 = 48.44 and point 2 gives 57.78, so the term is about 0.949.
  const double v1 = 0.04 * std::pow((30.0 + 70.0) / 3.0, 2) + 4.0;
  const double v2 = 0.04 * std::pow((40.0 + 70.0) / 3.0, 2) + 4.0;
  EXPECT_NEAR(term, 25.0 / v1 + 25.0 / v2, 1e-5);
  // Without weighting and with every Ycalc equal to its Yobs the term is 0.
  Profile_Data.Profile_Weighting = false;
  // The calculated intensities are now 30 and 40, their sum equals the observed one and the scale
  // becomes 1.
  reflex.Ref[1].Fc = std::sqrt(40.0f);
  Profile_Cost(reflex, term);
  EXPECT_NEAR(term, 0.0f, 1e-5);
}

// A file text and the message it must lead to. A null text means that no file is written at all.
struct Bad_Profile {
  const char* name;
  const char* text;
  const char* message;
};

void PrintTo(const Bad_Profile& c, std::ostream* os) { *os << c.name; }

const Bad_Profile kBad_Profiles[] = {
    {"header", "c\n points reflections\nc\nc\n", "Unreadable header of the profile intensity file: bad.spr, line 2"},
    {"captions", "c\n 1 3\n", "Missing caption lines of the profile intensity file: bad.spr, line 3"},
    {"point", "c\n 2 3\nc\nc\n 1 1 1 1 30 4 0 0 10\n      0.5\n 2 2 x\n",
     "Unreadable point line of the profile intensity file: bad.spr, line 7"},
    {"contribution_missing", "c\n 1 3\nc\nc\n 1 1 1 2 30 4 0 0 10\n",
     "Missing contribution line of the profile intensity file: bad.spr, line 6"},
    {"contribution_text", "c\n 1 3\nc\nc\n 1 1 1 1 30 4 0 0 10\n                         abc\n",
     "Unreadable contribution of the profile intensity file: bad.spr, line 6"},
    {"count_beyond_file", "c\n 100000000 3\nc\nc\n",
     "More points announced than lines in the profile intensity file: bad.spr, line 2"},
    {"missing_file", nullptr, " Error reading the profile intensity file: bad.spr"},
};

class CostProfileRefusals : public ::testing::TestWithParam<Bad_Profile> {};

// Each case reads a file of its own name (the cases may run at once, as
// processes of their own in one folder), named in its message in place of
// bad.spr.
TEST_P(CostProfileRefusals, NameFileAndLine) {
  const Bad_Profile& c = GetParam();
  const std::string file = std::string("bad_") + c.name + ".spr";
  std::string message = c.message;
  // Every message of the table has to contain "bad.spr": replace() throws when find() returns
  // npos.
  message.replace(message.find("bad.spr"), std::string("bad.spr").size(), file);
  // A file left by an interrupted run would turn the missing_file case into a successful reading.
  std::remove(file.c_str());
  if (c.text != nullptr) write_file(file, c.text);
  Read_Profile_Intensities(file);
  EXPECT_TRUE(Observation_Data.Obs_Error);
  // The message is searched for within the error text, which may hold more than this sentence.
  EXPECT_NE(Observation_Data.Obs_Error_Text.find(message), std::string::npos) << Observation_Data.Obs_Error_Text;
  std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, CostProfileRefusals, ::testing::ValuesIn(kBad_Profiles),
                         [](const auto& p) { return std::string(p.param.name); });

// Set-up refuses what the profile terms would divide by.
TEST(CostProfileSetUp, RefusesZeroSumsAndNoDegreesOfFreedom) {
  Structure s = read_structure("sf_neutron.tvl");
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(data_path("sf_neutron_f.hkl"), s.cell, s.spg, true, reflex);
  Readn_Set_CostFunctPar(make_lines({"opti powder_wprofile"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error);
  Read_Profile_Intensities(data_path("profile_8.spr"));
  ASSERT_FALSE(Observation_Data.Obs_Error);
  Profile_Data.Profile_Weighting = true;
  // profile_8.spr has twelve points, so twelve parameters leave nothing to divide the chi-square
  // by.
  refcodes::Refinable_Count = 12;  // N - P = 0
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  EXPECT_NE(Cost_Settings.Cost_Error_Text.find("no degrees of freedom"), std::string::npos);
  refcodes::Refinable_Count = 0;
  // The same data pass once the count is 0, so the refusal above was due to the degrees of freedom
  // alone.
  EXPECT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex)) << Cost_Settings.Cost_Error_Text;
  // The contributions become 0 but keep their number, so the points stay well formed. The
  // calculated sum would be 0, and the scale step divides by it.
  for (auto& p : Profile_Data.Profile_Points) p.Contrib.assign(p.Contrib.size(), 0.0f);
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  EXPECT_NE(Cost_Settings.Cost_Error_Text.find("contribution to the profile is 0"), std::string::npos);
  // The contributions are still 0, so two refusals are possible here. The observed sum is the one
  // reported, which means it is checked first.
  Profile_Data.Sum_Profile_Observed = 0.0f;
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  EXPECT_NE(Cost_Settings.Cost_Error_Text.find("sum of the observed profile is 0"), std::string::npos);
}

// Set-up refuses points that take reflections beyond the list (profile_8.spr
// reaches reflection 38, at point 11): a list of 38 serves, one of 37 not.
TEST(CostProfileSetUp, RefusesPointsBeyondTheReflectionList) {
  Structure s = read_structure("sf_neutron.tvl");
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(data_path("sf_neutron_f.hkl"), s.cell, s.spg, true, reflex);
  // The list is to be shortened to 38; with fewer reflections to begin with, resize() would add
  // empty ones instead.
  ASSERT_GE(reflex.NRef, 38);
  Readn_Set_CostFunctPar(make_lines({"opti powder_profile"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error);
  Read_Profile_Intensities(data_path("profile_8.spr"));
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  reflex.Ref.resize(38);
  // NRef is a separate count and has to follow the size of the vector each time.
  reflex.NRef = 38;
  EXPECT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex)) << Cost_Settings.Cost_Error_Text;
  reflex.Ref.resize(37);
  reflex.NRef = 37;
  EXPECT_FALSE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex));
  // The message counts points and reflections from 1, as the profile file does.
  EXPECT_EQ(Cost_Settings.Cost_Error_Text,
            " => Profile point 11 takes reflection 38, beyond the 37 reflections of the list");
}

// The profile file, compared with a text checked by hand, reads back: every
// point line gives 2theta and the scaled intensities, every reflection line
// its indices.
TEST(CostProfileFile, MatchesCommittedTextAndReadsBack) {
  auto& pd = Profile_Data;
  pd.Num_Profile_Points = 3;
  pd.Profile_Points.resize(3);
  // The second value is the maximum and sets the scale of the whole file; the third is the minimum
  // and sets the last column of the point lines.
  const float yobs[] = {1200.0f, 2345678.0f, 50.5f};
  const float ycal[] = {1100.0f, 2300000.0f, 60.25f};
  for (int i = 0; i < 3; ++i) {
    auto& p = pd.Profile_Points[static_cast<std::size_t>(i)];
    p.X = 10.0f + 0.05f * static_cast<float>(i);
    p.Yobs = yobs[i];
    p.Ycalc = ycal[i];
  }
  reflections::Reflection_List_Type reflex;
  reflex.NRef = 2;
  reflex.Ref.resize(2);
  reflex.Ref[0].H = {1, 0, -2};
  reflex.Ref[1].H = {3, 11, 4};
  // One 2theta value for each reflection, in the order of the list.
  const std::vector<float> tth = {12.3456f, 40.5f};
  const test_support::Removed_File written{"profile_out.prf"};
  // The name is given without an extension, and the writer adds ".prf".
  ASSERT_TRUE(Write_Profile_File("profile_out", reflex, tth, 1.5406f));
  const std::string text = file_text("profile_out.prf");
  EXPECT_EQ(text, file_text(data_path("profile_out.prf")));
  // Read back: s = 0.1 (maximum 2345678), G = 234567.8, layout f8.0.
  std::istringstream in(text);
  std::string line;
  // Four heading lines come before the first point.
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::getline(in, line));
    const auto f = fields(line);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_NEAR(std::stod(f[0]), pd.Profile_Points[static_cast<std::size_t>(i)].X, 1e-4);
    // The layout has no decimals at this scale, so a value read back may be off by up to 0.5.
    EXPECT_NEAR(std::stod(f[1]), 0.1 * yobs[i], 0.5);
    EXPECT_NEAR(std::stod(f[2]), 0.1 * ycal[i], 0.5);
    // The difference curve is lowered by a quarter of the scaled maximum, 58641.95, to lie below
    // the profile. For point 1 that is 0.1 * 100 - 58641.95 = -58631.95.
    EXPECT_NEAR(std::stod(f[3]), 0.1 * (yobs[i] - ycal[i]) - 234567.8 / 4.0, 0.5);
    // The last column is the same for every point: minus a quarter of the scaled minimum, -1.2625
    // here.
    EXPECT_NEAR(std::stod(f[4]), -0.1 * 50.5 / 4.0, 0.5);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(std::getline(in, line));
    const auto f = fields(line);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_NEAR(std::stod(f[0]), tth[static_cast<std::size_t>(i)], 1e-4);
    // The indices stand in one field between two enclosing characters, which are cut off before
    // the three numbers are read.
    std::istringstream h(f[6].substr(1, f[6].size() - 2));
    std::array<int, 3> hkl{};
    h >> hkl[0] >> hkl[1] >> hkl[2];
    EXPECT_EQ(hkl, reflex.Ref[static_cast<std::size_t>(i)].H);
  }
  // Nothing may follow the last reflection: four heading lines, three points and two reflections
  // make up the file.
  EXPECT_FALSE(std::getline(in, line));
}

TEST(CostProfileFile, LayoutFollowsTheScaledMaximum) {
  struct Layout {
    float maximum;
    const char* first_intensity;  // Yobs of a point at the maximum, as written
  };
  // The field keeps its eight characters while the decimals shrink from four to none as the
  // maximum grows. 45000000 does not fit even so and is written at a scale of 0.01, as 450000.
  for (const Layout& l : {Layout{99.0f, " 99.0000"}, Layout{999.0f, " 999.000"}, Layout{9999.0f, " 9999.00"},
                          Layout{99999.0f, " 99999.0"}, Layout{45000000.0f, " 450000."}}) {
    SCOPED_TRACE(l.maximum);
    Profile_Data.Num_Profile_Points = 1;
    Profile_Data.Profile_Points.assign(1, Profile_Point_Type{});
    Profile_Data.Profile_Points[0].Yobs = l.maximum;
    // An empty list is accepted, and the file then ends with its point lines.
    reflections::Reflection_List_Type reflex;
    const test_support::Removed_File written{"layout.prf"};
    ASSERT_TRUE(Write_Profile_File("layout", reflex, {}, 1.0f));
    std::istringstream in(file_text("layout.prf"));
    std::string line;
    // The fifth line is the first point, after the four heading lines.
    for (int i = 0; i < 5; ++i) std::getline(in, line);
    // The leading blank is compared too, so the width of the field is checked along with its
    // decimals.
    EXPECT_EQ(fields(line)[1], l.first_intensity);
  }
}

}  // namespace
}  // namespace tavelox::cost::test

namespace tavelox::cost::test {
namespace {

// Both profile slots compute the same agreement (the form follows the
// weighting flag) and the total adds it with both weights; the calculated
// profile of the last evaluation has the observed sum.
TEST(CostProfileSlots, BothSlotsAddTheSameAgreement) {
  Structure s = read_structure("sf_neutron.tvl");
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(data_path("sf_neutron_f.hkl"), s.cell, s.spg, true, reflex);
  // The weights 1 and 3 are normalised to 0.25 and 0.75.
  Readn_Set_CostFunctPar(make_lines({"opti powder_profile 1 powder_wprofile 3"}), s.atoms, s.spg);
  ASSERT_FALSE(Cost_Settings.Cost_Error);
  Read_Profile_Intensities(data_path("profile_8.spr"));
  ASSERT_FALSE(Observation_Data.Obs_Error);
  for (const bool weighting : {false, true}) {
    SCOPED_TRACE(weighting);
    Profile_Data.Profile_Weighting = weighting;
    // Set-up is repeated for each form, because what it has to check depends on the weighting
    // flag.
    ASSERT_TRUE(Set_Cost_Structure(s.cell, s.spg, s.atoms, reflex)) << Cost_Settings.Cost_Error_Text;
    float cost = 0.0f;
    Combined_Cost({}, cost);
    // Exact equality is meant: both slots hold the same computed number, not two close ones.
    EXPECT_EQ(Cost_Settings.Cost_Value[10], Cost_Settings.Cost_Value[11]);
    // The value counts with 0.25 and 0.75, so the total is the value itself.
    EXPECT_NEAR(cost, Cost_Settings.Cost_Value[10], 1e-5 * cost);
    double sum = 0.0;
    for (const auto& p : Profile_Data.Profile_Points) sum += p.Ycalc;
    EXPECT_NEAR(sum, Profile_Data.Sum_Profile_Observed, 1e-5 * sum);
  }
}

}  // namespace
}  // namespace tavelox::cost::test
