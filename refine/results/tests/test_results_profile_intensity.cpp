// The single-reflection contributions and the profile-intensity file: the
// constant-wavelength share against a unit-area Gaussian formed here, the
// asymmetry floor, the time-of-flight kernels against the library's, and a
// two-phase .spr file read back through the control-file reader with its
// phase sums equal to the profile-matching phase's part of YC.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/control/control_atoms.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "refine/results/tests/test_results_files_support.h"
#include "scattering/peaks_tof.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using files_test::Refl;

constexpr float kLn2 = 0.69314718f;

// A unit-area Gaussian of FWHM H at delta.
float gaussian(float delta, float H) {
  return 2.0f / H * std::sqrt(kLn2 / 3.14159265f) * std::exp(-4.0f * kLn2 * delta * delta / (H * H));
}

// A 2theta pattern of 60 points from 10 degrees in steps of 0.1; phase 1 a
// crystal phase, phase 2 profile matching, both Gaussian (function 0).
class Contribution_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    files_test::allocate_arrays(kPoints, 20);
    auto& jb = job::Job();
    jb.Control.Nph = 2;
    jb.Files.Control_Code = "two";
    auto& p = job::Pattern(1);
    p.Uni = 0;
    p.Thmin = 10.0f;
    p.Step = 0.1f;
    p.Thmax = 15.9f;
    p.Const_Step = 1;
    p.AsyLim = 0.0f;
    auto& a = jb.Arrays;
    for (int i = 1; i <= kPoints; ++i) {
      const auto I = static_cast<std::size_t>(i - 1);
      a.TXV(I) = 10.0f + 0.1f * static_cast<float>(i - 1);
      a.BK(I) = 5.0f;
      a.Y(I) = 5.0f + static_cast<float>(i % 7);
      a.VAR(I) = 2.0f + 0.01f * static_cast<float>(i);
      a.YC(I) = 6.5f;
    }
    job::Phase(1).Jbt = 0;
    job::Phase(2).Jbt = 2;
    for (int q : {1, 2}) {
      job::Phase_Pattern(q, 1).Npr = 0;
      job::Phase_Pattern(q, 1).Contribution = 1;
    }
    jb.Phase_Parameters.slot(2, 1, 1).Value = 0.8f;
    jb.Phase_Parameters.slot(1, 1, 1).Value = 3.0f;
    // Reflections in list order: both phases mixed, one of kind 2.
    const Refl rows[] = {{.phase = 2, .H = 0.30f, .pos = 11.02f, .G0 = 2.0f, .F2 = 10.0f},
                         {.phase = 1, .H = 0.25f, .pos = 11.5f, .G0 = 1.0f, .F2 = 7.0f},
                         {.phase = 2, .H = 0.32f, .pos = 12.01f, .G0 = 1.5f, .F2 = 20.0f},
                         {.phase = 2, .H = 0.32f, .pos = 12.03f, .G0 = 1.25f, .F2 = 4.0f},
                         {.phase = 2, .code = 2, .H = 0.32f, .pos = 12.5f, .G0 = 1.0f, .F2 = 3.0f},
                         {.phase = 2, .H = 0.35f, .pos = 13.0f, .G0 = 1.0f, .F2 = 8.0f},
                         {.phase = 2, .H = 0.35f, .pos = 14.02f, .G0 = 1.0f, .F2 = 6.0f},
                         {.phase = 2, .H = 0.35f, .pos = 16.5f, .G0 = 1.0f, .F2 = 6.0f}};
    for (int j = 1; j <= 8; ++j) files_test::set_reflection(1, j, rows[j - 1]);
    job::Phase_Pattern(1, 1).Nrefl = 1;
    job::Phase_Pattern(2, 1).Nrefl = 7;
    for (std::size_t j = 0; j < 8; ++j) a.CORR(j) = 1.0f + 0.1f * static_cast<float>(j);
    // Every point sees reflections 1..8 (KR = MaxREFLX * last + first).
    for (int i = 1; i <= kPoints; ++i) a.KR(static_cast<std::size_t>(i - 1)) = jb.Sizes.MaxREFLX * 8 + 1;
  }
  static constexpr int kPoints = 60;
};

TEST_F(Contribution_Test, ConstantWavelengthShareIsTheGaussianTimesItsFactors) {
  const auto& a = job::Job().Arrays;
  for (int i : {5, 10, 11, 20, 22}) {
    for (int j : {1, 3, 6}) {
      SCOPED_TRACE(testing::Message() << "point " << i << " reflection " << j);
      const auto J = static_cast<std::size_t>(j - 1);
      const float x = a.TXV(static_cast<std::size_t>(i - 1));
      const float want = a.REFS(J, 2, 0) * a.CORR(J) * gaussian(x - a.REFS(J, 1, 0), a.REFS(J, 0, 0));
      float got = -1.0f;
      Reflection_Contribution_CW(i, j, 1, got);
      EXPECT_NEAR(got, want, 1e-5f * std::fabs(want) + 1e-7f);
      float tof = -1.0f;
      Reflection_Contribution_TOF(i, j, 1, tof);
      EXPECT_EQ(tof, 0.0f);  // not a time-of-flight pattern
    }
  }
}

TEST_F(Contribution_Test, ZeroAndDisplacementMoveTheCentre) {
  job::Global_Slot(1, 1).Value = 0.05f;   // zero
  job::Global_Slot(1, 3).Value = -0.2f;   // SySin: x sin 2theta
  const float tt = 12.01f;
  const float centre = tt + 0.05f - 0.2f * std::sin(tt * 0.017453292f);
  EXPECT_NEAR(Reflection_Peak_Centre(3, 1), centre, 1e-5f);
  const auto& a = job::Job().Arrays;
  float got = 0.0f;
  Reflection_Contribution_CW(21, 3, 1, got);
  EXPECT_NEAR(got, 1.5f * a.CORR(2) * gaussian(a.TXV(20) - centre, 0.32f), 1e-6f);
}

TEST_F(Contribution_Test, AsymmetryFactorIsFlooredAtOneTenThousandth) {
  job::Pattern(1).AsyLim = 90.0f;
  job::Job().Phase_Parameters.slot(2, 1, 14).Value = 50.0f;  // P1: a factor far below 0 on one side
  const auto& a = job::Job().Arrays;
  // Point 12 (11.1) lies above the peak of reflection 1 (11.02): z > 0, Fa > 0.
  const float x = a.TXV(11), d = x - 11.02f;
  const float z = d / 0.30f;
  const float fa = 2.0f * z * std::exp(-z * z);
  ASSERT_LT(1.0f - 50.0f * fa / std::tan(0.5f * 11.02f * 0.017453292f), 0.0f);
  float got = 0.0f;
  Reflection_Contribution_CW(12, 1, 1, got);
  EXPECT_NEAR(got, 1.0e-4f * 2.0f * a.CORR(0) * gaussian(d, 0.30f), 1e-9f);
  EXPECT_GT(got, 0.0f);
}

struct Tof_Case {
  const char* name;
  int npr;
};
void PrintTo(const Tof_Case& c, std::ostream* os) { *os << c.name; }
class Tof_Contribution_Test : public Contribution_Test, public ::testing::WithParamInterface<Tof_Case> {};

TEST_P(Tof_Contribution_Test, KernelOfTheFunction) {
  const int npr = GetParam().npr;
  auto& p = job::Pattern(1);
  p.Uni = 1;
  p.Dtt2_Eff = -1.5f;
  job::Global_Slot(1, 1).Value = 3.0f;
  job::Global_Slot(1, 9).Value = 1.6f;
  job::Resolution(1).Zero_i = 1.0f;
  job::Phase_Pattern(2, 1).Npr = npr;
  job::Job().Phase_Parameters.slot(2, 1, 37).Value = 300.0f;
  auto& a = job::Job().Arrays;
  for (int i = 1; i <= kPoints; ++i) a.TXV(static_cast<std::size_t>(i - 1)) = 9900.0f + 5.0f * static_cast<float>(i);
  files_test::set_reflection(1, 1, Refl{.phase = 2, .H = 12.0f, .pos = 10040.0f, .G0 = 2.0f, .d = 1.4f, .alpha = 0.4f,
                                         .beta = 0.03f});
  a.GAM(0) = 0.3f;
  a.HALFL(0) = 2.0f;
  const float x = a.TXV(29);
  const float t = npr == 10 ? x - 10040.0f : x - 10040.0f - 3.0f - 1.0f + 1.5f * 1.4f * 1.4f;
  tavelox::peaks::Tof_Lorentzian_Flag = true;
  float omega = 0.0f;
  if (npr == 13)
    tavelox::peaks::Tof_Moderator_PVoigt(t, 1.4f, 0.4f, 0.03f, 12.0f, 0.3f, 300.0f, 1.6f, omega);
  else if (npr == 9 || npr == 10)
    tavelox::peaks::Tof_BackToBack_PVoigt(t, 0.4f, 0.03f, 12.0f, 0.3f, omega);
  else  // the pseudo-Voigt of the time-of-flight route
    omega = 0.7f * 0.93943727f / 12.0f * std::exp(-2.7725887f * t * t / 144.0f) +
            0.3f * 0.63661975f * 12.0f / (144.0f + 4.0f * t * t);
  float got = 0.0f;
  Reflection_Contribution_TOF(30, 1, 1, got);
  ASSERT_GT(omega, 0.0f);
  // Single precision at 1e4 microseconds: a few parts in 1e4 of the value.
  EXPECT_NEAR(got, 2.0f * a.CORR(0) * omega, 5e-4f * got);
}

INSTANTIATE_TEST_SUITE_P(Functions, Tof_Contribution_Test,
                         ::testing::Values(Tof_Case{"back_to_back_9", 9}, Tof_Case{"back_to_back_10", 10},
                                           Tof_Case{"moderator_13", 13}, Tof_Case{"pseudo_voigt_7", 7},
                                           Tof_Case{"other_function_5", 5}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Contribution_Test, SprFileReadsBackWithItsPhaseSums) {
  job::Job().Sizes.Spr_File_Name[0] = "two_phase";
  // The points see reflections 1..7 (the eighth lies past Thmax).
  auto& kr = job::Job().Arrays.KR;
  for (std::size_t i = 0; i < kPoints; ++i) kr(i) = job::Job().Sizes.MaxREFLX * 7 + 1;
  ASSERT_TRUE(Write_Profile_Intensity_File(1, kPoints));
  EXPECT_FALSE(tx::unit_is_open(tx::kMaxUnit));
  ASSERT_TRUE(exists("two_phase.spr"));
  const auto lines = files_test::split_lines(read_file("two_phase.spr"));
  // Points of the kind-1 reflections of phase 2 below Thmax: 11.02 -> 11,
  // 12.01 and 12.03 -> 21 (once), 13.0 -> 31, 14.02 -> 41; the last is not written.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "! Npoi  Neff x-unit");
  EXPECT_EQ(lines[1], "     3     5     0");
  EXPECT_EQ(lines[2], "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      2theta     2theta1     "
                      "2theta2");
  // Every point sees phase 2's five kind-1 reflections: one line of five.
  ASSERT_EQ(lines.size(), 4u + 3u * 2u);
  EXPECT_EQ(lines[4].substr(0, 24), "     1    11     1     5");
  EXPECT_EQ(lines[6].substr(0, 24), "     2    21     1     5");
  EXPECT_EQ(lines[8].substr(0, 24), "     3    31     1     5");
  // c6, c7: the positions of effective reflections 1 and 5 (list rows 1 and 7).
  EXPECT_EQ(lines[4].substr(24 + 5 * 12), "      11.020      14.020");

  control::Read_Profile_Intensity_File(1);
  const auto& tab = job::Job().Phase_Areas.Profile_Intensity;
  ASSERT_EQ(tab.Npoi, 3);
  EXPECT_EQ(tab.Neff, 5);
  ASSERT_EQ(tab.Npoi_Used, 3);
  const auto& a = job::Job().Arrays;
  const int rows[] = {1, 3, 4, 6, 7};  // phase 2, kind 1
  const int pts[] = {11, 21, 31};
  for (int q = 0; q < 3; ++q) {
    SCOPED_TRACE(pts[q]);
    const auto I = static_cast<std::size_t>(pts[q] - 1);
    const auto& pt = tab.Points[static_cast<std::size_t>(q)];
    const float x = a.TXV(I);
    double share = 0.0;  // phase 2's part of YC at the point
    ASSERT_EQ(pt.N_Contrib, 5);
    for (int r = 0; r < 5; ++r) {
      const auto J = static_cast<std::size_t>(rows[r] - 1);
      const float c = a.REFS(J, 2, 0) * a.CORR(J) * gaussian(x - a.REFS(J, 1, 0), a.REFS(J, 0, 0));
      EXPECT_NEAR(pt.Contrib[static_cast<std::size_t>(r)], c, 6e-5f);
      share += static_cast<double>(c) * 0.8 * a.FF(J);
    }
    EXPECT_NEAR(pt.Yobs, share, 1.5e-3);  // c1: the phase sum (f12.3)
    EXPECT_NEAR(pt.Sigma2, a.VAR(I), 1e-3f);
    EXPECT_NEAR(pt.Ycal, std::max(0.0f, a.Y(I) - 5.0f), 1e-3f);  // c3: the net observed
    EXPECT_NEAR(pt.Backg, 5.0f, 1e-3f);
    EXPECT_NEAR(pt.X_Value, x, 1e-3f);
  }
}

TEST_F(Contribution_Test, SprNameTakesItsExtensionFromTheFileNameAndReadsBack) {
  struct Case {
    const char* given;    // Spr_File_Name
    const char* written;  // the file the writer makes and the reader reads
  };
  // A point of a folder ("out.d") is no extension: a bare name in it gets
  // ".spr" on writing and on reading alike.
  const Case cases[] = {
      {"out.d/two_phase", "out.d/two_phase.spr"},
      {"out.d/two_phase.dat", "out.d/two_phase.dat"},
      {"plain/two_phase", "plain/two_phase.spr"},
      {"plain/two_phase.dat", "plain/two_phase.dat"},
  };
  auto& kr = job::Job().Arrays.KR;
  for (std::size_t i = 0; i < kPoints; ++i) kr(i) = job::Job().Sizes.MaxREFLX * 7 + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::filesystem::create_directories(std::filesystem::path(c.written).parent_path());
    job::Job().Sizes.Spr_File_Name[0] = c.given;
    ASSERT_TRUE(Write_Profile_Intensity_File(1, kPoints));
    EXPECT_TRUE(exists(c.written));
    job::Job().Phase_Areas.Profile_Intensity.Npoi = 0;
    control::Read_Profile_Intensity_File(1);
    EXPECT_EQ(job::Job().Phase_Areas.Profile_Intensity.Npoi, 3);
    std::filesystem::remove_all(std::filesystem::path(c.written).parent_path());
  }
}

TEST_F(Contribution_Test, NineContributionsTakeTwoLines) {
  job::Job().Sizes.Spr_File_Name[0] = "nine.dat";
  // Nine kind-1 reflections of phase 2 near 12 degrees and one at 15.
  for (int j = 1; j <= 9; ++j)
    files_test::set_reflection(1, j, Refl{.phase = 2, .H = 0.3f, .pos = 11.6f + 0.1f * static_cast<float>(j), .F2 = 1.0f});
  files_test::set_reflection(1, 10, Refl{.phase = 2, .H = 0.3f, .pos = 15.0f, .F2 = 1.0f});
  job::Phase_Pattern(1, 1).Nrefl = 0;
  job::Phase_Pattern(2, 1).Nrefl = 10;
  auto& a = job::Job().Arrays;
  for (int i = 1; i <= kPoints; ++i) a.KR(static_cast<std::size_t>(i - 1)) = job::Job().Sizes.MaxREFLX * 9 + 1;
  ASSERT_TRUE(Write_Profile_Intensity_File(1, kPoints));
  ASSERT_TRUE(exists("nine.dat"));  // a name with a "." is used as it stands
  const auto lines = files_test::split_lines(read_file("nine.dat"));
  // Ten listed points, nine written; each with nine contributions in two lines.
  EXPECT_EQ(lines[1], "     9     9     0");
  ASSERT_EQ(lines.size(), 4u + 9u * 3u);
  EXPECT_EQ(lines[5].size(), 24u + 8u * 12u);
  EXPECT_EQ(lines[6].size(), 24u + 12u);
  EXPECT_EQ(lines[4].substr(0, 24), "     1    18     1     9");
}

TEST_F(Contribution_Test, FewerThanTwoPointsGiveAnEmptyHeader) {
  job::Phase(2).Jbt = 0;  // no profile-matching phase
  ASSERT_TRUE(Write_Profile_Intensity_File(1, kPoints));
  EXPECT_EQ(read_file("two.spr"),
            "! Npoi  Neff x-unit\n"
            "     0     0     0\n"
            "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      2theta     2theta1     "
            "2theta2\n"
            "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions\n");
}

TEST_F(Contribution_Test, ExcludedRegionAndThmaxAddNoPoint) {
  auto& p = job::Pattern(1);
  p.Nex = 1;
  p.Excl_Low[0] = 12.0f;
  p.Excl_High[0] = 12.5f;
  p.Thmax = 13.5f;
  ASSERT_TRUE(Write_Profile_Intensity_File(1, kPoints));
  const auto lines = files_test::split_lines(read_file("two.spr"));
  // Points 11 and 31 are listed; the last (31) is not written.
  EXPECT_EQ(lines[1].substr(0, 6), "     1");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4].substr(0, 12), "     1    11");
}

TEST_F(Contribution_Test, TimeOfFlightFirstRealByPhaseCount) {
  auto& p = job::Pattern(1);
  p.Uni = 1;
  p.Step = 5.0f;
  p.Thmin = 9905.0f;
  p.Thmax = 20000.0f;
  auto& a = job::Job().Arrays;
  for (int i = 1; i <= kPoints; ++i) a.TXV(static_cast<std::size_t>(i - 1)) = 9900.0f + 5.0f * static_cast<float>(i);
  for (int j = 1; j <= 8; ++j) {
    a.REFS(static_cast<std::size_t>(j - 1), 1, 0) = 9900.0f + 25.0f * static_cast<float>(j) + 2.0f;
    a.REFS(static_cast<std::size_t>(j - 1), 0, 0) = 12.0f;
  }
  for (int q : {1, 2}) job::Phase_Pattern(q, 1).Npr = 10;
  for (int nph : {2, 1}) {
    SCOPED_TRACE(nph);
    job::Job().Control.Nph = nph;
    if (nph == 1) {  // the reflections become phase 1's, a profile-matching one
      job::Phase(1).Jbt = 2;
      job::Phase_Pattern(1, 1).Nrefl = 8;
      for (std::size_t j = 0; j < 8; ++j) {
        const auto dec = reflections::Decode_Reflection_Code(a.IREFS(j));
        a.IREFS(j) = files_test::packed(1, dec.Wave, dec.H[0], dec.H[1], dec.H[2]);
      }
    }
    ASSERT_TRUE(Write_Profile_Intensity_File(1, kPoints));
    const auto lines = files_test::split_lines(read_file("two.spr"));
    ASSERT_GE(lines.size(), 5u) << read_file("two.spr");
    EXPECT_EQ(lines[2].substr(78), "   TOF        TOF1        TOF2");
    const int i = std::stoi(lines[4].substr(6, 6));
    const float net = std::max(0.0f, a.Y(static_cast<std::size_t>(i - 1)) - 5.0f);
    const float c1 = std::stof(lines[4].substr(24, 12)), c3 = std::stof(lines[4].substr(48, 12));
    if (nph == 1) {
      EXPECT_NEAR(c1, net, 1e-3f);
      EXPECT_NEAR(c3, 6.5f, 1e-3f);  // YC
    } else {
      EXPECT_NEAR(c3, net, 1e-3f);
    }
  }
}

}  // namespace
}  // namespace refine::results
