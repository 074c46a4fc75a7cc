// Tests of the small integer linear-system solvers. Expected values:
// small systems and parametric answers worked by hand, the fixed points
// of crystallographic operators (screw axes and glide planes have none), and
// an exact rational rank test as the oracle of a sweep over point operations.
#include "foundations/small_geometry_intsys.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "foundations/tests/test_small_geometry_support.h"

namespace tavelox::small_geometry {
namespace {

// Gives each test the default tolerance and a cleared error state. Both are shared by the solvers,
// and one test below changes the tolerance on purpose.
class GeomIntSys : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Tolerance_Geom();
    Clear_Error_Geom();
  }
  // Restores the default even when a test that called Set_Tolerance_Geom leaves early through a
  // failed ASSERT, so the altered tolerance does not reach other suites in the same process.
  void TearDown() override { Reset_Tolerance_Geom(); }
};

// Trims the blank padding and returns a copy, so the string does not depend on the shared buffer,
// which a later solver call may rewrite.
std::string error_text() { return std::string(textio::trim_right(Geom_Error_Text.view())); }

// The parametric form of a solution: unknown k equals ts[k] + x1[k] * (unknown number ix[k]),
// where ix counts from 1 and 0 means a fixed value. For 2x + 4y = 1 the answer ts = (0, 0.25), x1
// = (1, -0.5), ix = (1, 1) reads: x is free and y = 0.25 - 0.5 x.
template <std::size_t N>
struct Expected {
  std::array<float, N> ts;
  std::array<float, N> x1;
  std::array<int, N> ix;
};

// Either an answer or the message of the failure (outputs then initial).
template <std::size_t N>
struct SolverCase {
  const char* name;
  // Empty for a system that must be refused; this choice, not the message, decides which branch
  // expect_answer takes.
  std::optional<Expected<N>> answer;
  // Read only when answer is empty, so solved cases leave it null.
  const char* message;
};

// Compares one solver result with its case. A failed ASSERT returns from this helper alone, so the
// caller's loop still goes on to the next case.
template <std::size_t N>
void expect_answer(const SolverCase<N>& c, const std::array<float, N>& ts, const std::array<float, N>& x1,
                   const std::array<int, N>& ix) {
  if (c.answer) {
    ASSERT_FALSE(Geom_Error) << error_text();
    for (std::size_t k = 0; k < N; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(ts[k], c.answer->ts[k], 1e-6f);
      EXPECT_NEAR(x1[k], c.answer->x1[k], 1e-6f);
      EXPECT_EQ(ix[k], c.answer->ix[k]);
    }
  } else {
    ASSERT_TRUE(Geom_Error);
    EXPECT_EQ(error_text(), c.message);
    for (std::size_t k = 0; k < N; ++k) {
      // After a refusal the outputs must hold ts = 0, x1 = 1 and ix = 0, not the nines the callers
      // put in. This mix is not a valid solution, since ix = 0 goes with x1 = 0 in a solved
      // system, so the outputs mean nothing unless Geom_Error is false.
      EXPECT_EQ(ts[k], 0.0f);
      EXPECT_EQ(x1[k], 1.0f);
      EXPECT_EQ(ix[k], 0);
    }
  }
}

// ---------------------------------------------------------------------------
// The component solvers
// ---------------------------------------------------------------------------

TEST_F(GeomIntSys, OneEquationInTwoVariables) {
  struct Case {
    std::array<int, 2> a;
    float t;
    SolverCase<2> want;
  };
  // A coefficient of zero leaves its variable free: 4y = 1 fixes y = 0.25 and x refers to itself.
  // With both coefficients zero, the equation reads 0 = t and can hold only for t = 0 within the
  // tolerance.
  const std::vector<Case> cases = {
      {{2, 4}, 1.0f, {"both non-zero", Expected<2>{{0, 0.25f}, {1, -0.5f}, {1, 1}}, nullptr}},
      {{0, 4}, 1.0f, {"x absent", Expected<2>{{0, 0.25f}, {1, 0}, {1, 0}}, nullptr}},
      {{2, 0}, 1.0f, {"y absent", Expected<2>{{0.5f, 0}, {0, 1}, {0, 2}}, nullptr}},
      {{0, 0}, 0.0f, {"zero equation", Expected<2>{{0, 0}, {1, 1}, {1, 2}}, nullptr}},
      {{0, 0}, 0.5f, {"inconsistent", std::nullopt, "Inconsistent solution (1x2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.name);
    // The flag starts raised so that a solved case proves the solver clears it; a refused case is
    // then checked through its message and outputs.
    Geom_Error = true;
    std::array<float, 2> ts{9, 9}, x1{9, 9};
    std::array<int, 2> ix{9, 9};
    Solve_Integer_System_1x2(c.a, c.t, ts, x1, ix);
    expect_answer(c.want, ts, x1, ix);
  }
}

TEST_F(GeomIntSys, OneEquationInThreeVariables) {
  struct Case {
    Vec3<int> a;
    float t;
    SolverCase<3> want;
  };
  // With three non-zero coefficients one variable depends on two free ones, which a single ix and
  // x1 per variable cannot express, so the first case is refused. With one zero coefficient it
  // fits: 5x - y = 2 gives y = -2 + 5x, with x and z free.
  const std::vector<Case> cases = {
      {{1, 1, 1}, 2.0f, {"no zero coefficient", std::nullopt, "Inconsistent case ax+by+cz=t (1x3)"}},
      {{0, 2, 0}, 3.0f, {"one variable", Expected<3>{{0, 1.5f, 0}, {1, 0, 1}, {1, 0, 3}}, nullptr}},
      {{0, 0, 0}, 0.0f, {"zero equation", Expected<3>{{0, 0, 0}, {1, 1, 1}, {1, 2, 3}}, nullptr}},
      {{0, 0, 0}, 0.1f, {"inconsistent zero equation", std::nullopt, "Inconsistent solution (1 x 3)"}},
      {{2, 0, 4}, 1.0f, {"y absent", Expected<3>{{0, 0, 0.25f}, {1, 1, -0.5f}, {1, 2, 1}}, nullptr}},
      {{0, 3, -6}, 3.0f, {"x absent", Expected<3>{{0, 0, -0.5f}, {1, 1, 0.5f}, {1, 2, 2}}, nullptr}},
      {{5, -1, 0}, 2.0f, {"z absent", Expected<3>{{0, -2, 0}, {1, 5, 1}, {1, 1, 3}}, nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.name);
    Geom_Error = true;
    Vec3<float> ts{9, 9, 9}, x1{9, 9, 9};
    Vec3<int> ix{9, 9, 9};
    Solve_Integer_System_1x3(c.a, c.t, ts, x1, ix);
    expect_answer(c.want, ts, x1, ix);
  }
}

TEST_F(GeomIntSys, TwoEquationsInTwoVariables) {
  struct Case {
    Mat2x2I a;
    std::array<float, 2> t;
    SolverCase<2> want;
  };
  // Covers full rank, rank one and rank zero. When one row is a multiple of the other it carries
  // no new information, but its right-hand side must be the same multiple: (1, 2 | 1) and (2, 4 |
  // 2) reduce to y = 0.5 - 0.5 x, whereas (2, 4 | 3) contradicts the first row.
  const std::vector<Case> cases = {
      {{{{1, 1}, {1, -1}}}, {3, 1}, {"regular", Expected<2>{{2, 1}, {0, 0}, {0, 0}}, nullptr}},
      {{{{0, 0}, {0, 0}}}, {0, 0}, {"zero matrix", Expected<2>{{0, 0}, {1, 1}, {1, 2}}, nullptr}},
      {{{{0, 0}, {0, 0}}}, {0, 0.1f}, {"zero matrix, inconsistent", std::nullopt, "Inconsistent solution (2x2)"}},
      {{{{0, 0}, {2, 4}}}, {0, 2}, {"zero row", Expected<2>{{0, 0.5f}, {1, -0.5f}, {1, 1}}, nullptr}},
      // The right-hand side of a dropped row must agree with the kept one.
      {{{{0, 0}, {2, 4}}}, {0.5f, 2}, {"zero row, inconsistent", std::nullopt, "Inconsistent solution (2x2)"}},
      {{{{0, 2}, {0, 4}}}, {1, 2}, {"zero column", Expected<2>{{0, 0.5f}, {1, 0}, {1, 0}}, nullptr}},
      {{{{0, 2}, {0, 4}}}, {1, 3}, {"zero column, inconsistent", std::nullopt, "Inconsistent solution (2x2)"}},
      {{{{3, 0}, {-6, 0}}}, {1.5f, -3}, {"zero column y", Expected<2>{{0.5f, 0}, {0, 1}, {0, 2}}, nullptr}},
      {{{{1, 2}, {2, 4}}}, {1, 2}, {"proportional rows", Expected<2>{{0, 0.5f}, {1, -0.5f}, {1, 1}}, nullptr}},
      {{{{1, 2}, {2, 4}}}, {1, 3}, {"proportional rows, inconsistent", std::nullopt, "Inconsistent solution (2x2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.name);
    Geom_Error = true;
    std::array<float, 2> ts{9, 9}, x1{9, 9};
    std::array<int, 2> ix{9, 9};
    Solve_Integer_System_2x2(c.a, c.t, ts, x1, ix);
    expect_answer(c.want, ts, x1, ix);
  }
}

TEST_F(GeomIntSys, TwoEquationsInThreeVariables) {
  struct Case {
    Mat2x3I a;
    std::array<float, 2> t;
    SolverCase<3> want;
  };
  // Two independent equations in three unknowns leave a line. Case "line, pivot row second": y = 3
  // - 2z put into x + y + z = 6 gives z = -3 + x, and then y = 9 - 2x, so both refer to x. Case
  // "line, x fixed": subtracting twice the first row from the second leaves 3x = 3, so x = 1 is
  // fixed and y is the free variable.
  const std::vector<Case> cases = {
      {{{{1, 2, 3}, {4, 5, 6}}}, {1, 1}, {"no zero coefficient", std::nullopt, "Inconsistent case ax+by+cz=t (1x3)"}},
      {{{{0, 0, 0}, {0, 0, 0}}}, {0, 0}, {"zero matrix", Expected<3>{{0, 0, 0}, {1, 1, 1}, {1, 2, 3}}, nullptr}},
      {{{{0, 0, 0}, {0, 0, 0}}}, {0, 0.5f}, {"zero matrix, inconsistent", std::nullopt, "Inconsistent solution in (2x3)"}},
      {{{{0, 2, 0}, {0, 4, 0}}}, {1, 2}, {"two zero columns", Expected<3>{{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}}, nullptr}},
      {{{{0, 2, 0}, {0, 4, 0}}}, {1, 3}, {"two zero columns, inconsistent", std::nullopt, "Inconsistent solution in (2x3)"}},
      {{{{0, 0, 0}, {0, 0, 3}}}, {0.5f, 3}, {"zero row, inconsistent", std::nullopt, "Inconsistent solution in (2x3)"}},
      {{{{0, 1, 1}, {0, 1, -1}}}, {3, 1}, {"one zero column", Expected<3>{{0, 2, 1}, {1, 0, 0}, {1, 0, 0}}, nullptr}},
      {{{{2, 0, 0}, {1, 1, -1}}}, {1, 2}, {"pivot with two zeros", Expected<3>{{0.5f, 0, -1.5f}, {0, 1, 1}, {0, 2, 2}}, nullptr}},
      {{{{1, 1, 1}, {0, 1, 2}}}, {6, 3}, {"line, pivot row second", Expected<3>{{0, 9, -3}, {1, -2, 1}, {1, 1, 1}}, nullptr}},
      {{{{0, 1, 2}, {3, 2, 4}}}, {3, 9}, {"line, x fixed", Expected<3>{{1, 0, 1.5f}, {0, 1, -0.5f}, {0, 2, 2}}, nullptr}},
      {{{{1, 0, 1}, {1, 1, 0}}}, {1, 2}, {"line, y absent from pivot", Expected<3>{{0, 2, 1}, {1, -1, -1}, {1, 1, 1}}, nullptr}},
      {{{{1, 2, 0}, {0, 1, 1}}}, {4, 1}, {"line, z absent from pivot", Expected<3>{{0, 2, -1}, {1, -0.5f, 0.5f}, {1, 1, 1}}, nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.name);
    Geom_Error = true;
    Vec3<float> ts{9, 9, 9}, x1{9, 9, 9};
    Vec3<int> ix{9, 9, 9};
    Solve_Integer_System_2x3(c.a, c.t, ts, x1, ix);
    expect_answer(c.want, ts, x1, ix);
  }
}

TEST_F(GeomIntSys, ThreeEquationsWorkedByHand) {
  Vec3<float> ts{}, x1{};
  Vec3<int> ix{};
  // R - I of a 2-fold rotation about z.
  Solve_Integer_System_3x3({{{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}}, {0, 0, 0}, ts, x1, ix);
  // The first two rows force x = y = 0 and the zero row puts no condition on z, so the answer is
  // the rotation axis (0, 0, z).
  ASSERT_FALSE(Geom_Error) << error_text();
  EXPECT_EQ(ix, (Vec3<int>{0, 0, 3}));
  EXPECT_EQ(ts, (Vec3<float>{0, 0, 0}));
  EXPECT_EQ(x1, (Vec3<float>{0, 0, 1}));

  // A zero matrix turns the right-hand side into a pure consistency check. Since 1e-6 passes here
  // and 1e-5 is refused below, the default tolerance lies between them; a change of that default
  // would show up here.
  Solve_Integer_System_3x3(Mat3<int>{}, {0, 0, 1.0e-6f}, ts, x1, ix);
  EXPECT_FALSE(Geom_Error);
  EXPECT_EQ(ix, (Vec3<int>{1, 2, 3}));
  Solve_Integer_System_3x3(Mat3<int>{}, {0, 0, 1.0e-5f}, ts, x1, ix);
  EXPECT_TRUE(Geom_Error);
  EXPECT_EQ(error_text(), "Inconsistent system (3 x 3)");

  // A regular system: the second row gives y = 1, the first 2x = 2, the third z = 4 - 1 = 3.
  // Unique answers have ix = 0 and x1 = 0 throughout.
  Solve_Integer_System_3x3({{{2, 1, 0}, {0, 1, 0}, {1, 0, 1}}}, {3, 1, 4}, ts, x1, ix);
  ASSERT_FALSE(Geom_Error);
  EXPECT_EQ(ix, (Vec3<int>{0, 0, 0}));
  EXPECT_EQ(ts, (Vec3<float>{1, 1, 3}));
  EXPECT_EQ(x1, (Vec3<float>{0, 0, 0}));
}

TEST_F(GeomIntSys, ZeroRightHandSidesMeetTheToleranceStrictlyOrNot) {
  // 0.25 is exact, so "equal to the tolerance" is tested exactly.
  Set_Tolerance_Geom(0.25f);
  Vec3<float> ts{}, x1{};
  Vec3<int> ix{};
  std::array<float, 2> ts2{}, x12{};
  std::array<int, 2> ix2{};
  // The solvers differ at the exact boundary: the 2x2 and 2x3 ones accept a right-hand side equal
  // to the tolerance, while the 1x2, 1x3 and 3x3 ones refuse it. Unifying the comparisons would
  // break one of these groups.
  Solve_Integer_System_2x2({}, {0.25f, -0.25f}, ts2, x12, ix2);
  EXPECT_FALSE(Geom_Error);
  Solve_Integer_System_2x3({}, {0.25f, 0.25f}, ts, x1, ix);
  EXPECT_FALSE(Geom_Error);
  Solve_Integer_System_1x2({0, 0}, 0.25f, ts2, x12, ix2);
  EXPECT_TRUE(Geom_Error);
  Solve_Integer_System_1x3({0, 0, 0}, -0.25f, ts, x1, ix);
  EXPECT_TRUE(Geom_Error);
  Solve_Integer_System_3x3({}, {0, 0.25f, 0}, ts, x1, ix);
  EXPECT_TRUE(Geom_Error);
  // Just below the tolerance the 3x3 solver accepts the system, so the refusal above is due to
  // equality alone.
  Solve_Integer_System_3x3({}, {0, 0.24f, 0}, ts, x1, ix);
  EXPECT_FALSE(Geom_Error);
  // The same rule for the right-hand side of a row that the solver drops.
  Solve_Integer_System_3x3({{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, {0.25f, 0, 0}, ts, x1, ix);
  EXPECT_TRUE(Geom_Error);
  Solve_Integer_System_3x3({{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, {0.24f, 0, 0}, ts, x1, ix);
  EXPECT_FALSE(Geom_Error);
  // The two-equation solvers keep their inclusive limit for a dropped row as well: 0.25 and,
  // below, -0.25 are accepted where the 3x3 solver refused 0.25.
  Solve_Integer_System_2x3({{{0, 0, 0}, {0, 0, 1}}}, {0.25f, 0}, ts, x1, ix);
  EXPECT_FALSE(Geom_Error);
  Solve_Integer_System_2x2({{{0, 0}, {0, 1}}}, {-0.25f, 0}, ts2, x12, ix2);
  EXPECT_FALSE(Geom_Error);
}

TEST_F(GeomIntSys, RowsProportionalByAFractionDoNotHideTheThirdRow) {
  // (2,0,4) and (3,0,6) are dependent; the third row fixes y = 5.
  Vec3<float> ts{}, x1{};
  Vec3<int> ix{};
  // The factor between the first two rows is 1.5, so a test for integer multiples would take them
  // for independent. Both say x + 2z = 1, hence z = 0.5 - 0.5 x with x free, and y comes from the
  // third row alone.
  Solve_Integer_System_3x3({{{2, 0, 4}, {3, 0, 6}, {0, 1, 0}}}, {2, 3, 5}, ts, x1, ix);
  ASSERT_FALSE(Geom_Error) << error_text();
  EXPECT_EQ(ix[1], 0);
  EXPECT_EQ(ts[1], 5.0f);
  EXPECT_EQ(ix[0], 1);
  EXPECT_EQ(ix[2], 1);
  EXPECT_NEAR(ts[2], 0.5f, 1e-6f);
  EXPECT_NEAR(x1[2], -0.5f, 1e-6f);
  // The same rows with right-hand sides 2 and 4: the factor 1.5 asks for 3, so the two dependent
  // rows contradict each other.
  Solve_Integer_System_3x3({{{2, 0, 4}, {3, 0, 6}, {0, 1, 0}}}, {2, 4, 5}, ts, x1, ix);
  EXPECT_TRUE(Geom_Error);
  EXPECT_EQ(error_text(), "Inconsistent system (3 x 3)");
}

TEST_F(GeomIntSys, ExtremeCoefficientsDoNotOverflow) {
  // Products of two such values reach 2^62, which overflows int but fits 64 bits; negating the
  // smallest int overflows as well.
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  Vec3<float> ts{}, x1{};
  Vec3<int> ix{};
  // Rows 1 and 2 are multiples (factor -1 overflows 32 bits: -INT_MIN).
  Solve_Integer_System_3x3({{{kMin, 0, 0}, {kMax, 0, 0}, {0, 0, 1}}}, {0, 0, 2}, ts, x1, ix);
  // The first two rows both say x = 0, so the system is consistent however large their
  // coefficients are.
  EXPECT_FALSE(Geom_Error) << error_text();
  Solve_Integer_System_3x3({{{kMin, kMin, 0}, {-1, -1, 0}, {kMin, kMax, 1}}}, {1, 0, 0}, ts, x1, ix);
  // Row 1 is 2^31 times row 2 (a factor that overflows 32 bits) with a
  // right-hand side that contradicts it.
  EXPECT_TRUE(Geom_Error);
  EXPECT_EQ(error_text(), "Inconsistent system (3 x 3)");
  std::array<float, 2> ts2{}, x12{};
  std::array<int, 2> ix2{};
  // Identical rows with equal right-hand sides. Both products in the determinant are 2^62 and
  // cancel, so the system is dependent and consistent, not regular.
  Solve_Integer_System_2x2({{{kMin, kMin}, {kMin, kMin}}}, {1, 1}, ts2, x12, ix2);
  EXPECT_FALSE(Geom_Error);
}

// ---------------------------------------------------------------------------
// Fixed points of symmetry operators: R x + t = x, i.e. (R - I) x = -t.
// ---------------------------------------------------------------------------

struct Solved {
  // A copy of Geom_Error taken right after the solve, because the next solver call can change the
  // shared flag.
  bool error;
  Vec3<float> ts;
  Vec3<float> x1;
  Vec3<int> ix;
};

Solved fixed_points(const Mat3<int>& r, const Vec3<float>& t) {
  Mat3<int> a = r;
  for (int k = 0; k < 3; ++k) a[k][k] -= 1;
  Solved s{};
  Solve_Integer_System_3x3(a, {-t[0], -t[1], -t[2]}, s.ts, s.x1, s.ix);
  s.error = Geom_Error;
  return s;
}

// Free variables take the given values; the others follow from them.
Vec3<float> evaluate(const Solved& s, const Vec3<float>& free_values) {
  Vec3<float> x{};
  for (int k = 0; k < 3; ++k) {
    // The index ix counts from 1, hence the -1. A free variable has ts = 0 and x1 = 1 and so
    // returns its own given value; entries of free_values that belong to variables that are not
    // free are ignored.
    x[k] = s.ix[k] == 0 ? s.ts[k] : s.ts[k] + s.x1[k] * free_values[s.ix[k] - 1];
  }
  return x;
}

// A variable is free exactly when it refers to itself, so the count is the dimension of the
// solution set: ix = (1, 2, 0), a mirror plane, gives 2, and ix = (0, 0, 3), an axis, gives 1.
int free_count(const Solved& s) {
  int n = 0;
  for (int k = 0; k < 3; ++k) n += s.ix[k] == k + 1 ? 1 : 0;
  return n;
}

// The form promised to callers: free variables reference themselves with
// ts = 0, x1 = 1; dependent ones reference a free variable; fixed ones x1 = 0.
void expect_well_formed(const Solved& s) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // The range is asserted first because ix[k] - 1 is used as an array index further down.
    ASSERT_GE(s.ix[k], 0);
    ASSERT_LE(s.ix[k], 3);
    if (s.ix[k] == k + 1) {
      EXPECT_EQ(s.ts[k], 0.0f);
      EXPECT_EQ(s.x1[k], 1.0f);
    } else if (s.ix[k] == 0) {
      EXPECT_EQ(s.x1[k], 0.0f);
    } else {
      // The variable referred to must refer to itself. This rules out chains of dependencies,
      // which is what lets evaluate compute the variables in one pass without regard to order.
      EXPECT_EQ(s.ix[s.ix[k] - 1], s.ix[k]) << "depends on a variable that is not free";
    }
  }
}

// Applies R x + t directly to the point, independently of the solver. The result must equal x
// itself, not x plus a lattice translation, so a pure centring vector has no fixed point by this
// measure.
void expect_fixed(const Mat3<int>& r, const Vec3<float>& t, const Vec3<float>& x, float tol = 2e-6f) {
  for (int i = 0; i < 3; ++i) {
    const float rx = float(r[i][0]) * x[0] + float(r[i][1]) * x[1] + float(r[i][2]) * x[2] + t[i];
    EXPECT_NEAR(rx, x[i], tol) << "row " << i;
  }
}

// One symmetry operator with its known fixed set. The dimension is 0 for a point, 1 for an axis, 2
// for a plane and 3 for the whole space.
struct OperatorCase {
  const char* name;
  Mat3<int> r;
  Vec3<float> t;
  int dimension;      // of the fixed set; -1: no fixed point
  // Coordinates along the fixed set are arbitrary, such as z = 0.7 on an axis along z; the
  // remaining ones are determined by the operator. Left empty when the dimension is -1.
  Vec3<float> point;  // one fixed point, when there is one
};

// Makes GoogleTest print the operator's name instead of the bytes of the struct.
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }

constexpr Mat3<int> kI = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr float kH = 0.5f;
constexpr float kQ = 0.25f;
constexpr float kT3 = 1.0f / 3.0f;

// The table is built on the first call, so its use during test registration does not depend on the
// order in which static objects are initialised. Many operators appear twice, with a translation
// that merely shifts the fixed set and one that removes it. For the 3-fold axis along [111] the
// components of t must sum to zero: (1/2, -1/2, 0) shifts the axis, (1/2, 0, 0) leaves no fixed
// point.
const std::vector<OperatorCase>& operator_cases() {
  static const std::vector<OperatorCase> cases = {
      {"identity", kI, {0, 0, 0}, 3, {0.1f, 0.2f, 0.3f}},
      {"identity + centring (1/2,1/2,0)", kI, {kH, kH, 0}, -1, {}},
      {"identity + (0,0,1/2)", kI, {0, 0, kH}, -1, {}},
      {"identity + rounding noise", kI, {1.0e-6f, 0, -1.0e-6f}, 3, {0.4f, 0.5f, 0.6f}},
      {"inversion at the origin", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, 0, {0, 0, 0}},
      {"inversion at 1/4,1/4,1/4", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {kH, kH, kH}, 0, {kQ, kQ, kQ}},
      {"2 along z", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0}, 1, {0, 0, 0.7f}},
      {"2 along z at x = 1/4", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {kH, 0, 0}, 1, {kQ, 0, 0.7f}},
      {"2_1 along z", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, kH}, -1, {}},
      {"2_1 along z at 1/4,0,z", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {kH, 0, kH}, -1, {}},
      {"2 along x", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, 1, {0.3f, 0, 0}},
      {"2_1 along y", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, kH, 0}, -1, {}},
      {"2 along y at 0,y,1/4 (C2/c)", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, kH}, 1, {0, 0.8f, kQ}},
      {"2 along [110]", {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}, 1, {0.3f, 0.3f, 0}},
      {"2 along [110] shifted", {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {kH, -kH, 0}, 1, {0.8f, 0.3f, 0}},
      {"2_1 along [110]", {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {kH, kH, 0}, -1, {}},
      {"2 along [1-10]", {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}, 1, {0.3f, -0.3f, 0}},
      {"3 along z (hexagonal)", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 0}, 1, {0, 0, 0.4f}},
      {"3 at 1/3,2/3,z", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {1, 1, 0}, 1, {kT3, 2 * kT3, 0.4f}},
      {"3_1 along z", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, kT3}, -1, {}},
      {"3 along [111]", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 0}, 1, {0.2f, 0.2f, 0.2f}},
      {"3 along [111] shifted", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {kH, -kH, 0}, 1, {0.7f, 0.2f, 0.2f}},
      {"3 along [111] with screw part", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {kH, 0, 0}, -1, {}},
      {"3 along [111] with (1/2,1/2,1/2)", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {kH, kH, kH}, -1, {}},
      {"4 along z", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, 1, {0, 0, 0.9f}},
      {"4_2 along z", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, kH}, -1, {}},
      {"4_1 along z at 0,1/2,z", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {kH, kH, kQ}, -1, {}},
      {"4 at 1/2,0,z", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {kH, -kH, 0}, 1, {kH, 0, 0.9f}},
      {"6 along z", {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, 1, {0, 0, 0.1f}},
      {"6_3 along z", {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, kH}, -1, {}},
      {"mirror z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0}, 2, {0.3f, 0.6f, 0}},
      {"mirror at z = 1/4", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, kH}, 2, {0.3f, 0.6f, kQ}},
      {"c-glide normal to y", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, kH}, -1, {}},
      {"c-glide normal to y at y = 1/4", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, kH, kH}, -1, {}},
      {"n-glide normal to z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {kH, kH, 0}, -1, {}},
      {"a-glide normal to b", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {kH, 0, 0}, -1, {}},
      {"mirror x = y", {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, 2, {0.3f, 0.3f, 0.8f}},
      {"mirror x = y + 1/2", {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, {kH, -kH, 0}, 2, {0.8f, 0.3f, 0.1f}},
      {"glide parallel to x = y", {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, {kH, kH, 0}, -1, {}},
      {"d-glide parallel to x = y", {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, {kQ, kQ, kQ}, -1, {}},
      {"mirror x = -y (hexagonal)", {{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, 2, {0.3f, -0.3f, 0.5f}},
      {"mirror y = 2x (hexagonal)", {{{-1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, 2, {0.3f, 0.6f, 0.5f}},
      {"-3 at the origin", {{{0, 1, 0}, {-1, 1, 0}, {0, 0, -1}}}, {0, 0, 0}, 0, {0, 0, 0}},
      {"-3 at 0,0,1/4", {{{0, 1, 0}, {-1, 1, 0}, {0, 0, -1}}}, {0, 0, kH}, 0, {0, 0, kQ}},
      {"-4 at the origin", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}, 0, {0, 0, 0}},
      {"-4 at 1/4,1/4,1/4", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}}, {0, kH, kH}, 0, {kQ, kQ, kQ}},
      {"-6 at the origin", {{{0, -1, 0}, {1, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, 0, {0, 0, 0}},
      {"-6 at 0,0,1/4", {{{0, -1, 0}, {1, -1, 0}, {0, 0, -1}}}, {0, 0, kH}, 0, {0, 0, kQ}},
      {"-3 along [111] (cubic)", {{{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}}, {kH, 0, kH}, 0, {0, 0, kH}},
  };
  return cases;
}

// Repeats the reset of GeomIntSys because it derives from the parameterised base class instead.
class FixedPoints : public ::testing::TestWithParam<OperatorCase> {
 protected:
  void SetUp() override {
    Reset_Tolerance_Geom();
    Clear_Error_Geom();
  }
};

TEST_P(FixedPoints, OfACrystallographicOperator) {
  const OperatorCase& c = GetParam();
  const Solved s = fixed_points(c.r, c.t);
  // With no fixed point, a raised flag and a non-blank message are all that is required; the
  // wording is left open, and the outputs are not looked at.
  if (c.dimension < 0) {
    EXPECT_TRUE(s.error) << "a fixed point reported for an operator with none";
    EXPECT_FALSE(Geom_Error_Text.blank());
    return;
  }
  ASSERT_FALSE(s.error) << error_text();
  // The form is checked before evaluate is called, as evaluate relies on valid indices and on
  // dependent variables that refer directly to free ones.
  expect_well_formed(s);
  EXPECT_EQ(free_count(s), c.dimension);
  // The known fixed point belongs to the answer: free variables take its
  // coordinates, the others must follow to the same values.
  const Vec3<float> x = evaluate(s, c.point);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], c.point[k], 2e-6f) << "component " << k;
  // Two unrelated sets of free values show that the whole solution set is fixed, not just the
  // known point. The looser 1e-5 leaves room for float rounding with coordinates of up to about 3.
  for (const Vec3<float>& p : {Vec3<float>{0.37f, -1.25f, 2.5f}, Vec3<float>{-3.0f, 0.125f, 0.0f}}) {
    expect_fixed(c.r, c.t, evaluate(s, p), 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Operators, FixedPoints, ::testing::ValuesIn(operator_cases()),
                         [](const ::testing::TestParamInfo<OperatorCase>& param_info) {
                           std::string n;
                           // The case names contain blanks, brackets and signs, which GoogleTest
                           // does not accept in test names, so these become underscores. The cast
                           // matters because isalnum is undefined for negative char values.
                           for (const char ch : std::string(param_info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           // The leading index keeps names unique even if two of them become equal
                           // once their special characters are replaced.
                           return std::to_string(param_info.index) + "_" + n;
                         });

// Rank of an integer matrix by fraction-free elimination (exact).
template <std::size_t C>
int exact_rank(std::array<std::array<std::int64_t, C>, 3> m) {
  // Counts the pivots found so far and is also the row where the next pivot goes; rows above it
  // are finished.
  int rank = 0;
  for (std::size_t col = 0; col < C && rank < 3; ++col) {
    std::size_t piv = static_cast<std::size_t>(rank);
    while (piv < 3 && m[piv][col] == 0) ++piv;
    // No pivot in this column: the rank stays and the same row is tried with the next column.
    if (piv == 3) continue;
    std::swap(m[piv], m[static_cast<std::size_t>(rank)]);
    const auto& p = m[static_cast<std::size_t>(rank)];
    for (std::size_t r = static_cast<std::size_t>(rank) + 1; r < 3; ++r) {
      // Saved before the inner loop, which sets m[r][col] itself to zero when j reaches col.
      const std::int64_t f = m[r][col];
      // Cross-multiplication avoids division and keeps the entries integers. Rows (2, 4) and (3,
      // 5) give 3*2 - 3*2 = 0 and 5*2 - 3*4 = -2. Multiplying a row by the non-zero pivot does not
      // change the rank.
      for (std::size_t j = 0; j < C; ++j) m[r][j] = m[r][j] * p[col] - f * p[j];
    }
    ++rank;
  }
  return rank;
}

// The 48 signed permutation matrices (cubic holohedry) and the 24 matrices
// of 6/mmm on hexagonal axes, generated by closure.
std::vector<Mat3<int>> point_operations() {
  std::vector<Mat3<int>> out;
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& p : perms) {
    for (int signs = 0; signs < 8; ++signs) {
      Mat3<int> m{};
      // Row i gets a single entry in column p[i], negative when bit i of signs is set: signs = 5
      // makes rows 0 and 2 negative. Six permutations times eight sign patterns give 48 matrices.
      for (int i = 0; i < 3; ++i) m[i][p[i]] = (signs >> i) & 1 ? -1 : 1;
      out.push_back(m);
    }
  }
  std::set<Mat3<int>> hex = {kI};
  // A 6-fold rotation about z, a 2-fold rotation perpendicular to it and the inversion: 6
  // operations, doubled to 12 and doubled again to 24.
  const std::vector<Mat3<int>> gens = {{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
                                       {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
                                       {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}};
  bool grew = true;
  while (grew) {
    grew = false;
    // Iterates over a copy, so a pass covers just the matrices present at its start while new
    // products go into the set. The loop ends after a pass that adds nothing.
    for (const auto& a : std::vector<Mat3<int>>(hex.begin(), hex.end())) {
      for (const auto& g : gens) {
        Mat3<int> c{};
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * g[k][j];
          }
        }
        // The insertion has to stand on the left of ||; the other way round, short-circuit
        // evaluation would skip it once grew is true.
        grew = hex.insert(c).second || grew;
      }
    }
  }
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(hex.size(), 24u);
  // Matrices found in both groups, such as the identity, are kept twice; the caller's count of 72
  // = 48 + 24 relies on that.
  out.insert(out.end(), hex.begin(), hex.end());
  return out;
}

// Compares the float solver with exact integer arithmetic for 72 operations times 8^3 = 512
// translations, 36864 systems in total.
TEST_F(GeomIntSys, SweepOfPointOperationsAndTranslations) {
  const auto ops = point_operations();
  ASSERT_EQ(ops.size(), 72u);
  // Translations in twelfths, the denominators of space-group operators.
  const int twelfths[] = {0, 2, 3, 4, 6, 8, 9, 10};
  int solved = 0;
  int refused = 0;
  for (const auto& r : ops) {
    for (int a : twelfths) {
      for (int b : twelfths) {
        for (int c : twelfths) {
          const std::array<int, 3> t12 = {a, b, c};
          std::array<std::array<std::int64_t, 3>, 3> m{};
          std::array<std::array<std::int64_t, 4>, 3> aug{};
          for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
              m[i][j] = r[i][j] - (i == j ? 1 : 0);
              aug[i][j] = m[i][j];
            }
            // Holds -12 t in place of -t. Scaling one column by a non-zero factor does not change
            // the rank, and the oracle stays in exact integers.
            aug[i][3] = -t12[i];
          }
          const int rank = exact_rank(m);
          // A linear system has a solution exactly when appending the right-hand side does not
          // raise the rank. For a 2_1 axis along z the third row is (0, 0, 0 | -6), so the rank
          // goes from 2 to 3 and the solver must refuse.
          const bool consistent = exact_rank(aug) == rank;
          // Twelfths such as 4/12 are rounded in float, so the solver meets right-hand sides that
          // cancel only approximately. A true contradiction is an integer combination of twelfths,
          // hence at least 1/12, far above such rounding errors.
          const Vec3<float> t = {static_cast<float>(a) / 12.0f, static_cast<float>(b) / 12.0f, static_cast<float>(c) / 12.0f};
          Clear_Error_Geom();
          const Solved s = fixed_points(r, t);
          SCOPED_TRACE(::testing::Message() << "R rows (" << r[0][0] << r[0][1] << r[0][2] << ")(" << r[1][0]
                                            << r[1][1] << r[1][2] << ")(" << r[2][0] << r[2][1] << r[2][2]
                                            << ") t*12 = " << a << "," << b << "," << c);
          // Checks both directions: a solution where none exists and a refusal of a solvable
          // system both fail.
          ASSERT_EQ(s.error, !consistent) << error_text();
          if (!consistent) {
            ++refused;
            continue;
          }
          ++solved;
          expect_well_formed(s);
          // The solution set of a consistent system has dimension 3 minus the rank, so the number
          // of free variables follows from the oracle.
          ASSERT_EQ(free_count(s), 3 - rank);
          for (const Vec3<float>& p : {Vec3<float>{0.0f, 0.0f, 0.0f}, Vec3<float>{0.37f, -1.25f, 2.5f}}) {
            expect_fixed(r, t, evaluate(s, p), 1e-5f);
          }
        }
      }
    }
  }
  // Guards against an empty sweep: both outcomes must have occurred, or one of the branches above
  // would have tested nothing.
  EXPECT_GT(solved, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace tavelox::small_geometry
