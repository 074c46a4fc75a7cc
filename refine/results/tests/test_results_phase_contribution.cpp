// The phase contribution file: with Ipr 2 the files of both phases plus the
// background add up to YC formed here from unit-area Gaussians; the
// background added otherwise; the counts of constant-step data; abscissae
// corrected with SySin x sin 2theta as the peaks are placed; the energy
// pattern's header only; 2theta = 90 in the asymmetry term.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/results/tests/test_results_files_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using files_test::Refl;

float gaussian(float delta, float H) {
  return 2.0f / H * std::sqrt(0.69314718f / 3.14159265f) * std::exp(-4.0f * 0.69314718f * delta * delta / (H * H));
}

// 40 points from 20 degrees in steps of 0.05 given as free abscissae; two
// Gaussian phases (function 0), Wdt 4.
class Phase_Contribution_Test : public job::test::Temp_Dir_Test {
 protected:
  static constexpr int kPoints = 40;
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    files_test::allocate_arrays(kPoints, 10);
    auto& jb = job::Job();
    jb.Control.Nph = 2;
    jb.Files.Control_Code = "mix";
    auto& p = job::Pattern(1);
    p.Uni = 0;
    p.Thmin = 20.0f;
    p.Step = 0.05f;
    p.Thmax = 21.95f;
    p.Const_Step = 0;
    p.Wdt = 4.0f;
    p.Ipr = 2;
    auto& a = jb.Arrays;
    for (int i = 1; i <= kPoints; ++i) {
      a.TXV(static_cast<std::size_t>(i - 1)) = 20.0f + 0.05f * static_cast<float>(i - 1);
      a.BK(static_cast<std::size_t>(i - 1)) = 10.0f + 0.5f * static_cast<float>(i);
    }
    for (int q : {1, 2}) {
      job::Phase_Pattern(q, 1).Npr = 0;
      job::Phase_Pattern(q, 1).Contribution = 1;
      codes::Phase_Areas(q).Phase_Name_Line = q == 1 ? "Corundum" : "Quartz";
    }
    jb.Phase_Parameters.slot(1, 1, 1).Value = 2.0f;
    jb.Phase_Parameters.slot(2, 1, 1).Value = 0.5f;
    const Refl rows[] = {{.phase = 1, .H = 0.15f, .pos = 20.4f, .G0 = 3.0f, .F2 = 40.0f},
                         {.phase = 2, .H = 0.2f, .pos = 20.6f, .G0 = 2.0f, .F2 = 90.0f},
                         {.phase = 1, .H = 0.15f, .pos = 21.0f, .G0 = 2.5f, .F2 = 30.0f},
                         {.phase = 2, .H = 0.2f, .pos = 21.5f, .G0 = 1.0f, .F2 = 50.0f}};
    for (int j = 1; j <= 4; ++j) files_test::set_reflection(1, j, rows[j - 1]);
    job::Phase_Pattern(1, 1).Nrefl = 2;
    job::Phase_Pattern(2, 1).Nrefl = 2;
    for (std::size_t j = 0; j < 4; ++j) a.CORR(j) = 1.0f + 0.05f * static_cast<float>(j);
    for (int i = 1; i <= kPoints; ++i) a.KR(static_cast<std::size_t>(i - 1)) = jb.Sizes.MaxREFLX * 4 + 1;
  }
  // YC at point i: every reflection within 4 widths, plus the background.
  static float yc(int i) {
    const auto& a = job::Job().Arrays;
    const float x = a.TXV(static_cast<std::size_t>(i - 1));
    double y = a.BK(static_cast<std::size_t>(i - 1));
    for (std::size_t j = 0; j < 4; ++j) {
      const float H = a.REFS(j, 0, 0), d = x - a.REFS(j, 1, 0);
      if (d * d > 16.0f * H * H) continue;
      const int q = j % 2 == 0 ? 1 : 2;
      y += job::Job().Phase_Parameters.slot(q, 1, 1).Value * a.REFS(j, 2, 0) * a.FF(j) * a.CORR(j) * gaussian(d, H);
    }
    return static_cast<float>(y);
  }
  static std::vector<std::pair<float, float>> pairs(const std::string& file) {
    std::vector<std::pair<float, float>> out;
    const auto lines = files_test::split_lines(read_file(file));
    for (std::size_t k = 1; k < lines.size(); ++k)
      out.emplace_back(std::stof(lines[k].substr(0, 14)), std::stof(lines[k].substr(14, 14)));
    return out;
  }
};

TEST_F(Phase_Contribution_Test, BarePhasesPlusBackgroundAddUpToYc) {
  ASSERT_TRUE(Write_Phase_Contribution_File(1, 1));
  ASSERT_TRUE(Write_Phase_Contribution_File(1, 2));
  EXPECT_EQ(files_test::split_lines(read_file("mix1.sub"))[0], "! Phase No:   1 Corundum                      ");
  const auto p1 = pairs("mix1.sub"), p2 = pairs("mix2.sub");
  ASSERT_EQ(p1.size(), static_cast<std::size_t>(kPoints));
  ASSERT_EQ(p2.size(), static_cast<std::size_t>(kPoints));
  const auto& a = job::Job().Arrays;
  for (int i = 1; i <= kPoints; ++i) {
    SCOPED_TRACE(i);
    const auto I = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(p1[I].first, a.TXV(I), 1e-6f);
    EXPECT_NEAR(p1[I].second + p2[I].second + a.BK(I), yc(i), 2e-4f * yc(i));
  }
  bool said = false;
  for (const auto& c : job::test::recorder().calls()) said |= c.text == " Contribution to Yi for phase: " && c.iv == 2;
  EXPECT_TRUE(said);
}

TEST_F(Phase_Contribution_Test, OtherIprAddsTheBackground) {
  job::Pattern(1).Ipr = -1;
  ASSERT_TRUE(Write_Phase_Contribution_File(1, 2));
  const auto p = pairs("mix2.sub");
  const auto& a = job::Job().Arrays;
  for (int i : {1, 13, 40}) {
    const auto I = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(p[I].second, Phase_Point_Contribution(i, 1, 2) + a.BK(I), 1e-4f);
  }
}

TEST_F(Phase_Contribution_Test, AbscissaeTakeSySinTimesSinTwoTheta) {
  job::Global_Slot(1, 1).Value = 0.02f;
  job::Global_Slot(1, 3).Value = -0.3f;
  ASSERT_TRUE(Write_Phase_Contribution_File(1, 1));
  const auto p = pairs("mix1.sub");
  const auto& a = job::Job().Arrays;
  for (int i : {1, 20, 40}) {
    const auto I = static_cast<std::size_t>(i - 1);
    const float x = a.TXV(I);
    const float want = x - (0.02f - 0.3f * std::sin(x * 0.017453292f));
    EXPECT_NEAR(p[I].first, want, 2e-6f);
    // With sin(theta) the abscissa would be off by about 0.05 degrees here.
    EXPECT_GT(std::fabs(p[I].first - (x - (0.02f - 0.3f * std::sin(0.5f * x * 0.017453292f)))), 0.04f);
  }
  // A peak placed by the same terms: its shifted centre maps back to its 2theta.
  EXPECT_NEAR(Reflection_Peak_Centre(1, 1) - (0.02f - 0.3f * std::sin(Reflection_Peak_Centre(1, 1) * 0.017453292f)),
              20.4f, 1e-3f);
}

TEST_F(Phase_Contribution_Test, ConstantStepCountsTenPerLine) {
  auto& p = job::Pattern(1);
  p.Const_Step = 1;
  job::Global_Slot(1, 1).Value = 0.1f;
  p.Ipr = 0;
  ASSERT_TRUE(Write_Phase_Contribution_File(1, 1));
  const auto lines = files_test::split_lines(read_file("mix1.sub"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "   19.9000  0.050000   21.8500   ! Phase No:   1 Corundum                      ");
  EXPECT_EQ(lines[1].size(), 80u);
  // Point 1: no peak of phase 1 within 4 widths, the background 10.5 -> 11 (halves away from 0).
  EXPECT_EQ(lines[1].substr(0, 8), "      11");
  const int at10 = std::stoi(lines[1].substr(72, 8));
  EXPECT_EQ(at10, static_cast<int>(std::lround(Phase_Point_Contribution(10, 1, 1) + 15.0f)));
}

TEST_F(Phase_Contribution_Test, EnergyPatternWithoutConstantStepHasTheHeaderOnly) {
  job::Pattern(1).Uni = 2;
  ASSERT_TRUE(Write_Phase_Contribution_File(1, 1));
  EXPECT_EQ(read_file("mix1.sub"), "! Phase No:   1 Corundum                      \n");
}

TEST_F(Phase_Contribution_Test, NinetyDegreesAndTheAsymmetryFloor) {
  auto& a = job::Job().Arrays;
  auto& p = job::Pattern(1);
  p.AsyLim = 100.0f;
  for (int i = 1; i <= kPoints; ++i) a.TXV(static_cast<std::size_t>(i - 1)) = 89.0f + 0.05f * static_cast<float>(i - 1);
  files_test::set_reflection(1, 1, Refl{.phase = 1, .H = 0.15f, .pos = 90.0f, .G0 = 1.0f, .F2 = 1.0f});
  // Only P3 (over tan 2theta) set: at 90 degrees its term vanishes, A = 1.
  job::Job().Phase_Parameters.slot(1, 1, 36).Value = 5.0f;
  const int i = 22;  // 90.05
  const float x = a.TXV(static_cast<std::size_t>(i - 1));
  EXPECT_NEAR(Reflection_Peak_Value(i, 1, 1), gaussian(x - 90.0f, 0.15f), 1e-5f);
  // P1 large: the factor would be negative on one side and is 1e-4 there.
  job::Job().Phase_Parameters.slot(1, 1, 14).Value = 1000.0f;
  EXPECT_NEAR(Reflection_Peak_Value(i, 1, 1), 1.0e-4f * gaussian(x - 90.0f, 0.15f), 1e-8f);
}

}  // namespace
}  // namespace refine::results
