// Group and star of a propagation vector: the worked P2/m cases, the lattice
// rules, and a sweep of groups and k-vectors against an independent count
// from cctbx's operators and the reciprocal-lattice condition.
#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "spacegroups/symmetry_kvector.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Checks how a propagation vector k splits the point operations of a group into those that keep k,
// modulo the reciprocal lattice, and those that carry it to the other arms of its star. A parent
// built from a Hall symbol goes through Group_And_Star_Of_K, and the record it fills is then read
// directly or handed to the equivalence test, the report and the conversion to a space group.
// Operators are named throughout by their 1-based number in the parent.
TEST(KGroup, P2mZoneBoundaryAndQuarterVector) {
  const SpaceGroup_Type p2m = symtest::group_from_hall("-P 2y");
  Propagation_Group_Type gk;
  // k and -k differ by (1,0,0), a reciprocal-lattice vector of P, so all four operators keep k and
  // there is one arm.
  Group_And_Star_Of_K({0.5f, 0.0f, 0.0f}, p2m, gk);
  EXPECT_EQ(gk.Num_Arms, 1);
  EXPECT_EQ(gk.Num_Gk_Ops, 4);
  EXPECT_TRUE(gk.Minus_K_Equivalent);
  // Here 2k is (1/2,0,0), no lattice vector: only the identity and the mirror keep k, and 2
  // operators x 2 arms again make 4.
  Group_And_Star_Of_K({0.25f, 0.0f, 0.0f}, p2m, gk);
  EXPECT_FALSE(gk.Minus_K_Equivalent);
  ASSERT_EQ(gk.Num_Gk_Ops, 2);
  EXPECT_EQ(gk.Gk_Op_Numbers[0], 1);
  EXPECT_EQ(p2m.Op_Symbols[static_cast<std::size_t>(gk.Gk_Op_Numbers[1] - 1)].trimmed(), "x,-y,z");
  ASSERT_EQ(gk.Num_Arms, 2);
  EXPECT_FLOAT_EQ(gk.Star_Arms[1][0], -0.25f);
  // One array serves two lists: members of G_k fill it from the front, arm representatives from
  // the back, so arm 1 sits at index 191 and arm 2 at 190.
  EXPECT_EQ(gk.Gk_Op_Numbers[191], 1);
  EXPECT_EQ(gk.Gk_Op_Numbers[190], 2);          // representative of arm 2
  // The first index runs over the members of a coset, the second over the arms; row 0 of arm 2
  // holds its representative.
  EXPECT_EQ(gk.Coset_Op_Numbers[0][1], 2);
  EXPECT_EQ(gk.Coset_Op_Numbers[1][1], 3);      // the inversion joins arm 2
  EXPECT_EQ(gk.Coset_Op_Numbers[1][0], 4);      // the mirror, G_k from row 2 of column 1
  EXPECT_TRUE(K_Equiv_Under_Group({0.25f, 0, 0}, {0.25f, 0, 0}, gk));
  // Both vectors belong to the star, but equivalence here asks for an operator of G_k, and neither
  // member changes the sign of the first component.
  EXPECT_FALSE(K_Equiv_Under_Group({0.25f, 0, 0}, {-0.25f, 0, 0}, gk));
  // A second build over the used record gives the same decomposition.
  Propagation_Group_Type again = gk;
  Group_And_Star_Of_K({0.25f, 0.0f, 0.0f}, p2m, again);
  EXPECT_EQ(again.Coset_Op_Numbers, gk.Coset_Op_Numbers);
  EXPECT_EQ(again.Gk_Op_Numbers, gk.Gk_Op_Numbers);
}

TEST(KGroup, LatticeRulesAndMinusK) {
  EXPECT_FALSE(Minus_K_Test({0.5f, 0.5f, 0.5f}, "I"));
  EXPECT_TRUE(Minus_K_Test({0.5f, 0.5f, 0.5f}, "P"));
  EXPECT_TRUE(Minus_K_Test({0.5f, 0.5f, 0.0f}, " c"));
  EXPECT_FALSE(Minus_K_Test({0.25f, 0.0f, 0.0f}, "P"));
  // F wants indices of equal parity, which (1,0,0) breaks. R wants -h+k+l divisible by 3: (1,1,0)
  // gives 0, (1,0,0) gives -1.
  EXPECT_TRUE(K_Equiv_Lattice({1, 1, 1}, {0, 0, 0}, "f"));
  EXPECT_FALSE(K_Equiv_Lattice({1, 0, 0}, {0, 0, 0}, "F"));
  EXPECT_TRUE(K_Equiv_Lattice({1, 1, 0}, {0, 0, 0}, "R"));
  EXPECT_FALSE(K_Equiv_Lattice({1, 0, 0}, {0, 0, 0}, "R"));
  // An unknown lattice letter yields false even for identical vectors.
  EXPECT_FALSE(K_Equiv_Lattice({0, 0, 0}, {0, 0, 0}, "Q"));
  Propagation_Group_Type empty;
  EXPECT_FALSE(K_Equiv_Under_Group({0, 0, 0}, {0, 0, 0}, empty));
  // P1: one operator, one arm; -k only for a lattice-allowed 2k.
  const SpaceGroup_Type p1 = symtest::group_from_hall("P 1");
  Propagation_Group_Type gk;
  Group_And_Star_Of_K({0.1f, 0.2f, 0.3f}, p1, gk);
  EXPECT_EQ(gk.Num_Gk_Ops, 1);
  EXPECT_EQ(gk.Num_Arms, 1);
  EXPECT_FALSE(gk.Minus_K_Equivalent);
}

// G_k x arms = number of point operations, and both equal the independent count.
TEST(KGroup, GroupsAndVectorsMatchTheReference) {
  const auto rows = symtest::read_rows("more/kvectors.tsv");
  // Keeps a truncated table from passing with few rows checked.
  ASSERT_GT(rows.size(), 800u);
  std::string hall;
  SpaceGroup_Type g;
  for (const auto& r : rows) {
    if (r[0] != hall) {
      hall = r[0];
      g = symtest::group_from_hall(hall);
    }
    SCOPED_TRACE(hall + " k=" + r[1] + "," + r[2] + "," + r[3]);
    ASSERT_GT(g.Multiplicity, 0);
    const Vec3<float> k{std::stof(r[1]), std::stof(r[2]), std::stof(r[3])};
    Propagation_Group_Type gk;
    Group_And_Star_Of_K(k, g, gk);
    // Code 1 means no inversion; otherwise the reduced operators count twice. Centring
    // translations do not act on k, so Multiplicity would be too large for centred groups.
    const int point_ops = (g.Centric_Code == 1 ? 1 : 2) * g.Num_Reduced_Ops;
    EXPECT_EQ(point_ops, std::stoi(r[6]));
    EXPECT_EQ(gk.Num_Gk_Ops, std::stoi(r[4]));
    EXPECT_EQ(gk.Num_Arms, std::stoi(r[5]));
    EXPECT_EQ(gk.Num_Gk_Ops * gk.Num_Arms, point_ops);
  }
}

TEST(KGroup, ReportOfTheQuarterVectorInP2m) {
  const SpaceGroup_Type p2m = symtest::group_from_hall("-P 2y");
  Propagation_Group_Type gk;
  Group_And_Star_Of_K({0.25f, 0.0f, 0.0f}, p2m, gk);
  textio::open_unit_capture(6);
  Write_K_Group_Info(gk);
  const std::string text = textio::captured_text(6);
  textio::close_unit(6);
  // The comparison is exact, including the trailing blanks on some lines; an editor that strips
  // them breaks this test.
  EXPECT_EQ(text, R"(
      PROPAGATION VECTOR GROUP INFORMATION
      ====================================

 => The input propagation vector is: K=(  0.2500  0.0000  0.0000 )
 => K .. IS NOT .. equivalent to -K 
 => The operators following the k-vectors constitute the co-set decomposition G[Gk]
    The list of equivalent k-vectors are also given on the right of operators.     
 => The star of K is formed by the following   2 vectors:


           k_1  = (  0.2500  0.0000  0.0000 )    Op: (  1) x,y,z
                                                 Op: (  4) x,-y,z    -> (   0.2500  0.0000  0.0000 )

  Eqv. -K: k_2  = ( -0.2500  0.0000  0.0000 )    Op: (  2) -x,y,-z
                                                 Op: (  3) -x,-y,-z  -> (  -0.2500  0.0000  0.0000 )

 => G_k has the following symmetry operators: 

      1 SYMM(  1) = x,y,z
      2 SYMM(  4) = x,-y,z
)");
}

}  // namespace

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

TEST(KGroupAsSpaceGroup, MembersPastTheReducedSetAreKept) {
  const SpaceGroup_Type p2m = symtest::group_from_hall("-P 2y");
  Propagation_Group_Type gk;
  Group_And_Star_Of_K({0.25f, 0.0f, 0.0f}, p2m, gk);
  SpaceGroup_Type g;
  // G_k holds operators 1 and 4, and the mirror, number 4, lies beyond the two reduced operators;
  // reading only those would leave the identity alone.
  SpaceGroup_Of_K_Group(gk, g);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
  EXPECT_EQ(g.Multiplicity, 2);  // {1, m}, not P1
  EXPECT_EQ(g.Point_Group.trimmed(), "m");
  Group_And_Star_Of_K({0.5f, 0.0f, 0.0f}, p2m, gk);
  SpaceGroup_Of_K_Group(gk, g);
  EXPECT_EQ(g.Multiplicity, 4);
  // Centred parent: the centring generator comes along.
  const SpaceGroup_Type c2m = symtest::group_from_hall("-C 2y");
  // Num_Gk_Ops leaves the centring out: 2 operators that keep k x 2 centring translations give the
  // multiplicity 4.
  Group_And_Star_Of_K({0.1f, 0.0f, 0.3f}, c2m, gk);
  SpaceGroup_Of_K_Group(gk, g);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
  EXPECT_EQ(gk.Num_Gk_Ops, 2);
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Lattice_Type.view(), "C");
  // Only the identity: the trivial group.
  const SpaceGroup_Type p1 = symtest::group_from_hall("P 1");
  Group_And_Star_Of_K({0.1f, 0.2f, 0.3f}, p1, gk);
  SpaceGroup_Of_K_Group(gk, g);
  EXPECT_EQ(g.Multiplicity, 1);
}

}  // namespace
