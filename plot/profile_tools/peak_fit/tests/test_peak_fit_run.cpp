// The fit runs on synthetic patterns (scripts/peak_fit): values and esds
// against scipy's least_squares(method='lm') on the same model, recovery of
// the values the pattern was made with, chi-square, the result files, the
// markers, the failure rule and the weights of points without variances;
// the width conversion of the resolution list against brentq and the FWHM
// of scipy's Voigt profile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/peak_fit/peak_fit_run.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "refine/job/tests/test_job_support.h"
#include "scattering/peaks.h"

namespace {

namespace pt = plot::profile_tools;
namespace fs = std::filesystem;

// The macro has to give an absolute path: the fixture changes the working directory before a test
// opens its data.
fs::path data(const std::string& name) { return fs::path(TAVELOX_TEST_DATA) / name; }

// One line of a reference file: the value the fit starts from, the value the pattern was made
// with, and scipy's result with its esd. The last two stay 0 for files read without fit columns.
struct Ref {
  double start = 0, truth = 0, value = 0, esd = 0;
};

std::map<std::string, Ref> read_reference(const std::string& name, bool with_fit, double* chi2 = nullptr) {
  std::ifstream in(data(name));
  std::map<std::string, Ref> out;
  for (std::string line; std::getline(in, line);) {
    // With its first two characters dropped, this comment line is read as three pairs of a word
    // and a number, and the third number is the reference chi-square. The line then goes on to the
    // test below and is skipped like other comments.
    if (line.rfind("# m ", 0) == 0 && chi2 != nullptr) {
      std::istringstream s(line.substr(2));
      std::string w;
      int m = 0, n = 0;
      s >> w >> m >> w >> n >> w >> *chi2;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string nm;
    Ref r;
    s >> nm >> r.start >> r.truth;
    if (with_fit) s >> r.value >> r.esd;
    out[nm] = r;
  }
  return out;
}

// Appends to profile 1 without emptying it, so a test that loads a second pattern must call
// Reset_Profile_Table first. The third column goes into Sigma as it stands and is a variance, not
// a standard deviation: the chi-square sum further down divides by it without squaring.
void load_pattern(const std::string& name, const std::string& scat_var) {
  std::ifstream in(data(name));
  pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    float x = 0, y = 0, v = 0;
    s >> x >> y >> v;
    p.X.push_back(x);
    p.Y.push_back(y);
    p.Sigma.push_back(v);
  }
  p.Npts = static_cast<int>(p.X.size());
  p.Sigma_Set = true;
  p.Title = "Synthetic test pattern";
  p.Scattering_Variable = scat_var;
  pt::Profile_Table().nperfiles = 1;
  pt::Profile_Table().Prf(1).Kind = "PRF";
}

class PeakFitRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::Clear_Peak_Fit_Data();
    pt::Reset_Peak_Fit_Data();
    pt::Reset_Search_State();
    pt::Reset_Peak_Fit_State();
    pt::Reset_Peak_Fit_Models();
    pt::Reset_Peak_Fit_Runs();
    pt::Reset_Profile_Table();
    tavelox::lsq::Reset_LSQ();
    tavelox::peaks::Reset_Peaks_State();
    tavelox::textio::Reset_Units();
    dir_ = fs::temp_directory_path() /
           ("peak_fit_run_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Runs write some files to the working directory, pelan_obscalc.xyy for one, so the test moves
    // into its own directory and remembers where it came from.
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    tavelox::textio::Reset_Units();
    // Leave the directory before removing it, otherwise the process would be left with a working
    // directory that no longer exists.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // The CW data as a set-up leaves it, from the start column.
  void set_up_cw(const std::map<std::string, Ref>& ref) {
    pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
    const float nodes[4] = {15.5f, 50.0f, 85.0f, 124.5f};
    fd.Nbac = 4;
    pt::N_Background_Points() = 4;
    for (int j = 0; j < 4; ++j) {
      pt::Background_Points().Position[static_cast<std::size_t>(j)] = nodes[j];
      pt::Background_Points().Intensity[static_cast<std::size_t>(j)] =
          static_cast<float>(ref.at("bg" + std::to_string(j + 1)).start);
      fd.Bkg_Flags[static_cast<std::size_t>(j)] = 1;
    }
    fd.Fit_Start.X = nodes[0];
    fd.Fit_End.X = nodes[3];
    fd.Lambda1 = fd.Lambda2 = 1.5406f;
    fd.Doublet = 0;
    fd.Lambda_Ratio = 1.0f;
    fd.Global_Par = {static_cast<float>(ref.at("U").start), static_cast<float>(ref.at("V").start),
                     static_cast<float>(ref.at("W").start), 0.0f, static_cast<float>(ref.at("Eta0").start), 0.0f};
    // Refined are U, V, W and Eta0. With four background points and a position and an intensity
    // for each of six peaks that makes 4 + 4 + 12 = 20 parameters, the 20 subtracted from the
    // number of points in the chi-square check.
    fd.Global_Flags = {1, 1, 1, 0, 1, 0};
    fd.Npeak = 6;
    for (int k = 0; k < 6; ++k) {
      pt::Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(k)];
      p.Position = static_cast<float>(ref.at("P" + std::to_string(k + 1)).start);
      p.Intensity = static_cast<float>(ref.at("I" + std::to_string(k + 1)).start);
      p.Use = 1;
      p.Flags = {1, 1, 0, 0, 0, 0};
    }
    pt::Fit_Parameter_Vector v;
    // The filler collects what was set above, so it has to come after it. The last argument, 0, is
    // the flag of the Kalph2/Kalph1 ratio, which stays fixed.
    const int np = pt::Fill_CW_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac, 0);
    pt::Copy_Parameter_Vector(v, np, pt::Peak_Fit_State());
    pt::Peak_Fit_Conditions().max_evals = 300;
  }

  // Parameter index (0-based) of a reference name in the CW vector.
  static int cw_index(const std::string& nm) {
    // The first nine slots are the global parameters in the order of the .pik file: ratio, two
    // asymmetries, U, V, W, Z, Eta0, X. Global_Par starts at U, so its index k is slot 3 + k.
    static const std::map<std::string, int> g = {{"U", 3}, {"V", 4}, {"W", 5}, {"Eta0", 7}};
    if (g.count(nm)) return g.at(nm);
    // Background names have to be caught before the general case, where stoi would be given g1 and
    // throw.
    if (nm.rfind("bg", 0) == 0) return 9 + std::stoi(nm.substr(2)) - 1;
    const int k = std::stoi(nm.substr(1)) - 1;
    // Four slots for each peak follow the nine global and four background ones, position first and
    // intensity second: P2 gives k = 1 and slot 9 + 4 + 4 = 17, I2 slot 18.
    return 9 + 4 + 4 * k + (nm[0] == 'P' ? 0 : 1);
  }

  fs::path dir_, previous_;
};

TEST_F(PeakFitRunFixture, ConstantWavelengthFitEqualsScipyAndRecoversTheTruth) {
  double ref_chi2 = 0;
  const auto ref = read_reference("cw_reference.txt", true, &ref_chi2);
  load_pattern("cw_pattern.txt", "2theta");
  // Another loaded profile stays where it is.
  pt::Profile_Table().Mono(2).Npts = 3;
  pt::Profile_Table().nperfiles = 2;
  set_up_cw(ref);
  const pt::Peak_Fit_Run_Result r = pt::Run_2Theta_Fit((dir_ / "synthetic.dat").string());
  ASSERT_FALSE(r.fit_failed) << r.final_message;
  EXPECT_TRUE(r.converged) << r.final_message;
  const auto& s = pt::Peak_Fit_State();
  for (const auto& [nm, e] : ref) {
    SCOPED_TRACE(nm);
    const auto i = static_cast<std::size_t>(cw_index(nm));
    // The tolerances are fractions of scipy's esd, so they suit parameters of very different size:
    // a twentieth of it for the values and a fiftieth for the esds. The distance to the truth may
    // be three esds.
    EXPECT_NEAR(s.values[i], e.value, 0.05 * e.esd);
    EXPECT_NEAR(s.std_devs[i], e.esd, 0.02 * e.esd);
    if (nm.rfind("bg", 0) != 0 && nm != "Eta0") {
      EXPECT_NEAR(s.values[i], e.truth, 3.0 * e.esd);
    }
  }
  // chi2 = sum r^2 / (m - n), from the pattern and its calculated curve.
  const pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
  double sum = 0;
  int m = 0;
  for (int i = 0; i < p.Npts; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    // Both comparisons are strict, so a point exactly at 15.5 or 124.5 is not part of the fit; the
    // count m must agree with the run's own.
    if (!(p.X[ui] > 15.5f && p.X[ui] < 124.5f)) {
      EXPECT_EQ(p.Ycalc[ui], p.Y[ui]) << "outside the range the curve is the observed one";
      continue;
    }
    sum += std::pow(p.Y[ui] - p.Ycalc[ui], 2) / p.Sigma[ui];
    ++m;
  }
  EXPECT_EQ(m, r.m);
  EXPECT_NEAR(r.chi2, sum / (m - 20), 1e-4 * r.chi2);
  EXPECT_NEAR(r.chi2, ref_chi2, 1e-3 * ref_chi2);
  // Markers, the other profile, the written back values and the files.
  const pt::PRF_Profile_Type& prf = pt::Profile_Table().Prf(1);
  EXPECT_EQ(prf.Nref, 6);
  ASSERT_EQ(prf.Refl_Label.size(), 6u);
  EXPECT_EQ(prf.Refl_Label[0].trimmed(), "Peak #   1");
  EXPECT_EQ(prf.Refl_Phase.size(), 6u);
  // The third peak starts at slot 9 + 4 + 2 * 4 = 21, so the markers have to stand at the refined
  // positions, not at the start values.
  EXPECT_FLOAT_EQ(prf.Refl_Pos[2], s.values[9 + 4 + 8]);
  EXPECT_EQ(pt::Profile_Table().nperfiles, 2);
  EXPECT_EQ(pt::Profile_Table().Mono(2).Npts, 3);
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Fit_Peaks[3].Position, s.values[9 + 4 + 12]);
  EXPECT_TRUE(pt::Peak_Fit_Data().Intensities_Fitted);
  EXPECT_TRUE(fs::exists(dir_ / "synthetic_pf.out"));
  EXPECT_TRUE(fs::exists(dir_ / "synthetic-0155-1245.pik"));
  EXPECT_FALSE(r.info_lines.empty());
  EXPECT_NE(r.info_message.find(" => Final   Chi2:"), std::string::npos);
}

TEST_F(PeakFitRunFixture, PointsWithoutVariancesAreWeightedByTheirCounts) {
  const auto ref = read_reference("cw_reference.txt", true);
  load_pattern("cw_pattern.txt", "2theta");
  set_up_cw(ref);
  const pt::Peak_Fit_Run_Result with = pt::Run_2Theta_Fit((dir_ / "a.dat").string());
  const auto values = pt::Peak_Fit_State().values;
  // The same pattern without its variances (the file's variances are max(Y, 1)).
  pt::Reset_Peak_Fit_State();
  pt::Profile_Table().Mono(1).Sigma_Set = false;
  // Set up again from the start column: the first run wrote its refined values into the fit data,
  // and starting from the solution would make the comparison say little.
  set_up_cw(ref);
  const pt::Peak_Fit_Run_Result without = pt::Run_2Theta_Fit((dir_ / "b.dat").string());
  EXPECT_FLOAT_EQ(with.chi2, without.chi2);
  for (std::size_t i = 0; i < 33; ++i) EXPECT_FLOAT_EQ(values[i], pt::Peak_Fit_State().values[i]) << i;
  // Zero variances too.
  pt::Reset_Peak_Fit_State();
  auto& p = pt::Profile_Table().Mono(1);
  p.Sigma_Set = true;
  // Points below one count get a variance of 0, which would give an infinite weight if the fit
  // divided by it; a finite chi-square shows that it does not.
  for (std::size_t i = 0; i < p.Sigma.size(); ++i) p.Sigma[i] = p.Y[i] >= 1.0f ? p.Sigma[i] : 0.0f;
  set_up_cw(ref);
  EXPECT_TRUE(std::isfinite(pt::Run_2Theta_Fit((dir_ / "c.dat").string()).chi2));
}

TEST_F(PeakFitRunFixture, AFailedFitChangesNothingButItsListing) {
  const auto ref = read_reference("cw_reference.txt", true);
  struct Row {
    std::string name, message;
  };
  for (const Row& row : std::vector<Row>{{"fewpoints", "Improper input"}, {"notanumber", ""}}) {
    SCOPED_TRACE(row.name);
    // load_pattern appends, so without this the second row would hold the pattern twice.
    pt::Reset_Profile_Table();
    pt::Reset_Peak_Fit_State();
    load_pattern("cw_pattern.txt", "2theta");
    set_up_cw(ref);
    if (row.name == "fewpoints") {
      // Fewer points inside the range than refined parameters.
      pt::Peak_Fit_Data().Fit_End.X = 15.7f;
    } else {
      // A point that makes every residual sum a NaN.
      pt::Profile_Table().Mono(1).Y[1000] = std::nanf("");
    }
    // Copies taken after the set-up and before the run, to show what a failed fit must leave
    // alone: the vector, the first peak and a background value.
    const auto before = pt::Peak_Fit_State().values;
    const auto fit_before = pt::Peak_Fit_Data().Fit_Peaks[0];
    const float bg_before = pt::Background_Points().Intensity[1];
    const pt::Peak_Fit_Run_Result r = pt::Run_2Theta_Fit((dir_ / (row.name + ".dat")).string());
    EXPECT_TRUE(r.fit_failed);
    EXPECT_NE(r.final_message.find(row.message), std::string::npos) << r.final_message;
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(pt::Peak_Fit_State().values[i], before[i]) << i;
    EXPECT_EQ(pt::Peak_Fit_Data().Fit_Peaks[0].Position, fit_before.Position);
    EXPECT_EQ(pt::Background_Points().Intensity[1], bg_before);
    EXPECT_FALSE(pt::Profile_Table().Mono(1).Ycalc_Set);
    EXPECT_EQ(pt::Profile_Table().Prf(1).Nref, 0);
    EXPECT_FALSE(pt::Peak_Fit_Data().Intensities_Fitted);
    for (const auto& e : fs::directory_iterator(dir_)) EXPECT_NE(e.path().extension(), ".pik") << e.path();
    // The listing is the exception: it is written for a failed fit too and has to say that nothing
    // else was changed.
    std::ifstream in(dir_ / (row.name + "_pf.out"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" => The fit failed: parameters, calculated profile and peak file are unchanged."),
              std::string::npos);
  }
}

TEST_F(PeakFitRunFixture, ResolutionListAndPeakCurvesOfTwoRuns) {
  const auto ref = read_reference("cw_reference.txt", true);
  load_pattern("cw_pattern.txt", "2theta");
  // Both passes start from the same values and so give the same resolution rows. The second run
  // extends the resolution list, but it replaces the .xyy file and the peak curves.
  for (int run = 0; run < 2; ++run) {
    pt::Reset_Peak_Fit_State();
    set_up_cw(ref);
    pt::Peak_Fit_Data().Create_IRF = true;
    pt::Peak_Fit_Data().Plot_Individual_Peaks = true;
    const pt::Peak_Fit_Run_Result r = pt::Run_2Theta_Fit("irfdata.dat");
    ASSERT_FALSE(r.fit_failed) << r.final_message;
    EXPECT_EQ(r.irf_file, "irfdata_pf.irf");
  }
  std::ifstream in(dir_ / "irfdata_pf.irf");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The second run adds its lines below the first's; the count on line 2
  // stays that of the run that made the file.
  ASSERT_EQ(lines.size(), 14u);
  // Fourteen lines are two header lines and six rows from each of the two runs; rows k and k + 6
  // belong to the same peak.
  EXPECT_EQ(lines[0], "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L");
  EXPECT_EQ(lines[1], "       6    <<<< Include number of points in the following list");
  for (std::size_t k = 2; k < 8; ++k) EXPECT_EQ(lines[k], lines[k + 6]) << k;
  // The refinement program's reader takes the list as a table of kind 8.
  refine::job::Pattern(1).Res = 8;
  refine::job::Pattern(1).Uni = 0;
  refine::job::Job().Files.Resolution_File_Names[0] = "irfdata_pf.irf";
  refine::job::Read_Resolution_File(1);
  ASSERT_FALSE(refine::job::Job().Front_End.Run_Error_Flag) << refine::job::test::run_error();
  const refine::job::Resolution_Tables& t = refine::job::Resolution(1);
  ASSERT_EQ(t.Row_Count, 6);
  const auto& s = pt::Peak_Fit_State();
  EXPECT_NEAR(t.Table[0].X, s.values[13], 1e-6);
  EXPECT_NEAR(t.Table[5].X, s.values[13 + 20], 1e-5);
  EXPECT_FLOAT_EQ(t.Table[5].S_L, 0.0f);
  // Peak curves in slots 2..7 and the side-by-side file.
  pt::Profile_Table_Type& tb = pt::Profile_Table();
  // The pattern in slot 1 and six peaks make 7, after two runs as after one: the second run uses
  // the same slots again.
  EXPECT_EQ(tb.nperfiles, 7);
  EXPECT_EQ(tb.Prf(2).Filename.trimmed(), "Peak_number:  1");
  const pt::Diffraction_Pattern_Type& p1 = tb.Mono(1);
  // Finds the first measured point at or above the refined position of peak 1. There the curve of
  // that peak has to carry the calculated total to within one percent, and the second peak's curve
  // has to stay below a tenth of it.
  std::size_t at = 0;
  while (p1.X[at] < s.values[13]) ++at;
  EXPECT_NEAR(tb.Mono(2).Y[at], p1.Ycalc[at], 0.01 * p1.Ycalc[at]);
  EXPECT_LT(tb.Mono(3).Y[at], 0.1f * tb.Mono(2).Y[at]);  // the second peak is far: background only
  std::ifstream xyy(dir_ / "pelan_obscalc.xyy");
  int n = 0;
  std::string first;
  for (std::string l; std::getline(xyy, l); ++n)
    if (n == 0) first = l;
  EXPECT_EQ(n, p1.Npts);
  EXPECT_EQ(first.size(), 12u * 9u);
}

// A resolution file already there (completed by hand, without its last
// line end, with Windows line ends) keeps every byte; the run's lines, the
// same as those of a new file, follow it, and no header is added.
TEST_F(PeakFitRunFixture, AnExistingResolutionFileKeepsEveryByteAndGetsTheNewLinesBelow) {
  const auto ref = read_reference("cw_reference.txt", true);
  load_pattern("cw_pattern.txt", "2theta");
  // Each call starts the fit from the same values, so the rows written for one data file can be
  // expected for another, and what varies is the content the resolution file had before.
  const auto run = [&](const std::string& data_file) {
    pt::Reset_Peak_Fit_State();
    set_up_cw(ref);
    pt::Peak_Fit_Data().Create_IRF = true;
    const pt::Peak_Fit_Run_Result r = pt::Run_2Theta_Fit(data_file);
    EXPECT_FALSE(r.fit_failed) << r.final_message;
    EXPECT_TRUE(r.unwritten.empty());
  };
  const auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  run("fresh.dat");
  const std::string fresh = slurp(dir_ / "fresh_pf.irf");
  const std::string head =
      "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L\n"
      "       6    <<<< Include number of points in the following list\n";
  // This has to stop the test on failure: substr below throws if the file is shorter than the
  // header.
  ASSERT_EQ(fresh.compare(0, head.size(), head), 0) << fresh;
  const std::string rows = fresh.substr(head.size());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 6);
  struct Row {
    // The run must insert joint between the old bytes and its rows: a line end when the old text
    // lacks one, otherwise nothing.
    std::string name, before, joint;
  };
  // CompletedByHand brings its own count of 2, which stays 2 after six rows have been added;
  // existing bytes are not touched even to keep that count in step.
  const std::vector<Row> cases = {
      {"CompletedByHand",
       "! My instrument, completed by hand\nJOBT  X-rays\nIRESO 8\n" + head.substr(0, head.find('\n') + 1) +
           "       2    <<<< Include number of points in the following list\n"
           "    28.400349     0.058711    0.024371    0.000000    0.000000\n"
           "    39.699394     0.059262    0.027036    0.000000    0.000000\n",
       ""},
      {"NoLastLineEnd", "JOBT  X-rays\nIRESO 8", "\n"},
      {"WindowsLineEnds", "JOBT  X-rays\r\nIRESO 8\r\n", ""},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(dir_ / (c.name + "_pf.irf"), std::ios::binary);
      out << c.before;
    }
    run(c.name + ".dat");
    EXPECT_EQ(slurp(dir_ / (c.name + "_pf.irf")), c.before + c.joint + rows);
  }
}

TEST_F(PeakFitRunFixture, SymmetricSinglePeaksAgreeWithFityk) {
  std::ifstream in(data("fityk_reference.txt"));
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    int k = 0;
    double c0 = 0, h0 = 0, e0 = 0, i0 = 0, height = 0, center = 0, hwhm = 0, shape = 0;
    ls >> k >> c0 >> h0 >> e0 >> i0 >> height >> center >> hwhm >> shape;
    SCOPED_TRACE(k);
    pt::Reset_Profile_Table();
    pt::Reset_Peak_Fit_State();
    load_pattern("fityk_peak_" + std::to_string(k) + ".txt", "2theta");
    const pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
    pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
    fd.Nbac = 2;
    pt::Background_Points().Position[0] = p.X.front();
    pt::Background_Points().Position[1] = p.X.back();
    pt::Background_Points().Intensity[0] = p.Y.front();
    pt::Background_Points().Intensity[1] = p.Y.back();
    fd.Bkg_Flags[0] = fd.Bkg_Flags[1] = 1;
    fd.Fit_Start.X = p.X.front();
    fd.Fit_End.X = p.X.back();
    fd.Doublet = 0;
    fd.Lambda_Ratio = 1.0f;
    // Width W alone: FWHM = sqrt(W); eta0 alone.
    fd.Global_Par = {0.0f, 0.0f, static_cast<float>(h0 * h0), 0.0f, static_cast<float>(e0), 0.0f};
    fd.Global_Flags = {0, 0, 1, 0, 1, 0};
    fd.Npeak = 1;
    fd.Fit_Peaks[0].Position = static_cast<float>(c0);
    fd.Fit_Peaks[0].Intensity = static_cast<float>(i0);
    fd.Fit_Peaks[0].Use = 1;
    fd.Fit_Peaks[0].Flags = {1, 1, 0, 0, 0, 0};
    pt::Fit_Parameter_Vector v;
    const int np = pt::Fill_CW_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac, 0);
    pt::Copy_Parameter_Vector(v, np, pt::Peak_Fit_State());
    pt::Peak_Fit_Conditions().max_evals = 300;
    const pt::Peak_Fit_Run_Result r = pt::Run_2Theta_Fit((dir_ / ("single" + std::to_string(k) + ".dat")).string());
    ASSERT_FALSE(r.fit_failed) << r.final_message;
    const auto& s = pt::Peak_Fit_State();
    // W is slot 5 and Eta0 slot 7. With two background points the peak starts at 9 + 2 = 11:
    // position in 11, intensity in 12.
    const double H = std::sqrt(static_cast<double>(s.values[5]));
    const double eta = s.values[7];
    // The intensity is an area, so the height is that area times the profile's central value for
    // unit area and unit width, divided by the full width. With eta = 0.5 the factor is 0.5 *
    // 0.93943727 + 0.5 * 0.63661975 = 0.788.
    const double ours_height = s.values[12] * ((1.0 - eta) * 0.93943727 + eta * 0.63661975) / H;
    EXPECT_NEAR(s.values[11], center, 1e-3);
    EXPECT_NEAR(H, 2.0 * hwhm, 1e-3 * 2.0 * hwhm);
    EXPECT_NEAR(ours_height, height, 1e-3 * height);
    // fityk's shape mixes heights, ours areas: s = eta L(0) / ((1 - eta) G(0) + eta L(0)).
    const double ours_shape = eta * 0.63661975 / ((1.0 - eta) * 0.93943727 + eta * 0.63661975);
    EXPECT_NEAR(ours_shape, shape, 1e-3);
    ++rows;
  }
  // Without this a reference file with no data lines would pass, since the loop would check
  // nothing.
  EXPECT_EQ(rows, 3);
}

TEST_F(PeakFitRunFixture, TimeOfFlightFitRecoversAlphaBetaAndWidths) {
  const auto ref = read_reference("tof_truth.txt", false);
  load_pattern("tof_pattern.txt", "tof");
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  const float nodes[3] = {9200.0f, 10000.0f, 10900.0f};
  fd.Nbac = 3;
  for (int j = 0; j < 3; ++j) {
    pt::Background_Points().Position[static_cast<std::size_t>(j)] = nodes[j];
    pt::Background_Points().Intensity[static_cast<std::size_t>(j)] =
        static_cast<float>(ref.at("bg" + std::to_string(j + 1)).start);
    fd.Bkg_Flags[static_cast<std::size_t>(j)] = 1;
  }
  fd.Fit_Start.X = nodes[0];
  fd.Fit_End.X = nodes[2];
  fd.d2tof = 6000.0f;
  // The order is that of the .pik file: alpha, beta, Sig-2, Sig-1, Sig-0, Eta. Sig-2 and Eta are
  // held at 0 by their flags.
  fd.Global_Par = {static_cast<float>(ref.at("alpha").start), static_cast<float>(ref.at("beta").start), 0.0f,
                   static_cast<float>(ref.at("Sig1").start), static_cast<float>(ref.at("Sig0").start), 0.0f};
  fd.Global_Flags = {1, 1, 0, 1, 1, 0};
  fd.Npeak = 3;
  for (int k = 0; k < 3; ++k) {
    pt::Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(k)];
    p.Position = static_cast<float>(ref.at("P" + std::to_string(k + 1)).start);
    p.Intensity = static_cast<float>(ref.at("I" + std::to_string(k + 1)).start);
    p.Use = 1;
    p.Flags = {1, 1, 0, 0, 0, 0};
  }
  pt::Fit_Parameter_Vector v;
  const int np = pt::Fill_TOF_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac);
  pt::Copy_Parameter_Vector(v, np, pt::Peak_Fit_State());
  pt::Peak_Fit_Conditions().max_evals = 300;
  const pt::Peak_Fit_Run_Result r = pt::Run_TOF_Fit((dir_ / "tofbank.dat").string());
  ASSERT_FALSE(r.fit_failed) << r.final_message;
  EXPECT_TRUE(r.converged) << r.final_message;
  const auto& s = pt::Peak_Fit_State();
  // Six global and three background slots put the first peak at 9, and with six slots to a peak
  // the second follows at 15.
  const std::map<std::string, int> index = {{"alpha", 0}, {"beta", 1}, {"Sig1", 3}, {"Sig0", 4},
                                            {"P1", 9},    {"I1", 10},  {"P2", 15},  {"I2", 16}};
  for (const auto& [nm, i] : index) {
    SCOPED_TRACE(nm);
    const auto ui = static_cast<std::size_t>(i);
    // The reference for this pattern has no fitted values, so the margin comes from the run's own
    // esds, which therefore have to be positive first.
    EXPECT_GT(s.std_devs[ui], 0.0f);
    EXPECT_NEAR(s.values[ui], ref.at(nm).truth, 3.0 * s.std_devs[ui]);
  }
  // With weights of one over the variance, a model that describes the pattern gives a chi-square
  // near 1 per degree of freedom.
  EXPECT_NEAR(r.chi2, 1.0, 0.15);
  EXPECT_TRUE(fs::exists(dir_ / "tofbank.pik"));
  EXPECT_TRUE(fs::exists(dir_ / "tofbank_pf.out"));
  EXPECT_TRUE(r.show_background);
}

TEST_F(PeakFitRunFixture, WidthConversionEqualsBrentqAndTheVoigtWidth) {
  std::ifstream in(data("irf_widths.txt"));
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double H = 0, eta = 0, q = 0, HG = 0, HL = 0, fw = 0;
    s >> H >> eta >> q >> HG >> HL >> fw;
    SCOPED_TRACE(eta);
    // No width can be negative, so an output that the function leaves unset fails the checks.
    float hg = -1, hl = -1;
    ASSERT_TRUE(pt::TCH_Widths_From_PV(static_cast<float>(H), static_cast<float>(eta), hg, hl));
    EXPECT_NEAR(hl, HL, 2e-6);
    EXPECT_NEAR(hg, HG, 2e-6);
    // Compares two numbers of the reference file and does not use the function's results: it shows
    // that the widths in the table describe a Voigt profile of about the width H.
    EXPECT_NEAR(fw, H, 0.01 * H);  // the Voigt at the inverted widths has the width H
    ++rows;
  }
  EXPECT_GT(rows, 0);
  float hg = 0, hl = 0;
  EXPECT_FALSE(pt::TCH_Widths_From_PV(0.1f, 1.2f, hg, hl));
  EXPECT_FALSE(pt::TCH_Widths_From_PV(0.1f, -0.1f, hg, hl));
  EXPECT_FALSE(pt::TCH_Widths_From_PV(0.0f, 0.5f, hg, hl));
  bool bracketed = true;
  // The function is 1 at one end and 2 at the other, so there is no sign change to start from. The
  // flag begins as true, so the call itself has to clear it.
  pt::Find_Root_Brent([](float x) { return x * x + 1.0f; }, 0.0f, 1.0f, 1e-6f, bracketed);
  EXPECT_FALSE(bracketed);
}

}  // namespace
