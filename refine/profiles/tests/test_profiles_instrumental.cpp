// Instrumental terms of reflections: the table look-up agrees with numpy's
// interp on the same tables below the first row, on every row, between rows
// and beyond the last (GGI the square of the interpolated half-width); the row
// formulas of kinds 1, 2, 3 and -1 evaluated by hand; asymmetry, one-row and
// broken tables, and indices outside the arrays.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/job/job_dimensions.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/profiles/profiles_instrumental.h"
#include "refine/profiles/tests/test_profiles_alloc_count.h"
#include "testing/test_support_fixture_table.h"

namespace refine::profiles {
namespace {

using tavelox::test_support::Fixture_Table;
const std::string kData = TAVELOX_TEST_DATA;

class Instrumental_Test : public ::testing::Test {
 protected:
  // The sizes are set before the allocation call, and later tests rely on them: reflections run 1
  // to 200 and patterns 1 to 2, so 201 and 3 are the first indices past the end.
  void SetUp() override {
    job::Run_Sizes& s = job::Job().Sizes;
    s.NPATT = 2;
    s.MaxREFLX = 200;
    s.MaxPOINT = 1;
    s.MaxPARAM = 1;
    s.MaxOVERL = 1;
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on to index arrays
    // that were not allocated.
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  }
  static job::Dynamic_Arrays& arrays() { return job::Job().Arrays; }
  // Takes the 1-based reflection and pattern numbers that the code under test uses and shifts both
  // to the 0-based array. An index of 0 would wrap to a huge size_t, so callers pass only numbers
  // from 1 up.
  static float at(job::Dynamic_Array<float>& a, int r, int n) {
    return a(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(n - 1));
  }
  // Used mostly to plant a marker such as -7, a value none of the expected results take, so that
  // an element still holding it was not written.
  static void fill(job::Dynamic_Array<float>& a, float v) {
    for (float& x : a.span()) x = v;
  }
};

// Column A receives a half-width here, which the look-up squares to give GGI. Rows are written in
// place without resizing, so Table must already have room for the whole fixture.
void load_cw_table(int n) {
  const Fixture_Table t(kData + "/interp_table_cw.tsv");
  job::Resolution_Tables& r = job::Resolution(n);
  r.Row_Count = static_cast<int>(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    r.Table[i].X = static_cast<float>(t.number(i, "x"));
    r.Table[i].A = static_cast<float>(t.number(i, "gauss_hw"));
    r.Table[i].B = static_cast<float>(t.number(i, "lorentz_hw"));
    r.Table[i].S_L = static_cast<float>(t.number(i, "s_l"));
    r.Table[i].D_L = static_cast<float>(t.number(i, "d_l"));
  }
}

// Column A receives sigma squared here, not a half-width as in load_cw_table, and the
// time-of-flight look-up is expected to return it unsquared.
void load_tof_table(int n) {
  const Fixture_Table t(kData + "/interp_table_tof.tsv");
  job::Resolution_Tables& r = job::Resolution(n);
  r.Row_Count = static_cast<int>(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    r.Table[i].X = static_cast<float>(t.number(i, "d"));
    r.Table[i].A = static_cast<float>(t.number(i, "sigma2"));
    r.Table[i].B = static_cast<float>(t.number(i, "gamma"));
    r.Table[i].Alpha = static_cast<float>(t.number(i, "alpha"));
    r.Table[i].Beta = static_cast<float>(t.number(i, "beta"));
    r.Table[i].Shift = static_cast<float>(t.number(i, "shift"));
  }
}

// The relative part is about 17 float epsilons, enough for the rounding of a single-precision
// interpolation; the absolute part keeps the bound above zero when the expected value is 0. For
// want = 100 the allowance is about 2.0e-4.
void expect_close(float got, double want, const char* what) {
  EXPECT_NEAR(got, want, 2e-6 * std::abs(want) + 1e-7) << what;
}

TEST_F(Instrumental_Test, TablesOfKindFourAndEightAgreeWithInterp) {
  const Fixture_Table ref(kData + "/interp_reference.tsv");
  for (const int kind : {4, 8}) {
    // Kind 4 goes to pattern 1 and kind 8 to pattern 2 with the same table, so one reference row
    // can check both and a mix-up between patterns would show.
    const int n = kind == 4 ? 1 : 2;
    job::Pattern(n).Res = kind;
    load_cw_table(n);
  }
  fill(arrays().SL_I, -7.0f);
  fill(arrays().DL_I, -7.0f);
  int r = 0, cases = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    // The reference file holds rows for both kinds of table. Counting r only for the rows used
    // keeps the reflection numbers consecutive from 1, and they must stay within the 200
    // allocated.
    if (ref.at(i, "kind") != "cw") continue;
    ++r;
    const auto x = static_cast<float>(ref.number(i, "x"));
    SCOPED_TRACE("x = " + ref.at(i, "x"));
    // The angle terms are passed as zero, so the expected widths can come from the table position
    // x alone.
    Resolution_Widths_Refl(1, 1, r, x, 0.0f, 0.0f, 1.0f);
    Resolution_Widths_Refl(2, 2, r, x, 0.0f, 0.0f, 1.0f);
    for (const int n : {1, 2}) {
      expect_close(at(arrays().GGI, r, n), ref.number(i, "ggi"), "GGI");
      expect_close(at(arrays().CCI, r, n), ref.number(i, "cci"), "CCI");
    }
    expect_close(at(arrays().SL_I, r, 2), ref.number(i, "a"), "SL_I");
    expect_close(at(arrays().DL_I, r, 2), ref.number(i, "b"), "DL_I");
    EXPECT_EQ(at(arrays().SL_I, r, 1), -7.0f);  // kind 4 has no asymmetry columns
    EXPECT_EQ(at(arrays().DL_I, r, 1), -7.0f);
    ++cases;
  }
  // Without this, a fixture with no matching rows would let the loop pass without checking
  // anything.
  EXPECT_GT(cases, 30);
}

TEST_F(Instrumental_Test, TimeOfFlightListsAgreeWithInterp) {
  const Fixture_Table ref(kData + "/interp_reference.tsv");
  job::Pattern(1).Res = 5;
  job::Pattern(1).Uni = 1;
  load_tof_table(1);
  job::Resolution_Tables& res = job::Resolution(1);
  // Each flag enables its own group of output arrays; all three are set so that one call per
  // reflection fills all five arrays checked below.
  res.Sig_Gam_From_List = res.Alpha_Beta_From_List = res.Shift_From_List = true;
  int r = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    if (ref.at(i, "kind") != "tof") continue;
    ++r;
    SCOPED_TRACE("d = " + ref.at(i, "x"));
    // The look-up is called directly here, not through Resolution_Widths_Refl, which writes no
    // widths for kind 5.
    Resolution_Table_Interp(1, r, static_cast<float>(ref.number(i, "x")));
    expect_close(at(arrays().GGI, r, 1), ref.number(i, "ggi"), "GGI (sigma^2 as read)");
    expect_close(at(arrays().CCI, r, 1), ref.number(i, "cci"), "CCI");
    expect_close(at(arrays().ALFI, r, 1), ref.number(i, "a"), "ALFI");
    expect_close(at(arrays().BETI, r, 1), ref.number(i, "b"), "BETI");
    expect_close(at(arrays().SL_I, r, 1), ref.number(i, "c"), "SL_I (shift)");
  }
  EXPECT_GT(r, 20);
}

TEST_F(Instrumental_Test, EachListSetsOnlyItsOwnTerms) {
  load_tof_table(1);
  job::Resolution_Tables& res = job::Resolution(1);
  for (const int which : {0, 1, 2}) {
    SCOPED_TRACE(which);
    res.Sig_Gam_From_List = which == 0;
    res.Alpha_Beta_From_List = which == 1;
    res.Shift_From_List = which == 2;
    // The markers are planted again on each pass, since values written under the previous flag
    // would otherwise look like output of this one.
    for (auto* a : {&arrays().GGI, &arrays().CCI, &arrays().ALFI, &arrays().BETI, &arrays().SL_I}) fill(*a, -7.0f);
    // A position exactly on a row must return that row's values with no interpolation error, which
    // is why the checks below use exact equality.
    Resolution_Table_Interp(1, 1, 1.0f);  // on the row d = 1.00
    EXPECT_EQ(at(arrays().GGI, 1, 1), which == 0 ? 60.2f : -7.0f);
    EXPECT_EQ(at(arrays().CCI, 1, 1), which == 0 ? 2.1f : -7.0f);
    EXPECT_EQ(at(arrays().ALFI, 1, 1), which == 1 ? 0.23f : -7.0f);
    EXPECT_EQ(at(arrays().BETI, 1, 1), which == 1 ? 0.028f : -7.0f);
    EXPECT_EQ(at(arrays().SL_I, 1, 1), which == 2 ? -0.25f : -7.0f);
  }
}

// The field k picks the row of coefficients, 1 for Rows[0] and 2 for Rows[1]; x, t2, t and c are
// handed unchanged to Resolution_Widths_Refl. The expected values are doubles so that they carry
// more digits than the result.
struct Row_Case {
  const char* name;
  int res;
  int k;
  float x, t2, t, c;
  double ggi, cci;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const Row_Case& c, std::ostream* os) { *os << c.name; }

// Rows U, V, W, X, Y, Z: (0.004, -0.003, 0.002, 0.001, 0.05, 0.0) and
// (0.005, -0.004, 0.003, 0.002, 0.06, 0.01); theta = 30 degrees gives
// t = 0.5773503, t2 = 1/3, c = 0.8660254. Values worked by hand.
class Row_Formula_Test : public Instrumental_Test, public ::testing::WithParamInterface<Row_Case> {};

TEST_P(Row_Formula_Test, GaussianAndLorentzianTerms) {
  const Row_Case& c = GetParam();
  job::Pattern(1).Res = c.res;
  job::Resolution(1).Rows[0] = {0.004f, -0.003f, 0.002f, 0.001f, 0.05f, 0.0f};
  // The second row differs from the first in every coefficient, so taking the wrong row for k
  // changes both results.
  job::Resolution(1).Rows[1] = {0.005f, -0.004f, 0.003f, 0.002f, 0.06f, 0.01f};
  fill(arrays().SL_I, -7.0f);
  Resolution_Widths_Refl(1, c.k, 3, c.x, c.t2, c.t, c.c);
  EXPECT_NEAR(at(arrays().GGI, 3, 1), c.ggi, 1e-6 * std::abs(c.ggi) + 1e-9);
  EXPECT_NEAR(at(arrays().CCI, 3, 1), c.cci, 1e-6 * std::abs(c.cci) + 1e-9);
  EXPECT_EQ(at(arrays().SL_I, 3, 1), -7.0f);  // no ASYM line
}

// KindTwo and KindThree expect the same numbers by different routes: kind 2 gets 900 and 30
// through t2 and t, while kind 3 gets zeros there and must build the polynomial from x = 30. The
// name generator must return only characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Row_Formula_Test,
    ::testing::ValuesIn(std::vector<Row_Case>{
        // 0.004/3 - 0.003*0.5773503 + 0.002; 0.001*0.5773503 + 0.05/0.8660254
        {"KindOne", 1, 1, 60.0f, 1.0f / 3.0f, 0.5773503f, 0.8660254f, 0.0016012826, 0.0583123773},
        // second row: 0.005/3 - 0.004*0.5773503 + 0.003; 0.002*0.5773503 + 0.06/0.8660254 + 0.01
        {"KindOneSecondWavelength", 1, 2, 60.0f, 1.0f / 3.0f, 0.5773503f, 0.8660254f, 0.0023572655, 0.0804367329},
        // energy 30: GGI as kind 1 with t2 = 900, t = 30; CCI = (0.001*30 + 0.05)*30 + 0
        {"KindTwo", 2, 1, 30.0f, 900.0f, 30.0f, 1.0f, 3.512, 2.4},
        // GGI = (0.004*30 - 0.003)*30 + 0.002; CCI = (0.001*30 + 0.05)*30
        {"KindThree", 3, 1, 30.0f, 0.0f, 0.0f, 1.0f, 3.512, 2.4},
    }),
    [](const ::testing::TestParamInfo<Row_Case>& p) { return std::string(p.param.name); });

TEST_F(Instrumental_Test, KindMinusOneUsesTheEquivalentVoigtWidths) {
  // H = sqrt(W) = 1 and eta = 0.3 + 0.01*20 = 0.5: the fixture's row eta = 0.50.
  const Fixture_Table widths(kData + "/voigt_widths.tsv");
  // The eta column is matched as text, so the fixture has to spell the value exactly as 0.50.
  std::size_t row = 0;
  while (widths.at(row, "eta") != "0.50") ++row;
  job::Pattern(1).Res = -1;
  // The last coefficient, 123, is far larger than the others, so it would spoil both widths if it
  // entered the formula.
  job::Resolution(1).Rows[0] = {0.0f, 0.0f, 1.0f, 0.3f, 0.01f, 123.0f};
  Resolution_Widths_Refl(1, 1, 1, 20.0f, 0.25f, 0.5f, 0.9f);
  const double hg = widths.number(row, "hg");
  EXPECT_NEAR(at(arrays().GGI, 1, 1), hg * hg, 1e-5);
  EXPECT_NEAR(at(arrays().CCI, 1, 1), widths.number(row, "hl"), 1e-5);
  // A negative squared width gives zero widths, not NaN.
  job::Resolution(1).Rows[0] = {0.0f, 0.0f, -1.0f, 0.3f, 0.01f, 0.0f};
  // This writes to the same reflection as the call above, so the zeros below show that the earlier
  // non-zero widths were really overwritten.
  Resolution_Widths_Refl(1, 1, 1, 20.0f, 0.25f, 0.5f, 0.9f);
  EXPECT_EQ(at(arrays().GGI, 1, 1), 0.0f);
  EXPECT_EQ(at(arrays().CCI, 1, 1), 0.0f);
}

TEST_F(Instrumental_Test, AsymmetryLineGivesTheFirstTableRow) {
  for (const int kind : {1, 2, 3, -1}) {
    SCOPED_TRACE(kind);
    job::Pattern(1).Res = kind;
    job::Resolution(1).Rows[0] = {0.0f, 0.0f, 0.01f, 0.1f, 0.0f, 0.0f};
    // With this flag set, the row-formula kinds copy S_L and D_L from Table[0], although their
    // widths come from Rows. Row_Formula_Test covers the opposite case, where SL_I stays
    // untouched.
    job::Resolution(1).Asymmetry_Given_By_IRF = true;
    job::Resolution(1).Table[0].S_L = 0.021f;
    job::Resolution(1).Table[0].D_L = 0.012f;
    fill(arrays().SL_I, 0.0f);
    Resolution_Widths_Refl(1, 1, 5, 40.0f, 0.1f, 0.3f, 0.9f);
    EXPECT_EQ(at(arrays().SL_I, 5, 1), 0.021f);
    EXPECT_EQ(at(arrays().DL_I, 5, 1), 0.012f);
  }
}

// One row forms no interval to interpolate in, so positions below, on and above it must all return
// it.
TEST_F(Instrumental_Test, OneRowTableGivesItsRowEverywhere) {
  job::Pattern(1).Res = 8;
  job::Resolution(1).Row_Count = 1;
  job::Resolution(1).Table[0] = {50.0f, 0.1f, 0.02f, 0.03f, 0.04f};
  for (const float x : {-10.0f, 50.0f, 1000.0f}) {
    SCOPED_TRACE(x);
    Resolution_Widths_Refl(1, 1, 1, x, 0.0f, 0.0f, 1.0f);
    // The square of 0.1f is rounded in single precision; the tolerance allows about one float step
    // near 0.01, which is 9.3e-10.
    EXPECT_NEAR(at(arrays().GGI, 1, 1), 0.01f, 1e-9f);  // the half-width 0.1 squared
    EXPECT_EQ(at(arrays().CCI, 1, 1), 0.02f);
    EXPECT_EQ(at(arrays().SL_I, 1, 1), 0.03f);
    EXPECT_EQ(at(arrays().DL_I, 1, 1), 0.04f);
  }
}

TEST_F(Instrumental_Test, AbscissaeThatDoNotAscendTakeTheFirstInterval) {
  // Rows i = 1..7 with A = 0.1 i and B = i; the first i with x_i <= x < x_(i+1).
  job::Pattern(1).Res = 4;
  job::Resolution_Tables& res = job::Resolution(1);
  // The order is broken on purpose so that some positions lie in more than one interval: 30 is
  // inside both 10-40 (rows 1-2) and 20-50 (rows 3-4), and the earlier one must win. A search that
  // assumes ascending order could pick another.
  const float xs[] = {10.0f, 40.0f, 20.0f, 50.0f, 30.0f, 60.0f, 70.0f};
  res.Row_Count = 7;
  for (int i = 0; i < 7; ++i) {
    const auto row = static_cast<float>(i + 1);
    res.Table[static_cast<std::size_t>(i)] = {xs[i], 0.1f * row, row};
  }
  struct Query {
    float x;
    double a, b;  // interpolated columns worked by hand
  };
  // For x = 30 the fraction in rows 1-2 is (30 - 10) / (40 - 10) = 2/3, giving A = 0.1667 and B =
  // 1.667.
  for (const Query& q : {Query{30.0f, 0.1 + 0.1 * 20.0 / 30.0, 1.0 + 20.0 / 30.0},  // rows 1-2
                         Query{45.0f, 0.3 + 0.1 * 25.0 / 30.0, 3.0 + 25.0 / 30.0},  // rows 3-4
                         Query{55.0f, 0.5 + 0.1 * 25.0 / 30.0, 5.0 + 25.0 / 30.0},  // rows 5-6
                         Query{65.0f, 0.65, 6.5}}) {                                // rows 6-7
    SCOPED_TRACE(q.x);
    Resolution_Widths_Refl(1, 1, 1, q.x, 0.0f, 0.0f, 1.0f);
    // The half-width is interpolated first and squared afterwards. At x = 65 that gives 0.65
    // squared = 0.4225, whereas interpolating the squares 0.36 and 0.49 would give 0.425, well
    // outside the tolerance.
    EXPECT_NEAR(at(arrays().GGI, 1, 1), q.a * q.a, 1e-6);
    EXPECT_NEAR(at(arrays().CCI, 1, 1), q.b, 1e-5);
  }
}

TEST_F(Instrumental_Test, BrokenTablesAndOtherKindsSetNothing) {
  job::Pattern(1).Res = 4;
  job::Resolution_Tables& res = job::Resolution(1);
  // Between the first and the last abscissa some interval always holds x, so
  // only a position that compares false with everything finds none.
  res.Row_Count = 2;
  res.Table[0] = {10.0f, 0.1f, 0.1f};
  res.Table[1] = {30.0f, 0.2f, 0.2f};
  fill(arrays().GGI, -7.0f);
  Resolution_Widths_Refl(1, 1, 1, std::nanf(""), 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(at(arrays().GGI, 1, 1), -7.0f);
  res.Row_Count = 0;
  Resolution_Widths_Refl(1, 1, 1, 25.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(at(arrays().GGI, 1, 1), -7.0f);
  // The table is usable again and 25 lies between its rows at 10 and 30, so only the kind can keep
  // the marker in place below.
  res.Row_Count = 2;
  for (const int kind : {0, 5, 6, 7}) {
    job::Pattern(1).Res = kind;
    Resolution_Widths_Refl(1, 1, 1, 25.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(at(arrays().GGI, 1, 1), -7.0f) << kind;
  }
}

TEST_F(Instrumental_Test, LookUpsAllocateNothing) {
  // Tables are loaded and flags set before counting starts, because reading a fixture allocates
  // memory of its own.
  load_cw_table(1);
  load_tof_table(2);
  job::Pattern(1).Res = 8;
  job::Pattern(2).Res = 5;
  job::Resolution(2).Sig_Gam_From_List = job::Resolution(2).Alpha_Beta_From_List = true;
  test::g_allocations = 0;
  test::g_count_allocations = true;
  for (int r = 1; r <= 200; ++r) {
    // The positions run from 0.8 to 160 here and from 0.02 to 4 in the next call. No expectation
    // stands inside the counted loop, since GoogleTest's own allocations would be counted too.
    Resolution_Widths_Refl(1, 1, r, 0.8f * static_cast<float>(r), 0.0f, 0.0f, 1.0f);
    Resolution_Table_Interp(2, r, 0.02f * static_cast<float>(r));
  }
  test::g_count_allocations = false;
  EXPECT_EQ(test::g_allocations, 0u);
  // The counter sees an allocation elsewhere in the job (the list of Laue
  // files grows).
  test::g_count_allocations = true;
  // Checks the counter itself: if it never counted, the zero above would prove nothing.
  job::Job().Reader.Laue_Files.resize(job::Job().Reader.Laue_Files.size() + 8);
  test::g_count_allocations = false;
  EXPECT_GT(test::g_allocations, 0u);
}

TEST_F(Instrumental_Test, IndicesOutsideTheArraysWriteNothing) {
  job::Pattern(1).Res = 1;
  // Pattern 3 gets a working kind although the arrays have only two patterns, so its writes must
  // be stopped by the array bounds and not by an unset kind.
  job::Pattern(3).Res = 1;
  job::Resolution(1).Rows[0] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  fill(arrays().GGI, -7.0f);
  // Pairs of pattern and reflection: reflections 0 and 201 lie just outside 1 to 200, and patterns
  // 0, 3 and 81 lie outside 1 to 2.
  for (const auto& [n, r] : {std::pair{1, 0}, std::pair{1, 201}, std::pair{3, 1}, std::pair{0, 1}, std::pair{81, 1}}) {
    Resolution_Widths_Refl(n, 1, r, 1.0f, 0.0f, 0.0f, 1.0f);
    Resolution_Table_Interp(n, r, 1.0f);
  }
  // The whole array is scanned because a badly computed offset could land on a valid element of
  // another reflection or pattern.
  for (const float v : arrays().GGI.span()) EXPECT_EQ(v, -7.0f);
  Resolution_Widths_Refl(1, 1, 200, 1.0f, 0.0f, 0.0f, 1.0f);  // the last reflection is inside
  // Only the third coefficient is non-zero, so the kind 1 formula reduces to GGI = 0 + 0 + 1 = 1.
  EXPECT_EQ(at(arrays().GGI, 200, 1), 1.0f);
}

}  // namespace
}  // namespace refine::profiles
