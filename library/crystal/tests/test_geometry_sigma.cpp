// Distance-angle listing with standard deviations against the independent
// reference (numpy, brute force and finite differences), its golden layout,
// the restraints file and the CIF block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "crystal/geometry_sigma.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_primitives.h"
#include "test_geometry_support.h"

namespace tavelox::geometry {
namespace {

using testing::make_atoms;
using testing::make_cell;

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A water molecule in a large P1 cell: two bonds from O1, one angle at O1 with
// both neighbours in place (so the help and AFIX lines with the angle at the
// central atom appear), the swapped H-O distances repeating the O-H ones.
// The angles' deviations propagate the three atoms' coordinates and the cell
// (numpy: 1.752 degrees at O1, 1.108 and 1.109 at H2 and H1).
struct Water : ::testing::Test {
  cell::Cell_Type cell = make_cell({10, 10, 10}, {90, 90, 90}, {0.001f, 0.001f, 0.001f}, {0, 0, 0});
  symmetry::SpaceGroup_Type group = testing::group_p1();
  atoms::Atom_List_Type atoms = make_atoms({{"O1", {0.5f, 0.5f, 0.5f}, {0.0005f, 0.0005f, 0.0005f}},
                                            {"H1", {0.596f, 0.5f, 0.5f}, {0.002f, 0.002f, 0.002f}},
                                            {"H2", {0.476f, 0.593f, 0.5f}, {0.002f, 0.002f, 0.002f}}});
};

TEST_F(Water, GoldenListingRestraintsAndCif) {
  std::remove("water_test.tvmf");
  textio::open_unit_capture(41);
  textio::open_unit_capture(43);
  List_Distances_Angles_Sigma(1.2f, 1.2f, cell, group, atoms, 41, 42, 43, "water_test.tvmf   ");
  const std::string listing = textio::captured_text(41);
  const std::string cif = textio::captured_text(43);
  textio::close_unit(41);
  textio::close_unit(43);
  EXPECT_FALSE(Geometry_Error);
  EXPECT_FALSE(textio::unit_is_open(42));
  const std::string want_listing = R"GOLD(

    -------------------------------------------------------------------
    Distances less than  1.2000  to atom:  O1     0.5000  0.5000  0.5000
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.


    1   2   1  ( O1   )-( H1   ): 0.96(2)      0.5960  0.5000  0.5000  (0,0,0)      x,y,z                      
    1   3   1  ( O1   )-( H2   ): 0.96(2)      0.4760  0.5930  0.5000  (0,0,0)      x,y,z                      


   -------------------------------------------------------
   -  Angles around atom:  O1     0.5000  0.5000  0.5000
   -------------------------------------------------------


     Atm-1   Atm-2   Atm-3            d12 = 0.96(2)         d23 = 0.96(2)         d13 = 1.52(3)     
    ( H1   )-( O1   )-( H2   ): 104.5(18)  
    ( O1   )-( H2   )-( H1   ): 37.8(11)   
    ( O1   )-( H1   )-( H2   ): 37.8(11)   
         ( H1   ) :  0.59600  0.50000  0.50000  ( H2   ) :  0.47600  0.59300  0.50000


    -------------------------------------------------------------------
    Distances less than  1.2000  to atom:  H1     0.5960  0.5000  0.5000
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.


    2   1   1  ( H1   )-( O1   ): 0.96(2)      0.5000  0.5000  0.5000  (0,0,0)      x,y,z                      


   -------------------------------------------------------
   -  Angles around atom:  H1     0.5960  0.5000  0.5000
   -------------------------------------------------------



    -------------------------------------------------------------------
    Distances less than  1.2000  to atom:  H2     0.4760  0.5930  0.5000
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.


    3   1   1  ( H2   )-( O1   ): 0.96(2)      0.5000  0.5000  0.5000  (0,0,0)      x,y,z                      


   -------------------------------------------------------
   -  Angles around atom:  H2     0.4760  0.5930  0.5000
   -------------------------------------------------------

)GOLD";
  EXPECT_EQ(listing, want_listing);
  const std::string want_cif = R"GOLD( 
#=============================================================================#
#                      UNIT CELL INFORMATION                                  #
#=============================================================================#
_symmetry_cell_setting                
_symmetry_space_group_name_H-M       ''
_symmetry_space_group_name_Hall      ''
 
loop_
    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'
'x,y,z'
 
#=============================================================================#
#                       MOLECULAR GEOMETRY                                    #
#=============================================================================#
loop_
   _geom_bond_atom_site_label_1
   _geom_bond_atom_site_label_2
   _geom_bond_distance
   _geom_bond_site_symmetry_2
   _geom_bond_publ_flag
O1    H1    0.96(2)       1_555 ?
O1    H2    0.96(2)       1_555 ?
H1    O1    0.96(2)       1_555 ?
H2    O1    0.96(2)       1_555 ?

loop_
   _geom_angle_atom_site_label_1
   _geom_angle_atom_site_label_2
   _geom_angle_atom_site_label_3
   _geom_angle
   _geom_angle_site_symmetry_1
   _geom_angle_site_symmetry_3
   _geom_angle_publ_flag
 H1   O1   H2    104.5(18)      1_555    1_555 ?
)GOLD";
  EXPECT_EQ(cif, want_cif);
  const std::string want_restraints = R"GOLD( FILE with lines for soft distance and angle constraints (restraints).
 It is intended to help editing VMF files with restraints by pasting, 
 after correcting the values as wished, to the appropriate lines.  
 Lines with repeated identical distances have been excluded because symmetry 
 already force a hard constraint.
 Accidental coincidences have also been excluded, check that in list of distances! 

 Warning! 
 Symmetry constrained angles have not been eliminated,
 this has to be performed by hand!

=> Help for possible angle restraints around atom O1                  
H1     O1      H2      1   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000 104.47   1.75
H2      O1     H1      1   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000 104.47   1.75
=> Help for possible angle restraints around atom H1                  
=> Help for possible angle restraints around atom H2                  

=> Total number of independent distances:     2
   List of possible restraints: 

 At1   At2  ITnum     T1        T2        T3          DIST   SIGMA
  O1    H1      1   0.00000   0.00000   0.00000      0.9600 0.0206
  O1    H2      1   0.00000   0.00000   0.00000      0.9605 0.0206

   ========================================= 
   List of possible restraints in TVL format 
   ========================================= 


=> Total number of independent distance restraints:     2
DFIX   0.96000  0.02062  O1  H1
DFIX   0.96047  0.02062  O1  H2

=> Total number of possible angle restraints:     2
AFIX   104.470    1.752  H1  O1  H2
AFIX   104.470    1.752  H2  O1  H1
)GOLD";
  EXPECT_EQ(read_file("water_test.tvmf"), want_restraints);
  std::remove("water_test.tvmf");
  // The table carries the distances and their deviations.
  ASSERT_EQ(Coordination_Info.Neighbour_Count[0], 2);
  EXPECT_NEAR(Coordination_Info.Neighbour_Distance_Std(0, 0), 0.02062f, 1e-5f);
}

// A listing against its numpy reference (scripts/crystal/geometry_image_sigma.py):
// neighbours, distances and their deviations in the table, and the three
// angles of each pair of neighbours with their deviations as printed
// (value(esd) to the esd's decimals; no esd printed for one below 1e-7).
void check_listing(const std::string& file, float dmax, const cell::Cell_Type& c, const symmetry::SpaceGroup_Type& g,
                   const atoms::Atom_List_Type& at) {
  std::ifstream f(std::string(TAVELOX_TEST_DATA) + "/" + file);
  ASSERT_TRUE(f.good());
  struct N {
    int i, k, op;
    Vec3<float> t;
    float d, sd;
  };
  struct A {
    int i, a, b;
    std::array<double, 3> ang, sd;
  };
  std::vector<N> ns;
  std::vector<A> as;
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "N") {
      N n{};
      float x = 0, y = 0, z = 0;
      in >> n.i >> n.k >> n.op >> n.t[0] >> n.t[1] >> n.t[2] >> x >> y >> z >> n.d >> n.sd;
      ns.push_back(n);
    } else if (tag == "A") {
      A a{};
      in >> a.i >> a.a >> a.b;
      for (int l = 0; l < 3; ++l) in >> a.ang[static_cast<std::size_t>(l)] >> a.sd[static_cast<std::size_t>(l)];
      as.push_back(a);
    }
  }
  ASSERT_FALSE(ns.empty());
  textio::open_unit_capture(44);
  List_Distances_Angles_Sigma(dmax, dmax, c, g, at, 44);
  const std::string text = textio::captured_text(44);
  textio::close_unit(44);
  ASSERT_FALSE(Geometry_Error);
  const Coordination_Info_Type& ci = Coordination_Info;
  const auto natoms = static_cast<std::size_t>(at.Num_Atoms);
  std::vector<int> seen(natoms, 0);
  for (const N& n : ns) {
    const auto i = static_cast<std::size_t>(n.i);
    const auto e = static_cast<std::size_t>(seen[i]++);
    SCOPED_TRACE("atom " + std::to_string(n.i) + " neighbour " + std::to_string(e));
    ASSERT_LT(static_cast<int>(e), ci.Neighbour_Count[i]);
    EXPECT_EQ(ci.Neighbour_Atom(i, e), n.k);
    EXPECT_EQ(ci.Neighbour_Operator(i, e), n.op);
    EXPECT_EQ(ci.Neighbour_Translation(i, e), n.t);
    EXPECT_NEAR(ci.Neighbour_Distance(i, e), n.d, 2e-5f);
    EXPECT_NEAR(ci.Neighbour_Distance_Std(i, e), n.sd, 1e-3f * n.sd + 2e-7f);
  }
  for (std::size_t i = 0; i < natoms; ++i) EXPECT_EQ(ci.Neighbour_Count[i], seen[i]);
  // Angle blocks in order: the three angle lines after each "Atm-1" header.
  std::vector<std::array<std::string, 3>> printed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("     Atm-1", 0) != 0) continue;
    std::array<std::string, 3> three;
    for (std::string& t : three) {
      std::getline(lines, line);
      t = line.substr(line.find("):") + 2);
    }
    printed.push_back(three);
  }
  ASSERT_EQ(printed.size(), as.size());
  for (std::size_t n = 0; n < as.size(); ++n) {
    for (std::size_t l = 0; l < 3; ++l) {
      const std::string& p = printed[n][l];
      SCOPED_TRACE("angle block " + std::to_string(n) + " line " + std::to_string(l + 1) + ":" + p);
      const std::size_t open = p.find('(');
      const std::string value = p.substr(0, open);
      const double v = std::stod(value);
      const std::size_t point = value.find('.');
      const int decimals = point == std::string::npos ? 0 : static_cast<int>(value.size() - point - 1);
      const double unit = std::pow(10.0, -decimals);
      // The values come from single-precision arc cosines of side ratios:
      // within 1e-3 degrees.
      EXPECT_NEAR(v, as[n].ang[l], 0.51 * unit + 1e-3);
      if (open == std::string::npos) {
        EXPECT_LT(as[n].sd[l], 1e-6);
        continue;
      }
      const double esd = std::stod(p.substr(open + 1)) * unit;
      EXPECT_NEAR(esd, as[n].sd[l], 0.51 * unit + 0.002 * as[n].sd[l]);
    }
  }
}

// The monoclinic fixture: images of one atom under the inversion and the
// screw at both ends of distances and angles.
TEST(GeometrySigmaReference, P21cAgainstIndependentComputation) {
  const cell::Cell_Type c =
      make_cell({5.1f, 6.2f, 7.3f}, {90, 101.5f, 90}, {0.001f, 0.002f, 0.0015f}, {0.01f, 0.02f, 0.03f});
  const atoms::Atom_List_Type at = make_atoms({{"Fe1", {0.1f, 0.2f, 0.3f}, {0.0002f, 0.0003f, 0.0001f}},
                                               {"O1", {0.35f, 0.05f, 0.45f}, {0.001f, 0.0012f, 0.0008f}},
                                               {"O2", {0.8f, 0.4f, 0.1f}, {0.0015f, 0.0009f, 0.0011f}}});
  check_listing("p21c_image_sigma_reference.txt", 3.0f, c, testing::group_p21c(), at);
}

// Corundum on hexagonal axes as the refinement's distance report gets it: Al
// on the three-fold axis, O on a two-fold axis (their fixed coordinates
// without deviation), a = b one parameter. Symmetry-equivalent distances and
// angles share one deviation and the 60-degree angles of the O triangle
// around the three-fold axis have none.
TEST(GeometrySigmaReference, CorundumAgainstIndependentComputation) {
  const cell::Cell_Type c =
      make_cell({4.75893f, 4.75893f, 12.99102f}, {90, 90, 120}, {0.00005f, 0.00005f, 0.00015f}, {0, 0, 0});
  const std::vector<Vec3<float>> centring = {{0, 0, 0}, {2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}};
  const auto g = testing::make_group({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z+1/2", "-x+y,y,z+1/2", "x,x-y,z+1/2"},
                                     true, "R", centring, true);
  const atoms::Atom_List_Type at =
      make_atoms({{"Al", {0, 0, 0.35219f}, {0, 0, 0.00006f}}, {"O", {0.3064f, 0, 0.25f}, {0.0003f, 0, 0}}});
  check_listing("r3c_image_sigma_reference.txt", 3.2f, c, g, at);
}

// Corundum again, on rhombohedral axes: Al at (x, x, x) and O at
// (x, 1/2 - x, 1/4) have one free coordinate each, as the refinement ties
// them, so every distance keeps the deviation it has on hexagonal axes,
// where no coordinates are tied (Al (0, 0, z) and O (x, 0, 1/4) move the
// same way by a + b + c = c_hex and a - b = a_hex). The cells are exact
// here, so the coordinates alone give the deviations.
TEST(GeometrySigmaReference, CorundumDeviationsDoNotHangOnTheSetting) {
  const double ah = 4.75893, ch = 12.99102;
  const float ar = static_cast<float>(std::sqrt(ah * ah / 3.0 + ch * ch / 9.0));
  const float alpha = static_cast<float>(2.0 * std::asin(3.0 * ah / (2.0 * std::sqrt(3.0 * ah * ah + ch * ch))) *
                                         180.0 / 3.141592653589793);
  const float z = 0.35219f, x = 0.3064f, sz = 0.00006f, sx = 0.0003f;
  struct Setting {
    cell::Cell_Type c;
    symmetry::SpaceGroup_Type g;
    atoms::Atom_List_Type at;
  };
  const std::vector<Vec3<float>> centring = {{0, 0, 0}, {2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}};
  const Setting hex{
      make_cell({4.75893f, 4.75893f, 12.99102f}, {90, 90, 120}, {0, 0, 0}, {0, 0, 0}),
      testing::make_group({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z+1/2", "-x+y,y,z+1/2", "x,x-y,z+1/2"}, true, "R",
                          centring, true),
      make_atoms({{"Al", {0, 0, z}, {0, 0, sz}}, {"O", {x, 0, 0.25f}, {sx, 0, 0}}})};
  const Setting rho{
      make_cell({ar, ar, ar}, {alpha, alpha, alpha}, {0, 0, 0}, {0, 0, 0}),
      testing::make_group(
          {"x,y,z", "z,x,y", "y,z,x", "-y+1/2,-x+1/2,-z+1/2", "-x+1/2,-z+1/2,-y+1/2", "-z+1/2,-y+1/2,-x+1/2"}, true),
      make_atoms({{"Al", {z, z, z}, {sz, sz, sz}}, {"O", {x + 0.25f, 0.25f - x, 0.25f}, {sx, sx, 0}}})};
  // Each atom's neighbours as (distance, deviation), sorted.
  const auto neighbours = [](const Setting& s) {
    List_Distances_Angles_Sigma(3.3f, 0.001f, s.c, s.g, s.at, std::nullopt);
    EXPECT_FALSE(Geometry_Error);
    std::vector<std::vector<std::pair<float, float>>> out(2);
    for (std::size_t i = 0; i < 2; ++i) {
      for (int e = 0; e < Coordination_Info.Neighbour_Count[i]; ++e)
        out[i].emplace_back(Coordination_Info.Neighbour_Distance(i, static_cast<std::size_t>(e)),
                            Coordination_Info.Neighbour_Distance_Std(i, static_cast<std::size_t>(e)));
      std::sort(out[i].begin(), out[i].end());
    }
    return out;
  };
  const auto h = neighbours(hex), r = neighbours(rho);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "Al" : "O");
    ASSERT_EQ(h[i].size(), r[i].size());
    ASSERT_GE(h[i].size(), 4u);
    for (std::size_t e = 0; e < h[i].size(); ++e) {
      SCOPED_TRACE(h[i][e].first);
      EXPECT_NEAR(r[i][e].first, h[i][e].first, 2e-4f);
      EXPECT_NEAR(r[i][e].second, h[i][e].second, 2e-3f * h[i][e].second + 2e-7f);
    }
  }
}

// Deviations of distances and angles between atom images against the numpy
// propagation (scripts/crystal/geometry_image_sigma.py): each point is R X + t
// of its atom's own coordinates, so images of one atom share them, and the
// gradient is the exact one (finite differences there) over the atoms'
// coordinates and the six cell parameters. Cases: two images of one atom
// under a rotation, an inversion and a screw; different atoms under
// operators that swap axes; angles between two images of one atom; angles
// and a distance fixed by symmetry (0 from the coordinates); angles near 17
// and near 180 degrees; triclinic, monoclinic, tetragonal and hexagonal cells.
TEST(GeometryImageSigma, DistancesAndAnglesAgainstIndependentPropagation) {
  std::ifstream f(std::string(TAVELOX_TEST_DATA) + "/image_sigma_reference.txt");
  ASSERT_TRUE(f.good());
  cell::Cell_Type c;
  cell::Cell_Derivatives_Type der;
  atoms::Atom_List_Type at;
  std::vector<testing::AtomSpec> specs;
  std::vector<Site_Image> pts;
  std::string name;
  int checked = 0;
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    SCOPED_TRACE(name + ": " + line);
    if (tag == "C") {
      Vec3<float> l{}, a{}, ls{}, as{};
      in >> name >> l[0] >> l[1] >> l[2] >> a[0] >> a[1] >> a[2] >> ls[0] >> ls[1] >> ls[2] >> as[0] >> as[1] >> as[2];
      c = make_cell(l, a, ls, as);
      cell::Cartesian_Matrix_Derivatives(c, der, "A");
      specs.clear();
      pts.clear();
    } else if (tag == "T") {
      testing::AtomSpec a;
      in >> a.lab >> a.x[0] >> a.x[1] >> a.x[2] >> a.s[0] >> a.s[1] >> a.s[2];
      specs.push_back(a);
      at = atoms::Atom_List_Type{};
      atoms::Allocate_Atom_List(static_cast<int>(specs.size()), at);
      for (std::size_t n = 0; n < specs.size(); ++n) {
        at.Atom[n].Lab = specs[n].lab;
        at.Atom[n].X = specs[n].x;
        at.Atom[n].X_Std = specs[n].s;
      }
    } else if (tag == "P") {
      Site_Image p;
      symmetry::Symmetry_Op_Type op;
      in >> p.atom;
      for (auto& row : op.Rot)
        for (int& v : row) in >> v;
      for (float& t : op.Trans) in >> t;
      p.rot = op.Rot;
      p.x = symmetry::Apply_Symmetry_Op(op, specs.at(static_cast<std::size_t>(p.atom)).x);
      pts.push_back(p);
    } else if (tag == "D") {
      std::size_t p0 = 0, p1 = 0;
      double d = 0, sd = 0;
      in >> p0 >> p1 >> d >> sd;
      ASSERT_NEAR(Distance_Fractional(pts.at(p0).x, pts.at(p1).x, c), d, 2e-6 * d);
      EXPECT_NEAR(Image_Distance_Std(c, der, at, pts.at(p0), pts.at(p1)), sd, 2e-4 * sd + 1e-7);
      ++checked;
    } else if (tag == "A") {
      std::size_t p0 = 0, p1 = 0, p2 = 0;
      double ang = 0, sd = 0;
      in >> p0 >> p1 >> p2 >> ang >> sd;
      EXPECT_NEAR(Image_Angle_Std(c, der, at, pts.at(p0), pts.at(p1), pts.at(p2)), sd, 2e-4 * sd + 2e-6);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(GeometryDisplayName, Table) {
  struct Case {
    const char* lab;
    const char* want;
  };
  for (const Case& c : {Case{"O", "  O   "}, Case{"Fe1", " Fe1  "}, Case{"C12ab", " C12ab"}, Case{"Carbon", "Carbon"},
                        Case{"Oxygen17", "Oxygen"}, Case{"H1", " H1   "}, Case{"", "      "}}) {
    SCOPED_TRACE(c.lab);
    EXPECT_EQ(Display_Name(c.lab).view(), std::string_view(c.want));
  }
}

// Symmetry-equivalent distances give one restraint line; in a group on
// hexagonal axes the identity has index 25, so no neighbour is in place and
// no line with the angle at the central atom appears.
TEST(GeometryRestraints, RepeatsAndHexagonalIdentity) {
  const cell::Cell_Type c = make_cell({10, 10, 12}, {90, 90, 120});
  auto g = testing::make_group({"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, false, "P", {{0, 0, 0}}, true);
  const atoms::Atom_List_Type at = make_atoms({{"Si1", {0, 0, 0}, {}}, {"O1", {0.1f, 0.0f, 0.0f}, {}}});
  std::remove("hex_test.tvmf");
  List_Distances_Angles_Sigma(1.2f, 1.2f, c, g, at, std::nullopt, 45, std::nullopt, "hex_test.tvmf", std::nullopt,
                              25.0f);
  EXPECT_FALSE(Geometry_Error);
  EXPECT_EQ(Rotation_Index_Table[0], 25);
  const std::string res = read_file("hex_test.tvmf");
  std::remove("hex_test.tvmf");
  EXPECT_NE(res.find("=> Total number of independent distance restraints:     1\n"), std::string::npos) << res;
  EXPECT_EQ(res.find("\n O1  Si1"), std::string::npos);
  // Three O1 images around Si1 at 120 degrees: the 30-degree angles at the O1
  // images are offered (minimum 25), the 120-degree ones at Si1 never.
  EXPECT_NE(res.find("=> Help for possible angle restraints around atom Si1"), std::string::npos);
  EXPECT_NE(res.find("AFIX    30.000    0.000  Si1  O1  O1_2"), std::string::npos) << res;
  EXPECT_EQ(res.find("AFIX   120.000"), std::string::npos) << res;
}

// A search that fails leaves an earlier restraints file as it was and writes no CIF loop.
TEST(GeometryRestraints, FailureKeepsEarlierFile) {
  {
    std::ofstream old("fail_test.tvmf");
    old << "earlier file\n";
  }
  const cell::Cell_Type c = make_cell({0.3f, 0.3f, 0.3f}, {90, 90, 90});
  const atoms::Atom_List_Type at = make_atoms({{"Na1", {0, 0, 0}}});
  textio::open_unit_capture(46);
  List_Distances_Angles_Sigma(1.0f, 0.0f, c, testing::group_p1(), at, std::nullopt, 47, 46, "fail_test.tvmf");
  const std::string cif = textio::captured_text(46);
  textio::close_unit(46);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Geometry_Error_Text.trimmed(), " => Too many distances around atom:  Na1");
  EXPECT_EQ(read_file("fail_test.tvmf"), "earlier file\n");
  std::remove("fail_test.tvmf");
  EXPECT_EQ(cif.find("loop_\n   _geom_bond"), std::string::npos);
  EXPECT_FALSE(textio::unit_is_open(47));
  Clear_Error_Geometry();
}

// An atom within the site tolerance of a centre of symmetry (each
// coordinate of its image within 0.001 of its own) is held there by its
// deviations, so its image is the atom itself and no neighbour: listed, it
// gave a distance of 0.0073 with no deviation. An atom further off keeps
// its image as a neighbour, with the deviation of both coordinates.
TEST(GeometryListingSigma, ImageOfAnAtomOnItsOwnCentreIsNoNeighbour) {
  const cell::Cell_Type c =
      make_cell({5.1f, 6.2f, 7.3f}, {81, 95, 103}, {0.001f, 0.001f, 0.001f}, {0.01f, 0.01f, 0.01f});
  const atoms::Atom_List_Type at = make_atoms({{"Cnear", {0.9995f, 0.0004f, 0.5002f}, {0.0005f, 0.0006f, 0.0004f}},
                                               {"Cfar", {0.498f, 0.5004f, 0.0002f}, {0.0005f, 0.0006f, 0.0004f}}});
  List_Distances_Angles_Sigma(3.0f, 0.001f, c, testing::make_group({"x,y,z"}, true), at, std::nullopt);
  ASSERT_FALSE(Geometry_Error);
  const auto& ci = Coordination_Info;
  for (int atom : {0, 1}) {
    SCOPED_TRACE(atom);
    int own_close = 0;
    float sd = 0.0f;
    for (int n = 0; n < ci.Neighbour_Count[static_cast<std::size_t>(atom)]; ++n) {
      const auto un = static_cast<std::size_t>(n);
      if (ci.Neighbour_Atom(static_cast<std::size_t>(atom), un) == atom &&
          ci.Neighbour_Distance(static_cast<std::size_t>(atom), un) < 0.1f) {
        ++own_close;
        sd = ci.Neighbour_Distance_Std(static_cast<std::size_t>(atom), un);
      }
    }
    if (atom == 0) {
      EXPECT_EQ(own_close, 0);
    } else {
      // 2 |x - 1/2| a = 0.0204 along a with sx = 0.0005 on both ends: sd
      // of about 2 x 0.0005 x 5.1 = 0.005.
      EXPECT_EQ(own_close, 1);
      EXPECT_GT(sd, 0.003f);
    }
  }
}

// No listing unit: the table still gets distances and deviations; an angle
// limit of 0.001 or less computes no angle and writes no angle loop.
TEST(GeometryListingSigma, NoUnitAndNoAngles) {
  const cell::Cell_Type c = make_cell({3, 3.2f, 10}, {90, 90, 90}, {0.001f, 0.002f, 0.003f}, {0, 0, 0});
  const atoms::Atom_List_Type at = make_atoms({{"O", {0, 0, 0.25f}, {0.001f, 0.002f, 0}}});
  textio::open_unit_capture(48);
  List_Distances_Angles_Sigma(3.1f, 0.001f, c, testing::group_p1(), at, 0, std::nullopt, 48);
  const std::string cif = textio::captured_text(48);
  textio::close_unit(48);
  ASSERT_EQ(Coordination_Info.Neighbour_Count[0], 2);
  // An atom and its image one cell along a: d = a whatever the atom's
  // coordinates, so sd = sa = 0.001 (the coordinates' sx = 0.001 cancel).
  EXPECT_NEAR(Coordination_Info.Neighbour_Distance_Std(0, 0), 0.001f, 1e-7f);
  EXPECT_NE(cif.find("O     O     3.0000(10)    1_455 ?"), std::string::npos) << cif;
  EXPECT_EQ(cif.find("_geom_angle"), std::string::npos);
}

// The value(esd) text of a CIF geometry row in its 12 columns: a longer
// text loses decimals of value and esd together and keeps its parenthesis.
struct Fit_Case {
  const char* name;
  float v, s;
  const char* text;
};
void PrintTo(const Fit_Case& c, std::ostream* os) { *os << c.name; }

class GeometryFitValueStd : public ::testing::TestWithParam<Fit_Case> {};

TEST_P(GeometryFitValueStd, TextFitsTwelveColumnsWhole) {
  const auto& c = GetParam();
  const std::string t = Fit_Value_Std_Text(c.v, c.s, 12);
  EXPECT_EQ(t, c.text);
  EXPECT_LE(t.size(), 12u);
  // A whole value(esd): the esd's parenthesis is closed.
  EXPECT_EQ(t.find('(') == std::string::npos, t.find(')') == std::string::npos) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryFitValueStd,
    ::testing::Values(Fit_Case{"FitsAsIs", 2.6533f, 0.0013f, " 2.6533(13)"},
                      // " 2.343140(13)" is 13 characters: one decimal less, esd 1.3 -> 1.
                      Fit_Case{"OneDecimalLess", 2.34314f, 0.000013f, " 2.34314(1)"},
                      // " 12.345670(17)": esd 1.7 -> 2 at five decimals, " 12.34567(2)".
                      Fit_Case{"RoundsTheEsd", 12.34567f, 0.000017f, " 12.34567(2)"},
                      // An esd that rounds to 0 at fewer decimals is written 1.
                      Fit_Case{"EsdAtLeastOne", 123.456789f, 0.0000021f, " 123.4568(1)"},
                      Fit_Case{"NegativeHasNoLeadingBlank", -23.4567f, 0.000023f, "-23.45670(2)"},
                      Fit_Case{"NoEsdValueAlone", 2.5f, 0.0f, " 2.50000"}),
    [](const auto& p) { return std::string(p.param.name); });

// A distance whose full value(esd) text is 13 characters: the CIF row holds
// it shortened and whole, where the cut text ended inside the parenthesis.
TEST(GeometryListingSigma, CifRowKeepsTheEsdParenthesis) {
  // Along a from an atom at the origin: d = a, sd = sigma(a) = 0.000017.
  const cell::Cell_Type c = make_cell({12.34567f, 20, 20}, {90, 90, 90}, {0.000017f, 0, 0}, {0, 0, 0});
  const atoms::Atom_List_Type at = make_atoms({{"Fe", {0, 0, 0}, {0, 0, 0}}});
  textio::open_unit_capture(49);
  List_Distances_Angles_Sigma(12.4f, 0.001f, c, testing::group_p1(), at, 0, std::nullopt, 49);
  const std::string cif = textio::captured_text(49);
  textio::close_unit(49);
  EXPECT_NE(cif.find("Fe    Fe    12.34567(2)   1_455 ?"), std::string::npos) << cif;
  EXPECT_NE(cif.find("Fe    Fe    12.34567(2)   1_655 ?"), std::string::npos) << cif;
  EXPECT_EQ(cif.find("(17"), std::string::npos) << cif;
}

}  // namespace
}  // namespace tavelox::geometry
