// Merges of powder numors into one pattern: the KP4 grid and its gaps, the
// overlaps of numors, the spline of one bank against scipy, the common
// monitor of KP1/KP2/KP4/KP5, the Poisson variances against a numpy Monte
// Carlo (both references from scripts/rawdata/make_merge_reference.py), the
// KP2/KP5 sums and normalisation, and the refused merges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "patterns/patterns.h"
#include "rawdata/rawdata_merge.h"
#include "rawdata/tests/test_rawdata_support.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::rawdata {
namespace {

const bool kMergeResetRegistered = tavelox::test_support::register_reset(&Reset_Rawdata_Merge);
const bool kPatternResetRegistered = tavelox::test_support::register_reset(&patterns::Reset_Patterns);

using patterns::Diffraction_Pattern_Type;
using testing::data_path;
using testing::error_text;

using Cell_Counts = std::function<float(int cell, int bank)>;

Powder_Numor_Type kp4_numor(int number, float arm, float monitor, const Cell_Counts& counts, float time = 60.0f) {
  Powder_Numor_Type r;
  r.Numor = number;
  r.Instrm = "KP4";
  r.Title = "kp4 test";
  r.Header = "hdr";
  r.Monitor = monitor;
  r.Time = time;
  r.Wave = 1.594f;
  r.Temp_Setpoint = 300.0f;
  r.Temp_Sample = 301.5f;
  r.N_Data = 576;
  r.N_Frames = 1;
  r.Counts.assign(64, 9, 0.0f);
  for (int b = 0; b < 9; ++b)
    for (int c = 0; c < 64; ++c) r.Counts(static_cast<std::size_t>(c), static_cast<std::size_t>(b)) = counts(c, b);
  r.Per_Frame_Values.assign(9, 1, 0.0f);
  r.Per_Frame_Values(2, 0) = arm;
  return r;
}

using Step_Counts = std::function<float(int step, int det)>;
using Step_Monitor = std::function<float(int step)>;

Powder_Numor_Type kp1_numor(int number, int dets, int steps, float start, float step, const Step_Monitor& monitor,
                            const Step_Counts& counts) {
  Powder_Numor_Type r;
  r.Numor = number;
  r.Instrm = "KP1";
  r.Title = "kp1 test";
  r.N_Data = dets;
  r.N_Frames = steps;
  r.Counts.assign(static_cast<std::size_t>(dets), static_cast<std::size_t>(steps), 0.0f);
  r.Per_Frame_Values.assign(3, static_cast<std::size_t>(steps), 0.0f);
  for (int s = 0; s < steps; ++s) {
    const auto su = static_cast<std::size_t>(s);
    r.Per_Frame_Values(0, su) = 1.0f;
    r.Per_Frame_Values(1, su) = monitor(s);
    r.Per_Frame_Values(2, su) = start + step * static_cast<float>(s);
    r.Monitor += monitor(s);
    r.Time += 1.0f;
    for (int j = 0; j < dets; ++j) r.Counts(static_cast<std::size_t>(j), su) = counts(s, j);
  }
  return r;
}

Powder_Numor_Type psd_numor(const char* instrument, int number, int cells, float start, float monitor,
                            const std::function<float(int)>& counts, float time = 120.0f) {
  Powder_Numor_Type r;
  r.Numor = number;
  r.Instrm = instrument;
  r.Title = "psd test";
  r.Header = "h";
  r.Scan_Start = start;
  r.Scan_Step = 0.1f;
  r.Monitor = monitor;
  r.Time = time;
  r.Wave = 2.52f;
  r.N_Data = cells;
  r.N_Frames = 1;
  r.Counts.assign(static_cast<std::size_t>(cells), 1, 0.0f);
  for (int c = 0; c < cells; ++c) r.Counts(static_cast<std::size_t>(c), 0) = counts(c);
  return r;
}

std::vector<bool> all_active(std::size_t n) { return std::vector<bool>(n, true); }

// The synthetic KP4 counts of the Monte Carlo and of the spline reference
// (the same integer formulas as scripts/rawdata/make_merge_reference.py).
float mc_kp4_counts(int c, int b, int l) { return static_cast<float>(200 + ((7 * c * c + 13 * b + 5 * l) % 97) * 4 + 3 * c); }
float mc_kp1_counts(int s, int j, int l) { return static_cast<float>(300 + 50 * j + ((3 * s * s + 7 * j + 11 * l) % 23) * 5); }
float spline_counts(int c, int b) { return static_cast<float>(500 + ((7 * c * c) % 97) * 3 + 40 * c + 11 * b); }

Calibration_Type plain_kp4_calibration() {
  Calibration_Type cal;
  cal.Name = "KP4";
  cal.Num_Det = 9;
  cal.Num_Cells = 64;
  cal.Det_Position.assign(9, 0.0f);
  cal.Efficiency.assign(64, 9, 1.0f);
  cal.Active.assign(64, 9, 1);
  return cal;
}

std::size_t index_of(const Diffraction_Pattern_Type& p, float x) {
  return static_cast<std::size_t>(std::lround((x - p.X_Min) / p.Step));
}

// ---- KP4

// One numor at A = 10 deg: nine banks of 7.875 deg, 15 deg apart, on the
// 0.125 deg grid; gaps uncovered; grid points on cells take the cell's value
// with Sigma = Y (the numor's own monitor).
TEST(MergeKP4Test, OneNumorGridAndGaps) {
  ASSERT_TRUE(kMergeResetRegistered && kPatternResetRegistered);
  const std::vector<Powder_Numor_Type> numors{
      kp4_numor(55001, 10.0f, 1000.0f, [](int c, int b) { return static_cast<float>(100 + c + 1000 * b); })};
  Diffraction_Pattern_Type p;
  Add_Numors_KP4(numors, 1, all_active(1), p);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(p.X_Min, 10.0f);
  EXPECT_FLOAT_EQ(p.X_Max, 137.875f);
  ASSERT_EQ(p.Npts, 1024);
  ASSERT_EQ(p.X.size(), 1024u);
  EXPECT_FLOAT_EQ(p.Step, 0.125f);
  EXPECT_EQ(p.Instrument.trimmed(), "KP4");
  EXPECT_EQ(p.Kind.trimmed(), "neutrons_cw");
  EXPECT_EQ(p.Scattering_Variable.trimmed(), "2theta");
  EXPECT_EQ(p.Title.trimmed(), "kp4 test, Instr: KP4, Header:hdr");
  EXPECT_FLOAT_EQ(p.Conversion[0], 1.594f);
  EXPECT_FLOAT_EQ(p.T_Sample, 301.5f);
  EXPECT_FLOAT_EQ(p.Monitor, 1000.0f);
  EXPECT_FLOAT_EQ(p.Norm_Monitor, 0.0f);
  EXPECT_TRUE(p.Sigma_Is_Variance);
  for (const float gap : {20.0f, 18.0f, 24.875f, 129.875f}) {
    const std::size_t i = index_of(p, gap);
    if (i >= p.X.size()) continue;
    SCOPED_TRACE(gap);
    EXPECT_FLOAT_EQ(p.X[i], gap);
    EXPECT_EQ(p.Y[i], 0.0f);
    EXPECT_EQ(p.Sigma[i], 1.0f);
    EXPECT_EQ(p.N_Contrib[i], 0);
  }
  for (const auto& [b, c] : std::vector<std::pair<int, int>>{{0, 0}, {0, 63}, {4, 17}, {8, 63}}) {
    const float x = 10.0f + 15.0f * static_cast<float>(b) + 0.125f * static_cast<float>(c);
    const std::size_t i = index_of(p, x);
    SCOPED_TRACE(x);
    EXPECT_FLOAT_EQ(p.Y[i], static_cast<float>(100 + c + 1000 * b));
    EXPECT_FLOAT_EQ(p.Sigma[i], p.Y[i]);
    EXPECT_EQ(p.N_Contrib[i], 1);
  }
  EXPECT_EQ(p.Y_Min, 0.0f);
  EXPECT_FLOAT_EQ(p.Y_Max, 100.0f + 63.0f + 8000.0f);
}

// Arm angles 4 deg apart overlap over 3.875 deg in every bank: two curves
// there, their mean; Det_Bank keeps the range but takes one bank only.
TEST(MergeKP4Test, OverlapsAndBankSelection) {
  const std::vector<Powder_Numor_Type> numors{
      kp4_numor(1, 10.0f, 1000.0f, [](int, int) { return 100.0f; }),
      kp4_numor(2, 14.0f, 1000.0f, [](int, int) { return 300.0f; })};
  struct Case {
    const char* name;
    std::optional<int> bank;
    float x;
    int contributions;
    float y;
  };
  const Case cases[] = {{"all_banks_overlap", std::nullopt, 15.0f, 2, 200.0f},
                        {"all_banks_first_only", std::nullopt, 12.0f, 1, 100.0f},
                        {"all_banks_second_only", std::nullopt, 20.0f, 1, 300.0f},
                        {"all_banks_gap", std::nullopt, 23.0f, 0, 0.0f},
                        {"bank3_overlap", 3, 45.0f, 2, 200.0f},
                        {"bank3_other_bank", 3, 15.0f, 0, 0.0f},
                        {"bank0_nothing", 0, 15.0f, 0, 0.0f},
                        {"bank10_nothing", 10, 45.0f, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Numor_Merge_Options o;
    o.Det_Bank = c.bank;
    Diffraction_Pattern_Type p;
    Add_Numors_KP4(numors, 2, all_active(2), p, o);
    ASSERT_FALSE(Numor_Error) << error_text();
    EXPECT_FLOAT_EQ(p.X_Min, 10.0f);
    EXPECT_FLOAT_EQ(p.X_Max, 141.875f);
    const std::size_t i = index_of(p, c.x);
    EXPECT_EQ(p.N_Contrib[i], c.contributions);
    EXPECT_FLOAT_EQ(p.Y[i], c.y);
    if (c.contributions == 2) {
      EXPECT_FLOAT_EQ(p.Sigma[i], (100.0f + 300.0f) / 4.0f);
    }
  }
}

// A calibrated bank whose cells lie between the grid points: the grid takes
// the spline's values, which scipy's CubicSpline with the end chords as end
// slopes gives to 1e-5.
TEST(MergeKP4Test, BankSplineMatchesReference) {
  Calibration_Type cal = plain_kp4_calibration();
  cal.Det_Position[1] = 0.0625f;
  const std::vector<Powder_Numor_Type> numors{kp4_numor(7, 10.0f, 1000.0f, spline_counts)};
  Numor_Merge_Options o;
  o.Cal = &cal;
  Diffraction_Pattern_Type p;
  Add_Numors_KP4(numors, 1, all_active(1), p, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  const test_support::Fixture_Table ref(data_path("merge_kp4_spline.tsv"));
  ASSERT_GT(ref.size(), 60u);
  for (std::size_t r = 0; r < ref.size(); ++r) {
    const float x = std::stof(ref.at(r, "x"));
    const double y = std::stod(ref.at(r, "y"));
    const std::size_t i = index_of(p, x);
    SCOPED_TRACE(ref.at(r, "x"));
    ASSERT_LT(i, p.X.size());
    EXPECT_FLOAT_EQ(p.X[i], x);
    EXPECT_EQ(p.N_Contrib[i], 1);
    EXPECT_NEAR(p.Y[i], y, 1e-5 * std::abs(y));
  }
}

// With a calibration, a cell out of use leaves its bank's curve, and a grid
// point whose cell at or below is out of use takes nothing from the bank;
// the efficiencies divide the counts and enter the variance.
TEST(MergeKP4Test, CalibrationFlagsAndEfficiencies) {
  Calibration_Type cal = plain_kp4_calibration();
  cal.Active(10, 0) = 0;
  for (std::size_t c = 0; c < 64; ++c) cal.Efficiency(c, 1) = -0.5f;
  const std::vector<Powder_Numor_Type> numors{kp4_numor(1, 10.0f, 1000.0f, [](int, int) { return 400.0f; })};
  Numor_Merge_Options o;
  o.Cal = &cal;
  Diffraction_Pattern_Type p;
  Add_Numors_KP4(numors, 1, all_active(1), p, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  const float cell10 = 10.0f + 0.125f * 10.0f;
  EXPECT_EQ(p.N_Contrib[index_of(p, cell10 - 0.125f)], 1);
  EXPECT_EQ(p.N_Contrib[index_of(p, cell10)], 0);           // on the cell out of use
  EXPECT_EQ(p.N_Contrib[index_of(p, cell10 + 0.125f)], 1);  // on the next cell, in use
  const std::size_t b2 = index_of(p, 25.5f);
  EXPECT_FLOAT_EQ(p.Y[b2], 800.0f);
  EXPECT_FLOAT_EQ(p.Sigma[b2], 1600.0f);  // (1/0.5)^2 * 400
}

// Bank 1 of a recorded numor at A = 10 deg with its cell 11 (11.25 deg) out of
// use: the point on that cell takes nothing, the point on cell 12 takes its 884
// counts (Sigma = Y, the numor's own monitor). The counts of bank 1 are the
// numor's; the other banks do not reach these points. A second case with bank 3
// set off by half a cell: a point between cells belongs to the cell below it.
// A third with A = 2.15 and bank 3 offset by -0.5, where the float sums put the
// point on cell 3 (31.9 deg) a unit in the last place below it: still on it.
TEST(MergeKP4Test, PointOnACellOutOfUseTakesNothing) {
  constexpr float kBank1[64] = {950, 370, 207, 500, 730, 651, 827, 322, 748, 340, 137, 884, 638, 980, 961, 187,
                                547, 950, 775, 677, 742, 389, 916, 571, 877, 235, 679, 665, 273, 953, 297, 906,
                                436, 567, 379, 458, 832, 635, 310, 470, 926, 924, 736, 631, 613, 649, 521, 386,
                                696, 894, 814, 823, 224, 607, 993, 696, 366, 173, 279, 173, 536, 437, 580, 566};
  const auto counts = [&](int c, int b) { return b == 0 ? kBank1[c] : static_cast<float>(300 + 7 * c + 50 * b); };
  struct Point {
    float x;
    int contributions;
    float y;  // checked when not negative
  };
  struct Case {
    const char* name;
    float arm;
    int bank, off_cell;  // 0-based
    float offset;        // of that bank
    std::vector<Point> points;
  };
  // Bank 3 at offset 0.0625 has cell 21 (index 20) at 42.5625 deg; at A = 2.15
  // and offset -0.5 its cell 3 (index 2) lies at 31.9 deg with 414 counts.
  const std::vector<Point> on_cells{{11.125f, 1, 340.0f}, {11.25f, 0, 0.0f}, {11.375f, 1, 884.0f}, {11.5f, 1, 638.0f}};
  const std::vector<Point> between_cells{{42.5f, 1, -1.0f}, {42.625f, 0, 0.0f}, {42.75f, 1, -1.0f}};
  const std::vector<Point> rounded_onto_cell{{31.775f, 0, 0.0f}, {31.9f, 1, 414.0f}};
  const Case cases[] = {{"on_cells", 10.0f, 0, 10, 0.0f, on_cells},
                        {"between_cells", 10.0f, 2, 20, 0.0625f, between_cells},
                        {"rounded_onto_cell", 2.15f, 2, 1, -0.5f, rounded_onto_cell}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Calibration_Type cal = plain_kp4_calibration();
    cal.Det_Position[static_cast<std::size_t>(k.bank)] = k.offset;
    cal.Active(static_cast<std::size_t>(k.off_cell), static_cast<std::size_t>(k.bank)) = 0;
    const std::vector<Powder_Numor_Type> numors{kp4_numor(55101, k.arm, 1000.0f, counts)};
    Numor_Merge_Options o;
    o.Cal = &cal;
    Diffraction_Pattern_Type p;
    Add_Numors_KP4(numors, 1, all_active(1), p, o);
    ASSERT_FALSE(Numor_Error) << error_text();
    for (const Point& q : k.points) {
      SCOPED_TRACE(q.x);
      const std::size_t i = index_of(p, q.x);
      ASSERT_LT(i, p.X.size());
      EXPECT_NEAR(p.X[i], q.x, 1e-4f);
      EXPECT_EQ(p.N_Contrib[i], q.contributions);
      if (q.contributions == 0) {
        EXPECT_EQ(p.Y[i], 0.0f);
        EXPECT_EQ(p.Sigma[i], 1.0f);
      } else if (q.y >= 0.0f) {
        EXPECT_NEAR(p.Y[i], q.y, 1e-5f * q.y);
        EXPECT_NEAR(p.Sigma[i], q.y, 1e-5f * q.y);
      }
    }
  }
}

// Efficiencies that change from cell to cell: a grid point on a cell takes
// that cell's Poisson variance, (M/m)^2 n / e^2 for n counts of efficiency e,
// whatever the efficiency of the cell below (worked out by hand: M/m = 1/4).
TEST(MergeKP4Test, PointOnACellTakesThatCellsVariance) {
  Calibration_Type cal = plain_kp4_calibration();
  for (std::size_t b = 0; b < 9; ++b)
    for (std::size_t c = 0; c < 64; ++c) cal.Efficiency(c, b) = 0.5f + 0.25f * static_cast<float>(c % 5);
  const std::vector<Powder_Numor_Type> numors{
      kp4_numor(1, 10.0f, 2000.0f, [](int c, int b) { return static_cast<float>(100 + 3 * c + b); })};
  Numor_Merge_Options o;
  o.Cal = &cal;
  o.Norm_Value = 500.0f;
  Diffraction_Pattern_Type p;
  Add_Numors_KP4(numors, 1, all_active(1), p, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  struct Cell_Case {
    int cell, bank;
    float y, variance;
  };
  const Cell_Case cases[] = {
      {0, 0, 50.0f, 25.0f},       // n 100, e 0.5
      {3, 2, 22.2f, 4.44f},       // n 111, e 1.25
      {4, 2, 19.0f, 3.1666667f},  // n 114, e 1.5
      {10, 2, 66.0f, 33.0f},      // n 132, e 0.5
      {22, 2, 42.0f, 10.5f},      // n 168, e 1.0
      {63, 8, 59.4f, 11.88f},     // n 297, e 1.25
  };
  for (const Cell_Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.cell << " bank " << c.bank);
    const float x = 10.0f + 15.0f * static_cast<float>(c.bank) + 0.125f * static_cast<float>(c.cell);
    const std::size_t i = index_of(p, x);
    ASSERT_EQ(p.N_Contrib[i], 1);
    EXPECT_NEAR(p.Y[i], c.y, 1e-5f * c.y);
    EXPECT_NEAR(p.Sigma[i], c.variance, 1e-5f * c.variance);
  }
}

// ---- Monte Carlo of the variances

struct MC_Row {
  float x;
  double mean;
  double std;
  int curves;
};

std::vector<MC_Row> mc_rows(const std::string& method) {
  const test_support::Fixture_Table t(data_path("merge_monte_carlo.tsv"));
  std::vector<MC_Row> rows;
  for (std::size_t r = 0; r < t.size(); ++r)
    if (t.at(r, "method") == method)
      rows.push_back({std::stof(t.at(r, "x")), std::stod(t.at(r, "mean")), std::stod(t.at(r, "std")),
                      std::stoi(t.at(r, "curves"))});
  return rows;
}

// The reported Sigma of every covered point against the spread of 2000
// Poisson replicas (standard deviations within 5 %), and the covered points
// the same on both sides.
void expect_monte_carlo(const Diffraction_Pattern_Type& p, const std::vector<MC_Row>& rows) {
  ASSERT_GT(rows.size(), 50u);
  int covered = 0;
  for (std::size_t i = 0; i < p.X.size(); ++i) covered += p.N_Contrib[i] > 0 ? 1 : 0;
  EXPECT_EQ(covered, static_cast<int>(rows.size()));
  for (const MC_Row& r : rows) {
    const std::size_t i = index_of(p, r.x);
    SCOPED_TRACE(r.x);
    ASSERT_LT(i, p.X.size());
    EXPECT_EQ(p.N_Contrib[i], r.curves);
    EXPECT_NEAR(p.Y[i], r.mean, 0.01 * r.mean);
    EXPECT_NEAR(std::sqrt(p.Sigma[i]), r.std, 0.05 * r.std);
  }
}

TEST(MergeMonteCarloTest, KP4SigmaMatchesPoissonSpread) {
  const std::vector<Powder_Numor_Type> numors{
      kp4_numor(1, 10.0f, 1000.0f, [](int c, int b) { return mc_kp4_counts(c, b, 0); }),
      kp4_numor(2, 14.0f, 2500.0f, [](int c, int b) { return mc_kp4_counts(c, b, 1); })};
  Numor_Merge_Options o;
  o.Det_Bank = 3;
  Diffraction_Pattern_Type p;
  Add_Numors_KP4(numors, 2, all_active(2), p, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  expect_monte_carlo(p, mc_rows("kp4"));
}

TEST(MergeMonteCarloTest, KP1SigmaMatchesPoissonSpread) {
  const std::vector<Powder_Numor_Type> numors{
      kp1_numor(1, 3, 30, 20.0f, 0.25f, [](int s) { return 1000.0f + 10.0f * static_cast<float>(s); },
                [](int s, int j) { return mc_kp1_counts(s, j, 0); }),
      kp1_numor(2, 3, 30, 21.5f, 0.25f, [](int s) { return 2000.0f + 7.0f * static_cast<float>(s); },
                [](int s, int j) { return mc_kp1_counts(s, j, 1); })};
  Diffraction_Pattern_Type p;
  Add_Numors_KP1(numors, 2, all_active(2), p);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(p.X_Min, 8.0f);
  EXPECT_FLOAT_EQ(p.X_Max, 28.75f);
  EXPECT_FLOAT_EQ(p.Step, 0.25f);
  EXPECT_FLOAT_EQ(p.Monitor, 1000.0f);
  expect_monte_carlo(p, mc_rows("kp1"));
}

// ---- The common monitor

// Constant count rates give a constant pattern whatever the monitors: each
// numor counts in proportion to its monitor, so the later numor with twice
// the monitor holds twice the counts and contributes them halved.
struct Constant_Case {
  const char* name;
  std::function<std::vector<Powder_Numor_Type>()> numors;
  float expected;  // Y of every covered point
};

void PrintTo(const Constant_Case& c, std::ostream* os) { *os << c.name; }

const Constant_Case kConstantCases[] = {
    {"KP4",
     [] {
       return std::vector<Powder_Numor_Type>{kp4_numor(1, 10.0f, 1000.0f, [](int, int) { return 50.0f; }),
                                             kp4_numor(2, 12.0f, 2000.0f, [](int, int) { return 100.0f; })};
     },
     50.0f},
    {"KP1",
     [] {
       return std::vector<Powder_Numor_Type>{
           kp1_numor(1, 4, 41, 30.0f, 0.1f, [](int) { return 500.0f; }, [](int, int) { return 40.0f; }),
           kp1_numor(2, 4, 41, 31.0f, 0.1f, [](int) { return 1000.0f; }, [](int, int) { return 80.0f; })};
     },
     40.0f},
    {"KP2",
     [] {
       return std::vector<Powder_Numor_Type>{psd_numor("KP2", 1, 64, 5.0f, 1000.0f, [](int) { return 30.0f; }),
                                             psd_numor("KP2", 2, 64, 5.0f, 2000.0f, [](int) { return 60.0f; })};
     },
     90.0f},
    {"KP5",
     [] {
       return std::vector<Powder_Numor_Type>{psd_numor("KP5", 1, 80, 2.0f, 1000.0f, [](int) { return 7.0f; }),
                                             psd_numor("KP5", 2, 80, 2.0f, 2000.0f, [](int) { return 14.0f; })};
     },
     21.0f},
};

class MergeConstantTest : public ::testing::TestWithParam<Constant_Case> {};

TEST_P(MergeConstantTest, ConstantRatesGiveConstantPattern) {
  const std::vector<Powder_Numor_Type> numors = GetParam().numors();
  Diffraction_Pattern_Type p;
  Add_Numors_To_Pattern(numors, static_cast<int>(numors.size()), all_active(numors.size()), p);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_GT(p.Npts, 0);
  int covered = 0;
  for (std::size_t i = 0; i < p.Y.size(); ++i) {
    if (p.N_Contrib[i] == 0) continue;
    ++covered;
    ASSERT_NEAR(p.Y[i], GetParam().expected, 1e-4 * GetParam().expected) << "at " << p.X[i];
  }
  EXPECT_GT(covered, 40);
}

INSTANTIATE_TEST_SUITE_P(Instruments, MergeConstantTest, ::testing::ValuesIn(kConstantCases),
                         [](const ::testing::TestParamInfo<Constant_Case>& i) { return std::string(i.param.name); });

// Norm_Value twice the common monitor doubles every covered Y and
// quadruples its variance, for the grid merges as for KP2/KP5.
TEST(MergeNormTest, NormValueScalesYAndVariance) {
  const std::vector<std::vector<Powder_Numor_Type>> lists{
      {kp4_numor(1, 10.0f, 1000.0f, [](int c, int) { return static_cast<float>(20 + c); }),
       kp4_numor(2, 11.0f, 3000.0f, [](int c, int) { return static_cast<float>(60 + c); })},
      {kp1_numor(3, 4, 30, 30.0f, 0.25f, [](int s) { return 1000.0f + static_cast<float>(s); },
                 [](int s, int j) { return static_cast<float>(40 + s + j); })},
      {psd_numor("KP2", 4, 16, 1.0f, 1000.0f, [](int c) { return static_cast<float>(5 + c); })}};
  for (const auto& numors : lists) {
    SCOPED_TRACE(numors[0].Instrm.trimmed());
    const std::vector<bool> active = all_active(numors.size());
    Diffraction_Pattern_Type plain, scaled;
    Add_Numors_To_Pattern(numors, static_cast<int>(numors.size()), active, plain);
    ASSERT_FALSE(Numor_Error) << error_text();
    Numor_Merge_Options o;
    o.Norm_Value = 2000.0f;
    Add_Numors_To_Pattern(numors, static_cast<int>(numors.size()), active, scaled, o);
    ASSERT_FALSE(Numor_Error) << error_text();
    ASSERT_EQ(plain.Npts, scaled.Npts);
    ASSERT_GT(plain.Npts, 0);
    for (std::size_t i = 0; i < plain.Y.size(); ++i) {
      if (plain.N_Contrib[i] == 0) continue;
      EXPECT_NEAR(scaled.Y[i], 2.0f * plain.Y[i], 1e-4f * plain.Y[i]);
      EXPECT_NEAR(scaled.Sigma[i], 4.0f * plain.Sigma[i], 1e-4f * plain.Sigma[i]);
    }
  }
}

// KP1 geometry: detector j of a step at 40 deg sits at 40 - 6(j - 1); 25
// detectors over a scan from 40 to 46 deg span -104 to 46 deg. With a
// calibration, a detector out of use takes no part in the range.
TEST(MergeKP1Test, DetectorRowGeometryAndCalibration) {
  const std::vector<Powder_Numor_Type> numors{kp1_numor(
      123, 25, 121, 40.0f, 0.05f, [](int) { return 100.0f; }, [](int, int) { return 10.0f; })};
  Diffraction_Pattern_Type p;
  Add_Numors_KP1(numors, 1, all_active(1), p);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(p.X_Min, -104.0f);
  EXPECT_NEAR(p.X_Max, 46.0f, 1e-4);
  EXPECT_NEAR(p.Step, 0.05f, 1e-6);
  EXPECT_EQ(p.Npts, static_cast<int>(std::lround((p.X_Max - p.X_Min) / p.Step)) + 1);
  EXPECT_EQ(p.Instrument.trimmed(), "KP1");

  Calibration_Type cal;
  cal.Name = "KP1";
  cal.Num_Det = 25;
  cal.Num_Cells = 1;
  cal.Det_Position.assign(25, 0.0f);
  for (std::size_t j = 1; j < 25; ++j) cal.Det_Position[j] = -6.0f * static_cast<float>(j);
  cal.Efficiency.assign(1, 25, 0.5f);
  cal.Active.assign(1, 25, 1);
  cal.Active(0, 24) = 0;
  Numor_Merge_Options o;
  o.Cal = &cal;
  Add_Numors_KP1(numors, 1, all_active(1), p, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(p.X_Min, -98.0f);
  const std::size_t i = index_of(p, 0.0f);
  EXPECT_FLOAT_EQ(p.Y[i], 20.0f);       // 10 counts / 0.5 at the first step's monitor
  EXPECT_FLOAT_EQ(p.Sigma[i], 40.0f);   // (1 / 0.5)^2 * 10
}

// Angles as the reader forms them, thousandths of a degree in single
// precision: the grid step is the recorded 0.1 deg, not 40.1 - 40.0 =
// 0.1000023, so that the grid stays on the detectors' steps and none of a
// curve's last steps is left out as a hole (Y 0, Sigma 1). Counts linear in
// the angle give that line at every covered point, whatever the splines.
TEST(MergeKP1Test, GridStaysOnTheRecordedSteps) {
  const auto line = [](float x) { return 20000.0f + 100.0f * x; };
  std::vector<Powder_Numor_Type> numors;
  for (const int start : {40000, 40500}) {
    const auto angle = [start](int s) { return static_cast<float>(start + 100 * s) * 0.001f; };
    numors.push_back(kp1_numor(
        start, 24, 11, 0.0f, 0.0f, [](int) { return 100.0f; },
        [&](int s, int j) { return line(angle(s) - 6.0f * static_cast<float>(j)); }));
    for (int s = 0; s < 11; ++s) numors.back().Per_Frame_Values(2, static_cast<std::size_t>(s)) = angle(s);
  }
  Diffraction_Pattern_Type p;
  Add_Numors_KP1(numors, 2, all_active(2), p);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(p.Step, 0.1f);
  EXPECT_FLOAT_EQ(p.X_Min, -98.0f);
  ASSERT_EQ(p.Npts, 1396);
  EXPECT_FLOAT_EQ(p.X[1395], 41.5f);
  int covered = 0;
  for (int i = 0; i < p.Npts; ++i) {
    const float x = p.X[static_cast<std::size_t>(i)];
    bool inside = false;
    for (int j = 0; j < 24; ++j) {
      const float o = 6.0f * static_cast<float>(j);
      inside = inside || (x >= 39.9999f - o && x <= 41.5001f - o);
    }
    if (!inside) continue;
    ++covered;
    SCOPED_TRACE(x);
    EXPECT_NEAR(p.Y[static_cast<std::size_t>(i)], line(x), 2e-5f * line(x));
  }
  EXPECT_EQ(covered, 24 * 16);
}

// A scan that moves the arm downwards holds the same curves as the same
// steps taken upwards: the two give the same pattern.
TEST(MergeKP1Test, DownwardScanEqualsUpwardScan) {
  const auto counts = [](int s, int j) { return static_cast<float>(100 + 7 * ((s * s + 3 * j) % 11) + 2 * s); };
  const auto monitor = [](int s) { return 900.0f + 5.0f * static_cast<float>(s); };
  const std::vector<Powder_Numor_Type> up{kp1_numor(1, 3, 25, 20.0f, 0.2f, monitor, counts)};
  const std::vector<Powder_Numor_Type> down{kp1_numor(
      1, 3, 25, 20.0f + 0.2f * 24.0f, -0.2f, [&](int s) { return monitor(24 - s); },
      [&](int s, int j) { return counts(24 - s, j); })};
  Diffraction_Pattern_Type p_up, p_down;
  Numor_Merge_Options o;
  o.Norm_Value = 1000.0f;
  Add_Numors_KP1(up, 1, all_active(1), p_up, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  Add_Numors_KP1(down, 1, all_active(1), p_down, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(p_up.Npts, p_down.Npts);
  for (std::size_t i = 0; i < p_up.Y.size(); ++i) {
    SCOPED_TRACE(p_up.X[i]);
    EXPECT_NEAR(p_down.X[i], p_up.X[i], 1e-4f);
    EXPECT_NEAR(p_down.Y[i], p_up.Y[i], 1e-3f * std::max(1.0f, p_up.Y[i]));
    EXPECT_NEAR(p_down.Sigma[i], p_up.Sigma[i], 1e-3f * std::max(1.0f, p_up.Sigma[i]));
    EXPECT_EQ(p_down.N_Contrib[i], p_up.N_Contrib[i]);
  }
}

// ---- KP2 / KP5

TEST(MergePsdTest, SameStartAddsCellByCell) {
  const std::vector<Powder_Numor_Type> numors{
      psd_numor("KP5", 11, 10, 3.0f, 1000.0f, [](int c) { return static_cast<float>(c); }),
      psd_numor("KP5", 12, 10, 3.05f, 1500.0f, [](int c) { return static_cast<float>(10 * c); }),
      psd_numor("KP5", 13, 10, 3.0f, 500.0f, [](int c) { return static_cast<float>(100 * c); })};
  Diffraction_Pattern_Type p;
  Add_Numors_To_Pattern(numors, 3, all_active(3), p);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(p.Npts, 10);
  EXPECT_FLOAT_EQ(p.Monitor, 3000.0f);
  EXPECT_FLOAT_EQ(p.Norm_Monitor, 3000.0f);
  EXPECT_FLOAT_EQ(p.Count_Time, 360.0f);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ(p.X[i], 3.0f + 0.1f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(p.Y[i], 111.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(p.Sigma[i], p.Y[i]);
    EXPECT_EQ(p.N_Contrib[i], 1);
  }
  EXPECT_EQ(p.Title.trimmed(), "psd test, Instr: KP5, Header:h  Numors added from      11 to      13");
}

// Norm_Value 1000 on a summed monitor of 2000 halves Y and quarters the
// variances; -60 on a counting time of 120 s does the same.
TEST(MergePsdTest, NormalisationToMonitorOrTime) {
  const std::vector<Powder_Numor_Type> numors{
      psd_numor("KP2", 1, 5, 10.0f, 2000.0f, [](int c) { return static_cast<float>(40 + 4 * c); })};
  for (const float v : {1000.0f, -60.0f}) {
    SCOPED_TRACE(v);
    Numor_Merge_Options o;
    o.Norm_Value = v;
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 1, all_active(1), p, o);
    ASSERT_FALSE(Numor_Error) << error_text();
    EXPECT_FLOAT_EQ(p.Norm_Monitor, 1000.0f);
    EXPECT_FLOAT_EQ(p.Monitor, 2000.0f);
    for (std::size_t i = 0; i < 5; ++i) {
      const float counts = static_cast<float>(40 + 4 * i);
      EXPECT_FLOAT_EQ(p.Y[i], counts / 2.0f);
      EXPECT_FLOAT_EQ(p.Sigma[i], counts / 4.0f);
    }
    EXPECT_FLOAT_EQ(p.Y_Min, 20.0f);
    EXPECT_FLOAT_EQ(p.Y_Max, 28.0f);
  }
}

// Starts and wavelengths within 0.1 are added, beyond it refused.
TEST(MergePsdTest, StartAndWavelengthTolerance) {
  struct Case {
    const char* name;
    float start_shift;
    float wave_shift;
    const char* message;  // nullptr: added
  };
  const Case cases[] = {
      {"start_005", 0.05f, 0.0f, nullptr},
      {"start_011", 0.11f, 0.0f, "Impossible to add the numors selected. Not all Numors have the same initial Angle!"},
      {"wave_005", 0.0f, 0.05f, nullptr},
      {"wave_011", 0.0f, 0.11f, "Impossible to add the numors selected. Not all Numors have the same Wavelength!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Powder_Numor_Type> numors{psd_numor("KP2", 1, 4, 10.0f, 100.0f, [](int) { return 1.0f; }),
                                          psd_numor("KP2", 2, 4, 10.0f, 100.0f, [](int) { return 1.0f; })};
    numors[1].Scan_Start += c.start_shift;
    numors[1].Wave += c.wave_shift;
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 2, all_active(2), p);
    if (c.message == nullptr) {
      EXPECT_FALSE(Numor_Error) << error_text();
      EXPECT_EQ(p.Npts, 4);
    } else {
      EXPECT_TRUE(Numor_Error);
      EXPECT_EQ(error_text(), c.message);
      EXPECT_EQ(p.Npts, 0);
      EXPECT_TRUE(p.Title.trimmed().empty());
    }
  }
}

// With the KP5 calibration: efficiencies divide the counts, and the cells
// are taken in the order of their angles (positions or permutation only).
TEST(MergePsdTest, CalibrationOrderAndPositions) {
  Calibration_Type cal;
  Read_Calibration_KP5(data_path("calib_kp5.cal"), cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  // Cells 6 and 7 are out of use with stored values 0 and -1; give them 1.
  cal.Efficiency(0, 5) = 1.0f;
  cal.Efficiency(0, 6) = 1.0f;
  const std::vector<Powder_Numor_Type> numors{
      psd_numor("KP5", 5, 40, 1.0f, 100.0f, [](int c) { return static_cast<float>(10 * (c + 1)); })};
  Numor_Merge_Options o;
  o.Cal = &cal;
  for (const int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    o.Use_Positions = mode == 1;
    o.Use_Permutation = mode == 2;
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 1, all_active(1), p, o);
    ASSERT_FALSE(Numor_Error) << error_text();
    for (std::size_t i = 0; i < 40; ++i) {
      const std::size_t k = mode == 0 ? i : static_cast<std::size_t>(Calib_Sort_Index[i]);
      const float corrected = static_cast<float>(10 * (k + 1)) / cal.Efficiency(0, k);
      EXPECT_FLOAT_EQ(p.Y[i], corrected);
      EXPECT_FLOAT_EQ(p.X[i], mode == 1 ? cal.Det_Position[k] + 1.0f : 1.0f + 0.1f * static_cast<float>(i));
    }
    if (mode == 1) {
      for (std::size_t i = 1; i < 40; ++i) EXPECT_LE(p.X[i - 1], p.X[i]);
      EXPECT_FLOAT_EQ(p.X_Min, 1.0f);
    }
  }
  // Cell 4 lies above cell 5 in the file: with positions the fifth point
  // carries cell 4's counts (efficiency 1).
  o.Use_Positions = true;
  Diffraction_Pattern_Type p;
  Add_Numors_To_Pattern(numors, 1, all_active(1), p, o);
  EXPECT_FLOAT_EQ(p.Y[3], 50.0f);
  EXPECT_FLOAT_EQ(p.Y[4], 40.0f);
}

// The calibration as read, its dead cell 6 stored with efficiency 0 (and
// out of use): the merge goes on, that cell taken as it counted, the others
// corrected; a zero efficiency refuses the merge only for a cell in use.
TEST(MergePsdTest, DeadCellOfEfficiencyZeroIsTakenAsCounted) {
  Calibration_Type cal;
  Read_Calibration_KP5(data_path("calib_kp5.cal"), cal);
  ASSERT_FALSE(Numor_Error) << error_text();
  ASSERT_EQ(cal.Efficiency(0, 5), 0.0f);
  ASSERT_EQ(cal.Active(0, 5), 0);
  const std::vector<Powder_Numor_Type> numors{
      psd_numor("KP5", 5, 40, 1.0f, 100.0f, [](int c) { return static_cast<float>(10 * (c + 1)); })};
  Numor_Merge_Options o;
  o.Cal = &cal;
  Diffraction_Pattern_Type p;
  Add_Numors_To_Pattern(numors, 1, all_active(1), p, o);
  ASSERT_FALSE(Numor_Error) << error_text();
  EXPECT_FLOAT_EQ(p.Y[5], 60.0f);
  EXPECT_FLOAT_EQ(p.Y[0], 10.0f / cal.Efficiency(0, 0));
  cal.Active(0, 5) = 1;
  Add_Numors_To_Pattern(numors, 1, all_active(1), p, o);
  EXPECT_TRUE(Numor_Error);
}

// Poisson variances of efficiency-corrected sums: a cell of stored value E
// that counted n1 and n2 in two numors gives Y = (n1 + n2) / E and variance
// (n1 + n2) / E^2, also for the cell of E = -1 (kept as read), in every cell
// order and after the normalisation (f = 1500 / 3000: Y f, variance f^2).
// Expected values worked out by hand from the counts below.
TEST(MergePsdTest, CalibratedSumsCarryPoissonVariances) {
  Calibration_Type cal;
  cal.Name = "KP5";
  cal.Num_Det = 5;
  cal.Num_Cells = 1;
  cal.Det_Position = {0.5f, 1.5f, 0.0f, 1.0f, 2.0f};
  cal.Efficiency.assign(1, 5, 1.0f);
  const float stored[] = {0.8f, 1.25f, 2.0f, 0.5f, -1.0f};
  for (std::size_t j = 0; j < 5; ++j) cal.Efficiency(0, j) = stored[j];
  cal.Active.assign(1, 5, 1);
  cal.Active(0, 4) = 0;
  Calib_Sort_Index = {2, 0, 3, 1, 4};
  const float first[] = {100, 200, 50, 80, 30};
  const float second[] = {120, 180, 70, 40, 10};
  const std::vector<Powder_Numor_Type> numors{psd_numor("KP5", 21, 5, 1.0f, 1000.0f, [&](int c) { return first[c]; }),
                                              psd_numor("KP5", 22, 5, 1.0f, 2000.0f, [&](int c) { return second[c]; })};
  // By cell: sums 220, 380, 120, 120, 40.
  const float y_cells[] = {275.0f, 304.0f, 60.0f, 240.0f, -40.0f};
  const float var_cells[] = {343.75f, 243.2f, 30.0f, 480.0f, 40.0f};
  struct Case {
    const char* name;
    bool positions, permutation;
    std::optional<float> norm;
  };
  const Case cases[] = {{"steps", false, false, std::nullopt},
                        {"positions", true, false, std::nullopt},
                        {"permutation", false, true, std::nullopt},
                        {"steps_norm", false, false, 1500.0f},
                        {"positions_norm", true, false, 1500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Numor_Merge_Options o;
    o.Cal = &cal;
    o.Use_Positions = c.positions;
    o.Use_Permutation = c.permutation;
    o.Norm_Value = c.norm;
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 2, all_active(2), p, o);
    ASSERT_FALSE(Numor_Error) << error_text();
    ASSERT_EQ(p.Npts, 5);
    const float f = c.norm ? 0.5f : 1.0f;
    for (std::size_t i = 0; i < 5; ++i) {
      const auto k = (c.positions || c.permutation) ? static_cast<std::size_t>(Calib_Sort_Index[i]) : i;
      EXPECT_NEAR(p.Y[i], f * y_cells[k], 1e-4f * std::abs(y_cells[k])) << "point " << i;
      EXPECT_NEAR(p.Sigma[i], f * f * var_cells[k], 1e-4f * var_cells[k]) << "point " << i;
    }
  }
}

// ---- The entry: instrument codes and title line

TEST(MergeEntryTest, InstrumentCodesAndTitleLine) {
  struct Case {
    const char* name;
    const char* instrm;
    int first;
    int last;
    bool merged;  // points made by the KP2/KP5 method
    const char* title;
  };
  const Case cases[] = {
      {"lower_case", "kp5", 123456, 123456, true, "psd test, Instr: kp5, Header:h  Numors added from  123456 to  123456"},
      {"one_leading_blank", " KP5", 1, 2, true, "psd test, Instr:  KP5, Header:h  Numors added from       1 to       2"},
      {"two_leading_blanks", "  KP5", 1, 2, false, "  Numors added from       1 to       2"},
      {"kp5l_not_kp5", "KP5L", 1234567, 1234567, false, "  Numors added from 1234567 to 1234567"},
      {"kp3_nothing", "KP3", 12345678, 1, false, "  Numors added from ******* to       1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Powder_Numor_Type> numors{
        psd_numor(c.instrm, c.first, 6, 1.0f, 100.0f, [](int) { return 2.0f; }),
        psd_numor("KP2", c.last, 6, 1.0f, 100.0f, [](int) { return 2.0f; })};
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 2, all_active(2), p);
    ASSERT_FALSE(Numor_Error) << error_text();
    EXPECT_EQ(p.Npts, c.merged ? 6 : 0);
    EXPECT_EQ(std::string(p.Title.trimmed()), c.title);
  }
}

// Errors left in the pattern module's state by an earlier call do not make
// a merge fail, and an earlier numor error is cleared by a good merge.
TEST(MergeEntryTest, StaleErrorStatesDoNotLeak) {
  const std::vector<Powder_Numor_Type> kp5{psd_numor("KP5", 1, 6, 1.0f, 100.0f, [](int) { return 2.0f; })};
  const std::vector<Powder_Numor_Type> kp4{kp4_numor(2, 10.0f, 1000.0f, [](int, int) { return 3.0f; })};
  for (const auto* numors : {&kp5, &kp4}) {
    patterns::DiffPatt_Error = true;
    Numor_Error = true;
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(*numors, 1, all_active(1), p);
    EXPECT_FALSE(Numor_Error) << error_text();
    EXPECT_GT(p.Npts, 0);
  }
  Numor_Error = true;
  Diffraction_Pattern_Type p;
  Numor_To_Pattern(kp5[0], p);
  EXPECT_FALSE(Numor_Error) << error_text();
  EXPECT_EQ(p.Npts, 6);
}

// ---- Refused merges: message set and the pattern empty

struct Refused_Case {
  const char* name;
  std::function<std::vector<Powder_Numor_Type>()> numors;
  int n;
  std::vector<bool> active;
  std::optional<float> norm;
  const char* message_start;
  const char* numor_named;  // nullptr: no numor in the message
};

void PrintTo(const Refused_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Powder_Numor_Type> two_kp4(float monitor2) {
  return {kp4_numor(41, 10.0f, 1000.0f, [](int, int) { return 5.0f; }),
          kp4_numor(42, 12.0f, monitor2, [](int, int) { return 5.0f; })};
}
std::vector<Powder_Numor_Type> one_kp1(float step2_monitor) {
  return {kp1_numor(77, 3, 10, 20.0f, 0.1f, [=](int s) { return s == 2 ? step2_monitor : 100.0f; },
                    [](int, int) { return 3.0f; })};
}
std::vector<Powder_Numor_Type> one_psd(const char* instrument, float monitor, float time) {
  return {psd_numor(instrument, 555, 8, 1.0f, monitor, [](int) { return 3.0f; }, time)};
}

const Refused_Case kRefusedCases[] = {
    {"empty_list", [] { return one_psd("KP2", 10.0f, 1.0f); }, 0, {true}, std::nullopt,
     " Number of Numors in the List was zero!", nullptr},
    {"no_active_numor", [] { return two_kp4(1000.0f); }, 2, {false, false}, std::nullopt,
     " Number of active Numors in the List was zero!", nullptr},
    {"blank_instrument", [] { return one_psd("   ", 10.0f, 1.0f); }, 1, {true}, std::nullopt,
     " The Instrument name for the first active numor was empty!", nullptr},
    {"list_shorter_than_n", [] { return one_psd("KP2", 10.0f, 1.0f); }, 3, {true, true, true}, std::nullopt,
     " Number of Numors in the List (3) exceeds", nullptr},
    {"kp4_zero_monitor", [] { return two_kp4(0.0f); }, 2, {true, true}, std::nullopt, " The Monitor of numor ", "000042"},
    {"kp4_zero_norm", [] { return two_kp4(1000.0f); }, 2, {true, true}, 0.0f, " A normalisation value of 0", "000041"},
    {"kp1_zero_step_monitor", [] { return one_kp1(0.0f); }, 1, {true}, std::nullopt, " The Monitor of step 3 of numor ",
     "000077"},
    {"kp1_zero_norm", [] { return one_kp1(100.0f); }, 1, {true}, 0.0f, " A normalisation value of 0", "000077"},
    {"kp5_zero_norm", [] { return one_psd("KP5", 10.0f, 1.0f); }, 1, {true}, 0.0f, " A normalisation value of 0",
     "000555"},
    {"kp2_zero_monitor", [] { return one_psd("KP2", 0.0f, 1.0f); }, 1, {true}, 500.0f, " The Monitor of numor ",
     "000555"},
    {"kp2_zero_time", [] { return one_psd("KP2", 10.0f, 0.0f); }, 1, {true}, -60.0f, " The counting Time of numor ",
     "000555"},
    {"kp5_different_wavelength",
     [] {
       auto v = one_psd("KP5", 10.0f, 1.0f);
       v.push_back(v[0]);
       v[1].Wave += 0.5f;
       return v;
     },
     2, {true, true}, std::nullopt, "Impossible to add the numors selected. Not all Numors have the same Wavelength!",
     nullptr},
    {"kp5_fewer_cells",
     [] {
       auto v = one_psd("KP5", 10.0f, 1.0f);
       v.push_back(psd_numor("KP5", 556, 4, 1.0f, 10.0f, [](int) { return 1.0f; }));
       return v;
     },
     2, {true, true}, std::nullopt, " Numor 000556 has fewer than the 8 cells", "000556"},
    {"kp5_no_cells", [] { return std::vector<Powder_Numor_Type>{psd_numor("KP5", 9, 0, 1.0f, 1.0f, [](int) { return 0.0f; })}; },
     1, {true}, std::nullopt, " Numor 000009 has no cells", "000009"},
    {"kp1_single_step",
     [] {
       return std::vector<Powder_Numor_Type>{
           kp1_numor(78, 3, 1, 20.0f, 0.1f, [](int) { return 1.0f; }, [](int, int) { return 1.0f; })};
     },
     1, {true}, std::nullopt, " Numor 000078 has no first step", "000078"},
};

class MergeRefusedTest : public ::testing::TestWithParam<Refused_Case> {};

TEST_P(MergeRefusedTest, ErrorAndEmptyPattern) {
  const Refused_Case& c = GetParam();
  const std::vector<Powder_Numor_Type> numors = c.numors();
  Diffraction_Pattern_Type p;
  p.Npts = 3;
  p.Title = "stale";
  p.X.assign(3, 1.0f);
  Numor_Merge_Options o;
  o.Norm_Value = c.norm;
  Add_Numors_To_Pattern(numors, c.n, c.active, p, o);
  ASSERT_TRUE(Numor_Error);
  const std::string msg = error_text();
  EXPECT_EQ(msg.rfind(c.message_start, 0), 0u) << msg;
  if (c.numor_named) {
    EXPECT_NE(msg.find(c.numor_named), std::string::npos) << msg;
  }
  EXPECT_EQ(p.Npts, 0);
  EXPECT_TRUE(p.X.empty());
  EXPECT_TRUE(p.Y.empty());
  EXPECT_TRUE(p.Sigma.empty());
  EXPECT_TRUE(p.N_Contrib.empty());
  EXPECT_TRUE(p.Title.trimmed().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<Refused_Case>& i) { return std::string(i.param.name); });

// A calibration whose cells are all out of use leaves no curve: refused, not
// an empty pattern reported as success; so is a calibration too small for
// the instrument and a zero efficiency of a cell in use.
TEST(MergeKP4Test, UnusableCalibrationsRefused) {
  const std::vector<Powder_Numor_Type> numors{kp4_numor(3, 10.0f, 1000.0f, [](int, int) { return 1.0f; })};
  struct Case {
    const char* name;
    std::function<void(Calibration_Type&)> change;
    const char* start;
  };
  const Case cases[] = {
      {"no_cell_in_use", [](Calibration_Type& c) { c.Active.fill(0); }, " No usable cell or detector"},
      {"too_few_offsets", [](Calibration_Type& c) { c.Det_Position.resize(8); }, " The calibration does not hold"},
      {"zero_efficiency", [](Calibration_Type& c) { c.Efficiency(5, 2) = 0.0f; },
       " The calibration gives a zero efficiency to cell 6 of detector 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calibration_Type cal = plain_kp4_calibration();
    c.change(cal);
    Numor_Merge_Options o;
    o.Cal = &cal;
    Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 1, all_active(1), p, o);
    ASSERT_TRUE(Numor_Error);
    EXPECT_EQ(error_text().rfind(c.start, 0), 0u) << error_text();
    EXPECT_EQ(p.Npts, 0);
    EXPECT_TRUE(p.X.empty());
  }
}

}  // namespace
}  // namespace tavelox::rawdata
