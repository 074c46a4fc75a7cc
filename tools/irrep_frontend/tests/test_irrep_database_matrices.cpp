// Irrep matrices of operators on the fixture: every irrep a representation of
// its operators and lattice translations, orthogonal, with a unitary basis
// change; the translation rules of the P, I and R lattices; the rational
// helpers; the messages of every check; the matrix products.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "irrep_database_test_support.h"

namespace {

using namespace tools::irrep_database;
using irrep_database_test::irrep_number;
using irrep_database_test::load_fixture;

// Leading dimension of the work buffers. Matrices are column-major, so an irrep of dimension d
// fills just the top left d x d corner and one buffer serves irreps of different dimensions.
// Element (47, 47) is read further down, so this must be at least 48.
constexpr int kNr = kMaxDimension;

// Packs a rotation and a translation into the 4 x 4 integer form with one common denominator,
// t[3], at the bottom right. The rotation has to be scaled by that denominator too: the identity
// with t = {1, 0, 0, 2} becomes 2 on the whole diagonal and 1 at the top right, which reads as
// x+1/2, y, z.
Operator_Matrix make_op(const Mat3<int>& r, const Rational_Vector& t) {
  Operator_Matrix m{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) m[i][j] = r[i][j] * t[3];
    m[i][3] = t[i];
  }
  m[3][3] = t[3];
  return m;
}

constexpr Mat3<int> kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Zero-based element (r, c) of a column-major matrix. With nr = 3, element (1, 1) is m[4]; an nr
// other than the one the matrix was written with reads the wrong element.
double at(const std::vector<double>& m, int r, int c, int nr = kNr) {
  return m[static_cast<std::size_t>(r + c * nr)];
}

// Space group number and irrep label, as irrep_number looks them up. A name the fixture table
// lacks fails in SetUp, before the test body runs.
const char* const kFixtureIrreps[] = {"14 GM1+", "14 GM1-", "14 GM2+", "14 GM2-", "14 Y1",  "14 LD1",
                                      "23 GM1",  "23 GM2",  "23 GM3",  "23 GM4",  "23 H1",  "146 GM1",
                                      "146 GM2GM3", "221 GM1+", "221 GM1-", "221 GM3+", "221 X1+", "221 X1-"};

// Test names must be unique and may hold just letters, digits and underscores, so the signs are
// spelled out: "14 GM1+" becomes 14_GM1plus and stays distinct from 14_GM1minus.
std::string irrep_test_name(const ::testing::TestParamInfo<const char*>& info) {
  std::string s;
  for (const char c : std::string(info.param)) {
    // The cast matters because isalnum is undefined for a negative char.
    if (std::isalnum(static_cast<unsigned char>(c))) s += c;
    else if (c == ' ') s += '_';
    else if (c == '+') s += "plus";
    else if (c == '-') s += "minus";
  }
  return s;
}

// Reloads the fixture table for every irrep name, so no case depends on a table another test has
// put into the shared store. A failed assertion in SetUp keeps the body from running with a bad
// number.
class IrrepDatabaseFixtureIrrep : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_fixture("small_pir.txt")) << PIR_Error_Text;
    number = irrep_number(GetParam());
    ASSERT_GT(number, 0);
  }
  // Counts from 1, so the record sits at number - 1 in the store.
  int number = 0;
};

// Checks D(g) D(h) = D(gh) for each ordered pair from the listed operators and the three unit
// translations. A group 14 irrep has 4 operators, which makes 7 elements and 49 pairs.
TEST_P(IrrepDatabaseFixtureIrrep, FormsARepresentationWithLatticeTranslations) {
  EXPECT_TRUE(pir_data_test_multiplication_table(number)) << PIR_Error_Text;
  // Also at other k parameters, with products checked here element by element.
  const Irrep_Record& r = pir_store().irreps[static_cast<std::size_t>(number - 1)];
  std::vector<Operator_Matrix> ops;
  // Operator numbers count from 1 up to and including operator_count.
  for (int m = 1; m <= r.operator_count; ++m) {
    Operator_Matrix op{};
    ASSERT_TRUE(pir_data_unpack_operatormatrix(number, m, op));
    ops.push_back(op);
  }
  // Without these the list would hold just the tabulated operators, and the phases of pure
  // translations would be met only through products.
  for (const Rational_Vector& t : {Rational_Vector{1, 0, 0, 1}, Rational_Vector{0, 1, 0, 1}, Rational_Vector{0, 0, 1, 1}})
    ops.push_back(make_op(kIdentity, t));
  // Three different values, so that a mix-up of the parameters changes the result. For LD1, with k
  // = (a,0,0), a is 0.3 and the translation (1,0,0) turns by 0.3 of a full turn.
  const Vec3<double> params{0.3, 0.21, 0.05};
  const int d = r.dimension;
  // Three buffers, because the matrices of g, h and gh are needed together and
  // pir_data_get_irmatrix writes over the buffer it is given.
  std::vector<double> dg(kNr * kNr), dh(kNr * kNr), dgh(kNr * kNr);
  for (const Operator_Matrix& g : ops) {
    ASSERT_TRUE(pir_data_get_irmatrix(number, params, g, dg, kNr)) << PIR_Error_Text;
    for (const Operator_Matrix& h : ops) {
      Operator_Matrix gh{};
      // The product need not be a listed operator. In P 21/c the screw -x,y+1/2,-z+1/2 applied
      // twice is x,y+1,z, so its matrix has to come from the identity and the lattice translation
      // (0,1,0).
      operator_matrix_product(g, h, gh);
      ASSERT_TRUE(pir_data_get_irmatrix(number, params, h, dh, kNr));
      ASSERT_TRUE(pir_data_get_irmatrix(number, params, gh, dgh, kNr)) << PIR_Error_Text;
      for (int i = 0; i < d; ++i) {
        for (int j = 0; j < d; ++j) {
          double s = 0.0;
          for (int k = 0; k < d; ++k) s += at(dg, i, k) * at(dh, k, j);
          ASSERT_NEAR(s, at(dgh, i, j), 1e-6);
        }
      }
    }
    // Orthogonal: D D^T = I.
    for (int i = 0; i < d; ++i) {
      // Compares rows i and j of D(g). An orthogonal matrix gives 1 for a row with itself and 0
      // for two different rows, within rounding.
      for (int j = 0; j < d; ++j) {
        double s = 0.0;
        for (int k = 0; k < d; ++k) s += at(dg, i, k) * at(dg, j, k);
        ASSERT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6);
      }
    }
  }
}

// Two separate checks: u times uinv is the unit matrix within rounding, and uinv is exactly the
// conjugate transpose of u, compared without a tolerance.
TEST_P(IrrepDatabaseFixtureIrrep, BasisTransformationIsUnitary) {
  using C = std::complex<double>;
  const int d = pir_store().irreps[static_cast<std::size_t>(number - 1)].dimension;
  const int nr = d + 1;  // a leading dimension larger than the irrep's
  // Sized by nr, not by d. For d = 2 the stride is 3, so element (0, 1) is at index 3; code that
  // used the dimension as its stride would put it at index 2 and fail here.
  std::vector<C> u(static_cast<std::size_t>(nr * nr)), uinv(u.size()), p(u.size());
  ASSERT_TRUE(pir_data_get_basis_transformation(number, u, uinv, nr));
  complex_matrix_product(u, uinv, p, d, d, d, nr, nr, nr);
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) {
      EXPECT_NEAR(std::abs(p[static_cast<std::size_t>(i + j * nr)] - C(i == j ? 1.0 : 0.0)), 0.0, 1e-12);
      EXPECT_EQ(uinv[static_cast<std::size_t>(j + i * nr)], std::conj(u[static_cast<std::size_t>(i + j * nr)]));
    }
  }
}

// Runs both parameterised tests above for each name in the list.
INSTANTIATE_TEST_SUITE_P(Fixture, IrrepDatabaseFixtureIrrep, ::testing::ValuesIn(kFixtureIrreps), irrep_test_name);

// Holds the fixture table and two buffers that are built anew for each test. m starts at 7.0, a
// value that shows which elements a call has left alone.
class IrrepDatabaseMatrices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(load_fixture("small_pir.txt")) << PIR_Error_Text; }
  std::vector<double> m = std::vector<double>(kNr * kNr, 7.0);
  std::vector<double> stored = std::vector<double>(kNr * kNr, 0.0);
};

// Asking for an operator just as it is listed leaves no translation over, and Y1 has a fixed k, so
// no phase enters. The result must then equal the stored matrix exactly, which is why there is no
// tolerance.
TEST_F(IrrepDatabaseMatrices, ListedOperatorGivesTheStoredMatrix) {
  const int y1 = irrep_number("14 Y1");
  Operator_Matrix op{};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(pir_data_unpack_operatormatrix(y1, k, op));
    ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(y1, k, stored, kNr));
    ASSERT_TRUE(pir_data_get_irmatrix(y1, kTestParameters, op, m, kNr));
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) EXPECT_EQ(at(m, i, j), at(stored, i, j));
    }
  }
  // Operator 2 of P 21/c as stored: -x, y+1/2, -z+1/2 over the denominator 2, and its matrix.
  ASSERT_TRUE(pir_data_unpack_operatormatrix(y1, 2, op));
  EXPECT_EQ(op, (Operator_Matrix{{{-2, 0, 0, 0}, {0, 2, 0, 1}, {0, 0, -2, 1}, {0, 0, 0, 2}}}));
  ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(y1, 2, stored, kNr));
  // The two off-diagonal signs differ, so a matrix unpacked with rows and columns exchanged would
  // fail here.
  EXPECT_EQ(at(stored, 0, 1), 1.0);
  EXPECT_EQ(at(stored, 1, 0), -1.0);
}

// A phase phi = 2 pi k.t appears in the real matrices as the block [[cos, sin], [-sin, cos]]. Pure
// translations are passed with the identity rotation, so the result is this block alone.
TEST_F(IrrepDatabaseMatrices, LatticeTranslationsMultiplyByTheirPhase) {
  struct Case {
    const char* irrep;
    Rational_Vector t;
    Vec3<double> params;
    std::array<double, 4> expected;  // the leading 2 x 2 (or 1 x 1) block, row by row
  };
  // Y1 at k = (0,1/2,0): t = (0,1,0) gives cos(pi) = -1, no coupling. LD1 at
  // k = (1/4,0,0): t = (1,0,0) gives the rotation [[0,1],[-1,0]]. H1 of I222 at
  // k = (0,0,1): the centring (1/2,1/2,1/2) gives cos(pi). X1+ with its arms
  // (0,1/2,0), (0,0,1/2), (1/2,0,0): t = (1,0,0) flips the third.
  const Case cases[] = {
      {"14 Y1", {0, 1, 0, 1}, kTestParameters, {-1, 0, 0, -1}},
      {"14 Y1", {1, 0, 0, 1}, kTestParameters, {1, 0, 0, 1}},
      {"14 LD1", {1, 0, 0, 1}, {0.25, 0, 0}, {0, 1, -1, 0}},
      {"14 LD1", {2, 0, 0, 1}, {0.25, 0, 0}, {-1, 0, 0, -1}},
      {"23 H1", {1, 1, 1, 2}, kTestParameters, {-1, 0, 0, 0}},
      {"23 H1", {0, 0, 1, 1}, kTestParameters, {1, 0, 0, 0}},
      {"146 GM2GM3", {2, 1, 1, 3}, kTestParameters, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.irrep) + " t=" + std::to_string(c.t[0]) + "," + std::to_string(c.t[1]) + "," +
                 std::to_string(c.t[2]) + "/" + std::to_string(c.t[3]));
    const int n = irrep_number(c.irrep);
    const int d = pir_store().irreps[static_cast<std::size_t>(n - 1)].dimension;
    ASSERT_TRUE(pir_data_get_irmatrix(n, c.params, make_op(kIdentity, c.t), m, kNr)) << PIR_Error_Text;
    for (int i = 0; i < d; ++i) {
      // expected has two entries per row, so this index holds for dimensions 1 and 2 only. H1 has
      // dimension 1 and reads just the first entry.
      for (int j = 0; j < d; ++j) EXPECT_NEAR(at(m, i, j), c.expected[static_cast<std::size_t>(2 * i + j)], 1e-12);
    }
    // In floating point sin(pi) comes out near 1.2e-16, not zero. The exact comparison requires
    // that such a remainder is not written into the off-diagonal element.
    if (d > 1 && c.expected[1] == 0.0) {
      EXPECT_EQ(at(m, 0, 1), 0.0);  // a negligible sine sets nothing
    }
  }
  // X1+ has dimension 3 and does not fit the 2 x 2 table above. With t = (1,0,0) its arms give k.t
  // = 0, 0 and 1/2, hence the diagonal 1, 1, -1.
  const int x1 = irrep_number("221 X1+");
  ASSERT_TRUE(pir_data_get_irmatrix(x1, kTestParameters, make_op(kIdentity, {1, 0, 0, 1}), m, kNr));
  EXPECT_EQ(at(m, 0, 0), 1.0);
  EXPECT_EQ(at(m, 1, 1), 1.0);
  EXPECT_NEAR(at(m, 2, 2), -1.0, 1e-15);
  // (1/2,0,0) is no translation of a P lattice.
  EXPECT_FALSE(pir_data_get_irmatrix(irrep_number("14 Y1"), kTestParameters, make_op(kIdentity, {1, 0, 0, 2}), m, kNr));
}

// The two routines treat the rest of the buffer differently. Unpacking a stored matrix writes the
// irrep's own block and leaves the 7.0 beside it, while pir_data_get_irmatrix clears what lies
// outside, so a caller may reuse a filled buffer with the second only.
TEST_F(IrrepDatabaseMatrices, ResultOutsideTheLeadingBlockIsZero) {
  const int y1 = irrep_number("14 Y1");
  ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(y1, 1, m, kNr));
  EXPECT_EQ(at(m, 0, 0), 1.0);
  EXPECT_EQ(at(m, 2, 2), 7.0);  // left as it was
  Operator_Matrix op{};
  ASSERT_TRUE(pir_data_unpack_operatormatrix(y1, 1, op));
  ASSERT_TRUE(pir_data_get_irmatrix(y1, kTestParameters, op, m, kNr));
  EXPECT_EQ(at(m, 2, 2), 0.0);
  EXPECT_EQ(at(m, 47, 47), 0.0);
}

TEST_F(IrrepDatabaseMatrices, FailedChecksReturnTheirMessages) {
  const int y1 = irrep_number("14 Y1");
  const int h1 = irrep_number("23 H1");
  const int r1 = irrep_number("146 GM1");
  Operator_Matrix op{};
  // One element, to go with nr = 1 in the cases below. Y1 needs a 2 x 2 block, so the check of nr
  // has to come before the first write or the call would run past the end of this buffer.
  std::vector<double> small(1);
  // The rotation z,x,y, a three-fold axis along the cube diagonal. Group 14 has no such rotation,
  // so the search through the operators of Y1 must come back empty.
  const Operator_Matrix three_fold = make_op({{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 0, 1});
  struct Case {
    const char* what;
    // Calls with different signatures share one table as closures. They capture the buffers by
    // reference, and since each must fail, no case relies on what an earlier one left there.
    std::function<bool()> call;
    const char* message;
  };
  // The numbers sit at the edges of what is allowed: Y1 has operators 1 to 4, so 0 and 5 are
  // refused. Irrep 1 passes the number check and is stopped only at its centring letter, so a
  // number in range does not promise a usable record.
  const Case cases[] = {
      {"unpack irnumber 0", [&] { return pir_data_unpack_operatormatrix(0, 1, op); },
       "Error in pir_data_unpack_operatormatrix: invalid value of irnumber"},
      {"unpack irnumber 10295", [&] { return pir_data_unpack_operatormatrix(10295, 1, op); },
       "Error in pir_data_unpack_operatormatrix: invalid value of irnumber"},
      {"unpack opnumber 5", [&] { return pir_data_unpack_operatormatrix(y1, 5, op); },
       "Error in pir_data_unpack_operatormatrix: invalid value of opnumber"},
      {"unpack opnumber 0", [&] { return pir_data_unpack_operatormatrix(y1, 0, op); },
       "Error in pir_data_unpack_operatormatrix: invalid value of opnumber"},
      {"point irnumber", [&] { return irr_data_unpack_irmatrix_pointoperator(-1, 1, m, kNr); },
       "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of irnumber"},
      {"point opnumber", [&] { return irr_data_unpack_irmatrix_pointoperator(y1, 9, m, kNr); },
       "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber"},
      {"point nr", [&] { return irr_data_unpack_irmatrix_pointoperator(y1, 1, small, 1); },
       "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr"},
      {"translation irnumber", [&] { return pir_data_get_irmatrix_translation(0, kTestParameters, {0, 0, 0, 1}, m, kNr); },
       "Error in pir_data_get_irmatrix_translation: invalid value of irnumber"},
      {"translation tvector", [&] { return pir_data_get_irmatrix_translation(y1, kTestParameters, {1, 0, 0, 0}, m, kNr); },
       "Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)"},
      {"translation nr", [&] { return pir_data_get_irmatrix_translation(y1, kTestParameters, {0, 0, 0, 1}, small, 1); },
       "Error in pir_data_get_irmatrix_translation: invalid value of nr"},
      {"absent irrep letter", [&] { return pir_data_get_irmatrix(1, kTestParameters, make_op(kIdentity, {0, 0, 0, 1}), m, kNr); },
       "Error in pir_data_get_irmatrix: centering type not found"},
      {"rotation not listed", [&] { return pir_data_get_irmatrix(y1, kTestParameters, three_fold, m, kNr); },
       "Error in pir_data_get_irmatrix: operator not found"},
      {"I lattice (1/2,0,0)", [&] { return pir_data_get_irmatrix(h1, kTestParameters, make_op(kIdentity, {1, 0, 0, 2}), m, kNr); },
       "Error in pir_data_get_irmatrix: translational part of operator is invalid"},
      {"R lattice (1/3,0,0)", [&] { return pir_data_get_irmatrix(r1, kTestParameters, make_op(kIdentity, {1, 0, 0, 3}), m, kNr); },
       "Error in pir_data_get_irmatrix: translational part of operator is invalid"},
      {"table letter", [&] { return pir_data_test_multiplication_table(1); },
       "Error in pir_data_get_test_multiplication_table:centering type not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several neighbouring cases expect the same text. Without this reset, a call that returned
    // false but set no message would still match the one left by the case before.
    Clear_Error_PIR();
    EXPECT_FALSE(c.call());
    EXPECT_TRUE(PIR_Error);
    EXPECT_EQ(PIR_Error_Text, c.message);
  }
  // Accepted centrings: I (1/2,1/2,1/2) and R (2/3,1/3,1/3).
  EXPECT_TRUE(pir_data_get_irmatrix(h1, kTestParameters, make_op(kIdentity, {1, 1, 1, 2}), m, kNr));
  EXPECT_TRUE(pir_data_get_irmatrix(r1, kTestParameters, make_op(kIdentity, {2, 1, 1, 3}), m, kNr));
}

// The operators are listed as identity, two-fold screw, inversion, glide. The two-fold times the
// inversion is the glide, so the characters 1 and -1 demand -1 for it; the altered table holds 1
// and must be reported.
TEST_F(IrrepDatabaseMatrices, WrongStoredMatrixFailsTheTableCheck) {
  // GM1- of P 21/c with the character of m turned from -1 into 1: (1,1,-1,1)
  // is no representation of 2/m.
  std::string text = irrep_database_test::read_file(irrep_database_test::data_path("small_pir.txt"));
  // Has to match the column spacing of the fixture file exactly; the assertion below catches a
  // change of layout.
  const std::string record = "  303  14 \"P2_1/c    \" \"GM1-    \"";
  const auto start = text.find(record);
  ASSERT_NE(start, std::string::npos);
  const auto next = text.find("  304  14", start);
  // Searching backwards from the next record finds the last " -1" line of record 303, which is the
  // character of its fourth operator. Searching forwards would hit the inversion's character
  // first.
  const auto last = text.rfind(" -1\n", next);
  text.replace(last, 4, " 1\n");
  // Replaces the table that SetUp loaded, so the two checks below see the altered text.
  ASSERT_TRUE(pir_data_read(irrep_database_test::database_dir(text))) << PIR_Error_Text;
  EXPECT_FALSE(pir_data_test_multiplication_table(303));
  EXPECT_EQ(PIR_Error_Text,
            "Error in pir_data_test_multiplication_table: IR matrices do not have the same multiplication \n"
            " table as the operators");
  // The neighbouring irrep is unchanged and still passes, so the check judges one irrep at a time.
  EXPECT_TRUE(pir_data_test_multiplication_table(302));
}

// V = (1/sqrt 2)[[1,-i],[1,i]] turns the real block [[cos, sin], [-sin, cos]] into diag(exp(i
// phi), exp(-i phi)). That is why the unsplit type 2 case and the split type 1 case can share the
// same expected values.
TEST_F(IrrepDatabaseMatrices, BasisTransformationCases) {
  using C = std::complex<double>;
  const double r = 1.0 / 1.4142135623730951;
  std::vector<C> u(4), uinv(4);
  // Not split, type 1: the unit matrix.
  ASSERT_TRUE(pir_data_get_basis_transformation(irrep_number("14 GM1+"), u, uinv, 1));
  EXPECT_EQ(u[0], C(1.0));
  // Not split, type 2, dimension 2, one k vector: (1/sqrt 2)[[1,-i],[1,i]].
  ASSERT_TRUE(pir_data_get_basis_transformation(irrep_number("14 Y1"), u, uinv, 2));
  const std::array<C, 4> v{C(r, 0), C(r, 0), C(0, -r), C(0, r)};  // column-major
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(u[i] - v[i]), 0.0, 1e-15) << i;
  EXPECT_NEAR(std::abs(uinv[2] - C(r, 0)), 0.0, 1e-15);  // uinv(1,2) = conj(u(2,1))
  EXPECT_NEAR(std::abs(uinv[1] - C(0, r)), 0.0, 1e-15);  // uinv(2,1) = conj(u(1,2))
  // Split (one k vector, two arms), type 1: the pairing alone, again V.
  ASSERT_TRUE(pir_data_get_basis_transformation(irrep_number("14 LD1"), u, uinv, 2));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(u[i] - v[i]), 0.0, 1e-15) << i;
}

// The requested translation is zero, so the whole turn comes from the phase translation in the
// table: k.t = 1/4 * 1/2 = 1/8 of a turn, 45 degrees, where sine and cosine are both sqrt(1/2).
TEST_F(IrrepDatabaseMatrices, PhaseTranslationsAddToTheTranslation) {
  // LD1 (k = (a,0,0), not fixed) with the phase translation of its identity
  // set to (1/2,0,0): at a = 1/4 the identity's matrix turns by 2 pi / 8.
  std::string text = irrep_database_test::read_file(irrep_database_test::data_path("small_pir.txt"));
  const auto start = text.find("\"LD1     \"");
  ASSERT_NE(start, std::string::npos);
  // Two steps: find the identity's operator line within LD1, then the phase line after it. The
  // narrower number spacing of the phase line keeps the search from stopping at the end of the
  // operator line.
  const auto phase = text.find("  0  0  0  1\n", text.find("   1   0   0   0   0   1", start));
  // The new line has the same 13 characters, newline included, so the remaining text keeps its
  // layout.
  text.replace(phase, 13, "  1  0  0  2\n");
  ASSERT_TRUE(pir_data_read(irrep_database_test::database_dir(text))) << PIR_Error_Text;
  const int ld1 = irrep_number("14 LD1");
  ASSERT_TRUE(pir_data_get_irmatrix(ld1, {0.25, 0, 0}, make_op(kIdentity, {0, 0, 0, 1}), m, kNr));
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(at(m, 0, 0), h, 1e-15);
  EXPECT_NEAR(at(m, 0, 1), h, 1e-15);
  EXPECT_NEAR(at(m, 1, 0), -h, 1e-15);
  EXPECT_NEAR(at(m, 1, 1), h, 1e-15);
  // Operator 2 keeps its zero phase: its stored matrix F = diag(1,-1).
  Operator_Matrix op{};
  ASSERT_TRUE(pir_data_unpack_operatormatrix(ld1, 2, op));
  ASSERT_TRUE(pir_data_get_irmatrix(ld1, {0.25, 0, 0}, op, m, kNr));
  EXPECT_EQ(at(m, 0, 0), 1.0);
  EXPECT_EQ(at(m, 1, 1), -1.0);
}

// The search compares rotations only and takes the first match; whatever translation is left over
// is then handled as a lattice translation.
TEST(IrrepDatabaseOperatorSearch, FirstListedRotationWinsAndEmptyIrrepsFail) {
  // Irrep 1 lists the identity twice (matrices 1 and -1, the second with
  // translation (0,0,1)); irrep 2 lists no operator.
  const std::string text =
      "h\nh\nh\n"
      "1 1 \"P1\" \"GM1\" 1 1 1 1 2\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n1\n1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 1\n-1\n"
      "2 1 \"P1\" \"GM1\" 1 1 1 1 0\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n";
  ASSERT_TRUE(pir_data_read(irrep_database_test::database_dir(text))) << PIR_Error_Text;
  std::vector<double> m(kNr * kNr);
  // This request equals the second listed operator, translation included, yet the answer is the
  // first one's matrix, 1. The leftover (0,0,1) adds no phase at k = 0.
  ASSERT_TRUE(pir_data_get_irmatrix(1, kTestParameters, make_op(kIdentity, {0, 0, 1, 1}), m, kNr));
  EXPECT_EQ(at(m, 0, 0), 1.0);
  // With no operators to search, the failure comes from unpacking the first matrix, so the message
  // names that routine and not "operator not found".
  EXPECT_FALSE(pir_data_get_irmatrix(2, kTestParameters, make_op(kIdentity, {0, 0, 0, 1}), m, kNr));
  EXPECT_EQ(PIR_Error_Text, "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber");
}

// A small table for the lattice letters and the basis change: irreps 1..7 are
// two-dimensional at the fixed k = (1/3,1/4,1/6) with the identity alone, one
// per centring letter P A B C F I R; 8..11 are identity-only irreps of P1 with
// one or two k blocks, k1 = (1/3,1/4,1/6) and k2 = (1/4,1/3,1/6).
std::string letters_and_blocks_table() {
  // One record of the table. When arms is twice k_count, a k block stands for both k and -k, the
  // split case; when they are equal it stands for k alone.
  struct Row {
    int number, group;
    const char* symbol;
    int dim, type, arms, k_count;
  };
  // Rows 1 to 7 must stay in the order P A B C F I R, because the lattice test derives the irrep
  // number from the letter's position.
  const Row rows[] = {{1, 1, "P1", 2, 3, 1, 1},   {2, 38, "Amm2", 2, 3, 1, 1}, {3, 5, "B2", 2, 3, 1, 1},
                      {4, 5, "C2", 2, 3, 1, 1},   {5, 22, "F222", 2, 3, 1, 1}, {6, 23, "I222", 2, 3, 1, 1},
                      {7, 146, "R3", 2, 3, 1, 1}, {8, 1, "P1", 4, 3, 2, 2},    {9, 1, "P1", 4, 2, 2, 1},
                      {10, 1, "P1", 8, 2, 4, 2},  {11, 1, "P1", 2, 1, 2, 1}};
  std::string t = "h\nh\nh\n";
  for (const Row& r : rows) {
    // Field order of a record's heading: irrep number, group number, symbol, label, dimension,
    // type, arms, number of k blocks and number of operators, here always 1.
    t += std::to_string(r.number) + " " + std::to_string(r.group) + " \"" + r.symbol + "\" \"K\" " +
         std::to_string(r.dim) + " " + std::to_string(r.type) + " " + std::to_string(r.arms) + " " +
         std::to_string(r.k_count) + " 1\n";
    // The first four numbers are the constant part of k over its denominator: 4/12, 3/12, 2/12 is
    // (1/3,1/4,1/6). The twelve zeros after it leave nothing that depends on the k parameters.
    t += "4 3 2 12 0 0 0 0 0 0 0 0 0 0 0 0\n";
    if (r.k_count == 2) t += "3 4 2 12 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // The identity is followed directly by its matrix. A phase translation line, as LD1 has in the
    // fixture, does not occur here because k is fixed.
    t += "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
    for (int i = 0; i < r.dim; ++i) {
      for (int j = 0; j < r.dim; ++j) t += i == j ? " 1" : " 0";
      t += "\n";
    }
  }
  return t;
}

// Tries each translation against each centring letter. The three components of k differ, so a
// translation taken along the wrong axis shows up as a wrong phase as well.
TEST(IrrepDatabaseLetters, EveryCentringAcceptsExactlyItsLatticeTranslations) {
  ASSERT_TRUE(pir_data_read(irrep_database_test::database_dir(letters_and_blocks_table()))) << PIR_Error_Text;
  // Lattice membership from the centring vectors of python3-gemmi 0.5.7 (P 1, A m m 2, B 1 1 2,
  // C 1 2 1, F 2 2 2, I 2 2 2, R 3); turns = k.t for k = (1/3,1/4,1/6), reduced modulo 1.
  struct Case {
    Rational_Vector t;
    int turns_num, turns_den;
    // The flag at a letter's position is the letter itself when that lattice contains t and a dot
    // when it does not. "...CF.." means that (1/2,1/2,0) belongs to C and F only.
    const char* accepted;  // one flag per letter, in the order P A B C F I R
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, 0, 1, "PABCFIR"},   {{1, 0, 0, 1}, 1, 3, "PABCFIR"},  {{0, 1, 0, 1}, 1, 4, "PABCFIR"},
      {{0, 0, 1, 1}, 1, 6, "PABCFIR"},   {{1, 0, 0, 2}, 1, 6, "......."},  {{0, 1, 0, 2}, 1, 8, "......."},
      {{0, 0, 1, 2}, 1, 12, "......."},  {{1, 1, 0, 2}, 7, 24, "...CF.."}, {{1, 0, 1, 2}, 1, 4, "..B.F.."},
      {{0, 1, 1, 2}, 5, 24, ".A..F.."},  {{1, 1, 1, 2}, 3, 8, ".....I."},  {{-1, 1, 3, 2}, 5, 24, ".....I."},
      {{2, 1, 1, 3}, 13, 36, "......R"}, {{1, 2, 2, 3}, 7, 18, "......R"}, {{1, 1, 1, 3}, 1, 4, "......."},
      {{-1, 1, 4, 3}, 7, 36, "......R"},
  };
  std::vector<double> m(kNr * kNr);
  for (int letter = 0; letter < 7; ++letter) {
    // Irreps 1 to 7 stand in the table in the order of the letters.
    const int n = letter + 1;
    SCOPED_TRACE(std::string("letter ") + "PABCFIR"[letter]);
    EXPECT_TRUE(pir_data_test_multiplication_table(n)) << PIR_Error_Text;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.t));
      Clear_Error_PIR();
      const bool accepted = c.accepted[letter] != '.';
      ASSERT_EQ(pir_data_get_irmatrix(n, kTestParameters, make_op(kIdentity, c.t), m, kNr), accepted) << PIR_Error_Text;
      if (!accepted) {
        EXPECT_EQ(PIR_Error_Text, "Error in pir_data_get_irmatrix: translational part of operator is invalid");
        // A refused translation has no matrix to compare.
        continue;
      }
      // The phase in radians from the tabulated turns. For (1/2,1/2,0), k.t = 1/6 + 1/8 = 7/24 of
      // a turn.
      const double phi = 6.283185307179586 * c.turns_num / c.turns_den;
      EXPECT_NEAR(at(m, 0, 0), std::cos(phi), 1e-12);
      EXPECT_NEAR(at(m, 1, 1), std::cos(phi), 1e-12);
      EXPECT_NEAR(at(m, 0, 1), std::sin(phi), 1e-12);
      EXPECT_NEAR(at(m, 1, 0), -std::sin(phi), 1e-12);
    }
  }
}

TEST(IrrepDatabaseBasis, ComplexBasisDiagonalisesTranslations) {
  // u T(t) u^H is diagonal: the first half carries the complex irrep (the phase
  // exp(+2 pi i k_b.t) of each k block, and of -k_b as well when the block holds
  // both arms), the second half its complex conjugate. Phases in turns, from
  // the written steps evaluated independently with numpy.
  using C = std::complex<double>;
  ASSERT_TRUE(pir_data_read(irrep_database_test::database_dir(letters_and_blocks_table()))) << PIR_Error_Text;
  struct Case {
    const char* what;
    int irrep;
    Rational_Vector t;
    // Expected diagonal, one phase per dimension; its length also states the dimension. For irrep
    // 8 and t = (1,0,0), k1.t = 1/3 and k2.t = 1/4 fill the first half, and the second half
    // repeats them with the sign reversed.
    std::vector<double> turns;
  };
  const double t3 = 1.0 / 3, t4 = 0.25, t6 = 1.0 / 6;
  const Case cases[] = {
      {"two k blocks, not split", 8, {1, 0, 0, 1}, {t3, t4, -t3, -t4}},
      {"two k blocks, not split", 8, {0, 1, 0, 1}, {t4, t3, -t4, -t3}},
      {"two k blocks, not split", 8, {0, 0, 1, 1}, {t6, t6, -t6, -t6}},
      {"one block with k and -k", 9, {1, 0, 0, 1}, {t3, -t3, -t3, t3}},
      {"one block with k and -k", 9, {0, 1, 0, 1}, {t4, -t4, -t4, t4}},
      {"two blocks with k and -k", 10, {1, 0, 0, 1}, {t3, -t3, t4, -t4, -t3, t3, -t4, t4}},
      {"two blocks with k and -k", 10, {0, 0, 1, 1}, {t6, -t6, t6, -t6, -t6, t6, -t6, t6}},
      {"split, type 1", 11, {0, 1, 0, 1}, {t4, -t4}},
  };
  std::vector<double> m(kNr * kNr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " t=" + ::testing::PrintToString(c.t));
    const int d = static_cast<int>(c.turns.size());
    // Ties the length of the expected list to the loaded record, so a list that is too short
    // cannot leave rows unchecked.
    ASSERT_EQ(pir_store().irreps[static_cast<std::size_t>(c.irrep - 1)].dimension, d);
    ASSERT_TRUE(pir_data_get_irmatrix(c.irrep, kTestParameters, make_op(kIdentity, c.t), m, kNr)) << PIR_Error_Text;
    std::vector<C> u(static_cast<std::size_t>(kNr * kNr)), uinv(u.size()), tm(u.size()), p(u.size());
    ASSERT_TRUE(pir_data_get_basis_transformation(c.irrep, u, uinv, kNr));
    // The product routine takes complex factors, so the real matrix is copied first, over the full
    // buffer to keep the same stride.
    for (std::size_t i = 0; i < m.size(); ++i) tm[i] = m[i];
    complex_matrix_product(u, tm, p, d, d, d, kNr, kNr, kNr);
    // p is both a factor and the result here, which relies on the product routine allowing its
    // output to overwrite an input.
    complex_matrix_product(p, uinv, p, d, d, d, kNr, kNr, kNr);
    for (int i = 0; i < d; ++i) {
      for (int j = 0; j < d; ++j) {
        const C expected = i == j ? std::polar(1.0, 6.283185307179586 * c.turns[static_cast<std::size_t>(i)]) : C(0.0);
        EXPECT_NEAR(std::abs(p[static_cast<std::size_t>(i + j * kNr)] - expected), 0.0, 1e-12) << i << "," << j;
      }
    }
  }
}

// The fourth number is a common denominator, and results are expected in lowest terms.
TEST(IrrepDatabaseRational, ReductionsAndSums) {
  struct Case {
    std::array<int, 4> in, out;
  };
  const Case cases[] = {{{2, 4, 6, 4}, {1, 2, 3, 2}}, {{0, 0, 0, 5}, {0, 0, 0, 1}}, {{3, 5, 7, 1}, {3, 5, 7, 1}},
                        {{-4, 2, 0, 6}, {-2, 1, 0, 3}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, {{6, -9, 3, 12}, {2, -3, 1, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    std::array<int, 4> v = c.in;
    // All four numbers are divided by their common divisor and the signs are kept: {6, -9, 3, 12}
    // over 3 gives {2, -3, 1, 4}. A zero vector ends with denominator 1, and four zeros must come
    // back unchanged, not divide by zero.
    integer_vector_reduce(v);
    EXPECT_EQ(v, c.out);
  }
  Rational_Vector s{};
  rational_vector_add({1, 0, 0, 2}, {1, 1, 0, 2}, s);
  EXPECT_EQ(s, (Rational_Vector{2, 1, 0, 2}));  // 1/2 + (1/2,1/2,0) = (1,1/2,0)
  // Different denominators are brought together: 1/2 - 1/3 = 1/6 and 0 - 1/3 = -2/6, so the result
  // is over 6.
  rational_vector_subtract({1, 0, 0, 2}, {1, 1, 0, 3}, s);
  EXPECT_EQ(s, (Rational_Vector{1, -2, 0, 6}));
  // Each row adds two halves, giving 2/2, which must be reduced to 1 over 1.
  rational_vector_transform({{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}}, {1, 1, 1, 2}, s);
  EXPECT_EQ(s, (Rational_Vector{1, 1, 1, 1}));
  // 4_1 along z twice: a 2-fold with translation (0,0,1/2).
  const Operator_Matrix four{{{0, -4, 0, 0}, {4, 0, 0, 0}, {0, 0, 4, 1}, {0, 0, 0, 4}}};
  Operator_Matrix p{};
  // The plain integer product has denominator 16, with -16 for the two-fold part and 8 for the
  // translation along z. Dividing the whole matrix by 8 gives the values below.
  operator_matrix_product(four, four, p);
  EXPECT_EQ(p, (Operator_Matrix{{{-2, 0, 0, 0}, {0, -2, 0, 0}, {0, 0, 2, 1}, {0, 0, 0, 2}}}));
}

TEST(IrrepDatabaseProducts, ProductMayOverwriteItsFactor) {
  // [[1,2],[3,4]] [[5,6],[7,8]] = [[19,22],[43,50]], column-major with leading dimension 3.
  const std::vector<double> a{1, 3, 0, 2, 4, 0};
  // The third entry of each column is padding: the matrices have two rows but a stride of 3.
  const std::vector<double> b{5, 7, 0, 6, 8, 0};
  std::vector<double> c(6, 0.0);
  real_matrix_product(a, b, c, 2, 2, 2, 3, 3, 3);
  std::vector<double> alias = a;
  // The output is also the first factor. Writing results straight into it would spoil elements
  // still to be read: 19 would replace the 1 that is needed again for 1*6 + 2*8 = 22.
  real_matrix_product(alias, b, alias, 2, 2, 2, 3, 3, 3);
  EXPECT_EQ(c, (std::vector<double>{19, 43, 0, 22, 50, 0}));
  EXPECT_EQ(alias, c);
  // A 2 x 3 times 3 x 1.
  std::vector<double> r(2);
  // The sizes are the rows of the first factor, the shared dimension and the columns of the
  // second, followed by the three leading dimensions. [[1,2,3],[4,5,6]] times (1,1,1) is (6,15).
  real_matrix_product(std::vector<double>{1, 4, 2, 5, 3, 6}, std::vector<double>{1, 1, 1}, r, 2, 3, 1, 2, 3, 2);
  EXPECT_EQ(r, (std::vector<double>{6, 15}));
  using C = std::complex<double>;
  std::vector<C> z{C(0, 1)};
  // Both factors and the result are one vector here; i times i must still give -1.
  complex_matrix_product(z, z, z, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(z[0], C(-1, 0));
}

}  // namespace
