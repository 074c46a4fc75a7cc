// The KP3 vertical integration on synthetic frames: a flat field gives a flat
// pattern, a Debye-Scherrer ring drawn at cos(2theta) = cos(e) cos(x) gives
// one peak at its 2theta, the band of cells, the span check, the refusals and
// the byte layout of kp3.bin and calib_kp3.bin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reduction/retrieval/tests/retrieval_test_support.h"

namespace {

using namespace retrieval_test;
using reduction::retrieval::Integrate_KP3_Detector;
using tavelox::rawdata::Powder_Numor_Type;
namespace rawdata = tavelox::rawdata;
namespace patterns = tavelox::patterns;

// count(cell, detector, two-theta of that detector) with 0-based cell and detector.
using Field = std::function<float(int, int, float)>;

// A KP3 numor: bank angles of its frames (detector 128 without calibration),
// one monitor for every frame, counts from the field in the raw order (pairs
// of tubes, the second one stored from its top cell down).
Powder_Numor_Type kp3_numor(const std::vector<float>& angles, float monitor, const Field& field, int number = 1) {
  Powder_Numor_Type r;
  r.Numor = number;
  r.N_Frames = static_cast<int>(angles.size());
  r.N_Data = 16384;
  r.Title = "synthetic KP3";
  r.Wave = 1.594f;
  r.Temp_Sample = 4.5f;
  r.Temp_Setpoint = 5.0f;
  const std::size_t nf = angles.size();
  r.Per_Frame_Values.assign(4, nf, 0.0f);
  r.Counts.assign(16384, nf, 0.0f);
  for (std::size_t k = 0; k < nf; ++k) {
    r.Per_Frame_Values(1, k) = monitor;
    r.Per_Frame_Values(3, k) = angles[k];
    for (int p = 0; p < 64; ++p)
      for (int m = 0; m < 128; ++m) {
        const int d1 = 2 * p, d2 = 2 * p + 1;
        r.Counts(static_cast<std::size_t>(256 * p + m), k) = field(m, d1, angles[k] - 1.25f * static_cast<float>(127 - d1));
        r.Counts(static_cast<std::size_t>(256 * p + 128 + m), k) =
            field(127 - m, d2, angles[k] - 1.25f * static_cast<float>(127 - d2));
      }
  }
  return r;
}

std::vector<float> frames(float first, float step, int n) {
  std::vector<float> a;
  for (int k = 0; k < n; ++k) a.push_back(first + step * static_cast<float>(k));
  return a;
}

struct Integration {
  patterns::Diffraction_Pattern_Type pattern;
  std::string console;
  bool error = false;
  std::string message;
};

Integration integrate(const std::vector<Powder_Numor_Type>& list, std::optional<float> norm = std::nullopt,
                      std::optional<float> percent = std::nullopt, const rawdata::Calibration_Type* cal = nullptr,
                      std::vector<bool> active = {}) {
  if (active.empty()) active.assign(list.size(), true);
  Integration out;
  Console con;
  Integrate_KP3_Detector(list, static_cast<int>(list.size()), active, std::vector<bool>(128, false), out.pattern, norm,
                         percent, cal);
  out.console = con.text();
  out.error = rawdata::Numor_Error;
  out.message = std::string(rawdata::Numor_Error_Text.trimmed());
  return out;
}

class RetrievalKP3 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The calibration tables last for a run: each test starts without one.
    reduction::retrieval::Reset_KP3_Tables();
    here_ = std::make_unique<In_Folder>(scratch("kp3"));
  }
  void TearDown() override { here_.reset(); }
  std::unique_ptr<In_Folder> here_;
};

TEST_F(RetrievalKP3, FlatFieldGivesAFlatPattern) {
  struct Flat_Case {
    std::optional<float> norm;
    float monitor;
    float expected;  // 128 cells of the image column times the count, scaled by norm / monitor
  };
  for (const Flat_Case& c : {Flat_Case{std::nullopt, 1000.0f, 128.0f * 50.0f}, Flat_Case{500.0f, 1000.0f, 64.0f * 50.0f}}) {
    SCOPED_TRACE(c.norm.value_or(0.0f));
    // Two numors half a frame step apart, so that every interval of the
    // grid (its step is the frame step) holds a sample.
    const Field flat = [](int, int, float) { return 50.0f; };
    const Integration r = integrate({kp3_numor(frames(160.0f, 0.05f, 25), c.monitor, flat, 1),
                                     kp3_numor(frames(160.025f, 0.05f, 25), c.monitor, flat, 2)},
                                    c.norm);
    ASSERT_FALSE(r.error) << r.message;
    const auto& p = r.pattern;
    EXPECT_EQ(p.Npts, 128 * 25 - 1);
    EXPECT_EQ(p.X.size(), static_cast<std::size_t>(128 * 25));
    EXPECT_FLOAT_EQ(p.X[0], 0.05f);
    int checked = 0;
    for (int i = 0; i < p.Npts; ++i) {
      const auto u = static_cast<std::size_t>(i);
      if (p.X[u] < 10.0f || p.X[u] > 150.0f) continue;
      ASSERT_GT(p.N_Contrib[u], 0) << "point " << i + 1;
      EXPECT_NEAR(p.Y[u], c.expected, 1e-3 * c.expected) << "point " << i + 1;
      ++checked;
    }
    EXPECT_GT(checked, 2700);
    EXPECT_TRUE(contains(r.console, " => Vertical Integration between cells:    1 128")) << r.console;
    EXPECT_TRUE(contains(r.console, " => CPU-time for calculating and writing image and diff-pat: "));
  }
}

TEST_F(RetrievalKP3, RingOnItsConeGivesOnePeakAtItsAngle) {
  for (float ring : {40.0f, 75.0f, 120.0f}) {
    SCOPED_TRACE(ring);
    const float c2t = std::cos(ring * static_cast<float>(M_PI) / 180.0f);
    // The cell at elevation e sees the ring where cos(x) = cos(2theta) / cos(e).
    const Field field = [c2t](int cell, int, float tth) {
      const double e = std::atan2(-150.0 + cell * (300.0 / 127.0), 1500.0);
      const double x = std::acos(c2t / std::cos(e)) * 180.0 / M_PI;
      return std::abs(tth - x) <= 0.025 ? 1000.0f : 0.0f;
    };
    const Integration r = integrate({kp3_numor(frames(160.0f, 0.05f, 25), 1000.0f, field)});
    ASSERT_FALSE(r.error) << r.message;
    const auto& p = r.pattern;
    std::size_t peak = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(p.Npts); ++i)
      if (p.Y[i] > p.Y[peak]) peak = i;
    EXPECT_NEAR(p.X[peak], ring, 2.0f * p.Step);
    for (std::size_t i = 0; i < static_cast<std::size_t>(p.Npts); ++i)
      if (std::abs(p.X[i] - ring) > 0.2f) {
        EXPECT_EQ(p.Y[i], 0.0f) << "x " << p.X[i];
      }
  }
}

TEST(RetrievalKP3Band, PercentToCells) {
  using reduction::retrieval::KP3_Band;
  struct Band_Case {
    std::optional<float> percent;
    int first, last;
  };
  for (const Band_Case& b : {Band_Case{std::nullopt, 1, 128}, Band_Case{100.0f, 1, 128}, Band_Case{31.25f, 45, 84},
                             Band_Case{0.0f, 64, 65}, Band_Case{-3.0f, 64, 65}, Band_Case{250.0f, 1, 128}}) {
    SCOPED_TRACE(b.percent.value_or(-1.0f));
    const auto band = KP3_Band(b.percent);
    EXPECT_EQ(band[0], b.first);
    EXPECT_EQ(band[1], b.last);
  }
}

TEST_F(RetrievalKP3, SpanOfTheScanAndRefusals) {
  const Field flat = [](int, int, float) { return 10.0f; };
  struct Span_Case {
    std::string name;
    std::vector<Powder_Numor_Type> list;
    std::vector<bool> active;
    std::string message;  // "" : accepted
  };
  const std::vector<Span_Case> cases = {
      {"span_1p2_accepted", {kp3_numor(frames(150.0f, 0.05f, 25), 1000.0f, flat)}, {}, ""},
      {"single_frame", {kp3_numor({150.0f}, 1000.0f, flat)}, {}, ""},
      {"span_1p3_refused", {kp3_numor({150.0f, 151.3f}, 1000.0f, flat)}, {},
       " The number of frames and step for each frame are incompatible with this routine!"},
      {"back_and_forth_adds_both_ways", {kp3_numor({150.0f, 150.7f, 150.0f}, 1000.0f, flat)}, {},
       " The number of frames and step for each frame are incompatible with this routine!"},
      {"empty_list", {}, {}, " Number of Numors in the List is zero!"},
      {"none_active", {kp3_numor({150.0f}, 1000.0f, flat)}, {false}, " Number of active Numors in the List was zero!"},
      {"zero_monitor", {kp3_numor({150.0f, 150.05f}, 0.0f, flat)}, {}, "zero monitor"},
      {"zero_grid_step", {kp3_numor({-5.0f}, 1000.0f, flat)}, {}, "no positive step"},
  };
  for (const Span_Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("kp3.bin");
    std::vector<bool> active = c.active;
    if (active.empty()) active.assign(c.list.size(), true);
    patterns::Diffraction_Pattern_Type p;
    Console con;
    Integrate_KP3_Detector(c.list, static_cast<int>(c.list.size()), active, std::vector<bool>(128, false), p);
    if (c.message.empty()) {
      EXPECT_FALSE(rawdata::Numor_Error) << rawdata::Numor_Error_Text.trimmed();
      EXPECT_TRUE(std::filesystem::exists("kp3.bin"));
    } else {
      EXPECT_TRUE(rawdata::Numor_Error);
      EXPECT_TRUE(contains(std::string(rawdata::Numor_Error_Text.trimmed()), c.message)) << rawdata::Numor_Error_Text.trimmed();
      EXPECT_EQ(con.text(), "") << "nothing is printed on a failure";
      EXPECT_FALSE(std::filesystem::exists("kp3.bin"));
      EXPECT_TRUE(p.X.empty());
    }
  }
}

std::vector<std::int32_t> ints_of(const std::string& bytes) {
  std::vector<std::int32_t> v(bytes.size() / 4);
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | static_cast<unsigned char>(bytes[4 * i + static_cast<std::size_t>(b)]);
    v[i] = static_cast<std::int32_t>(u);
  }
  return v;
}

TEST_F(RetrievalKP3, ImageFileLayout) {
  // One tube lit: detector 5, cell c holds 10 c, so the column of a grid point
  // it reaches reads the cells in order (scaled by 16384 cells / 1 sample).
  const Field one_tube = [](int cell, int det, float) { return det == 4 ? 10.0f * static_cast<float>(cell + 1) : 0.0f; };
  const Integration r = integrate({kp3_numor({160.0f}, 1000.0f, one_tube)});
  ASSERT_FALSE(r.error) << r.message;
  const std::string bytes = slurp("kp3.bin");
  const int P = 128;
  ASSERT_EQ(bytes.size(), 8u + 4u * 128u * static_cast<std::size_t>(P));
  const std::vector<std::int32_t> v = ints_of(bytes);
  EXPECT_EQ(v[0], 128);
  EXPECT_EQ(v[1], P);
  // Detector 5 of a bank at 160 degrees sits at 160 - 1.25 * 123 = 6.25 degrees.
  // The grid point below it: X(i) < 6.25 <= X(i + 1).
  int i = 1;
  while (i < P && r.pattern.X[static_cast<std::size_t>(i)] < 6.25f) ++i;
  for (int c = 0; c < 128; ++c) {
    const std::int64_t expected = std::llround(10.0 * (c + 1) * 16384.0 / 128.0);
    ASSERT_EQ(v[2 + static_cast<std::size_t>((i - 1) * 128 + c)], expected) << "cell " << c + 1;
  }
}

TEST_F(RetrievalKP3, CalibrationImageLayout) {
  rawdata::Calibration_Type cal;
  cal.Num_Cells = 128;
  cal.Num_Det = 128;
  cal.Det_Position.assign(128, 0.0f);
  cal.Efficiency.assign(128, 128, 1.0f);
  cal.Active.assign(128, 128, 1);
  cal.Efficiency(2, 0) = 0.8765f;   // cell 3, detector 1
  cal.Efficiency(127, 127) = 1.2345f;
  cal.Active(5, 1) = 0;             // cell 6, detector 2
  ASSERT_TRUE(reduction::retrieval::Write_KP3_Calibration_Image(cal));
  const std::vector<std::int32_t> v = ints_of(slurp("calib_kp3.bin"));
  ASSERT_EQ(v.size(), 2u + 16384u);
  EXPECT_EQ(v[0], 128);
  EXPECT_EQ(v[1], 128);
  EXPECT_EQ(v[2 + 0 * 128 + 2], 877);
  EXPECT_EQ(v[2 + 1 * 128 + 5], 0);
  EXPECT_EQ(v[2 + 1 * 128 + 4], 1000);
  EXPECT_EQ(v[2 + 127 * 128 + 127], 1235);
  rawdata::Calibration_Type wrong;
  EXPECT_FALSE(reduction::retrieval::Write_KP3_Calibration_Image(wrong, "other.bin"));
}

// A calibration of 128 cells by 128 detectors 1.25 degrees apart (detector
// 128 at the bank angle), every cell active with one efficiency.
rawdata::Calibration_Type spaced_calibration(float efficiency) {
  rawdata::Calibration_Type cal;
  cal.Num_Cells = 128;
  cal.Num_Det = 128;
  cal.Det_Position.resize(128);
  for (int d = 0; d < 128; ++d) cal.Det_Position[static_cast<std::size_t>(d)] = -1.25f * static_cast<float>(127 - d);
  cal.Efficiency.assign(128, 128, efficiency);
  cal.Active.assign(128, 128, 1);
  return cal;
}

TEST_F(RetrievalKP3, CalibratedEfficiencyAndInactiveCells) {
  rawdata::Calibration_Type cal = spaced_calibration(2.0f);                      // every count halved
  for (int d = 0; d < 128; ++d) cal.Active(0, static_cast<std::size_t>(d)) = 0;  // cell 1 off everywhere
  const Field flat = [](int, int, float) { return 50.0f; };
  const Integration r = integrate({kp3_numor(frames(160.0f, 0.05f, 25), 1000.0f, flat, 1),
                                   kp3_numor(frames(160.025f, 0.05f, 25), 1000.0f, flat, 2)},
                                  std::nullopt, 50.0f, &cal);
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_TRUE(contains(r.console, " => Vertical Integration between cells:   33  96")) << r.console;
  // Each active cell of the image holds its halved count times 16256 active
  // cells over the 127 of one sample; the band leaves the dark cell 1 out.
  for (std::size_t i = 0; i < static_cast<std::size_t>(r.pattern.Npts); ++i) {
    if (r.pattern.X[i] < 10.0f || r.pattern.X[i] > 150.0f || r.pattern.N_Contrib[i] == 0) continue;
    ASSERT_NEAR(r.pattern.Y[i], 25.0f * 128.0f, 0.5f) << "x " << r.pattern.X[i];
  }
}

// The calibration read by one command of a run is kept for the run's later
// commands, its angle offsets with its efficiencies: a command without a
// calibration record gives the pattern of the calibrated one, not every
// detector at the bank angle.
TEST_F(RetrievalKP3, LaterCommandOfTheRunKeepsTheCalibrationOffsets) {
  const rawdata::Calibration_Type cal = spaced_calibration(1.0f);
  const Field flat = [](int, int, float) { return 50.0f; };
  const std::vector<Powder_Numor_Type> list{kp3_numor(frames(160.0f, 0.05f, 25), 1000.0f, flat, 1),
                                            kp3_numor(frames(160.025f, 0.05f, 25), 1000.0f, flat, 2)};
  const Integration first = integrate(list, std::nullopt, std::nullopt, &cal);
  ASSERT_FALSE(first.error) << first.message;
  const Integration later = integrate(list);
  ASSERT_FALSE(later.error) << later.message;
  ASSERT_EQ(later.pattern.Npts, first.pattern.Npts);
  int filled = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(first.pattern.Npts); ++i) {
    EXPECT_FLOAT_EQ(later.pattern.X[i], first.pattern.X[i]);
    EXPECT_FLOAT_EQ(later.pattern.Y[i], first.pattern.Y[i]) << "x " << first.pattern.X[i];
    filled += later.pattern.N_Contrib[i] > 0 ? 1 : 0;
  }
  EXPECT_GT(filled, 2700);
}

}  // namespace

namespace {

TEST_F(RetrievalKP3, PatternWrittenAndReadBackHasOnePointLessThanTheGrid) {
  const Field flat = [](int, int, float) { return 20.0f; };
  const Integration r = integrate({kp3_numor(frames(100.0f, 0.05f, 4), 1000.0f, flat)});
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.pattern.Npts, 128 * 4 - 1);
  patterns::Write_Pattern_XYSigma("kp3_pattern.xys", r.pattern, nullptr, r.pattern.X_Min, r.pattern.X_Max);
  ASSERT_FALSE(patterns::DiffPatt_Error) << patterns::DiffPatt_Error_Text.trimmed();
  patterns::Diffraction_Pattern_Type back;
  patterns::Read_Diffraction_Pattern("kp3_pattern.xys", back, "XYSIGMA");
  ASSERT_FALSE(patterns::DiffPatt_Error) << patterns::DiffPatt_Error_Text.trimmed();
  EXPECT_EQ(back.Npts, r.pattern.Npts);
  EXPECT_NEAR(back.X[0], 0.05f, 1e-4f);
  for (std::size_t i = 0; i < static_cast<std::size_t>(back.Npts); ++i) {
    EXPECT_NEAR(back.Y[i], r.pattern.Y[i], 1e-3f * std::max(1.0f, r.pattern.Y[i]));
    // Points without contributions (variance 0) come back with the pattern
    // files' unit sigma.
    if (r.pattern.Sigma[i] == 0.0f) continue;
    const float variance = back.Sigma_Is_Variance ? back.Sigma[i] : back.Sigma[i] * back.Sigma[i];
    EXPECT_NEAR(variance, r.pattern.Sigma[i], 2e-3f * r.pattern.Sigma[i]);
  }
}

}  // namespace
