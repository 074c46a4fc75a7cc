// The powder-profile CIF: whole blocks of a table of patterns against
// committed fixtures (parsed with gemmi and PyCifRW by
// scripts/results/cif_check_profile.py, which compares the point loop with
// Y, sqrt(VAR), YC and BK of the points outside the excluded region and the
// reflection rows with the in-range reflections), and the edge cases.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/job/job_run_files.h"
#include "refine/results/results_cif.h"
#include "refine/results/tests/test_results_cif_support.h"

namespace refine::results {
namespace {

struct Profile_Case {
  std::string name;
  int job = 0, uni = 0;
  std::string code = "pattern_a";
};
void PrintTo(const Profile_Case& c, std::ostream* os) { *os << c.name; }

// Ten points from 10 in steps of 0.5 (2theta; microseconds / 1000 of them for
// the other kinds), an excluded region 11..12 (points 3..5 with both
// limits), five reflections: in range, below the range, in range, in the
// excluded region, and a satellite (1 2 0)+k of phase 2 with k = (0 0 1/2).
void prepare(const Profile_Case& c, int n = 1, int npatt = 1) {
  auto& jb = job::Job();
  if (n == 1) {
    cif_test::Phase_Spec p1, p2;
    p1.name = "phase one";
    p1.symbol = "P m -3 m";
    p1.cell = {4, 4, 4, 90, 90, 90};
    p2 = p1;
    p2.name = "magnetic";
    cif_test::build_job({p1, p2}, npatt);
    job::Phase(2).Nvk = 1;
    codes::Vector(2, 1).K[2].Value = 0.5f;
  }
  jb.Files.Data_File_Names[static_cast<std::size_t>(n - 1)] = c.code;
  auto& pc = job::Pattern(n);
  pc.Job = c.job;
  pc.Uni = c.uni;
  pc.Lambda1 = 1.5406f;
  pc.Thmin = 10.0f;
  pc.Step = 0.5f;
  pc.Thmax = 14.5f;
  pc.Nex = 1;
  pc.Excl_Low[0] = 11.0f;
  pc.Excl_High[0] = 12.0f;
  pc.Dtt1_Eff = 2.0f;
  job::Resolution(n).Zero_i = 0.5f;
  job::Global_Slot(n, 1).Value = 0.05f;
  auto& st = cycle::Pattern_Statistics(n);
  st.All.Rp = 12.3456f;
  st.All.Rwp = 14.1f;
  st.All.Rexp = 7.7f;
  st.All.Rp_Conv = 21.0f;
  st.All.Rwp_Conv = 23.5f;
  st.All.Rexp_Conv = 12.25f;
  st.All.Chi2 = 3.353f;
  st.Bragg.Chi2 = 3.9f;
  auto& a = jb.Arrays;
  jb.Sizes.NPTS[static_cast<std::size_t>(n - 1)] = 10;
  for (int i = 1; i <= 10; ++i) {
    const auto I = static_cast<std::size_t>(i - 1), N = static_cast<std::size_t>(n - 1);
    a.TXV(I, N) = 10.0f + 0.5f * static_cast<float>(i - 1);
    a.Y(I, N) = 100.0f + 10.0f * static_cast<float>(i);
    a.VAR(I, N) = a.Y(I, N) * 1.21f;
    a.YC(I, N) = 98.5f + 10.0f * static_cast<float>(i);
    a.BK(I, N) = 50.25f - static_cast<float>(i);
  }
  files_test::Refl r;
  const std::vector<std::array<float, 7>> rows = {
      // phase h k l mult position d
      {1, 1, 0, 0, 6, 10.5f, 4.0f}, {1, 1, 1, 0, 12, 9.0f, 2.828f}, {1, 1, 1, 1, 8, 13.0f, 2.309f},
      {1, 2, 0, 0, 6, 11.5f, 2.0f}, {2, 1, 2, 0, 24, 13.5f, 1.789f}};
  job::Phase_Pattern(1, n).Nrefl = 4;
  job::Phase_Pattern(2, n).Nrefl = 1;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    r.phase = static_cast<int>(rows[j][0]);
    r.h = static_cast<int>(rows[j][1]), r.k = static_cast<int>(rows[j][2]), r.l = static_cast<int>(rows[j][3]);
    r.mult = static_cast<int>(rows[j][4]);
    r.pos = rows[j][5];
    r.d = rows[j][6];
    files_test::set_reflection(n, static_cast<int>(j) + 1, r);
    const auto J = j, N = static_cast<std::size_t>(n - 1);
    a.FOBS(J, N) = 1000.0f + 111.0f * static_cast<float>(j);
    a.FF(J, N) = 990.0f + 110.0f * static_cast<float>(j);
    a.FHASEN(J, N) = j % 2 == 0 ? 0.0f : 3.14159265f;
    a.IHKL(J, N) = r.phase == 2 ? 1 : 0;
  }
}

std::vector<Profile_Case> cases() {
  return {{"xray_2theta", 0, 0},
          {"neutron_2theta", 1, 0},
          {"tof_neutron", -1, 1},
          {"energy_dispersive", 0, 2},
          {"blank_code", 0, 0, "   "},
          {"long_code", 1, 0, std::string(45, 'a') + " " + std::string(44, 'b')}};
}

class Cif_Profile_Files : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Profile_Case> {};

TEST_P(Cif_Profile_Files, MatchFixtureParsedByReferenceReaders) {
  const Profile_Case& c = GetParam();
  prepare(c);
  ASSERT_TRUE(Write_Powder_Profile_CIF("prof.cif", 1));
  cif_test::expect_matches_fixture("prof.cif", "cif_profile_" + c.name + ".cif");
}

INSTANTIATE_TEST_SUITE_P(Table, Cif_Profile_Files, ::testing::ValuesIn(cases()),
                         [](const auto& i) { return i.param.name; });

class Cif_Profile : public job::test::Temp_Dir_Test {};

// Two patterns with one data code: the second call appends a second block,
// named apart from the first; the file is complete after each call.
TEST_F(Cif_Profile, TwoPatternsSharingADataCodeAppend) {
  const Profile_Case c{"shared", 0, 0, "same"};
  prepare(c, 1, 2);
  prepare(c, 2, 2);
  ASSERT_TRUE(Write_Powder_Profile_CIF("same_prof.cif", 1));
  const auto first = cif_test::read_lines("same_prof.cif");
  ASSERT_TRUE(Write_Powder_Profile_CIF("same_prof.cif", 2));
  cif_test::expect_matches_fixture("same_prof.cif", "cif_profile_two_patterns_shared.cif");
  const auto both = cif_test::read_lines("same_prof.cif");
  ASSERT_GT(both.size(), first.size());
  std::vector<std::string> blocks;
  for (const auto& l : both)
    if (l.rfind("data_", 0) == 0) blocks.push_back(l);
  EXPECT_EQ(blocks, (std::vector<std::string>{"data_same", "data_same_2"}));
  EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
}

// The point ids skip the excluded points 3..5 (limits inclusive); the
// count follows the last point line; the reflection rows are the in-range
// ones with the satellite's indices as reals.
TEST_F(Cif_Profile, PointAndReflectionRows) {
  prepare({"rows", 0, 0});
  ASSERT_TRUE(Write_Powder_Profile_CIF("rows.cif", 1));
  const auto lines = cif_test::read_lines("rows.cif");
  std::vector<int> ids;
  std::vector<std::string> refl;
  bool in_points = false, in_refl = false;
  for (const auto& l : lines) {
    if (l.rfind("_pd_proc_intensity_bkg_calc", 0) == 0) in_points = true;
    if (l.rfind("_pd_proc_number_of_points", 0) == 0) {
      in_points = false;
      EXPECT_EQ(l, "_pd_proc_number_of_points      7");
    }
    if (in_points && l.size() == 132) ids.push_back(std::stoi(l.substr(0, 6)));
    if (l.rfind("      _refln_d_spacing", 0) == 0) {
      in_refl = true;
      continue;
    }
    if (in_refl && l == " ") in_refl = false;
    if (in_refl) refl.push_back(l);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 6, 7, 8, 9, 10}));
  ASSERT_EQ(refl.size(), 3u);
  EXPECT_EQ(refl[0], "   1   0   0  6  1  o       1000.0000      990.0000    0.00   4.00000");
  EXPECT_EQ(refl[2].substr(0, 21), "   1.00   2.00   0.50");
  const auto first_point = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("     1", 0) == 0; });
  ASSERT_NE(first_point, lines.end());
  // Column 21 holds the leading blank of the value(esd) text; sqrt(121) = 11.5.
  EXPECT_EQ(first_point->substr(0, 29), "     1     9.9500    110(12) ");
}

// A Ka1/Ka2 doublet stores each reflection twice, the copy of the second
// wavelength (code 2) with no observed value of its own: the list holds each
// reflection once, with its first-wavelength values.
TEST_F(Cif_Profile, DoubletReflectionsListedOnce) {
  prepare({"doublet", 0, 0});
  auto& a = job::Job().Arrays;
  files_test::Refl r;
  r.phase = 1, r.code = 2, r.h = 1, r.k = 0, r.l = 0, r.mult = 6, r.pos = 10.55f, r.d = 4.0f;
  files_test::set_reflection(1, 6, r);
  a.FOBS(5, 0) = 0.0f;
  a.FF(5, 0) = 990.0f;
  job::Phase_Pattern(1, 1).Nrefl = 5;
  ASSERT_TRUE(Write_Powder_Profile_CIF("doublet.cif", 1));
  const auto rows = cif_test::lines_between(cif_test::read_lines("doublet.cif"), "      _refln_d_spacing", " ");
  ASSERT_EQ(rows.size(), 4u);  // the heading line and the three reflections in range
  EXPECT_EQ(rows[1], "   1   0   0  6  1  o       1000.0000      990.0000    0.00   4.00000");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::istringstream w(rows[i]);
    std::string h, k, l, m, ph, o, fobs;
    w >> h >> k >> l >> m >> ph >> o >> fobs;
    EXPECT_NE(fobs, "0.0000") << rows[i];
  }
}

// The agreement factors, kept in percent, are written as the fractions that
// CIF items take (12.3456 % is 0.123456).
TEST_F(Cif_Profile, AgreementFactorsAreFractions) {
  prepare({"fractions", 0, 0});
  ASSERT_TRUE(Write_Powder_Profile_CIF("fractions.cif", 1));
  const auto lines = cif_test::read_lines("fractions.cif");
  const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("_pd_proc_ls_prof_R_factor              0.123456"));
  EXPECT_TRUE(has("_pd_proc_ls_prof_cwR_expected           0.122500"));
  EXPECT_TRUE(has("_pd_proc_ls_prof_chi2                 3.3530"));  // chi-square stays as it is
}

TEST_F(Cif_Profile, ProbeLinesByJob) {
  struct Case {
    int job;
    std::string probe;
  };
  for (const Case& c : std::vector<Case>{{0, "x-rays "}, {2, "x-rays "}, {1, "neutrons "}, {3, "neutrons "},
                                         {4, "electrons "}, {-4, "electrons "}, {-1, ""}}) {
    SCOPED_TRACE(c.job);
    Reset_Cif_Writers();
    prepare({"probe", c.job, 1});
    ASSERT_TRUE(Write_Powder_Profile_CIF("probe.cif", 1));
    std::string got;
    for (const auto& l : cif_test::read_lines("probe.cif"))
      if (l.rfind("_diffrn_radiation_probe", 0) == 0) got = l.substr(39);
    EXPECT_EQ(got, c.probe);
  }
}

TEST_F(Cif_Profile, FileThatCannotBeCreatedIsTheJobsFailure) {
  prepare({"bad", 0, 0});
  job::test::recorder().clear();
  EXPECT_FALSE(Write_Powder_Profile_CIF("missing_dir/p.cif", 1));
  // The job's first failed file: the stop says it.
  EXPECT_NE(job::Take_Result_File_Failure().find("missing_dir/p.cif"), std::string::npos);
}

}  // namespace
}  // namespace refine::results
