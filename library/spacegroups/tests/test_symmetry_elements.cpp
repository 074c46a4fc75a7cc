// Symmetry-element symbols: common operators with their symbols worked by
// hand ("-y,x,z" is 4+ along z), and for every
// operator of every setting the kind, axis, sense, screw or glide part and
// location read back from the symbol against python3-cctbx 2022.9
// (rot_mx_info, translation_part_info).
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/small_geometry_vectors.h"
#include "spacegroups/symmetry.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// The symbol is written into a buffer of 60 blanks, and the trailing blanks are cut off again, so
// a text without a symbol comes back as "".
std::string symbol_of(std::string_view text) {
  std::string s(60, ' ');
  Element_Symbol_From_Text(text, s);
  return std::string(textio::trim_right(s));
}

TEST(ElementSymbols, CommonOperatorsWorkedByHand) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"x,y,z", "1"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"x+0.0001,y+0.0001,z+0.0001", "1"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y,-z+1/2", "-1 1/4,0,1/4"},
      {"x,y,-z", "m x,y,0"},
      {"x,-y,z+1/2", "c x,0,z"},
      {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
      {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
      {"-y,x-y,z+1/3", "3+ (0,0,1/3) 0,0,z"},
      {"-x+1/2,-y,z+1/2", "2 (0,0,1/2) 1/4,0,z"},
      {"-y,x,z", "4+ 0,0,z"},
      {"y,-x,z", "4- 0,0,z"},
      {"y,x,-z", "2 x,x,0"},
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
      {"y,-x+y,-z", "-3+ 0,0,z; 0,0,0"},
      {"y+1/4,x+1/4,z+1/4", "d (1/4,1/4,1/4) x,x,z"},
      {"-x+y,y,-z", "2 x,2x,0"},
      {"y+3/4,x+3/4,z+3/4", "g (3/4,3/4,3/4) x,x,z"},
      // Glides reduced to (-1/4,-1/4,1/4): the diagonal d-planes of I 41/a m d,
      // I -4 3 d and I a -3 d (cctbx gives the intrinsic parts (3/4,3/4,1/4)
      // and (3/4,-1/4,1/4)).
      {"y+3/4,x+3/4,z+1/4", "d (3/4,3/4,1/4) x,x,z"},
      {"x+3/4,-z+1/4,-y+3/4", "d (3/4,-1/4,1/4) x,y,-y+1/2"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(symbol_of(text), want);
    EXPECT_FALSE(Symmetry_Error);
  }
  // An unreadable text still leaves the error state clear.
  symbol_of("x;y;z");
  EXPECT_FALSE(Symmetry_Error);
  // The first two rows are equal, so the matrix has determinant 0 and is no symmetry operation:
  // the symbol stays blank.
  EXPECT_EQ(symbol_of("x,x,z"), "");
}

TEST(ElementSymbols, LocationTexts) {
  EXPECT_EQ(Element_Location_Text({0, 0.5f, 0.25f}, {1, -1, 0}, {1, 1, 0}), "x,-x+1/2,1/4");
  // The coefficients 0.5 and 1 are scaled to 1 and 2. This is the same line through the origin,
  // written without a fraction.
  EXPECT_EQ(Element_Location_Text({0, 0, 0}, {0.5f, 1, 0}, {2, 2, 0}), "y,2y,0");
  EXPECT_EQ(Element_Location_Text({0.25f, 0.25f, 0.25f}, {0, 0, 0}, {0, 0, 0}), "1/4,1/4,1/4");
  EXPECT_EQ(Element_Location_Text({-0.25f, 0, 0}, {0, 0, 1}, {0, 0, 3}), "-1/4,0,z");
}

// The parts of a symbol: kind word, the vector in parentheses, the loci.
struct Parsed {
  std::string kind;
  // Stays zero when the symbol has no parentheses, so it can be compared directly with a zero
  // screw part.
  Vec3<float> vec{};
  std::string locus1, locus2;
};

// Splits at the first blank, then at the parentheses, then at "; ". For example, "2 (0,0,1/2)
// 1/4,0,z" gives kind "2", vec (0,0,1/2) and locus1 "1/4,0,z"; only a rotoinversion such as "-4+
// 0,0,z; 0,0,0" fills locus2.
Parsed parse_symbol(const std::string& s) {
  Parsed p;
  std::size_t i = s.find(' ');
  p.kind = s.substr(0, i);
  if (i == std::string::npos) return p;
  std::string rest = s.substr(i + 1);
  if (!rest.empty() && rest[0] == '(') {
    const std::size_t close = rest.find(')');
    Symmetry_Op_Type o;
    // The vector is read as an operator text without letters, so its three numbers arrive as the
    // translation.
    Read_Symmetry_Op(rest.substr(1, close - 1), 1, o.Rot, &o.Trans, false);
    p.vec = o.Trans;
    // Skips the parenthesis and the blank after it. A pure translation such as "t (1/2,1/2,0)"
    // ends at the parenthesis, where substr(close + 2) would start past the end and throw.
    rest = close + 2 <= rest.size() ? rest.substr(close + 2) : "";
  }
  const std::size_t semi = rest.find("; ");
  p.locus1 = rest.substr(0, semi);
  if (semi != std::string::npos) p.locus2 = rest.substr(semi + 2);
  return p;
}

// A locus "x,-x+1/2,1/4" as the affine map parameters -> point.
Symmetry_Op_Type locus_map(const std::string& s) {
  // The letters act as free parameters: "x,-x+1/2,1/4" gives the first column (1,-1,0) and the
  // translation (0,1/2,1/4). The rank of Rot is then the dimension of the locus: 0 for a point, 1
  // for an axis, 2 for a plane.
  Symmetry_Op_Type o;
  Read_Symmetry_Op(s, 1, o.Rot, &o.Trans, false);
  EXPECT_FALSE(Symmetry_Error) << s;
  return o;
}

// Gauss-Jordan elimination on a copy in doubles. The rows above index rank already hold pivots, so
// the search for the next one starts there; a column without a pivot leaves the rank as it is. The
// locus "x,2x,0" has the rows (1,0,0), (2,0,0), (0,0,0) and so rank 1.
int rank_of(const Mat3<int>& m) {
  std::vector<std::array<double, 3>> rows;
  for (const auto& r : m) rows.push_back({double(r[0]), double(r[1]), double(r[2])});
  int rank = 0;
  for (std::size_t c = 0; c < 3 && rank < 3; ++c) {
    std::size_t piv = static_cast<std::size_t>(rank);
    while (piv < 3 && std::fabs(rows[piv][c]) < 1e-9) ++piv;
    if (piv == 3) continue;
    std::swap(rows[piv], rows[static_cast<std::size_t>(rank)]);
    for (std::size_t r = 0; r < 3; ++r) {
      if (r == static_cast<std::size_t>(rank)) continue;
      const double f = rows[r][c] / rows[static_cast<std::size_t>(rank)][c];
      for (std::size_t k = 0; k < 3; ++k) rows[r][k] -= f * rows[static_cast<std::size_t>(rank)][k];
    }
    ++rank;
  }
  return rank;
}

Vec3<float> minus(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Every point of the locus is fixed by x -> W.x + t.
void expect_fixed(const Symmetry_Op_Type& loc, const Mat3<int>& w, const Vec3<float>& t) {
  // k = -1 tests the locus at parameters zero, the others at one unit along each parameter. Both
  // maps are affine, so agreement at these four points extends to the whole locus.
  for (int k = -1; k < 3; ++k) {
    Vec3<float> par{0, 0, 0};
    if (k >= 0) par[static_cast<std::size_t>(k)] = 1.0f;
    const Vec3<float> x = Apply_Symmetry_Op(loc, par);
    Symmetry_Op_Type op{w, t};
    const Vec3<float> y = Apply_Symmetry_Op(op, x);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(y[i], x[i], 1e-4);
  }
}

TEST(ElementSymbols, EveryOperatorAgreesWithTheReference) {
  const auto rows = symtest::read_fixture("elements.tsv");
  // Without this, an empty fixture would pass the loop below unchecked.
  ASSERT_GT(rows.size(), 800u);
  for (const auto& row : rows) {
    const symtest::Op op = symtest::parse_numeric(row[0]);
    const Vec3<float> t = symtest::trans_of(op);
    const std::string s = Symmetry_Element_Symbol(op.r, t);
    SCOPED_TRACE(Symmetry_Op_Text_I(op.r, t) + "  ->  " + s);
    const int type = std::stoi(row[1]);
    const auto ev = symtest::split(row[2], ',');
    const Vec3<float> axis = {std::stof(ev[0]), std::stof(ev[1]), std::stof(ev[2])};
    const int ref_sense = std::stoi(row[3]);
    const auto ip = symtest::split(row[4], ',');
    // The reference gives the intrinsic part in 24ths: 12 is 1/2.
    const Vec3<float> intrinsic = {std::stof(ip[0]) / 24, std::stof(ip[1]) / 24, std::stof(ip[2]) / 24};
    const Parsed p = parse_symbol(s);

    if (type == 1) {
      if (t == Vec3<float>{0, 0, 0}) {
        EXPECT_EQ(s, "1");
      } else {
        EXPECT_EQ(p.kind, "t");
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(p.vec[i], t[i], 1e-4);
      }
      continue;
    }
    if (type == -1) {
      EXPECT_EQ(p.kind, "-1");
      expect_fixed(locus_map(p.locus1), op.r, t);
      EXPECT_EQ(rank_of(locus_map(p.locus1).Rot), 0);
      continue;
    }
    // Kind word: order and sense, or the plane letter.
    const int order = std::abs(type);
    if (type == -2) {
      const bool glide = intrinsic != Vec3<float>{0, 0, 0};
      EXPECT_EQ(p.kind == "m", !glide);
      if (p.kind == "a" || p.kind == "b" || p.kind == "c") {
        Vec3<float> g{0, 0, 0};
        g[static_cast<std::size_t>(p.kind[0] - 'a')] = 0.5f;
        // Exact comparison works here because 12/24 is exactly 0.5 in binary; the letter b, for
        // instance, stands for (0,1/2,0).
        EXPECT_EQ(g, intrinsic);
      } else if (glide) {
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(p.vec[i], intrinsic[i], 1e-4);
      }
      const Symmetry_Op_Type loc = locus_map(p.locus1);
      EXPECT_EQ(rank_of(loc.Rot), 2);
      // A glide moves the points of its plane by the intrinsic part, so they are fixed only once
      // that part is taken off the translation.
      expect_fixed(loc, op.r, minus(t, intrinsic));
      continue;
    }
    const std::string num = type < 0 ? "-" + std::to_string(order) : std::to_string(order);
    ASSERT_EQ(p.kind.substr(0, num.size()), num);
    const Symmetry_Op_Type axis_loc = locus_map(p.locus1);
    ASSERT_EQ(rank_of(axis_loc.Rot), 1);
    // The axis direction: the column of the free parameter.
    Vec3<float> d{0, 0, 0};
    // With rank 1 all nonzero columns are parallel, so it does not matter which one is kept.
    for (std::size_t c = 0; c < 3; ++c)
      if (axis_loc.Rot[0][c] != 0 || axis_loc.Rot[1][c] != 0 || axis_loc.Rot[2][c] != 0)
        for (std::size_t i = 0; i < 3; ++i) d[i] = static_cast<float>(axis_loc.Rot[i][c]);
    const Vec3<float> cross = {d[1] * axis[2] - d[2] * axis[1], d[2] * axis[0] - d[0] * axis[2],
                               d[0] * axis[1] - d[1] * axis[0]};
    EXPECT_NEAR(std::fabs(cross[0]) + std::fabs(cross[1]) + std::fabs(cross[2]), 0.0, 1e-5) << "axis direction";
    // The cross product vanishes for opposite directions too; the sign of the dot product tells
    // them apart.
    const float dot = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    if (order != 2) {
      ASSERT_EQ(p.kind.size(), num.size() + 1);
      const int my_sense = p.kind.back() == '+' ? 1 : -1;
      // Reversing the axis reverses the sense: 4+ along z is -1 in a reference whose axis is
      // (0,0,-1).
      EXPECT_EQ(my_sense * (dot > 0 ? 1 : -1), ref_sense) << "sense";
    } else {
      EXPECT_EQ(p.kind, num);
    }
    if (type > 0) {
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(p.vec[i], intrinsic[i], 1e-4) << "screw part";
      // For "-x+1/2,-y,z+1/2" the screw part (0,0,1/2) leaves (1/2,0,0), and 1/4,0,z is fixed:
      // -1/4+1/2 = 1/4.
      expect_fixed(axis_loc, op.r, minus(t, intrinsic));
    } else {
      // Rotoinversion: the axis is fixed by the square, the point by the operation.
      const Symmetry_Op_Type o{op.r, t};
      // For "y,-x,-z" a point 0,0,z goes to 0,0,-z and back, so one application fixes only the
      // origin but two fix the whole axis.
      const Symmetry_Op_Type sq = o * o;
      expect_fixed(axis_loc, sq.Rot, sq.Trans);
      const Symmetry_Op_Type c = locus_map(p.locus2);
      EXPECT_EQ(rank_of(c.Rot), 0);
      expect_fixed(c, op.r, t);
    }
  }
}

}  // namespace
