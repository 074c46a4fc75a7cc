// Distance listings in P1 (atoms-in-cell record, distinct distances, neighbour
// matrix) and with the reduced operators: golden layouts, centring, limits.
#include <gtest/gtest.h>

#include <string>

#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "test_geometry_support.h"

namespace tavelox::geometry {
namespace {

using testing::make_cell;

atoms::Atoms_In_Cell_Type cell_atoms(std::initializer_list<std::pair<const char*, Vec3<float>>> atoms, float dmax) {
  atoms::Atoms_In_Cell_Type ac;
  atoms::Allocate_Atoms_In_Cell(static_cast<int>(atoms.size()), 1, dmax, ac);
  std::size_t i = 0;
  for (const auto& [lab, x] : atoms) {
    ac.Lab[i] = lab;
    ac.XYZ[i] = x;
    ++i;
  }
  return ac;
}

TEST(GeometryP1Dist, GoldenListingAndRecord) {
  const cell::Cell_Type c = make_cell({3, 10, 10}, {90, 90, 90});
  atoms::Atoms_In_Cell_Type ac = cell_atoms({{"Fe", {0, 0, 0}}, {"O", {0.5f, 0, 0.15f}}}, 3.1f);
  textio::open_unit_capture(51);
  P1_dist(3.1f, c, testing::group_p1(), ac, 51);
  const std::string text = textio::captured_text(51);
  textio::close_unit(51);
  EXPECT_FALSE(Geometry_Error);
  // Fe: its copies at -a and +a (k = i), then O at 2.1 A twice; the names
  // carry no "_", so every distance is a new entry.
  ASSERT_EQ(ac.Neighb[0], 4);
  EXPECT_EQ(ac.Neighb_Atom(0, 0), 0);
  EXPECT_EQ(ac.Neighb_Trans(0, 0), (Vec3<float>{-1, 0, 0}));
  EXPECT_EQ(ac.Neighb_Trans(0, 1), (Vec3<float>{1, 0, 0}));
  EXPECT_NEAR(ac.Neighb_Dist(0, 2), 2.1213f, 1e-4f);
  EXPECT_EQ(ac.Num_Dist, 8);
  const std::string want = R"GOLD(

    -------------------------------------------------------------------
    Distances less than  3.1000  to atom: Fe      0.0000  0.0000  0.0000
    -------------------------------------------------------------------




 Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext


    1   1   (Fe    )-(Fe    ):    3.0000  (-1,0,0)            -1.0000  0.0000  0.0000
    1   1   (Fe    )-(Fe    ):    3.0000  (1,0,0)              1.0000  0.0000  0.0000
    1   2   (Fe    )-(O     ):    2.1213  (-1,0,0)            -0.5000  0.0000  0.1500
    1   2   (Fe    )-(O     ):    2.1213  (0,0,0)              0.5000  0.0000  0.1500


    -------------------------------------------------------------------
    Distances less than  3.1000  to atom: O       0.5000  0.0000  0.1500
    -------------------------------------------------------------------




 Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext


    2   1   (O     )-(Fe    ):    2.1213  (0,0,0)              0.0000  0.0000  0.0000
    2   1   (O     )-(Fe    ):    2.1213  (1,0,0)              1.0000  0.0000  0.0000
    2   2   (O     )-(O     ):    3.0000  (-1,0,0)            -0.5000  0.0000  0.1500
    2   2   (O     )-(O     ):    3.0000  (1,0,0)              1.5000  0.0000  0.1500


 -------------------
 Neighbouring matrix
 -------------------

       1  2

  1    2  2
  2    2  2

)GOLD";
  EXPECT_EQ(text, want);
}

TEST(GeometryP1Dist, DistinctDistancesCentringAndOverflow) {
  // Names sharing the part before "_": equal distances count once.
  const cell::Cell_Type c = make_cell({3, 10, 10}, {90, 90, 90});
  atoms::Atoms_In_Cell_Type ac = cell_atoms({{"Fe_1", {0, 0, 0}}}, 3.1f);
  P1_dist(3.1f, c, testing::group_p1(), ac);
  EXPECT_EQ(ac.Neighb[0], 2);
  EXPECT_EQ(ac.Num_Dist, 1);
  EXPECT_EQ(ac.Dist_Label[0].trimmed(), atoms::Bond_Pair_Label("Fe_1", "Fe_1").trimmed());

  // Body-centred cubic: the eight centring images at a sqrt(3)/2.
  const cell::Cell_Type cub = make_cell({3, 3, 3}, {90, 90, 90});
  const auto bcc = testing::make_group({"x,y,z"}, false, "I", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
  atoms::Atoms_In_Cell_Type b = cell_atoms({{"W", {0, 0, 0}}}, 2.7f);
  P1_dist(2.7f, cub, bcc, b);
  EXPECT_FALSE(Geometry_Error);
  ASSERT_EQ(b.Neighb[0], 8);
  for (int n = 0; n < 8; ++n) EXPECT_NEAR(b.Neighb_Dist(0, static_cast<std::size_t>(n)), 2.598076f, 1e-5f);

  // More neighbours than the record holds: an error, never a write past it.
  atoms::Atoms_In_Cell_Type d = cell_atoms({{"X", {0, 0, 0}}}, 1.0f);
  const cell::Cell_Type dense = make_cell({0.3f, 0.3f, 0.3f}, {90, 90, 90});
  P1_dist(1.0f, dense, testing::group_p1(), d);
  EXPECT_TRUE(Geometry_Error);
  Clear_Error_Geometry();
}

TEST(GeometryListDistances, GoldenWithInversionOperators) {
  const cell::Cell_Type c = make_cell({3, 10, 10}, {90, 90, 90});
  const auto g = testing::make_group({"x,y,z"}, true);  // P -1: r = 1, operator 2 in the right field
  atoms::Atom_List_Type at = testing::make_atoms({{"Cl1", {0.2f, 0, 0}}});
  textio::open_unit_capture(52);
  List_Distances(52, 2.5f, c, g, at);
  const std::string text = textio::captured_text(52);
  textio::close_unit(52);
  const std::string want = R"GOLD( => Symmetry operators combined with inversion centre:
                                    => SYMM( 2): -x,-y,-z                       


    -------------------------------------------------------------------
    Distances less than  2.5000  to atom: Cl1    0.2000  0.0000  0.0000
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext


    1   1   2   (Cl1  )-(Cl1  ):    1.2000  (0,0,0)               -0.2000  0.0000  0.0000
    1   1   2   (Cl1  )-(Cl1  ):    1.8000  (1,0,0)                0.8000  0.0000  0.0000
)GOLD";
  EXPECT_EQ(text, want);
  // A centric group whose inversion is off the origin (Centric_Code 0) has
  // its inversion products after the reduced operators as well: they are
  // searched and listed alike.
  auto off = g;
  off.Centric_Code = 0;
  textio::open_unit_capture(52);
  List_Distances(52, 2.5f, c, off, at);
  const std::string t2 = textio::captured_text(52);
  textio::close_unit(52);
  EXPECT_EQ(t2, want);
  // Without such a block (an operator list whose second operator is no
  // inversion product) only the reduced operators are searched.
  auto fixed = off;
  fixed.Ops[1].Rot = Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  textio::open_unit_capture(52);
  List_Distances(52, 2.5f, c, fixed, at);
  const std::string t3 = textio::captured_text(52);
  textio::close_unit(52);
  EXPECT_EQ(t3.find("SYMM"), std::string::npos);
  EXPECT_EQ(t3.find("(Cl1  )-(Cl1  )"), std::string::npos);
}

}  // namespace
}  // namespace tavelox::geometry
