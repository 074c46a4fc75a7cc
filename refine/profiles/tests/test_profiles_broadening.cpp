// Strain, size and shift broadening: every model's value against its
// formula evaluated with numpy (fixture; the cell-variance strain as numpy's
// propagation of the cell covariance), all 21 derivative entries against
// central differences, invariance over the rotations of the model's Laue
// class (spglib, fixture), and the index rules of the size and shift models.
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/profiles/tests/test_profiles_alloc_count.h"
#include "scattering/peaks.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::profiles {
namespace {

const std::string kData = TAVELOX_TEST_DATA;
// The bool exists for its initializer: it registers the reset during static initialization, before
// any test runs. Model_Setup writes cells into the codes' global phase areas, which is the state
// this reset clears.
const bool kCodesReset = tavelox::test_support::register_reset([] { codes::Reset_Codes(); });

// Pattern and phase are 1-based, differ from each other and are not 1, so code that swaps the two
// or falls back to the first entry reads slots the case did not fill.
constexpr int kPattern = 2;
constexpr int kPhase = 3;

// One model evaluation, read from a fixture row or built by hand in a test. Fields left out stay
// 0, so a hand-made case names just what its model needs. coef[j] is the coefficient of derivative
// entry j + 1, and dir holds the three direction indices followed by the direction's own 1/d^2.
struct Case {
  std::string family;
  int str = 0, model = 0, uni = 0, laue = 0;
  std::array<float, 6> cell{};
  float lambda = 0, dtt1_eff = 0, dtt1 = 0, x = 0, shift1 = 0;
  std::array<float, 4> dir{};
  std::array<float, 3> hkl{};
  std::array<float, 21> coef{};
  double value = 0;
};

std::vector<Case> read_cases() {
  const tavelox::test_support::Fixture_Table t(kData + "/broadening_cases.tsv");
  std::vector<Case> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    Case c;
    // Inputs are narrowed to float, the precision the models work in, while the expected value
    // stays double, so the reference adds no rounding of its own.
    auto f = [&](const char* col) { return static_cast<float>(t.number(i, col)); };
    c.family = t.at(i, "family");
    c.str = static_cast<int>(t.number(i, "str"));
    c.model = static_cast<int>(t.number(i, "model"));
    c.uni = static_cast<int>(t.number(i, "uni"));
    c.laue = static_cast<int>(t.number(i, "laue"));
    const char* cell_cols[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int j = 0; j < 6; ++j) c.cell[static_cast<std::size_t>(j)] = f(cell_cols[j]);
    c.lambda = f("lambda"), c.dtt1_eff = f("dtt1_eff"), c.dtt1 = f("dtt1"), c.x = f("x"), c.shift1 = f("shift1");
    c.dir = {f("d1"), f("d2"), f("d3"), f("dq")};
    c.hkl = {f("h"), f("k"), f("l")};
    for (int j = 0; j < 21; ++j) c.coef[static_cast<std::size_t>(j)] = f(("c" + std::to_string(j + 1)).c_str());
    c.value = t.number(i, "value");
    out.push_back(c);
  }
  return out;
}

// The fixture is read once, on first use, and shared by the tests. The allocation test depends on
// this: it calls cases() before counting starts, so reading the file is not counted.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = read_cases();
  return all;
}

// The 21 coefficients fill slots 18 to 38 for strain, 51 to 71 for size and 64 to 84 for shift.
// The last two ranges overlap, which is harmless while Model_Setup turns on the model of one
// family at a time.
int first_slot(const Case& c) {
  if (c.family == "strain") return 18;
  if (c.family == "size") return 51;
  return 64;
}

// The job set up for the case: pattern, phase, cell record and coefficients.
struct Model_Setup {
  // Coefficients of 1/d^2 as a quadratic form in h, k, l, upper triangle only. Off-diagonal
  // elements are doubled because each cross term occurs once in m().
  Metric_Coefficients v{};
  // Everything but v goes into the global job, so a newer Model_Setup replaces the state of an
  // older one. A change to c.model takes effect only through a new setup, and a direction or slot
  // a test sets by hand must be written after construction. The condition lists are not touched
  // here and keep their earlier contents.
  explicit Model_Setup(const Case& c) {
    auto& pc = job::Pattern(kPattern);
    pc.Uni = c.uni;
    pc.Lambda1 = c.lambda;
    // The second wavelength is twice the first, so a wavelength-dependent formula that picked it
    // up by mistake would be off by a clear factor instead of agreeing by chance.
    pc.Lambda2 = 2.0f * c.lambda;
    pc.Dtt1_Eff = c.dtt1_eff;
    job::Global_Slot(kPattern, 2).Value = c.dtt1;
    job::Phase(kPhase).Laue = c.laue;
    auto& ms = job::Microstructure(kPhase);
    ms.Str = c.str;
    // All three models are cleared before the case's own is set; otherwise one left by the
    // previous case would still be on.
    ms.Strain_Model = ms.Size_Model = ms.ModS = 0;
    if (c.family == "strain") ms.Strain_Model = c.model;
    if (c.family == "size") ms.Size_Model = c.model;
    if (c.family == "shift") ms.ModS = c.model;
    const job::Phase_Direction d{{c.dir[0], c.dir[1], c.dir[2]}, c.dir[3]};
    ms.Strain_Direction = ms.Size_Direction = ms.Shift_Direction = d;
    ms.Phase_Cell_Table[kPattern - 1] = c.cell;
    auto& cell = codes::Phase_Areas(kPhase).Cell;
    // The frame of the refinement program's phase records: x along a.
    tavelox::cell::Set_Unit_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, cell, "A");
    // GR is read after Set_Unit_Cell has filled the record through the reference. For the
    // orthogonal cell 5, 6, 7 the diagonal of v is 1/25, 1/36, 1/49 and the rest is 0.
    const auto& g = cell.GR;
    v = {{{g[0][0], 2 * g[0][1], 2 * g[0][2]}, {0.0f, g[1][1], 2 * g[1][2]}, {0.0f, 0.0f, g[2][2]}}};
    set_coefficients(c, c.coef);
    // Shift1 lives in slot 38 and is written after the coefficients. For strain, coefficient 21
    // also falls on 18 + 20 = 38, and this later write is the one that stays.
    job::Job().Phase_Parameters.slot(kPhase, kPattern, 38).Value = c.shift1;
  }
  // Static because it touches the job alone. The derivative test uses it to move one coefficient
  // without rebuilding the cell and the models.
  static void set_coefficients(const Case& c, const std::array<float, 21>& coef) {
    for (int j = 0; j < 21; ++j)
      job::Job().Phase_Parameters.slot(kPhase, kPattern, first_slot(c) + j).Value = coef[static_cast<std::size_t>(j)];
  }
  // 1/d^2 of the reflection: with the cell 5, 6, 7, (2 1 1) gives 4/25 + 1/36 + 1/49 = 0.2082.
  float m(const std::array<float, 3>& h) const {
    return v[0][0] * h[0] * h[0] + v[1][1] * h[1] * h[1] + v[2][2] * h[2] * h[2] + v[1][2] * h[1] * h[2] +
           v[0][2] * h[0] * h[2] + v[0][1] * h[0] * h[1];
  }
  // Runs the routine of the case's family as reflection 1 with the first wavelength. The result
  // starts at -1, so a routine that returns without writing it cannot pass for one that gives 0.
  // The family comes from c, but the model comes from the job, so c must be the case this setup
  // was built from.
  float value(const Case& c, const std::array<float, 3>& h, Broadening_Derivatives* d = nullptr) const {
    float out = -1.0f;
    if (c.family == "strain") STRAIN(kPattern, 1, h[0], h[1], h[2], kPhase, out, m(h), v, d);
    if (c.family == "size") Size_Broadening_Refl(kPattern, 1, 1, h[0], h[1], h[2], kPhase, out, m(h), v, d);
    if (c.family == "shift") Hkl_Shift_Refl(kPattern, 1, 1, h[0], h[1], h[2], kPhase, c.x, out, m(h), v, d);
    return out;
  }
};

std::string model_key(const Case& c) {
  return c.family + " " + std::to_string(c.str) + " " + std::to_string(c.model) + " " + std::to_string(c.uni);
}

std::string name_of(const Case& c) {
  return c.family + " Str " + std::to_string(c.str) + " model " + std::to_string(c.model) + " Uni " +
         std::to_string(c.uni) + " hkl " + std::to_string(c.hkl[0]) + " " + std::to_string(c.hkl[1]) + " " +
         std::to_string(c.hkl[2]);
}

// The largest |value| of the case's model over the fixture: a value near 0
// from cancelling terms is held to that scale (single precision).
double model_scale(const Case& c) {
  // Built once from the fixture; operator[] starts a new key at 0, so max works from the first
  // row. The final at() throws for a model, Str and Uni combination the fixture lacks, so
  // hand-made cases cannot be given to this function.
  static const std::map<std::string, double> scales = [] {
    std::map<std::string, double> m;
    for (const Case& x : cases()) m[model_key(x)] = std::max(m[model_key(x)], std::fabs(x.value));
    return m;
  }();
  return scales.at(model_key(c));
}

TEST(Broadening_Test, EveryModelGivesItsFormula) {
  // A lower bound on the row count, since the loop below would pass on an empty fixture without
  // testing anything.
  ASSERT_GE(cases().size(), 600u);
  for (const Case& c : cases()) {
    SCOPED_TRACE(name_of(c));
    const Model_Setup s(c);
    // The relative part governs ordinary values, the scale part those near 0. If a model's largest
    // value is 5, an expected 0 may be missed by 2e-6 * 5 = 1e-5.
    EXPECT_NEAR(s.value(c, c.hkl), c.value, 2e-4 * std::fabs(c.value) + 2e-6 * model_scale(c));
  }
}

// All 21 entries: the model's against central differences of the value in
// each coefficient, the others 0 (their differences vanish too). The
// uniaxial shift's entry 1 belongs to Shift1.
TEST(Broadening_Test, DerivativeEntriesEqualCentralDifferences) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(name_of(c));
    const Model_Setup s(c);
    Broadening_Derivatives d;
    // The fill value makes an entry that the model leaves unwritten show up: all 21 must be set,
    // including those that are 0.
    d.fill(99.0f);
    const float f0 = s.value(c, c.hkl, &d);
    // Exact equality is meant: asking for derivatives must not change the value by even a rounding
    // step.
    EXPECT_EQ(f0, s.value(c, c.hkl));
    const bool uniaxial = c.family == "shift" && (c.model == 1 || c.model == -1);
    for (int j = 0; j < 21; ++j) {
      SCOPED_TRACE(j + 1);
      const float e = 1e-2f;
      double num = 0.0;
      if (uniaxial) {
        // For j > 0 num stays 0, so the uniaxial model must return 0 in entries 2 to 21.
        if (j == 0) {
          auto& slot = job::Job().Phase_Parameters.slot(kPhase, kPattern, 38).Value;
          slot = c.shift1 + e;
          const float up = s.value(c, c.hkl);
          slot = c.shift1 - e;
          num = (up - s.value(c, c.hkl)) / (2.0 * e);
          slot = c.shift1;
        }
      } else {
        auto coef = c.coef;
        // Up by e, then down by 2e, which leaves the coefficient e below its start. The case's own
        // coefficients are put back afterwards, so the next j starts from an unchanged model.
        coef[static_cast<std::size_t>(j)] += e;
        Model_Setup::set_coefficients(c, coef);
        const float up = s.value(c, c.hkl);
        coef[static_cast<std::size_t>(j)] -= 2 * e;
        Model_Setup::set_coefficients(c, coef);
        num = (up - s.value(c, c.hkl)) / (2.0 * e);
        Model_Setup::set_coefficients(c, c.coef);
      }
      const double an = d[static_cast<std::size_t>(j)];
      // The f0 term allows for rounding: the difference of two single-precision values near f0 is
      // divided by 0.02, which enlarges its error. The tiny constant lets 0 match 0.
      EXPECT_NEAR(an, num, 2e-3 * (std::fabs(num) + std::fabs(f0)) + 1e-12);
      // Entries past the model's coefficients (left 0 by the fixture) are exactly 0.
      if (c.coef[static_cast<std::size_t>(j)] == 0.0f && !uniaxial) {
        EXPECT_EQ(an, 0.0);
      }
    }
  }
}

// DST2, hz and the shift are the same for every reflection equivalent under
// the rotations of the model's Laue class.
TEST(Broadening_Test, EqualOverTheRotationsOfTheLaueClass) {
  const tavelox::test_support::Fixture_Table rot(kData + "/laue_rotations.tsv");
  // Matrices by class number, each stored row by row, so element (i, j) is r[3 * i + j].
  std::map<int, std::vector<std::array<int, 9>>> rotations;
  for (std::size_t i = 0; i < rot.size(); ++i) {
    std::array<int, 9> r{};
    const char* cols[9] = {"r11", "r12", "r13", "r21", "r22", "r23", "r31", "r32", "r33"};
    for (int j = 0; j < 9; ++j) r[static_cast<std::size_t>(j)] = static_cast<int>(rot.number(i, cols[j]));
    rotations[static_cast<int>(rot.number(i, "laue"))].push_back(r);
  }
  ASSERT_EQ(rotations.size(), 15u);
  int checked = 0;
  for (const Case& c : cases()) {
    // 0 means the model makes no claim of invariance and the case is skipped. Strain with Str 1 or
    // 4 names its class by the model number itself; the size and shift models listed take the
    // class of the phase.
    int cls = 0;
    if (c.family == "strain" && (c.str == 1 || c.str == 4)) cls = c.model;
    if (c.family == "size" && c.model >= 15 && c.model <= 22) cls = c.laue;
    if (c.family == "shift" && (c.model >= 101 || c.model == -102)) cls = c.laue;
    if (cls == 0) continue;
    SCOPED_TRACE(name_of(c));
    const Model_Setup s(c);
    const float f0 = s.value(c, c.hkl);
    for (const auto& r : rotations.at(cls)) {
      // A reflection transforms as the row vector h W.
      std::array<float, 3> h2{};
      // For rows (0 -1 0), (1 0 0), (0 0 1) the reflection (1 2 3) becomes (2 -1 3). Summing over
      // the column index instead would apply the transposed matrix.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) h2[static_cast<std::size_t>(j)] += c.hkl[static_cast<std::size_t>(i)] * static_cast<float>(r[static_cast<std::size_t>(3 * i + j)]);
      EXPECT_NEAR(s.value(c, h2), f0, 2e-4 * std::fabs(f0) + 2e-6 * model_scale(c))
          << h2[0] << " " << h2[1] << " " << h2[2];
    }
    ++checked;
  }
  // Guards against the selection above skipping nearly everything and the test passing with little
  // checked.
  EXPECT_GT(checked, 150);
}

// ---------------------------------------------------------------------------
// Index rules, by hand from the models' rows.
// ---------------------------------------------------------------------------
struct Rule_Case {
  int model;
  std::array<float, 3> hkl;
  bool broadened;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Rule_Case.
void PrintTo(const Rule_Case& c, std::ostream* os) {
  *os << "model " << c.model << " hkl (" << c.hkl[0] << " " << c.hkl[1] << " " << c.hkl[2] << ")";
}

class Size_Rule_Test : public ::testing::TestWithParam<Rule_Case> {};

TEST_P(Size_Rule_Test, BroadenedByTheRuleOfTheModel) {
  const Rule_Case& rc = GetParam();
  Case c;
  c.family = "size";
  c.model = rc.model;
  c.uni = 0;
  c.lambda = 1.2f;
  c.cell = {5, 6, 7, 90, 90, 90};
  c.coef[0] = 0.8f;
  const Model_Setup s(c);
  // Model 8 decides by the reflection's entry in IHKL, not by its indices, which is why both of
  // its rows use (1 1 0). Entry (0, kPattern - 1) is reflection 1 of the pattern.
  if (rc.model == 8) {
    auto& a = job::Job().Arrays.IHKL;
    a.assign({4, 2, 1}, 0, 0);
    a(0, kPattern - 1) = rc.broadened ? 3 : 0;
  }
  Broadening_Derivatives d{};
  const float hz = s.value(c, rc.hkl, &d);
  // The value is linear in the coefficient, so the derivative is r itself: r = 0.036475625 * 1.2 =
  // 0.04377, and with 0.8 the width is 0.03502.
  const float r = 0.036475625f * 1.2f;
  EXPECT_FLOAT_EQ(hz, rc.broadened ? r * 0.8f : 0.0f);
  EXPECT_FLOAT_EQ(d[0], rc.broadened ? r : 0.0f);
}

// Models 2 to 14 and -14 have both a reflection that is broadened and one that is not, so a rule
// that accepts or rejects everything fails.
const Rule_Case kSizeRules[] = {
    {2, {0, 0, 3}, true},      {2, {1, 0, 3}, false},    {3, {0, -2, 0}, true},  {3, {0, 2, 1}, false},
    {4, {5, 0, 0}, true},      {4, {5, 1, 0}, false},    {5, {1, 2, 0}, true},   {5, {1, 0, 0}, false},
    {6, {1, 0, 1}, true},      {6, {1, 1, 1}, false},    {7, {0, 1, 1}, true},   {7, {0, 1, 0}, false},
    {8, {1, 1, 0}, true},      {8, {1, 1, 0}, false},    {9, {1, -3, 2}, true},  {9, {2, 3, 1}, false},
    {10, {1, 0, 1}, true},     {10, {1, 0, 2}, false},   {10, {2, 1, 2}, false}, {11, {1, 2, 0}, true},
    {11, {2, 2, 5}, false},    {12, {-1, 0, 0}, true},   {12, {2, 1, 1}, false}, {13, {2, 1, 0}, true},
    {13, {1, 1, 0}, false},    {14, {1, 0, 3}, true},    {14, {2, 2, 1}, false}, {-14, {1, 1, 0}, true},
    {-14, {1, 1, 1}, false},   {-14, {2, 0, 0}, false},  {-12, {2, 0, 0}, true}, {-10, {1, 1, 1}, true},
    {2, {0.4f, -0.3f, 2.6f}, true},  // indices rounded to the nearest integers first
    {12, {-2.6f, 0, 0}, true},
};

// Test names may hold only letters, digits and underscores, so the minus sign becomes m. The index
// keeps rows of the same model apart: the first row of model -14 is model_m14_27.
INSTANTIATE_TEST_SUITE_P(Models, Size_Rule_Test, ::testing::ValuesIn(kSizeRules),
                         [](const ::testing::TestParamInfo<Rule_Case>& p) {
                           std::string n = "model_" + std::to_string(p.param.model) + "_" + std::to_string(p.index);
                           for (char& ch : n)
                             if (ch == '-') ch = 'm';
                           return n;
                         });

TEST(Size_Broadening_Refl_Test, ConditionListAndPlateletInAnOrthogonalCell) {
  Case c;
  c.family = "size";
  c.model = -3;
  c.cell = {5, 6, 7, 90, 90, 90};
  c.lambda = 1.0f;
  c.coef[0] = 1.0f, c.coef[1] = 2.0f, c.coef[2] = 3.0f;
  Model_Setup s(c);
  // Each entry holds a sign pattern and then n1 to n5, selecting n1 h + n2 k + n3 l = n5 mod n4.
  // The reference points into the job, so these writes are what the model reads.
  auto& list = job::Microstructure(kPhase).Size_Condition_List;
  // 1: h + k + l = 1 mod 3 on reflections with all three indices positive;
  // 2: 2l = 0 (n4 = n5 = 0 and S = 0); 3: any reflection with h = 4 mod 2.
  list[0] = {{1, 2, 3}, {1, 1, 1, 3, 1}};
  list[1] = {{0, 0, 0}, {0, 0, 2, 0, 0}};
  list[2] = {{0, 0, 0}, {1, 0, 0, 2, 4}};
  const float r = 0.036475625f;
  Broadening_Derivatives d{};
  // The sum 1 + 1 + 2 = 4 is 1 mod 3, so condition 1 applies and the first coefficient is used.
  EXPECT_FLOAT_EQ(s.value(c, {1, 1, 2}, &d), r * 1.0f);
  EXPECT_FLOAT_EQ(d[0], r);
  EXPECT_FLOAT_EQ(s.value(c, {-1, 1, 2}), 0.0f);  // signs do not match, 2l != 0, h odd
  // Here the sum is 4 as well, but l = 0 is not positive, so condition 1 fails and 2l = 0 selects
  // condition 2. Entry 1 of d, set by the earlier call, must be back at 0.
  EXPECT_FLOAT_EQ(s.value(c, {3, 1, 0}, &d), r * 2.0f);
  EXPECT_FLOAT_EQ(d[1], r);
  EXPECT_FLOAT_EQ(d[0], 0.0f);
  // k is negative and 2l = 2, so the first two conditions fail; h = 2 differs from 4 by a multiple
  // of 2, which meets condition 3.
  EXPECT_FLOAT_EQ(s.value(c, {2, -1, 1}, &d), r * 3.0f);
  EXPECT_FLOAT_EQ(d[2], r);
  // Platelet along c*: 00l gets R z1, hk0 nothing; the needle the reverse.
  c.model = 1;
  Model_Setup p(c);
  // Set after the setup, which has just stored the case's zero direction. 1/49 is 1/d^2 of (0 0 1)
  // for c = 7.
  job::Microstructure(kPhase).Size_Direction = {{0, 0, 1}, 1.0f / 49.0f};
  EXPECT_NEAR(p.value(c, {0, 0, 2}), r * 1.0f, 1e-7f);
  EXPECT_NEAR(p.value(c, {1, 2, 0}), 0.0f, 1e-7f);
  c.model = -1;
  Model_Setup q(c);
  job::Microstructure(kPhase).Size_Direction = {{0, 0, 1}, 1.0f / 49.0f};
  EXPECT_NEAR(q.value(c, {0, 0, 2}), 0.0f, 1e-3f * r);
  EXPECT_NEAR(q.value(c, {1, 2, 0}), r * 1.0f, 1e-7f);
}

TEST(Broadening_Test, ModelsWithoutFormulaAndLaueDataGiveZero) {
  Case c;
  c.cell = {5, 6, 7, 90, 90, 90};
  c.coef.fill(0.5f);
  const std::array<float, 3> h{1, 2, 3};
  // Str = 4 without a class; size model 0 and 23; shift 0 and 115.
  for (const auto& [family, str, model] : std::vector<std::tuple<std::string, int, int>>{
           {"strain", 4, 0}, {"strain", 4, -1}, {"strain", 0, 12}, {"size", 0, 0}, {"size", 0, 23},
           {"shift", 0, 0}, {"shift", 0, 115}}) {
    SCOPED_TRACE(family + " " + std::to_string(str) + " " + std::to_string(model));
    c.family = family, c.str = str, c.model = model;
    const Model_Setup s(c);
    Broadening_Derivatives d;
    // Stale values in d must be cleared even when the model has no formula.
    d.fill(5.0f);
    EXPECT_EQ(s.value(c, h, &d), 0.0f);
    for (const float x : d) EXPECT_EQ(x, 0.0f);
  }
  // Laue data (Uni 10): no scale, except special strain model 9.
  c.uni = 10;
  for (const auto& [family, str, model] : std::vector<std::tuple<std::string, int, int>>{
           {"strain", 0, 5}, {"strain", 1, 3}, {"strain", 2, 0}, {"size", 0, 30}, {"size", 0, -12}, {"shift", 0, 103},
           {"shift", 0, -2}}) {
    SCOPED_TRACE(family + " " + std::to_string(model) + " Uni 10");
    c.family = family, c.str = str, c.model = model;
    const Model_Setup s(c);
    // h = 0 mod 1 holds for every integer h, and h = 1 is not a zero sum, so the 0 expected from
    // model -2 is not for want of a matching condition.
    job::Microstructure(kPhase).Shift_Condition_List[0].N = {1, 0, 0, 1, 0};
    job::Microstructure(kPhase).Shift_Condition_List[1].N = {0, 1, 0, 1, 0};
    EXPECT_EQ(s.value(c, h), 0.0f);
  }
  c.family = "strain", c.str = 0, c.model = 9;
  const Model_Setup s9(c);
  EXPECT_GT(s9.value(c, h), 0.5f);
}

TEST(Hkl_Shift_Refl_Test, ConditionListPerReflectionAndUniaxialShifts) {
  Case c;
  c.family = "shift";
  c.model = -2;
  c.cell = {5, 6, 7, 90, 90, 90};
  c.lambda = 1.5f;
  c.x = 0.4f;
  c.coef[0] = 1.0f, c.coef[1] = 2.0f;
  Model_Setup s(c);
  auto& list = job::Microstructure(kPhase).Shift_Condition_List;
  list[0].N = {1, 1, 0, 2, 1};  // h + k odd (n4 != n5: a zero sum ends the search)
  list[1].N = {0, 0, 1, 0, 0};  // l = 0 (n4 = n5 selects a zero sum)
  const std::array<float, 3> a{2, 1, 1}, b{1, -1, 0}, z{3, 1, 0};
  const float m_a = s.m(a), m_z = s.m(z);
  Broadening_Derivatives d{};
  // h + k = 3 is odd, so condition 1 applies: 2 * 0.4 / 0.2082 * 0.01 = 0.0384 for a coefficient
  // of 1.
  EXPECT_FLOAT_EQ(s.value(c, a, &d), 2.0f * 0.4f / m_a * 0.01f * 1.0f);
  EXPECT_FLOAT_EQ(d[0], 2.0f * 0.4f / m_a * 0.01f);
  // h + k = 0: no shift, condition 2 is not tried although l = 0.
  EXPECT_EQ(s.value(c, b, &d), 0.0f);
  EXPECT_EQ(d[1], 0.0f);
  // h + k even and non-zero: condition 2 selects l = 0.
  EXPECT_FLOAT_EQ(s.value(c, z, &d), 2.0f * 0.4f / m_z * 0.01f * 2.0f);
  EXPECT_FLOAT_EQ(d[1], 2.0f * 0.4f / m_z * 0.01f);
  // Per-reflection coefficient (ModS 2) from FHASEN, with tan(theta) of the wavelength.
  c.model = 2;
  Model_Setup p(c);
  // Written after the setup, which stores the case's Shift1 of 0 in this slot.
  job::Job().Phase_Parameters.slot(kPhase, kPattern, 38).Value = 0.3f;
  auto& fh = job::Job().Arrays.FHASEN;
  fh.assign({4, 2, 1}, 0, 0.0f);
  fh(0, kPattern - 1) = 1.7f;
  // This is sin^2(theta) = lambda^2 / (4 d^2): 0.2082 * 2.25 / 4 = 0.1171, hence tan(theta) =
  // 0.364 and an expected shift of 0.3 * 0.364 * 1.7 = 0.186.
  const float t = m_a * 1.5f * 1.5f / 4.0f;
  const float tan_theta = std::sqrt(t / (1.0f - t));
  EXPECT_NEAR(p.value(c, a, &d), 0.3f * tan_theta * 1.7f, 1e-6f);
  EXPECT_NEAR(d[0], tan_theta * 1.7f, 1e-6f);
  // Uniaxial along c*: 00l gets all of Shift1, hk0 none; ModS -1 the reverse.
  c.model = 1;
  Model_Setup u(c);
  job::Microstructure(kPhase).Shift_Direction = {{0, 0, 1}, 1.0f / 49.0f};
  job::Job().Phase_Parameters.slot(kPhase, kPattern, 38).Value = 0.25f;
  EXPECT_NEAR(u.value(c, {0, 0, 3}), 0.25f, 1e-6f);
  EXPECT_NEAR(u.value(c, {2, 1, 0}), 0.0f, 1e-6f);
  c.model = -1;
  Model_Setup w(c);
  job::Microstructure(kPhase).Shift_Direction = {{0, 0, 1}, 1.0f / 49.0f};
  job::Job().Phase_Parameters.slot(kPhase, kPattern, 38).Value = 0.25f;
  EXPECT_NEAR(w.value(c, {0, 0, 3}), 0.0f, 1e-3f);
  EXPECT_NEAR(w.value(c, {2, 1, 0}), 0.25f, 1e-6f);
}

TEST(STRAIN_Test, TooManyReflectionsStops) {
  Case c;
  c.family = "strain";
  c.cell = {5, 6, 7, 90, 90, 90};
  const Model_Setup s(c);
  float dst2 = -1.0f;
  // Called directly because value() passes reflection 1. The number is one past the limit; the
  // stop is recorded and control comes back here, so the output must have been set to 0 from its
  // starting -1.
  STRAIN(kPattern, job::Job().Sizes.MaxREFLX + 1, 1, 1, 1, kPhase, dst2, s.m({1, 1, 1}), s.v);
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(job::test::recorder().stop_text(), "  Too many reflections passed to STRAIN!");
  EXPECT_EQ(dst2, 0.0f);
}

// Values run for every point and reflection: none of the profile functions
// 0-13 nor any broadening model allocates.
TEST(Broadening_Test, NothingIsAllocatedPerPointOrReflection) {
  tavelox::peaks::Init_Gauss_Legendre_Points();
  auto& cp = job::Current_Profile();
  cp.Phase = kPhase;
  cp.Fwhm = cp.Fwhm_Right = cp.Tof_Fwhm = 0.3f;
  cp.Delta = 0.05f;
  cp.S_L = 0.02f, cp.D_L = 0.01f, cp.Asymmetry_On = true;
  cp.Point_Position = 20.05f, cp.Peak_Position = 20.0f;
  cp.Tof_Alpha = 0.3f, cp.Tof_Beta = 0.03f, cp.Tof_Eta = 0.2f, cp.Tof_Temperature = 300.0f;
  cp.Tof_Lambda_Factor = 1.2f;
  // The exponent must be stored before Pearson_VII_Norm, which derives the constants of function 6
  // from it, and must not be below 0.6, where that routine stops.
  job::Shape_Tables(kPhase, kPattern).Shape_Parameter = 1.5f;
  Pearson_VII_Norm(kPattern);
  auto& tab = job::Job().Profiles.Numerical_Profile_Tables;
  // A minimal table for function 8: one reference column and three abscissae, with the height 1
  // set at the middle one.
  tab.N_T = 1, tab.N_X = 3;
  tab.X[0] = -1.0f, tab.X[1] = 0.0f, tab.X[2] = 1.0f;
  tab.P[1][0] = 1.0f;
  const auto& all = cases();
  float sum = 0.0f;
  // The setups run inside the counted region too, so they must not allocate either. Avoid
  // SCOPED_TRACE or name_of here, since building their strings could be counted. Every seventh
  // case is taken, and the sum keeps the results in use.
  auto every_profile = [&] {
    for (int ifun = 0; ifun <= 13; ++ifun) sum += Profile_Function_Value(kPattern, ifun, 0.03f, 0.0f);
    for (std::size_t i = 0; i < all.size(); i += 7) {
      const Case& c = all[i];
      const Model_Setup s(c);
      Broadening_Derivatives d;
      sum += s.value(c, c.hkl, &d);
    }
  };
  // The first pass may make the thread's own work areas (once per thread);
  // the second allocates nothing at all.
  every_profile();
  test::g_allocations = 0;
  test::g_count_allocations = true;
  every_profile();
  // Counting ends before the expectations, because GoogleTest may allocate when it reports a
  // failure.
  test::g_count_allocations = false;
  EXPECT_EQ(test::g_allocations, 0u);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
}  // namespace refine::profiles
