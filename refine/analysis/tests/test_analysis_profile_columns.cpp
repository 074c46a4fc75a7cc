// The column layouts of the profile file: the scale and decimals (with the
// difference column kept inside its field), goldens of both layouts checked
// by hand, the columns a plotting-program parser recovered from those goldens
// (scripts/analysis/profile_parse.py, numpy), the layout switch, the phase
// count lines, tick rows of phases 9..16, the title rules and the reflection
// positions against cctbx's two_theta (scripts/analysis/profile_two_theta.py).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {
namespace {

namespace tx = tavelox::textio;
const std::string kData = TAVELOX_TEST_DATA;

// ---------------------------------------------------------------------------
// Scale, decimals and tick step.
// ---------------------------------------------------------------------------
struct Scale_Case {
  const char* name;
  float ymax, lowest, highest;
  float scale;
  int decimals;
  int tick;
};
void PrintTo(const Scale_Case& c, std::ostream* os) {
  *os << c.name << " (ymax " << c.ymax << ", lowest " << c.lowest << ")";
}

class ProfileColumnScale : public ::testing::TestWithParam<Scale_Case> {};

TEST_P(ProfileColumnScale, ScaleDecimalsAndTick) {
  const Scale_Case& c = GetParam();
  const Profile_Column_Format f = Profile_Column_Scale(c.ymax, c.lowest, c.highest);
  EXPECT_FLOAT_EQ(f.Scale, c.scale);
  EXPECT_EQ(f.Decimals, c.decimals);
  EXPECT_EQ(f.Tick, c.tick);
  // Every extreme written fits its F8.d field.
  for (float v : {c.lowest * f.Scale, c.highest * f.Scale})
    EXPECT_EQ(tx::fmt_f(v, 8, f.Decimals).find('*'), std::string::npos) << v;
}

// The lowest difference is D - a/4 with Yobs 0 and Ycalc at the maximum: -1.25 a.
const Scale_Case kScaleCases[] = {
    {"ymax_2p5e7", 2.5e7f, 0.0f, 2.5e7f, 0.01f, 0, 15625},
    {"ymax_100", 100.0f, 0.0f, 100.0f, 1.0f, 3, 6},
    {"ymax_99p99", 99.99f, 0.0f, 99.99f, 1.0f, 4, 6},
    {"ymax_0", 0.0f, 0.0f, 0.0f, 1.0f, 4, 0},
    {"difference_at_100_keeps_3", 100.0f, -125.0f, 100.0f, 1.0f, 3, 6},
    {"difference_at_99p99_drops_to_3", 99.99f, -124.9875f, 99.99f, 1.0f, 3, 6},
    {"difference_at_9999_drops_to_1", 9999.0f, -12498.75f, 9999.0f, 1.0f, 1, 624},
    {"difference_at_999000_scales_once_more", 999000.0f, -1248750.0f, 999000.0f, 0.1f, 0, 6243},
};
INSTANTIATE_TEST_SUITE_P(Cases, ProfileColumnScale, ::testing::ValuesIn(kScaleCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Written files.
// ---------------------------------------------------------------------------
class ProfileColumns : public test::Analysis_File_Test {
 protected:
  // Five points on 20.00 .. 20.20 with the excluded region [20.0, 20.1]
  // (two points on its limits), phase 1 with two reflections, phase 2 with
  // one of propagation vector 1.
  void small_job(int prf) {
    test::prepare_job({});
    auto& pc = job::Pattern(1);
    pc.Uni = 0;
    pc.Lambda1 = 1.54056f;
    pc.Lambda2 = 1.54439f;
    pc.Prf = prf;
    pc.Nex = 1;
    pc.Excl_Low[0] = 20.0f;
    pc.Excl_High[0] = 20.1f;
    job::Global_Slot(1, 1).Value = 0.01f;
    job::Global_Slot(1, 2).Value = 0.02f;
    job::Global_Slot(1, 3).Value = -0.01f;
    job::Phase(2).Nvk = 1;
    codes::Vector(2, 1).K[0].Value = 0.5f;
    test::set_points(1, {20.0f, 20.05f, 20.1f, 20.15f, 20.2f}, {10, 50, 120, 80, 20}, {12, 45, 130, 70, 21},
                     {8, 8, 9, 9, 10});
    test::set_reflections(1, {{1, 1, 1, 1, 1, 28.44188f, 3.135532f, 0},
                              {2, 2, 0, 1, 1, 47.30192f, 1.920113f, 0},
                              {1, 0, 0, 2, 2, 16.3f, 5.4309f, 1}});
  }
  // Opens unit 17 as the final writing does, writes and closes.
  std::vector<std::string> write(int nrefl, int nvktot, float ymin, float ymax, const std::string& name = "tst.prf") {
    EXPECT_EQ(tx::open_unit(job::kProfileUnit, name, tx::OpenMode::Write), 0);
    Write_Profile_Columns(1, nrefl, nvktot, ymin, ymax);
    tx::close_unit(job::kProfileUnit);
    return test::read_lines(name);
  }
  static std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
  }
};

TEST_F(ProfileColumns, GoldensOfBothLayouts) {
  for (int prf : {3, -3}) {
    SCOPED_TRACE(prf);
    small_job(prf);
    write(3, 1, 8.0f, 130.0f);
    const std::string golden = prf == 3 ? "profile_columns_3.prf" : "profile_columns_m3.prf";
    EXPECT_EQ(test::read_text("tst.prf"), test::read_text(kData + "/" + golden));
  }
}

// What a parser by the plotting program's rules (title length, counts
// fields, fixed columns, tab and brackets as one-character fields) recovered
// from the goldens: every column equals what the job holds.
TEST_F(ProfileColumns, ParsedGoldensRecoverEveryColumn) {
  small_job(3);
  const auto& a = job::Job().Arrays;
  for (const char* name : {"profile_columns_3_parsed.tsv", "profile_columns_m3_parsed.tsv"}) {
    SCOPED_TRACE(name);
    const auto rows = test::read_lines(kData + "/" + name);
    ASSERT_EQ(rows.size(), 1u + 5u + 3u);  // header, points, reflections
    EXPECT_EQ(rows[0].substr(0, 6), "kind\ti");
    for (std::size_t r = 1; r < rows.size(); ++r) {
      std::istringstream in(rows[r]);
      std::string kind;
      int i = 0;
      in >> kind >> i;
      if (kind == "point") {
        float x, yo, yc, dif, bk;
        in >> x >> yo >> yc >> dif >> bk;
        const auto k = static_cast<std::size_t>(i - 1);
        EXPECT_NEAR(x, a.TXV(k, 0), 1e-4);
        EXPECT_NEAR(yo, a.Y(k, 0), 1e-3);
        EXPECT_NEAR(yc, a.YC(k, 0), 1e-3);
        const bool excluded = a.TXV(k, 0) >= 20.0f && a.TXV(k, 0) <= 20.1f;
        EXPECT_NEAR(dif, (excluded ? 0.0f : a.Y(k, 0) - a.YC(k, 0)) - 130.0f / 4.0f, 1e-3);
        EXPECT_NEAR(bk, a.BK(k, 0) - 8.0f / 4.0f, 1e-3);
      } else {
        ASSERT_EQ(kind, "reflection");
        int tick, h, kk, l, ihkl, w;
        float pos;
        in >> pos >> tick >> h >> kk >> l >> ihkl >> w;
        // The fixture's list: (1 1 1) and (2 2 0) of phase 1 at lambda 1, (1 0 0) of phase 2 at lambda 2.
        const int want[3][6] = {{1, 1, 1, 1, 1, 0}, {2, 2, 0, 1, 1, 0}, {1, 0, 0, 2, 2, 1}};
        ASSERT_TRUE(i >= 1 && i <= 3);
        const int* e = want[i - 1];
        EXPECT_EQ(tick, -8 * (e[4] - 1));
        EXPECT_EQ(h, e[0]);
        EXPECT_EQ(kk, e[1]);
        EXPECT_EQ(l, e[2]);
        EXPECT_EQ(w, e[3]);
        EXPECT_EQ(ihkl, e[5]);
        EXPECT_GT(pos, 0.0f);
      }
    }
  }
}

TEST_F(ProfileColumns, TitleLineLengthsAndTheMinusThreeSwitch) {
  struct Case {
    const char* name;
    int prf;
    int nrefl;  // reflections of phase 1
    std::size_t title_length;
    int prf_after;
  };
  const Case cases[] = {
      {"prf3", 3, 3, 46, 3},
      {"prf_minus3_fits", -3, 5, 52, -3},
      {"prf_minus3_more_reflections_than_points", -3, 6, 46, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    small_job(c.prf);
    job::Phase(2).Nvk = 0;
    std::vector<test::Test_Reflection> r;
    for (int k = 0; k < c.nrefl; ++k) r.push_back({k + 1, 0, 0, 1, 1, 25.0f + static_cast<float>(k), 2.0f});
    test::set_reflections(1, r);
    const auto lines = write(c.nrefl, 0, 8.0f, 130.0f);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4].size(), c.title_length) << lines[4];
    EXPECT_EQ(job::Pattern(1).Prf, c.prf_after);
    // Once switched the pattern keeps the column layout of Prf 3.
    if (c.prf_after == 3 && c.prf == -3) {
      const auto again = write(c.nrefl, 0, 8.0f, 130.0f, "again.prf");
      EXPECT_EQ(again[4].size(), 46u);
      EXPECT_EQ(job::Pattern(1).Prf, 3);
    }
  }
}

TEST_F(ProfileColumns, ScatteringVariableTitlesKeepTheLineLength) {
  const struct {
    int uni;
    const char* title;
  } cases[] = {{0, " 2Theta"}, {1, " T.O.F."}, {2, " Energy"}, {3, " Q(1/A)"}, {4, " S(1/A)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uni);
    small_job(3);
    job::Pattern(1).Uni = c.uni;
    const auto lines = write(3, 1, 8.0f, 130.0f);
    EXPECT_EQ(lines[5], std::string(c.title) + "\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
    EXPECT_EQ(lines[5].size(), 46u);
  }
}

TEST_F(ProfileColumns, NinePhasesTwoCountLinesAndPhaseTwelveTicks) {
  small_job(3);
  job::Job().Control.Nph = 12;
  job::Phase(2).Nvk = 0;
  // One reflection for each of phases 1..12; ymax 160 gives a tick step of 10.
  std::vector<test::Test_Reflection> r;
  for (int ph = 1; ph <= 12; ++ph) r.push_back({1, 1, ph, 1, ph, 20.0f + static_cast<float>(ph), 2.0f});
  test::set_reflections(1, r);
  auto lines = write(12, 0, 8.0f, 160.0f);
  EXPECT_EQ(fields(lines[2]).size(), 16u);
  EXPECT_EQ(fields(lines[3]).size(), 4u + 4u + 1u);
  // Reflection lines follow the 5 points: title row at 5 (after two count lines).
  const std::string last = lines.back();
  EXPECT_EQ(last.substr(49, 8), tx::fmt_i(-110, 8)) << last;
  EXPECT_EQ(last.substr(57, 2), "\t(");
  EXPECT_EQ(last.substr(59, 9), "  1  1 12");

  job::Job().Control.Nph = 9;
  r.resize(9);
  test::set_reflections(1, r);
  lines = write(9, 0, 8.0f, 160.0f);
  EXPECT_EQ(fields(lines[2]).size(), 16u);
  EXPECT_EQ(fields(lines[3]).size(), 3u);  // nref(9), Nvk(9), Nex
}

TEST_F(ProfileColumns, CommTitleKeepsWhatFollows) {
  small_job(3);
  job::Job().Files.Title = "COMM silicon at 295 K";
  const auto lines = write(3, 1, 8.0f, 130.0f);
  EXPECT_EQ(lines[0].substr(0, 24), " silicon at 295 K    CEL") << lines[0];
  EXPECT_EQ(lines[0].back(), '0');  // trailing blanks removed
}

TEST_F(ProfileColumns, ReflectionCountsAgainstPoints) {
  struct Case {
    const char* name;
    int prf, npts, nrefl;
    std::size_t data_lines;
  };
  const Case cases[] = {
      {"prf3_no_reflections", 3, 10, 0, 10},
      {"prf_minus3_no_reflections", -3, 10, 0, 10},
      {"prf_minus3_999_of_1000", -3, 1000, 999, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::prepare_job({1, 1000, 1000, 1});
    auto& pc = job::Pattern(1);
    pc.Prf = c.prf;
    std::vector<float> x, y;
    for (int i = 0; i < c.npts; ++i) {
      x.push_back(10.0f + 0.01f * static_cast<float>(i));
      y.push_back(50.0f);
    }
    test::set_points(1, x, y, y, y);
    std::vector<test::Test_Reflection> r;
    for (int k = 0; k < c.nrefl; ++k) r.push_back({1, 0, k % 100, 1, 1, 11.0f, 2.0f});
    test::set_reflections(1, r);
    const auto lines = write(c.nrefl, 0, 50.0f, 50.0f);
    // Header: title, counts, one phase-count line, column titles.
    ASSERT_EQ(lines.size(), 4u + c.data_lines);
    const std::size_t point_only = 12 + 4 * 9;
    for (std::size_t i = 0; i < c.data_lines; ++i) {
      const bool with_reflection = c.prf == -3 && i < static_cast<std::size_t>(c.nrefl);
      ASSERT_EQ(lines[4 + i].size(), with_reflection ? point_only + 1 + 12 + 8 + 2 + 9 + 2 + 6 : point_only) << i;
    }
  }
}

// Reflection positions: cctbx's two_theta plus the Zero, SyCos and SySin
// terms, with cos(theta) and, under the geometry flag, cos(2 theta).
TEST_F(ProfileColumns, PositionsEqualCctbxTwoThetaWithCorrections) {
  const auto rows = test::read_lines(kData + "/profile_two_theta.tsv");
  ASSERT_GT(rows.size(), 1u);
  std::vector<test::Test_Reflection> r;
  std::vector<double> plain, cos2;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::istringstream in(rows[i]);
    int h, k, l;
    double d, tt, p, c;
    in >> h >> k >> l >> d >> tt >> p >> c;
    r.push_back({h, k, l, 1, 1, static_cast<float>(tt), static_cast<float>(d)});
    plain.push_back(p);
    cos2.push_back(c);
  }
  for (int job_code : {0, 1}) {
    SCOPED_TRACE(job_code);
    small_job(3);
    job::Pattern(1).Job = job_code;  // neutrons (Job 1) set the geometry flag
    job::Phase(2).Nvk = 0;
    test::set_reflections(1, r);
    const auto lines = write(static_cast<int>(r.size()), 0, 8.0f, 130.0f);
    ASSERT_EQ(lines.size(), 5u + 5u + r.size());
    for (std::size_t k = 0; k < r.size(); ++k) {
      const double pos = std::strtod(lines[10 + k].substr(0, 12).c_str(), nullptr);
      EXPECT_NEAR(pos, job_code == 1 ? cos2[k] : plain[k], 1e-4) << k;
    }
  }
}

// Time-of-flight and energy positions and the counts line's reals.
TEST_F(ProfileColumns, TimeOfFlightAndEnergyPositions) {
  struct Case {
    const char* name;
    int uni, npr, prf;
    double position;
  };
  // R2 5000, d 2, Zero 1, instrumental zero 2, Dtt2 3.
  const Case cases[] = {
      {"tof", 1, 0, 3, 5000.0 + 3.0 + 3.0 * 4.0},
      {"tof_npr10", 1, 10, 3, 5000.0},
      {"energy_prf3", 2, 0, 3, 5000.0 + 3.0 / 4.0},
      {"energy_prf_minus3_adds_zero", 2, 0, -3, 5000.0 + 1.0 + 3.0 / 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    small_job(c.prf);
    auto& pc = job::Pattern(1);
    pc.Uni = c.uni;
    pc.Npr = c.npr;
    pc.Dtt1_Eff = 7.5f;
    pc.Dtt2_Eff = 3.0f;
    job::Resolution(1).Zero_i = 2.0f;
    job::Global_Slot(1, 1).Value = 1.0f;
    job::Phase(2).Nvk = 0;
    test::set_reflections(1, {{1, 1, 1, 1, 1, 5000.0f, 2.0f}});
    const auto lines = write(1, 0, 8.0f, 130.0f);
    EXPECT_EQ(lines[1].substr(10, 60), "     1.54056     1.54439     3.00000     7.50000     3.00000");
    const std::string& refl = c.prf == 3 ? lines.back() : lines[5];
    const double pos = std::strtod(refl.substr(c.prf == 3 ? 0 : 49, 12).c_str(), nullptr);
    EXPECT_NEAR(pos, c.position, 1e-4) << refl;
  }
}

TEST_F(ProfileColumns, OtherOutputCodesWriteNothing) {
  small_job(1);
  EXPECT_TRUE(write(3, 1, 8.0f, 130.0f).empty());
}

}  // namespace
}  // namespace refine::analysis
