// Coordination table, the distance-angle listing over the reduced operators,
// the cut-off searches (full and after one move) against a brute-force search,
// the distance with its standard deviation, and point-list storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry.h"
#include "test_geometry_support.h"

namespace tavelox::geometry {
namespace {

using testing::make_atoms;
using testing::make_cell;

struct Found {
  int atom;
  int op;
  Vec3<float> t;
  float d;
};

// Every image of every atom under every operator and translations -4..4,
// first occurrence of each position only, within [0.001, dmax].
std::vector<std::vector<Found>> brute_force(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& g,
                                            const atoms::Atom_List_Type& atoms, float dmax) {
  std::vector<std::vector<Found>> out(static_cast<std::size_t>(atoms.Num_Atoms));
  for (int i = 0; i < atoms.Num_Atoms; ++i) {
    const Vec3<float> xi = atoms.Atom[static_cast<std::size_t>(i)].X;
    for (int j = 0; j < atoms.Num_Atoms; ++j) {
      std::vector<Vec3<float>> seen{xi};
      for (int k = 0; k < g.Multiplicity; ++k) {
        const Vec3<float> y =
            symmetry::Apply_Symmetry_Op(g.Ops[static_cast<std::size_t>(k)], atoms.Atom[static_cast<std::size_t>(j)].X);
        for (int a = -4; a <= 4; ++a)
          for (int b = -4; b <= 4; ++b)
            for (int c = -4; c <= 4; ++c) {
              const Vec3<float> p{y[0] + static_cast<float>(a), y[1] + static_cast<float>(b),
                                  y[2] + static_cast<float>(c)};
              bool dup = false;
              for (const auto& q : seen)
                dup = dup || std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) <= 0.001f;
              if (dup) continue;
              double s = 0;
              for (int r = 0; r < 3; ++r) {
                double w = 0;
                for (int l = 0; l < 3; ++l) w += static_cast<double>(cell.Cr_Orth_cel[r][l]) * (p[l] - xi[l]);
                s += w * w;
              }
              const double d = std::sqrt(s);
              if (d < 0.001 || d > dmax) continue;
              seen.push_back(p);
              out[static_cast<std::size_t>(i)].push_back(
                  {j, k, {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)}, static_cast<float>(d)});
            }
      }
    }
  }
  return out;
}

void expect_table_matches(const std::vector<std::vector<Found>>& want, bool translations) {
  const Coordination_Info_Type& ci = Coordination_Info;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("atom " + std::to_string(i));
    ASSERT_EQ(ci.Neighbour_Count[i], static_cast<int>(want[i].size()));
    for (std::size_t n = 0; n < want[i].size(); ++n) {
      EXPECT_EQ(ci.Neighbour_Atom(i, n), want[i][n].atom);
      EXPECT_EQ(ci.Neighbour_Operator(i, n), want[i][n].op);
      EXPECT_NEAR(ci.Neighbour_Distance(i, n), want[i][n].d, 2e-5f);
      if (translations) {
        EXPECT_EQ(ci.Neighbour_Translation(i, n), want[i][n].t);
      }
    }
  }
}

TEST(GeometryCoordinationTable, AllocationCapacityAndFree) {
  int cap = 0;
  Clear_Error_Geometry();
  Allocate_Coordination_Info(3, 4, 1.0f, cap);
  EXPECT_EQ(cap, 15);  // (1.0/0.4)^3 = 15.6, truncated
  EXPECT_EQ(Coordination_Info.Max_Neighbours, 15);
  EXPECT_EQ(Coordination_Info.Atom_Count, 3);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom.rows(), 3u);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom.cols(), 15u);
  Allocate_Coordination_Info(10, 4, 1.0f, cap);
  EXPECT_EQ(cap, 40);
  // A table beyond any reasonable size is refused with a message, not allocated.
  Allocate_Coordination_Info(10, 4, 4000.0f, cap);
  EXPECT_EQ(cap, 0);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Coordination_Info.Atom_Count, 0);
  Clear_Error_Geometry();
  Allocate_Coordination_Info(2, 1, 1.0f, cap);
  Free_Coordination_Info();
  EXPECT_EQ(Coordination_Info.Atom_Count, 0);
  EXPECT_EQ(Coordination_Info.Max_Neighbours, 0);
  EXPECT_TRUE(Coordination_Info.Neighbour_Count.empty());
}

TEST(GeometryDistanceStd, ZeroDeviationsAndAlongX) {
  const cell::Cell_Type c = make_cell({4, 5, 6}, {90, 90, 90});
  cell::Cell_Derivatives_Type der;
  cell::Cartesian_Matrix_Derivatives(c, der, "A");
  float d = 0, sd = 1;
  Distance_With_Std(c, der, {0.1f, 0.2f, 0.3f}, {0.4f, 0.6f, 0.1f}, {}, {}, d, sd);
  EXPECT_EQ(sd, 0.0f);
  Distance_With_Std(c, der, {0.1f, 0.2f, 0.3f}, {0.6f, 0.2f, 0.3f}, {}, {0.01f, 0, 0}, d, sd);
  EXPECT_NEAR(d, 2.0f, 1e-5f);
  EXPECT_NEAR(sd, 4.0f * 0.01f, 1e-6f);
}

TEST(GeometryListDistancesAngles, CubicP1GoldenListing) {
  const cell::Cell_Type c = make_cell({3, 3, 3}, {90, 90, 90});
  const auto g = testing::group_p1();
  const atoms::Atom_List_Type at = make_atoms({{"Oxygen1", {0, 0, 0}}});
  textio::open_unit_capture(31);
  List_Distances_Angles(3.1f, 0.0f, c, g, at, 31);
  const std::string text = textio::captured_text(31);
  textio::close_unit(31);
  EXPECT_FALSE(Geometry_Error);
  ASSERT_EQ(Coordination_Info.Neighbour_Count[0], 6);
  for (int n = 0; n < 6; ++n)
    EXPECT_NEAR(Coordination_Info.Neighbour_Distance(0, static_cast<std::size_t>(n)), 3.0f, 1e-5f);
  const std::string want = R"(

    -------------------------------------------------------------------
    Distances less than  3.1000  to atom: Oxyge  0.0000  0.0000  0.0000
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.


    1   1   1  (Oxyge)-(Oxyge):   3.0000    -1.0000  0.0000  0.0000  (-1,0,0)       x,y,z                    
    1   1   1  (Oxyge)-(Oxyge):   3.0000     0.0000 -1.0000  0.0000  (0,-1,0)       x,y,z                    
    1   1   1  (Oxyge)-(Oxyge):   3.0000     0.0000  0.0000 -1.0000  (0,0,-1)       x,y,z                    
    1   1   1  (Oxyge)-(Oxyge):   3.0000     0.0000  0.0000  1.0000  (0,0,1)        x,y,z                    
    1   1   1  (Oxyge)-(Oxyge):   3.0000     0.0000  1.0000  0.0000  (0,1,0)        x,y,z                    
    1   1   1  (Oxyge)-(Oxyge):   3.0000     1.0000  0.0000  0.0000  (1,0,0)        x,y,z                    
)";
  EXPECT_EQ(text, want);
  // Without a unit (or with one below 1) nothing is written but the table is rebuilt.
  List_Distances_Angles(2.0f, 0.0f, c, g, at, 0);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 0);
}

TEST(GeometryListDistancesAngles, AngleBlockAndOperatorTable) {
  const cell::Cell_Type c = make_cell({3, 3, 10}, {90, 90, 90});
  // P -1 with one reduced operator: the operator table holds operator 2 alone, in its right field.
  const auto g = testing::make_group({"x,y,z"}, true);
  const atoms::Atom_List_Type at = make_atoms({{"O", {0.0f, 0.0f, 0.25f}}});
  textio::open_unit_capture(31);
  List_Distances_Angles(3.05f, 3.05f, c, g, at, 31);
  const std::string text = textio::captured_text(31);
  textio::close_unit(31);
  const std::string head = "\n => Symmetry operators combined with inversion centre:\n" + std::string(35, ' ') +
                           " => SYMM( 2): -x,-y,-z" + std::string(80 - 35 - 22, ' ') + "\n\n\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  ASSERT_EQ(Coordination_Info.Neighbour_Count[0], 4);
  // The pair (-a, -b) around the atom: a right angle at the centre, 45 at each end.
  const std::string block = R"(
     Atm-1   Atm-2   Atm-3            d12 =  3.0000  d23 =  3.0000   d13 =  4.2426
    (O    )-(O    )-(O    ):  90.000
    (O    )-(O    )-(O    ):  45.000
    (O    )-(O    )-(O    ):  45.000
         (O    ) : -1.0000  0.0000  0.2500  (O    ) :  0.0000 -1.0000  0.2500
)";
  EXPECT_NE(text.find(block), std::string::npos) << text;
  EXPECT_NE(text.find("   -  Angles around atom: O      0.0000  0.0000  0.2500\n"), std::string::npos);
}

TEST(GeometryListDistancesAngles, TooManyDistancesNamesTheAtom) {
  // A very dense lattice: far more neighbours within 1 A than the capacity 15.
  const cell::Cell_Type c = make_cell({0.3f, 0.3f, 0.3f}, {90, 90, 90});
  const atoms::Atom_List_Type at = make_atoms({{"Na12345", {0, 0, 0}}});
  List_Distances_Angles(1.0f, 0.0f, c, testing::group_p1(), at);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Geometry_Error_Text.trimmed(), " => Too many distances around atom: Na123");
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 0);
  Clear_Error_Geometry();
}

TEST(GeometryCutoff, FullSearchMatchesBruteForce) {
  const cell::Cell_Type c = make_cell({5.1f, 6.2f, 7.3f}, {90, 101.5f, 90});
  const auto g = testing::group_p21c();
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  atoms::Atom_List_Type at;
  atoms::Allocate_Atom_List(7, at);
  for (auto& a : at.Atom) a.X = {u(gen), u(gen), u(gen)};
  at.Atom[6].X = {0.0f, 0.0f, 0.0f};  // on the inversion centre: special position
  for (const float dmax : {2.5f, 3.7f}) {
    SCOPED_TRACE(dmax);
    int cap = 0;
    Clear_Error_Geometry();
    Allocate_Coordination_Info(at.Num_Atoms, g.Multiplicity, dmax, cap);
    Coordination_Within_Cutoff(cap, dmax, c, g, at);
    EXPECT_FALSE(Geometry_Error);
    expect_table_matches(brute_force(c, g, at, dmax), true);
  }
  // Incremental updates after moves agree with a full rebuild.
  const float dmax = 3.2f;
  int cap = 0;
  Allocate_Coordination_Info(at.Num_Atoms, g.Multiplicity, dmax, cap);
  Coordination_Within_Cutoff(cap, dmax, c, g, at);
  for (int move = 0; move < 12; ++move) {
    const int i0 = move % at.Num_Atoms;
    at.Atom[static_cast<std::size_t>(i0)].X = {u(gen), u(gen), u(gen)};
    Coordination_Of_Atom_Cutoff(i0, cap, dmax, c, g, at);
    expect_table_matches(brute_force(c, g, at, dmax), false);
  }
  EXPECT_FALSE(Geometry_Error);
}

TEST(GeometryCutoff, LimitsMovesAndOverflow) {
  const cell::Cell_Type c = make_cell({3, 10, 10}, {90, 90, 90});
  const auto g = testing::group_p1();
  atoms::Atom_List_Type at = make_atoms({{"A", {0.5f, 0.5f, 0.5f}}, {"B", {0.5f, 0.6f, 0.5f}}});
  int cap = 0;
  Allocate_Coordination_Info(2, 1, 3.0f, cap);
  Coordination_Within_Cutoff(cap, 3.0f, c, g, at);
  // Exactly at the cut-off: the copies one a-length away, j = i; B at 1 A.
  ASSERT_EQ(Coordination_Info.Neighbour_Count[0], 3);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom(0, 0), 0);
  EXPECT_NEAR(Coordination_Info.Neighbour_Distance(0, 0), 3.0f, 1e-6f);
  Coordination_Within_Cutoff(cap, 2.999f, c, g, at);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 1);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[1], 1);
  // Move B away: its count drops to 0 and A loses it.
  at.Atom[1].X = {0.5f, 0.0f, 0.0f};
  Coordination_Of_Atom_Cutoff(1, cap, 2.999f, c, g, at);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[1], 0);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 0);
  // Back next to A: A gains it.
  at.Atom[1].X = {0.5f, 0.45f, 0.5f};
  Coordination_Of_Atom_Cutoff(1, cap, 2.999f, c, g, at);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 1);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom(0, 0), 1);
  // More neighbours than the capacity: the first ones kept, the error says so.
  Clear_Error_Geometry();
  Coordination_Within_Cutoff(2, 3.0f, c, g, at);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 2);
  // A moved atom outside the list, or a list larger than the table: error, nothing written.
  Clear_Error_Geometry();
  Coordination_Of_Atom_Cutoff(2, cap, 3.0f, c, g, at);
  EXPECT_TRUE(Geometry_Error);
  Clear_Error_Geometry();
  Allocate_Coordination_Info(1, 1, 3.0f, cap);
  Coordination_Within_Cutoff(cap, 3.0f, c, g, at);
  EXPECT_TRUE(Geometry_Error);
  Clear_Error_Geometry();
}

// A hard case for the image searches: a C-centred, centrosymmetric
// monoclinic group (the reduced set, the inversion and the centring applied
// apart) in an obtuse cell, a limit beyond c so that translations of more
// than one cell enter, a site on the two-fold axis and one by the cell faces.
// Expected: every distinct image within 6 A, from numpy 1.24.2 with the
// Cartesian matrix of gemmi 0.5.7 (all eight operators, translations -5..5).
TEST(GeometryImageSearches, CentredObtuseCellAgainstNumpy) {
  const cell::Cell_Type c = make_cell({9.71f, 8.93f, 5.25f}, {90, 105.6f, 90});
  const auto g = testing::make_group({"x,y,z", "-x,y,-z+1/2"}, true, "C", {{0, 0, 0}, {0.5f, 0.5f, 0}});
  const atoms::Atom_List_Type at =
      make_atoms({{"Fe1", {0.0f, 0.3127f, 0.25f}}, {"O1", {0.98f, 0.02f, 0.51f}}, {"O2", {0.3f, 0.1f, 0.9f}}});
  const std::vector<std::pair<std::string, std::vector<float>>> want = {
      {"Fe1",
       {2.41284f, 2.41284f, 2.97918f, 2.97918f, 3.21257f, 3.21257f, 3.43668f, 3.43668f, 4.25216f, 4.25216f, 4.28353f,
        4.28353f, 4.28859f, 4.28859f, 4.43080f, 4.43080f, 4.63187f, 4.63187f, 4.64297f, 4.64297f, 4.85710f, 4.85710f,
        4.98610f, 4.98610f, 5.02011f, 5.02011f, 5.05599f, 5.05599f, 5.08845f, 5.08845f, 5.25000f, 5.25000f, 5.35735f,
        5.35735f, 5.46564f, 5.46564f, 5.78483f, 5.78483f, 5.87294f, 5.87294f, 5.94791f, 5.94791f}},
      {"O1", {0.55804f, 2.44435f, 2.64919f, 2.64919f, 2.85903f, 2.96925f, 2.97918f, 3.16637f, 3.21257f,
              3.30690f, 3.47874f, 3.78954f, 4.27910f, 4.64297f, 4.70257f, 4.76068f, 4.81506f, 4.82066f,
              4.85710f, 4.87244f, 4.93633f, 4.98264f, 5.02011f, 5.06702f, 5.07671f, 5.08845f, 5.25000f,
              5.25000f, 5.35735f, 5.46564f, 5.48390f, 5.57404f, 5.78483f, 5.78786f, 5.87294f, 5.99983f}},
      {"O2", {2.41284f, 2.96925f, 3.12582f, 3.16637f, 3.17497f, 3.17497f, 3.30690f, 3.43668f, 3.47874f, 3.78954f,
              4.14540f, 4.27910f, 4.28353f, 4.28859f, 4.43080f, 4.56686f, 4.57320f, 4.63187f, 4.70257f, 4.74733f,
              4.74733f, 4.76068f, 4.81506f, 4.82066f, 4.85453f, 4.87244f, 4.93633f, 4.98264f, 5.05599f, 5.07671f,
              5.25000f, 5.25000f, 5.54836f, 5.54836f, 5.57404f, 5.61139f, 5.78786f, 5.94791f, 5.99983f}}};
  const auto check = [&](const char* search) {
    const Coordination_Info_Type& ci = Coordination_Info;
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(std::string(search) + ", atom " + want[i].first);
      ASSERT_EQ(ci.Neighbour_Count[i], static_cast<int>(want[i].second.size()));
      std::vector<float> got;
      for (std::size_t n = 0; n < want[i].second.size(); ++n) got.push_back(ci.Neighbour_Distance(i, n));
      std::sort(got.begin(), got.end());
      for (std::size_t n = 0; n < got.size(); ++n) EXPECT_NEAR(got[n], want[i].second[n], 2e-5f) << n;
    }
  };
  Clear_Error_Geometry();
  List_Distances_Angles(6.0f, 0.0f, c, g, at);
  ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text.trimmed();
  check("List_Distances_Angles");
  int cap = 0;
  Allocate_Coordination_Info(at.Num_Atoms, g.Multiplicity, 6.0f, cap);
  Coordination_Within_Cutoff(cap, 6.0f, c, g, at);
  ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text.trimmed();
  check("Coordination_Within_Cutoff");
  textio::open_unit_capture(45);
  List_Distances_Angles_Sigma(6.0f, 0.0f, c, g, at, 45);
  textio::close_unit(45);
  ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text.trimmed();
  check("List_Distances_Angles_Sigma");
}

// A centrosymmetric group whose inversion lies off the origin (P n n n,
// origin choice 1: Centric_Code 0) has its reduced operators followed by the
// inversion products, as one with the inversion at the origin: the listings
// take both. The same structure in origin choice 2 gives the same
// neighbours. Expected: cctbx's brute force over the whole group, the atom at
// (0.1, 0.2, 0.3) of a 6 x 7 x 8 A cell, within 3.6 A: 2.0905, 3.0463 and
// 3.4176 A (the first an image by the inversion at (1/4, 1/4, 1/4)).
TEST(GeometryCoordination, InversionOffTheOriginListsItsImages) {
  const cell::Cell_Type c = make_cell({6.0f, 7.0f, 8.0f}, {90, 90, 90});
  const std::vector<float> want{2.0905f, 3.0463f, 3.4176f};
  struct Setting {
    const char* symbol;
    Vec3<float> x;
  };
  for (const Setting& s : {Setting{"P n n n :1", {0.1f, 0.2f, 0.3f}}, Setting{"P n n n :2", {-0.15f, -0.05f, 0.05f}}}) {
    SCOPED_TRACE(s.symbol);
    symmetry::SpaceGroup_Type g;
    symmetry::Set_SpaceGroup(s.symbol, g);
    ASSERT_EQ(g.Multiplicity, 8);
    const atoms::Atom_List_Type at = make_atoms({{"Fe1", s.x}});
    Clear_Error_Geometry();
    textio::open_unit_capture(46);
    List_Distances_Angles(3.6f, 0.0f, c, g, at, 46);
    const std::string text = textio::captured_text(46);
    textio::close_unit(46);
    ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text.trimmed();
    ASSERT_EQ(Coordination_Info.Neighbour_Count[0], 3) << text;
    std::vector<float> got;
    for (std::size_t n = 0; n < 3; ++n) got.push_back(Coordination_Info.Neighbour_Distance(0, n));
    std::sort(got.begin(), got.end());
    for (std::size_t n = 0; n < 3; ++n) EXPECT_NEAR(got[n], want[n], 2e-4f) << n;
    EXPECT_NE(text.find(" => Symmetry operators combined with inversion centre:"), std::string::npos) << text;
  }
}

TEST(GeometryPointList, AllocateAndFree) {
  Point_List_Type pl;
  int status = 0;
  Allocate_Point_List(0, pl, status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(pl.X.empty());
  Allocate_Point_List(4, pl, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Point_List_Capacity(pl), 4);
  pl.Np = 3;
  pl.P[1] = 7;
  pl.Nam[0] = "Fe";
  Allocate_Point_List(10, pl, status);  // arrays already there keep their size
  EXPECT_EQ(Point_List_Capacity(pl), 4);
  EXPECT_EQ(pl.Np, 0);
  EXPECT_EQ(pl.P[1], 0);
  EXPECT_TRUE(pl.Nam[0].blank());
  Free_Point_List(pl);
  EXPECT_EQ(Point_List_Capacity(pl), 0);
}

}  // namespace
}  // namespace tavelox::geometry
