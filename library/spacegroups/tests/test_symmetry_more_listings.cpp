// Operator lines, operator products, symmetry codes and the Wyckoff report.
#include <gtest/gtest.h>

#include <sstream>

#include "foundations/textio_units.h"
#include "spacegroups/symmetry_listings.h"
#include "spacegroups/symmetry_optext.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Lines of a captured text with their trailing blanks removed.
std::string rstrip_lines(const std::string& s) {
  // getline drops the line end and the loop puts one back, so a text whose last line lacks it
  // gains one.
  std::stringstream in(s);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    out += std::string(textio::trim_right(line));
    out += '\n';
  }
  return out;
}

struct CodeCase {
  int n;
  Vec3<float> t;
  const char* code;
};

TEST(SymmetryCode, Table) {
  // Each digit after the point is 5 plus the translation: (-1,1,0) gives 465. A sum outside one
  // digit becomes a star, as 5-6 and 5+5 do, and an operator number too wide for three digits
  // becomes three. The identity without translation has no code at all.
  const CodeCase cases[] = {{0, {0, 0, 0}, ""},          {1, {0, 0, 0}, ""},
                            {3, {0, 0, 0}, "_3"},        {1, {-1, 1, 0}, "_1.465"},
                            {12, {0, 0, 1}, "_12.556"},  {2, {-6, 0, 5}, "_2.*5*"},
                            {1000, {0, 0, 0}, "_***"}};
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Symmetry_Code_Text(c.n, c.t), c.code);
  }
}

TEST(OperatorLine, InversionInTheCubicRangeWithMomentLine) {
  textio::open_unit_capture(6);
  // The last two arguments ask for the moment line and for the hexagonal set of rotations. The
  // phase 0.25 shows up on the moment line.
  Write_Symmetry_Op_Line(6, 1, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, 0.25f, true, false);
  const std::string text = textio::captured_text(6);
  textio::close_unit(6);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(text,
            "   1 ::  -1 :: h25 :: -x,-y,-z :: {-x,-y,-z|  0   0   0 }\n"
            "      ( 1): (-Mx,-My,-Mz) MPhas:       0.2500\n");
}

TEST(OperatorLine, TranslationsAndHexagonalRange) {
  textio::open_unit_capture(6);
  Write_Symmetry_Op_Line(6, 2, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0.0f, 0.25f}, 0.0f, false, false);
  // The hexagonal flag is what makes this threefold known, as h3; the translation is passed as a
  // float and printed as the fraction 1/3.
  Write_Symmetry_Op_Line(6, 3, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0.0f, 0.0f, 1.0f / 3.0f}, 0.0f, false, true);
  const std::string text = textio::captured_text(6);
  textio::close_unit(6);
  EXPECT_EQ(text,
            "   2 ::   1 ::  h1 :: x+1/2,y,z+1/4 :: { x, y, z| 1/2  0  1/4}\n"
            "   3 ::  3+ ( 0, 0, z) ::  h3 :: -y,x-y,z+1/3 :: {  -y, x-y, z|  0   0  1/3}\n");
}

TEST(OperatorLine, RotationOutsideTheRangeIsAnError) {
  textio::open_unit_capture(6);
  // The same threefold rotation with the hexagonal flag off: x-y mixes two axes, which no operator
  // of P m -3 m does, so it is refused and no part of a line is written.
  Write_Symmetry_Op_Line(6, 1, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 0}, 0.0f, false, false);
  const std::string text = textio::captured_text(6);
  textio::close_unit(6);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m");
  EXPECT_EQ(text, "");
}

TEST(OperatorProduct, SecondAppliedFirstAndReduction) {
  std::string p;
  Operator_Product_Text("x+1/2,y,z", "-x,-y,-z", p);
  EXPECT_EQ(p, "-x+1/2,-y,-z");
  Operator_Product_Text("-x,-y,-z", "x+1/2,y,z", p);
  EXPECT_EQ(p, "-x+1/2,-y,-z");  // -(x+1/2) reduced into the cell
  // With the last argument false the sum 3/4+1/2 stays 5/4; reduced into the cell it would be 1/4.
  Operator_Product_Text("x,y,z+3/4", "x,y,z+1/2", p, false);
  EXPECT_EQ(p, "x,y,z+5/4");
  // This pair tells the order of application, which the inversion pairs above cannot, as both give
  // -x+1/2. The second operator acts first, so the shifted z is moved to the middle; the other
  // order would give y,z,x+1/4.
  Operator_Product_Text("y,z,x", "x,y,z+1/4", p);
  EXPECT_EQ(p, "y,z+1/4,x");
}

TEST(OperatorProducts, DistinctProductsModuloCentring) {
  const SpaceGroup_Type p2m = symtest::group_from_hall("-P 2y");
  int n = 0;
  std::vector<std::string> list;
  Operator_Products_List(p2m, " x+1/2,y,z", n, list);
  // The four operators of P2/m give four distinct products, and the first is the product with the
  // identity.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(list[0], "x+1/2,y,z");
  const SpaceGroup_Type c2m = symtest::group_from_hall("-C 2y");
  // x+1/2,y+1/2,z is the centring copy of the identity: every product of it
  // is a centring copy of a product of the identity.
  Operator_Products_List(c2m, "x+1/2,y+1/2,z", n, list);
  // C2/m has eight operators, but products that differ by the centring translation count once,
  // which leaves four.
  EXPECT_EQ(n, 4);
  // n and list still hold the previous four products, so a blank operator must reset both.
  Operator_Products_List(c2m, "   ", n, list);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(list.empty());
}

TEST(WyckoffReport, SortedOrbitsWithLettersFromTheBottom) {
  Wyckoff_Type w;
  // The orbits are entered with multiplicities 4, 1, 2. The report orders them 4, 2, 1 and letters
  // them from the smallest up, so they become c, b, a.
  w.Num_Orbits = 3;
  w.Orbits[0].Multp = 4;
  w.Orbits[0].Num_Points = 4;
  w.Orbits[0].Orbit_Points[0] = "x,y,z";
  w.Orbits[0].Orbit_Points[1] = "-x,y,-z";
  w.Orbits[0].Orbit_Points[2] = "-x,-y,-z";
  w.Orbits[0].Orbit_Points[3] = "x,-y,z";
  w.Orbits[1].Multp = 1;
  w.Orbits[1].Num_Points = 1;
  w.Orbits[1].Orbit_Points[0] = "0,0,0";
  w.Orbits[2].Multp = 2;
  w.Orbits[2].Num_Points = 2;
  w.Orbits[2].Orbit_Points[0] = "0,1/2,0";
  w.Orbits[2].Orbit_Points[1] = "0,1/2,1/2";
  textio::open_unit_capture(6);
  Write_Wyckoff_Positions(w, "P 2/m   ", 6, true);
  const std::string text = textio::captured_text(6);
  textio::close_unit(6);
  // Three coordinates fit on a row, so the fourth point of orbit c wraps to a line of its own. The
  // blanks that pad the symbol do not reach the title.
  EXPECT_EQ(rstrip_lines(text), R"(
 => Special Wyckoff Positions for P 2/m

    Multp     Site        Representative Coordinates (centring translations excluded)
      4       c              x,y,z               -x,y,-z             -x,-y,-z
                             x,-y,z

      2       b              0,1/2,0             0,1/2,1/2

      1       a              0,0,0

)");
  textio::open_unit_capture(6);
  // A record without orbits prints nothing, not even the title.
  Write_Wyckoff_Positions(Wyckoff_Type{}, "P 1", 6);
  EXPECT_EQ(textio::captured_text(6), "");
  textio::close_unit(6);
}

}  // namespace
