// The calculator's geometry screens driven in process: the cell entry and the
// one-time adoption of the loaded cell, angles and Cartesian components
// against numpy metrics, zones (cross product, zone-plane box search against
// a brute force, the bounded box), the change of basis, the Euler frame
// against scipy, the plane vectors, and the indexing of trapezoids, zone
// planes and polygons on synthetic faces. Reference fixtures from
// scripts/calculator/calculator_geometry_reference.py.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/maths_matrix.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "test_calculator_support.h"
#include "testing/test_support_fixture_table.h"
#include "tools/calculator/calculator_geometry.h"
#include "tools/calculator/calculator_structure.h"

namespace test_calculator_geometry {

namespace calc = tavelox::calculator;
namespace cell = tavelox::cell;
using calculator_test_support::count_of;
using calculator_test_support::data_path;
using calculator_test_support::drive;
using tavelox::Vec3;
using tavelox::test_support::Fixture_Table;

void reset_geometry_tests() {
  calc::Reset_Geometry_State();
  calc::Reset_Loaded_Structure();
  cell::Reset_Cell();
}
const bool kGeometryResetRegistered = tavelox::test_support::register_reset(&reset_geometry_tests);

std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (double x; in >> x;) v.push_back(x);
  return v;
}

cell::Cell_Type make_cell(const std::vector<double>& p, const char* frame = "C") {
  cell::Cell_Type c;
  cell::Set_Unit_Cell({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])},
                      {static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])}, c, frame);
  return c;
}

void give_cell(const std::vector<double>& p, const char* frame = "C") {
  calc::Geometry().Current_Cell = make_cell(p, frame);
  calc::Geometry().Cell_Given = true;
}

// The number after the first occurrence of label in text.
double value_after(const std::string& text, const std::string& label) {
  const std::size_t p = text.find(label);
  if (p == std::string::npos) return std::nan("");
  return std::stod(text.substr(p + label.size()));
}

// ---------------------------------------------------------------------------
// Cell entry and adoption
// ---------------------------------------------------------------------------

struct Frame_Case {
  const char* answer;
  char stored;
  const char* frame_line;
};

TEST(CalculatorGeometryCell, FrameAnswers) {
  const Frame_Case cases[] = {{"", 'C', "z // c"}, {"A", 'A', "x // a"}, {"a", 'a', "x // a"},
                              {"C", 'C', "z // c"}, {"c", 'c', "z // c"}, {"q", 'C', "z // c"}};
  for (const Frame_Case& c : cases) {
    SCOPED_TRACE(std::string("frame answer '") + c.answer + "'");
    calc::Reset_Geometry_State();
    const std::string out = drive(std::string("1\n") + c.answer + "\n5 6 7 90 100 90\n\n0\n", calc::Cell_Entry_Screen);
    EXPECT_TRUE(calc::Geometry().Cell_Given);
    EXPECT_EQ(calc::Geometry().Cartesian_Frame_Choice, c.stored);
    EXPECT_EQ(calc::Geometry().Current_Cell.Cart_Frame.view()[0], c.stored);
    EXPECT_NE(out.find(c.frame_line), std::string::npos) << out;
  }
}

TEST(CalculatorGeometryCell, BadLinesKeepTheCell) {
  give_cell({4, 5, 6, 90, 90, 90});
  const cell::Cell_Type before = calc::Geometry().Current_Cell;
  // Too few numbers, a word, and angles that close no cell.
  for (const char* line : {"5 5 5", "5 5 5 90 x 90", "5 5 5 170 170 170"}) {
    SCOPED_TRACE(line);
    const std::string out = drive(std::string("1\nA\n") + line + "\n\n0\n", calc::Cell_Entry_Screen);
    EXPECT_NE(out.find(" -> Error in the unit cell parameters ... retry!"), std::string::npos) << out;
    EXPECT_EQ(calc::Geometry().Current_Cell, before);
    EXPECT_TRUE(calc::Geometry().Cell_Given);
  }
}

// A negative or zero length passes the cell module with a volume of no cell:
// refused with its reason, and no cell is given.
TEST(CalculatorGeometryCell, ANonPositiveLengthIsRefusedWithItsReason) {
  for (const char* line : {"-5 5 5 90 90 90", "5 5 0 90 90 90"}) {
    SCOPED_TRACE(line);
    calc::Reset_Geometry_State();
    const std::string out = drive(std::string("1\nC\n") + line + "\n\n0\n", calc::Cell_Entry_Screen);
    EXPECT_NE(out.find(" -> Error in the unit cell parameters ... retry!\n -> The cell parameters give no unit cell: "
                       "cell lengths must be positive\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Volume"), std::string::npos) << out;
    EXPECT_FALSE(calc::Geometry().Cell_Given);
  }
}

TEST(CalculatorGeometryCell, ZeroAngleIsNinetyAndShowNeedsACell) {
  std::string out = drive("2\n\n0\n", calc::Cell_Entry_Screen);
  EXPECT_NE(out.find(" -> You have to provide first the cell parameters!\n \n \n => Press <enter> to continue ..."),
            std::string::npos)
      << out;
  EXPECT_FALSE(calc::Geometry().Cell_Given);
  out = drive("1\nC\n5 6 7 0 0 0\n\n0\n", calc::Cell_Entry_Screen);
  for (const float a : calc::Geometry().Current_Cell.Cell_Angles) EXPECT_FLOAT_EQ(a, 90.0f);
  // A blank cell line leaves at once, without the pause.
  out = drive("1\nC\n\n", calc::Cell_Entry_Screen);
  EXPECT_EQ(count_of(out, "Press <enter>"), 0) << out;
}

TEST(CalculatorGeometryCell, LoadedCellIsAdoptedOnce) {
  calc::Loaded_Cell = make_cell({3.5, 4.5, 5.5, 90, 95, 90});
  calc::Structure_Loaded = true;
  // Entering the menu adopts it; the show entry then prints it untyped.
  std::string out = drive("1\n2\n\n0\n0\n", calc::Geometry_Menu);
  EXPECT_TRUE(calc::Geometry().Cell_Given);
  EXPECT_EQ(calc::Geometry().Current_Cell, calc::Loaded_Cell);
  EXPECT_EQ(out.find("You have to provide first"), std::string::npos) << out;
  // A structure read after a cell was typed leaves the typed cell.
  calc::Reset_Geometry_State();
  calc::Structure_Loaded = false;
  drive("1\n1\nC\n5 6 7 90 90 90\n\n0\n0\n", calc::Geometry_Menu);
  ASSERT_TRUE(calc::Geometry().Cell_Given);
  const cell::Cell_Type typed = calc::Geometry().Current_Cell;
  calc::Structure_Loaded = true;
  drive("0\n", calc::Geometry_Menu);
  EXPECT_EQ(calc::Geometry().Current_Cell, typed);
}

// ---------------------------------------------------------------------------
// Directions and angles
// ---------------------------------------------------------------------------

TEST(CalculatorGeometryAngles, CubicExample) {
  give_cell({4, 4, 4, 90, 90, 90});
  const std::string out = drive("1 0 0\n1 1 0\n\n\n", calc::Direct_Angle_Screen);
  EXPECT_NE(out.find("     First:  1.0000  0.0000  0.0000  "), std::string::npos) << out;
  EXPECT_NE(out.find("   16.000    0.000    0.000"), std::string::npos) << out;
  EXPECT_NE(out.find("     Angle:  45.00000 degrees  or  180-Angle: 135.00000"), std::string::npos) << out;
}

TEST(CalculatorGeometryAngles, AgainstNumpyMetrics) {
  const Fixture_Table t(data_path("geometry_angles.tsv"));
  ASSERT_EQ(t.size(), 10U);
  for (std::size_t r = 0; r < t.size(); ++r) {
    SCOPED_TRACE("cell " + t.at(r, "cell") + " frame " + t.at(r, "frame"));
    give_cell(numbers(t.at(r, "cell")), t.at(r, "frame").c_str());
    const std::string u1 = t.at(r, "u1"), u2 = t.at(r, "u2"), h1 = t.at(r, "h1"), h2 = t.at(r, "h2");
    EXPECT_NEAR(value_after(drive(u1 + "\n" + u2 + "\n\n\n", calc::Direct_Angle_Screen), "     Angle:"),
                t.number(r, "uu"), 1e-4);
    EXPECT_NEAR(value_after(drive(h1 + "\n" + h2 + "\n\n\n", calc::Reciprocal_Angle_Screen), "     Angle:"),
                t.number(r, "hh"), 1e-4);
    EXPECT_NEAR(value_after(drive(h1 + "\n" + u2 + "\n\n\n", calc::Reciprocal_Direct_Angle_Screen), "     Angle:"),
                t.number(r, "hu"), 1e-4);
    const auto nu = numbers(u1), nh = numbers(h1), cu = numbers(t.at(r, "cart_u1")), ch = numbers(t.at(r, "cart_h1"));
    const Vec3<float> ou = cell::Cartesian_Components(
        "D", {static_cast<float>(nu[0]), static_cast<float>(nu[1]), static_cast<float>(nu[2])},
        calc::Geometry().Current_Cell);
    const Vec3<float> oh = cell::Cartesian_Components(
        "R", {static_cast<float>(nh[0]), static_cast<float>(nh[1]), static_cast<float>(nh[2])},
        calc::Geometry().Current_Cell);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(ou[i], cu[i], 1e-4) << i;
      EXPECT_NEAR(oh[i], ch[i], 1e-6) << i;
    }
  }
}

TEST(CalculatorGeometryAngles, ZeroDirectionsAndClamp) {
  give_cell({5, 6, 7, 80, 95, 100});
  EXPECT_NE(drive("0 0 0\n1 0 0\n\n", calc::Direct_Angle_Screen).find(" -> One of the directions is [0 0 0] ... retry!"),
            std::string::npos);
  EXPECT_NE(drive("1 0 0\n0 0 0\n\n", calc::Reciprocal_Direct_Angle_Screen)
                .find(" -> One of the directions is [0 0 0] ... retry!"),
            std::string::npos);
  EXPECT_NE(drive("0 0 0\n\n", calc::Direct_To_Unit_Reciprocal_Screen).find(" -> The directions is [0 0 0] ... retry!"),
            std::string::npos);
  EXPECT_NE(drive("0 0 0\n\n", calc::Reciprocal_To_Unit_Direct_Screen).find(" -> The directions is [0 0 0] ... retry!"),
            std::string::npos);
  // A direction with itself (rounding may push the cosine past 1), and its opposite.
  EXPECT_EQ(value_after(drive("1.3 -2.7 0.9\n1.3 -2.7 0.9\n\n", calc::Direct_Angle_Screen), "     Angle:"), 0.0);
  EXPECT_NEAR(value_after(drive("1.3 -2.7 0.9\n-1.3 2.7 -0.9\n\n", calc::Reciprocal_Angle_Screen), "     Angle:"),
              180.0, 0.05);
  // Without a cell every member refuses before its first prompt.
  calc::Reset_Geometry_State();
  const std::string out = drive("1 0 0\n", calc::Direct_To_Unit_Reciprocal_Screen);
  EXPECT_NE(out.find(" -> The unit cell must be given first !"), std::string::npos);
  EXPECT_EQ(out.find("Enter the [uvw]"), std::string::npos);
}

TEST(CalculatorGeometryAngles, UnitVectorsAreUnit) {
  give_cell({5, 6, 7, 80, 95, 100}, "A");
  const std::string out = drive("1 2 3\n\n", calc::Direct_To_Unit_Reciprocal_Screen);
  for (const char* label : {"Unit vector: [", "Cartesian Unit vector[uvw]c: [", "Reciprocal Unit vector[hkl]*: ["})
    EXPECT_NE(out.find(label), std::string::npos) << out;
  // The Cartesian unit vector has length 1.
  const std::size_t p = out.find("[uvw]c: [");
  const auto c = numbers(out.substr(p + 9, 27));
  EXPECT_NEAR(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), 1.0, 2e-4);
}

// ---------------------------------------------------------------------------
// Zones
// ---------------------------------------------------------------------------

TEST(CalculatorGeometryZones, CrossProducts) {
  struct Case {
    const char* in;
    const char* axis;
  } cases[] = {{"1 0 0\n0 1 0\n", "         0   0   1"},
               {"2 0 0\n0 2 0\n", "         0   0   4"},
               {"1 1 0\n2 2 0\n", "         0   0   0"}};
  for (const Case& c : cases) {
    const std::string out = drive(std::string(c.in) + "\n\n", calc::Zone_Axis_Screen);
    EXPECT_NE(out.find(c.axis + std::string("\n")), std::string::npos) << out;
  }
  EXPECT_NE(drive("1.5 0 0\n\n", calc::Zone_Axis_Screen).find(" -> Error in the indices ... retry!"),
            std::string::npos);
}

TEST(CalculatorGeometryZones, ZonePlanesAgainstBruteForce) {
  const Fixture_Table t(data_path("geometry_zone.tsv"));
  ASSERT_EQ(t.size(), 5U);
  for (std::size_t r = 0; r < t.size(); ++r) {
    SCOPED_TRACE("cell " + t.at(r, "cell") + " plane " + t.at(r, "plane") + " zone " + t.at(r, "zone"));
    const cell::Cell_Type c = make_cell(numbers(t.at(r, "cell")));
    const auto p = numbers(t.at(r, "plane")), z = numbers(t.at(r, "zone"));
    const auto got = calc::Planes_At_Zone_Axis(
        c, {static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2])},
        {static_cast<int>(z[0]), static_cast<int>(z[1]), static_cast<int>(z[2])},
        static_cast<float>(t.number(r, "ang1")), static_cast<float>(t.number(r, "ang2")),
        static_cast<float>(t.number(r, "dmin")));
    const auto want = tavelox::test_support::split_fields(t.at(r, "planes"), ';');
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      const auto w = numbers(want[k]);
      EXPECT_EQ(got[k].Hkl, (Vec3<int>{static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2])})) << k;
      EXPECT_NEAR(got[k].Angle, w[3], 2e-3) << k;
    }
  }
}

TEST(CalculatorGeometryZones, ZeroZoneAxisAndForeignPlane) {
  const cell::Cell_Type c = make_cell({4, 4, 4, 90, 90, 90});
  EXPECT_TRUE(calc::Planes_At_Zone_Axis(c, {1, 0, 0}, {0, 0, 0}, 0.0f, 180.0f, 1.0f).empty());
  // A plane that does not contain the zone axis has no partners in it.
  EXPECT_TRUE(calc::Planes_At_Zone_Axis(c, {0, 0, 1}, {0, 0, 1}, 0.0f, 180.0f, 1.0f).empty());
}

TEST(CalculatorGeometryZones, ScreenBoundsAndEmptyIntervals) {
  give_cell({4, 4, 4, 90, 90, 90});
  // ang1 > ang2 lists nothing.
  std::string out = drive("1 0 0\n0 0 1\n120 60\n1\n\n", calc::Planes_At_Zone_Axis_Screen);
  EXPECT_EQ(out.find("    #"), std::string::npos) << out;
  EXPECT_NE(out.find(" => List of planes intersecting (  1  0  0) at the zone axis: [  0  0  1]"), std::string::npos);
  out = drive("1 0 0\n0 0 1\n0 180\n4\n\n", calc::Planes_At_Zone_Axis_Screen);
  EXPECT_NE(out.find("    #    1  (hkl):   0   1   0  Angle:   90.000 degrees"), std::string::npos) << out;
  // dmin 0, negative and tiny are refused before any search.
  for (const char* d : {"0", "-1"}) {
    out = drive(std::string("1 0 0\n0 0 1\n0 180\n") + d + "\n\n", calc::Planes_At_Zone_Axis_Screen);
    EXPECT_NE(out.find(" -> The minimum d-spacing must be positive ... retry!"), std::string::npos) << out;
  }
  out = drive("1 0 0\n0 0 1\n0 180\n0.0001\n\n", calc::Planes_At_Zone_Axis_Screen);
  const float smallest = calc::Smallest_Zone_Dmin(calc::Geometry().Current_Cell);
  EXPECT_NE(out.find(" -> Too many index triples for this d-spacing: the smallest allowed is "), std::string::npos);
  EXPECT_NEAR(value_after(out, "the smallest allowed is "), smallest, 1e-4);
  EXPECT_LE(calc::Zone_Search_Box(calc::Geometry().Current_Cell, smallest).Triples, calc::kMaxZoneTriples);
  EXPECT_GT(calc::Zone_Search_Box(calc::Geometry().Current_Cell, smallest - 1.0e-4f).Triples,
            calc::kMaxZoneTriples);
}

// ---------------------------------------------------------------------------
// Change of basis
// ---------------------------------------------------------------------------

TEST(CalculatorGeometryBasis, ScreenRowsAndUnchangedCell) {
  give_cell({4.2, 5.3, 8.1, 90, 104.5, 90}, "A");
  const cell::Cell_Type before = calc::Geometry().Current_Cell;
  for (const char* text : {"2a+b,c,-b", "2A+B,C,-B"}) {
    const std::string out = drive(std::string(text) + "\n\n", calc::Basis_Change_Screen);
    EXPECT_NE(out.find(" => Matrix corresponding to trasformation: 2a+b,c,-b\n"
                       "           2.00000  1.00000  0.00000\n"
                       "           0.00000  0.00000  1.00000\n"
                       "           0.00000 -1.00000  0.00000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => New metric information <="), std::string::npos);
  }
  EXPECT_EQ(calc::Geometry().Current_Cell, before);
  const std::string bad = drive("a,b,c,a\n\n", calc::Basis_Change_Screen);
  EXPECT_EQ(bad.find("New metric information"), std::string::npos) << bad;
  EXPECT_NE(bad.find(" => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b:  => "), std::string::npos) << bad;
  // A letter of no axis is refused, not read as a constant term.
  for (const char* text : {"2a+d,c,b", "x,y,z", "a,b,c+q"}) {
    SCOPED_TRACE(text);
    const std::string out = drive(std::string(text) + "\n\n", calc::Basis_Change_Screen);
    EXPECT_EQ(out.find("Matrix corresponding"), std::string::npos) << out;
    EXPECT_NE(out.find(" =>  The provided symbol is illegal: "), std::string::npos) << out;
  }
  EXPECT_EQ(calc::Geometry().Current_Cell, before);
}

TEST(CalculatorGeometryBasis, NewCellAgainstNumpy) {
  const Fixture_Table t(data_path("geometry_basis.tsv"));
  ASSERT_EQ(t.size(), 12U);
  for (std::size_t r = 0; r < t.size(); ++r) {
    SCOPED_TRACE(t.at(r, "cell") + " " + t.at(r, "text"));
    const cell::Cell_Type c = make_cell(numbers(t.at(r, "cell")));
    tavelox::Mat3<float> m{};
    tavelox::strings::Read_Symbolic_Matrix(t.at(r, "text"), m, "abc");
    ASSERT_FALSE(tavelox::strings::Strings_Error);
    cell::Cell_Type n;
    cell::Transformed_Cell_Parameters(c, m, n);
    const auto w = numbers(t.at(r, "new_cell"));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(n.Cell_Lengths[i], w[i], 1e-4) << i;
      EXPECT_NEAR(n.Cell_Angles[i], w[i + 3], 2e-3) << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Euler frame
// ---------------------------------------------------------------------------

TEST(CalculatorGeometryEuler, AgainstScipy) {
  const Fixture_Table t(data_path("geometry_euler.tsv"));
  ASSERT_EQ(t.size(), 20U);
  for (std::size_t r = 0; r < t.size(); ++r) {
    SCOPED_TRACE(t.at(r, "chi") + " " + t.at(r, "phi") + " " + t.at(r, "theta"));
    const auto f = calc::Euler_Frame(static_cast<float>(t.number(r, "chi")), static_cast<float>(t.number(r, "phi")),
                                     static_cast<float>(t.number(r, "theta")));
    const char* cols[3] = {"u", "v", "w"};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto w = numbers(t.at(r, cols[k]));
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(f[i][k], w[i], 2e-6) << cols[k] << i;
    }
  }
}

TEST(CalculatorGeometryEuler, ScreenCases) {
  give_cell({5, 6, 7, 90, 90, 90});
  struct Case {
    const char* angles;
    const char* u;
    const char* v;
    const char* w;
  } cases[] = {
      {"0 0 0", "   1.00000   0.00000   0.00000", "   0.00000   1.00000   0.00000", "   0.00000   0.00000   1.00000"},
      {"0 0 90", "   0.00000   0.00000  -1.00000", "   0.00000   1.00000   0.00000", "   1.00000   0.00000   0.00000"},
      {"0 90 0", "   0.00000   1.00000   0.00000", "  -1.00000   0.00000   0.00000", "   0.00000   0.00000   1.00000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angles);
    const std::string out = drive(std::string(c.angles) + "\n0 0 1\n0 0 1\n\n\n", calc::Euler_Frame_Screen);
    EXPECT_NE(out.find(std::string(" => u =(") + c.u + ")"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(" => v =(") + c.v + ")"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(" => w =(") + c.w + ")"), std::string::npos) << out;
  }
  const std::string out = drive("0 0 0\nx y z\n\n0 0 1\n\n", calc::Euler_Frame_Screen);
  EXPECT_NE(out.find(" -> Error in the components ... retry!"), std::string::npos);
  EXPECT_NE(out.find("    Angle(w,h) =   0.00000 Complementary: 180.00000"), std::string::npos) << out;
  EXPECT_NE(out.find("    Angle(u,h) =  90.00000 Complementary:  90.00000"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Plane vectors and edge matching
// ---------------------------------------------------------------------------

TEST(CalculatorGeometryPlanes, CubicListAndPairs) {
  const cell::Cell_Type c = make_cell({4, 4, 4, 90, 90, 90});
  calc::Plane_Vector_List_Type list;
  calc::Plane_Lattice_Vectors({1, 0, 0}, {0, 1, 0}, 5.0f, c, list, true);
  ASSERT_EQ(list.Count, 4);
  const Vec3<int> want[4] = {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}};
  const Vec3<float> cart[4] = {{-4, 0, 0}, {0, -4, 0}, {0, 4, 0}, {4, 0, 0}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(list.Indices[k], want[k]) << k;
    EXPECT_FLOAT_EQ(list.Lengths[k], 4.0f);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(list.Cartesian[k][i], cart[k][i], 1e-5) << k << i;
  }
  calc::Plane_Lattice_Vectors({1, 0, 0}, {0, 1, 0}, 3.9f, c, list, true);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(calc::Plane_Vector_Pairs(3), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(calc::Plane_Vector_Pairs(2), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_TRUE(calc::Plane_Vector_Pairs(1).empty());
  EXPECT_EQ(calc::Tolerance_From_Answer(0.3f), 1.0f);
  EXPECT_EQ(calc::Tolerance_From_Answer(std::nullopt), 1.0f);
  EXPECT_EQ(calc::Tolerance_From_Answer(2.5f), 2.5f);
}

// A plane frame keeps metric lengths and angles: triclinic (1 1 1) edges.
TEST(CalculatorGeometryPlanes, FrameKeepsTheMetric) {
  const cell::Cell_Type c = make_cell({5.1, 6.2, 7.3, 81, 97, 102});
  calc::Plane_Vector_List_Type list;
  calc::Plane_Lattice_Vectors({1, -1, 0}, {0, 1, -1}, 14.0f, c, list, true);
  ASSERT_GT(list.Count, 4);
  for (int k = 0; k < list.Count; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const Vec3<int>& t = list.Indices[uk];
    EXPECT_EQ(t[0] + t[1] + t[2], 0);
    EXPECT_NEAR(list.Lengths[uk], tavelox::maths::Metric_Norm_I(t, c.GD), 1e-4);
    EXPECT_NEAR(list.Cartesian[uk][2], 0.0f, 1e-4);
  }
}

struct Face_Case {
  const char* name;
  std::vector<double> cell;
  Vec3<int> hkl;
  std::array<float, 4> obs;  // obs4 = 360 - the others
  float nmax;
  int parallel;                  // 0: edges 1 and 3 are parallel, 1: edges 2 and 4
  std::vector<Vec3<int>> lines;  // edges 1 to 4 up to sign, when only one figure fits
};

// The list and the search of one face, with the given tolerance.
calc::Trapezoid_Result search_face(const Face_Case& f, calc::Plane_Vector_List_Type& list, float tol = 1.0f) {
  const cell::Cell_Type c = make_cell(f.cell);
  cell::Lattice_Plane_Type plane;
  bool found = false;
  cell::Plane_Basis_From_Hkl(f.nmax, f.hkl, c, plane, found, true);
  EXPECT_TRUE(found);
  calc::Plane_Lattice_Vectors(plane.v1, plane.v2, f.nmax, c, list, true);
  return calc::Trapezoid_Search(list, f.obs, tol);
}

bool same_line(const Vec3<int>& a, const Vec3<int>& b) {
  return a == b || (a[0] == -b[0] && a[1] == -b[1] && a[2] == -b[2]);
}

// The orders of edges 1 to 4 that the rows allow: row k holds edges k and
// k + 1 (row 4: edges 4 and 1), in either order.
std::vector<std::array<Vec3<int>, 4>> edge_orders(const calc::Plane_Vector_List_Type& list,
                                                  const std::array<std::array<int, 2>, 4>& rows) {
  auto uvw = [&](int k) { return list.Indices[static_cast<std::size_t>(k)]; };
  std::vector<std::array<Vec3<int>, 4>> out;
  for (int first = 0; first < 2; ++first) {
    std::array<int, 5> e{rows[0][first], rows[0][1 - first], 0, 0, 0};
    bool ok = true;
    for (std::size_t q = 1; q < 4 && ok; ++q) {
      const auto& r = rows[q];
      ok = r[0] == e[q] || r[1] == e[q];
      e[q + 1] = r[0] == e[q] ? r[1] : r[0];
    }
    if (ok && e[4] == e[0]) out.push_back({uvw(e[0]), uvw(e[1]), uvw(e[2]), uvw(e[3])});
  }
  return out;
}

// Faces cut from lattice lines: the best solution has its four angles, and
// its edges follow one another round a trapezoid, the parallel sides being
// the ones that the angles make parallel (two angles along a side summing to
// 180 degrees), the other two sides not parallel.
TEST(CalculatorGeometryEdges, TrapezoidsOfLatticeLines) {
  // The triclinic face is the trapezoid 0, 2u, 2u+v, u+v with u = [1 -1 0] and
  // v = [0 1 -1]; its angles are from numpy with the metric of the cell.
  const Face_Case cases[] = {
      {"hexagonal_isosceles", {4, 4, 6, 90, 90, 120}, {0, 0, 1}, {60, 60, 120, 120}, 7.0f, 1, {}},
      {"orthorhombic_right", {4, 6.928203, 5, 90, 90, 90}, {0, 0, 1}, {90, 90, 60, 120}, 8.5f, 0, {}},
      {"triclinic_on_111",
       {5.1, 6.2, 7.3, 81, 97, 102},
       {1, 1, 1},
       {64.5033f, 115.4967f, 122.2601f, 57.7399f},
       10.0f,
       0,
       {{1, -1, 0}, {0, 1, -1}, {1, -1, 0}, {1, 0, -1}}}};
  for (const Face_Case& f : cases) {
    SCOPED_TRACE(f.name);
    calc::Plane_Vector_List_Type list;
    const calc::Trapezoid_Result r = search_face(f, list);
    ASSERT_GT(r.Solutions, 0);
    EXPECT_LT(r.Best_R, 0.01f);
    for (std::size_t q = 0; q < 4; ++q) EXPECT_NEAR(r.Calculated[q], f.obs[q], 0.02) << q;
    const auto orders = edge_orders(list, r.Rows);
    ASSERT_FALSE(orders.empty());
    bool fits = false;
    for (const auto& e : orders) {
      bool ok = true;
      for (const Vec3<int>& t : e) ok = ok && t[0] * f.hkl[0] + t[1] * f.hkl[1] + t[2] * f.hkl[2] == 0;
      const auto p = static_cast<std::size_t>(f.parallel);
      ok = ok && same_line(e[p], e[p + 2]) && !same_line(e[1 - p], e[3 - p]);
      for (std::size_t q = 0; q < f.lines.size(); ++q) ok = ok && same_line(e[q], f.lines[q]);
      fits = fits || ok;
    }
    EXPECT_TRUE(fits);
  }
}

// Angles that no quadrilateral of the plane's lines has. A third angle that
// repeats the first or second records no pair under it (a parallelogram, a
// rectangle). In the cell with gamma = 70 the lines within 7 A lie at 0, 35,
// 70 and 125 degrees from a; a, b, a and a+b have the angles 70, 110, 145 and
// 35 between successive vectors, but going round they turn by +70, -70, +35
// and -35 degrees: no figure turns both ways (numpy and scipy, every order of
// those lines, every sign, positive side lengths: none closes).
TEST(CalculatorGeometryEdges, TrapezoidsNeverImpossible) {
  const Face_Case cases[] = {
      {"parallelogram_60_120_60", {4, 4, 6, 90, 90, 120}, {0, 0, 1}, {60, 120, 60, 120}, 5.0f, 0, {}},
      {"rectangle", {4, 5, 6, 90, 90, 90}, {0, 0, 1}, {90, 90, 90, 90}, 6.0f, 0, {}},
      {"monoclinic_rectangle", {4.2, 5.3, 8.1, 90, 104.5, 90}, {1, 0, 0}, {90, 90, 90, 90}, 8.5f, 0, {}},
      {"turning_both_ways", {4, 4, 6, 90, 90, 70}, {0, 0, 1}, {70, 110, 145, 35}, 7.0f, 0, {}}};
  for (const Face_Case& f : cases) {
    SCOPED_TRACE(f.name);
    calc::Plane_Vector_List_Type list;
    const calc::Trapezoid_Result r = search_face(f, list);
    EXPECT_EQ(r.Solutions, 0);
    EXPECT_EQ(r.Best_R, 999999.0f);
  }
}

TEST(CalculatorGeometryEdges, TrapezoidScreen) {
  give_cell({4, 4, 6, 90, 90, 120}, "A");
  // 58, 62, 118 within 5 degrees of the isosceles trapezoid 60, 60, 120, 120:
  // obs4 = 122, each angle 2 degrees off, R = 100 * 8 / 360.
  std::string out = drive("0 0 1\n58\n62\n118\n7\n5\n\n", calc::Trapezoid_Edges_Screen);
  EXPECT_NE(out.find("    Basis vector-a1: ["), std::string::npos) << out;
  EXPECT_NE(out.find(" -> The best solution is that of number: "), std::string::npos) << out;
  EXPECT_NE(out.find(" of R-Factor(%)=  2.222\n"), std::string::npos) << out;
  EXPECT_NE(out.find("     122.000     120.000       2.000"), std::string::npos) << out;
  // A parallelogram typed 60, 120, 60 has no pair under its third angle.
  out = drive("0 0 1\n60\n120\n60\n5\n1\n\n", calc::Trapezoid_Edges_Screen);
  EXPECT_NE(out.find(" => NO solution! ... increase tolerance?"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sol#"), std::string::npos) << out;
  EXPECT_EQ(out.find(" -> The best solution is that of number: "), std::string::npos) << out;
  // A tolerance of 0.2 is 1 degree: 70, 110, 100 (obs4 = 80) has no solution here.
  give_cell({4, 5, 6, 90, 90, 90});
  out = drive("0 0 1\n70\n110\n100\n6\n0.2\n\n", calc::Trapezoid_Edges_Screen);
  EXPECT_NE(out.find(" => NO solution! ... increase tolerance?"), std::string::npos) << out;
  // A limit below every vector: no pair.
  out = drive("0 0 1\n90\n90\n90\n3.9\n1\n\n", calc::Trapezoid_Edges_Screen);
  EXPECT_NE(out.find(" => Problem in getting the basis in the direct plane perpendicular to [  0  0  1]*"),
            std::string::npos)
      << out;
}

// The screens that examine every pair of a plane's vectors refuse a list
// too long for that (the pairs of 270,000 vectors did not fit in memory), and
// the searches stop at a tolerance that every pair fits (1,704 vectors within
// 120 A, all but the opposite pairs within 90 degrees of the first angle): each
// screen answers at once and asks again.
TEST(CalculatorGeometryEdges, PairSearchesRefuseWhatTheyCannotExamine) {
  struct Case {
    const char* name;
    const char* answers;
    void (*screen)();
    const char* message;
  };
  const Case cases[] = {
      {"trapezoid_long_list", "0 0 1\n90\n90\n90\n1500\n1\n\n", calc::Trapezoid_Edges_Screen,
       " -> Too many plane vectors within this distance ... retry!"},
      {"trapezoid_any_angle", "0 0 1\n90\n90\n90\n120\n90\n\n", calc::Trapezoid_Edges_Screen,
       " -> Too many pairs of edges within this tolerance ... retry!"},
      {"polygon_long_list", "0 0 1\n4\n90\n90\n90\n90\n1500\n1\n\n", calc::Polygon_Edges_Screen,
       " -> Too many plane vectors within this distance ... retry!"},
      {"zone_planes_small_d", "0 0 1\n1\n90\n1\n0.05\n\n", calc::Zone_Planes_Angles_Screen,
       " -> Too many planes for this d-spacing ... retry!"},
  };
  give_cell({4, 4, 4, 90, 90, 90});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = drive(c.answers, c.screen);
    EXPECT_NE(out.find(c.message), std::string::npos) << out.substr(0, 4000);
  }
}

TEST(CalculatorGeometryEdges, ZonePlanesSpecialAngles) {
  give_cell({4, 4, 4, 90, 90, 90});
  // Zone [001] with d >= 3: faces (100), (010) and their opposites.
  const std::string out = drive("0 0 1\n2\n90\n90\n1\n3\n\n", calc::Zone_Planes_Angles_Screen);
  // F = 180 - U for every pair.
  std::istringstream in(out);
  int pairs = 0;
  bool in_pairs = false;
  for (std::string l; std::getline(in, l);) {
    if (l == "    ============    ============     ============     ==========") {
      in_pairs = true;
      continue;
    }
    const auto v = numbers(l);
    if (in_pairs && v.size() == 8) {
      EXPECT_NEAR(v[6] + v[7], 180.0, 1e-4) << l;
      ++pairs;
    } else {
      in_pairs = false;
    }
  }
  EXPECT_EQ(pairs, 6) << out;  // four faces, every pair
  // Each pair at 90 degrees is listed twice, once per special angle: four such pairs.
  EXPECT_EQ(count_of(out, "          90.0000          90.0000"), 8) << out;
  // The count 0 asks neither angles nor tolerance.
  const std::string plain = drive("0 0 1\n0\n3\n\n", calc::Zone_Planes_Angles_Screen);
  EXPECT_EQ(plain.find("special angle :"), std::string::npos);
  EXPECT_EQ(plain.find("Angular tolerance"), std::string::npos);
  EXPECT_EQ(plain.find("Special angles to compare"), std::string::npos);
}

TEST(CalculatorGeometryEdges, HugeListsAreRefused) {
  give_cell({4, 4, 4, 90, 90, 90});
  std::string out = drive("0 0 1\n0\n0.0001\n\n", calc::Zone_Planes_Angles_Screen);
  EXPECT_NE(out.find(" -> Too many planes for this d-spacing ... retry!"), std::string::npos) << out;
  EXPECT_EQ(out.find("      -1   0   0"), std::string::npos);
  out = drive("0 0 1\n90\n90\n90\n100000\n1\n\n", calc::Trapezoid_Edges_Screen);
  EXPECT_NE(out.find(" -> Too many plane vectors within this distance ... retry!"), std::string::npos) << out;
  // Zero and negative limits are input errors.
  out = drive("0 0 1\n90\n90\n90\n0\n\n", calc::Trapezoid_Edges_Screen);
  EXPECT_NE(out.find(" -> Error in n_max ... retry!"), std::string::npos) << out;
  out = drive("0 0 1\n0\n-2\n\n", calc::Zone_Planes_Angles_Screen);
  EXPECT_NE(out.find(" -> Error in dmin ... retry!"), std::string::npos) << out;
  EXPECT_GT(calc::Plane_Candidate_Count({1, 0, 0}, {0, 1, 0}, 1.0e-4f, calc::Geometry().Current_Cell, false),
            calc::kMaxPlaneCandidates);
}

TEST(CalculatorGeometryBasis, IdentityGivesTheCellInTheCFrame) {
  give_cell({5.1, 6.2, 7.3, 81, 97, 102}, "A");
  const std::string out = drive("a,b,c\n\n", calc::Basis_Change_Screen);
  const std::string report = drive("", [] {
    tavelox::cell::Write_Cell_Metrics(make_cell({5.1, 6.2, 7.3, 81, 97, 102}, "C"));
  });
  const std::size_t p = out.find(" => New metric information <=\n ============================\n");
  ASSERT_NE(p, std::string::npos) << out;
  EXPECT_EQ(out.substr(p + 60, report.size()), report);
  EXPECT_NE(out.find("           1.00000  0.00000  0.00000\n           0.00000  1.00000  0.00000\n"
                     "           0.00000  0.00000  1.00000\n"),
            std::string::npos);
}

TEST(CalculatorGeometryBasis, SingularMatrixIsReportedNotRefused) {
  give_cell({5, 6, 7, 90, 90, 90});
  const std::string out = drive("a,a,c\n\n", calc::Basis_Change_Screen);
  EXPECT_NE(out.find(" => New metric information <="), std::string::npos) << out;
}

TEST(CalculatorGeometryEdges, PolygonsClose) {
  struct Polygon_Case {
    const char* name;
    std::vector<double> cell;
    Vec3<int> hkl;
    std::vector<float> obs;
    float nmax;
  } cases[] = {{"square", {4, 4, 6, 90, 90, 90}, {0, 0, 1}, {90, 90, 90, 90}, 4.5f},
               {"hexagon", {4, 4, 6, 90, 90, 120}, {0, 0, 1}, {120, 120, 120, 120, 120, 120}, 4.5f}};
  for (const Polygon_Case& p : cases) {
    SCOPED_TRACE(p.name);
    const cell::Cell_Type c = make_cell(p.cell);
    cell::Lattice_Plane_Type plane;
    bool found = false;
    cell::Plane_Basis_From_Hkl(p.nmax, p.hkl, c, plane, found, true);
    ASSERT_TRUE(found);
    calc::Plane_Vector_List_Type list;
    calc::Plane_Lattice_Vectors(plane.v1, plane.v2, p.nmax, c, list, true);
    const calc::Polygon_Result r = calc::Polygon_Search(list, p.obs, 1.0f);
    ASSERT_FALSE(r.Solutions.empty());
    for (const auto& s : r.Solutions) {
      ASSERT_EQ(s.size(), p.obs.size());
      // Each record shares an edge with the next, the last with the first.
      for (std::size_t q = 0; q < s.size(); ++q) {
        const auto& a = r.Pairs[static_cast<std::size_t>(s[q])];
        const auto& b = r.Pairs[static_cast<std::size_t>(s[(q + 1) % s.size()])];
        EXPECT_TRUE(a.First == b.First || a.First == b.Second || a.Second == b.First || a.Second == b.Second);
      }
    }
  }
  // The screen, reached by no menu, writes its pairs and solutions.
  give_cell({4, 4, 6, 90, 90, 90});
  const std::string out = drive("0 0 1\n4\n90\n90\n90\n90\n4.5\n1\n\n", calc::Polygon_Edges_Screen);
  EXPECT_NE(out.find("    Solutions #    1:"), std::string::npos) << out;
  EXPECT_NE(out.find("    Edge indices      n_uvw(Angstroms)"), std::string::npos);
}

TEST(CalculatorGeometryMenu, EveryEntryNeedsItsCellAndEndOfInputWalksOut) {
  // Without a cell the cell-bound entries refuse; the zone axis and the Euler
  // frame do not need one. A script that stops mid-screen walks out.
  const std::string out = drive("3\n\n4\n\n5\n\n6\n\n7\n\n8\n\n9\n\n10\n\n11\n\n2\n1 0 0\n", calc::Geometry_Menu);
  EXPECT_EQ(count_of(out, " -> The unit cell must be given first !"), 9) << out;
  EXPECT_FALSE(calc::End_Of_Input() && out.empty());
}

}  // namespace test_calculator_geometry
