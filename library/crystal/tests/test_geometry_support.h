// Test helpers of the geometry tests: space-group records built from operator
// texts (reduced set, then the products with the inversion when it sits at the
// origin, then the centring copies), cells and atoms.
#ifndef TAVELOX_CRYSTAL_TESTS_TEST_GEOMETRY_SUPPORT_H
#define TAVELOX_CRYSTAL_TESTS_TEST_GEOMETRY_SUPPORT_H

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "spacegroups/symmetry.h"
#include "test_atoms_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::geometry {
// The initialiser registers Reset_Geometry before main starts in any test program that includes
// this header. Being inline, the variable is one object across translation units, so it registers
// once per program.
inline const bool kGeometryResetRegistered = tavelox::test_support::register_reset(&Reset_Geometry);
}  // namespace tavelox::geometry

namespace tavelox::geometry::testing {

// The first centring vector must be the zero vector: it stands for the operators already built and
// is counted in Num_Centring, but the copying loop starts at the second.
inline symmetry::SpaceGroup_Type make_group(std::initializer_list<std::string_view> reduced, bool centric,
                                            std::string_view lattice = "P",
                                            std::vector<Vec3<float>> centring = {{0.0f, 0.0f, 0.0f}},
                                            bool hexagonal = false) {
  symmetry::SpaceGroup_Type g;
  std::vector<symmetry::Symmetry_Op_Type> red;
  for (const std::string_view t : reduced) {
    symmetry::Symmetry_Op_Type op;
    symmetry::Read_Symmetry_Op(t, op);
    red.push_back(op);
  }
  std::vector<symmetry::Symmetry_Op_Type> all = red;
  if (centric) {
    for (const auto& op : red) {
      symmetry::Symmetry_Op_Type m = op;
      for (auto& row : m.Rot)
        for (int& v : row) v = -v;
      // Inversion at the origin turns (R, t) into (-R, -t), so the translation changes sign along
      // with the matrix.
      for (float& t : m.Trans) t = -t;
      all.push_back(m);
    }
  }
  // Fixed before the loop because the list grows inside it; each centring vector must shift only
  // the uncentred operators.
  const std::size_t base = all.size();
  for (std::size_t c = 1; c < centring.size(); ++c) {
    for (std::size_t j = 0; j < base; ++j) {
      symmetry::Symmetry_Op_Type m = all[j];
      for (int l = 0; l < 3; ++l) m.Trans[l] += centring[c][l];
      all.push_back(m);
    }
  }
  for (auto& op : all) {
    // Wraps shifts into one cell: -1/2 becomes 1/2 and 1 becomes 0. The small offset sends a sum
    // rounded to just under 1 to about 0 instead of leaving it near 1.
    for (float& t : op.Trans) t = t - std::floor(t + 1.0e-6f);
    g.Ops.push_back(op);
    g.Op_Symbols.push_back(textio::FixedText<50>(symmetry::Symmetry_Op_Text_I(op)));
  }
  g.Num_Reduced_Ops = static_cast<int>(red.size());
  g.Multiplicity = static_cast<int>(all.size());
  g.Centric_Code = centric ? 2 : 1;
  g.Lattice_Type = lattice;
  g.Num_Centring = static_cast<int>(centring.size());
  g.Centring_Vectors = centring;
  g.Hexagonal_Axes = hexagonal;
  return g;
}

inline symmetry::SpaceGroup_Type group_p1() { return make_group({"x,y,z"}, false); }
// The inversion adds -x,-y,-z and x,-y+1/2,z+1/2, so Multiplicity is 4 and Num_Reduced_Ops 2.
inline symmetry::SpaceGroup_Type group_p21c() { return make_group({"x,y,z", "-x,y+1/2,-z+1/2"}, true); }

inline cell::Cell_Type make_cell(Vec3<float> l, Vec3<float> a, Vec3<float> ls = {}, Vec3<float> as = {}) {
  cell::Cell_Type c;
  cell::Set_Unit_Cell(l, a, c, "A", ls, as);
  return c;
}

struct AtomSpec {
  std::string lab;
  Vec3<float> x;
  Vec3<float> s{};
};

inline atoms::Atom_List_Type make_atoms(std::initializer_list<AtomSpec> specs) {
  atoms::Atom_List_Type list;
  // The list must be sized first, since the loop writes to Atom by index.
  atoms::Allocate_Atom_List(static_cast<int>(specs.size()), list);
  std::size_t i = 0;
  for (const AtomSpec& a : specs) {
    list.Atom[i].Lab = a.lab;
    list.Atom[i].X = a.x;
    list.Atom[i].X_Std = a.s;
    ++i;
  }
  return list;
}

}  // namespace tavelox::geometry::testing

#endif
