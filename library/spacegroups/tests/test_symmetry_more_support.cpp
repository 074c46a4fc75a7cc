// Test support: records built from the Hall parser in the builder's layout.
#include "test_symmetry_more_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "foundations/maths_matrix.h"
#include "spacegroups/symmetry_hall.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"

namespace symmore {

using namespace tavelox;
using namespace tavelox::symmetry;

namespace {

// Fills space-group records without the group builder and turns operators into integer keys for
// comparison. From a Hall symbol the operators are laid out as the reduced set, its products with
// the inversion, and then that block once per centring vector; operator texts are taken in the
// order given. Both paths end in finish, which derives count and symbols from Ops and so has to
// run last. The Hall path also reads the global lattice centring straight after the parser has
// run.
void finish(SpaceGroup_Type& g) {
  g.Multiplicity = static_cast<int>(g.Ops.size());
  g.Op_Symbols.resize(g.Ops.size());
  for (std::size_t i = 0; i < g.Ops.size(); ++i) g.Op_Symbols[i] = Symmetry_Op_Text_I(g.Ops[i]);
}

}  // namespace

SpaceGroup_Type group_from_hall(std::string_view hall, std::string_view hm) {
  SpaceGroup_Type g;
  std::array<Mat3<int>, kMaxHallOps> rot{};
  std::array<Vec3<float>, kMaxHallOps> trans{};
  int system = 0, centric = 0, ibravl = 0, n = 0, ngen = 0;
  textio::FixedText<2> bravais;
  Vec3<float> centre{};
  Clear_Error_Symmetry();
  Operators_From_Hall_Symbol(system, centric, ibravl, n, rot, trans, bravais, centre, ngen, hall);
  if (Symmetry_Error || n < 1) return g;
  g.HM_Symbol = hm.empty() ? hall : hm;
  g.Hall_Symbol = hall;
  g.Lattice_Type = std::string(1, Current_Lattice_Centring.Lattice_Letter);
  g.Lattice_Symbol = bravais.view();
  g.Num_Centring = Current_Lattice_Centring.Num_Lattice_Vectors;
  for (int c = 0; c < g.Num_Centring; ++c) g.Centring_Vectors.push_back(Current_Lattice_Centring.Lattice_Vectors[static_cast<std::size_t>(c)]);
  g.Centric_Code = centric;
  g.Inversion_Centre = centric == 0 ? centre : Vec3<float>{};
  g.Num_Reduced_Ops = n;
  g.Hexagonal_Axes = system == 5 || system == 6;
  std::vector<Symmetry_Op_Type> block;
  for (int i = 0; i < n; ++i) {
    block.push_back({rot[static_cast<std::size_t>(i)], maths::Reduce_To_Unit_Cell_Vec(trans[static_cast<std::size_t>(i)])});
  }
  // Code 1 means no inversion; any other code doubles the block.
  if (centric != 1) {
    // The bound is the original n, because block grows inside the loop and its own size would
    // never be reached.
    for (int i = 0; i < n; ++i) {
      Symmetry_Op_Type p;
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) p.Rot[a][b] = -block[static_cast<std::size_t>(i)].Rot[a][b];
      // This refers into block, so it must not be used after the push_back below, which may move
      // the elements.
      const Vec3<float>& t = block[static_cast<std::size_t>(i)].Trans;
      // Inversion at c takes x to 2c - x, so (R, t) becomes (-R, 2c - t). With c = 1/4 and t = 0
      // the new translation is 1/2.
      p.Trans = maths::Reduce_To_Unit_Cell_Vec({2 * g.Inversion_Centre[0] - t[0], 2 * g.Inversion_Centre[1] - t[1],
                                                2 * g.Inversion_Centre[2] - t[2]});
      block.push_back(p);
    }
  }
  for (int c = 0; c < g.Num_Centring; ++c) {
    const Vec3<float>& cv = g.Centring_Vectors[static_cast<std::size_t>(c)];
    for (const Symmetry_Op_Type& op : block) {
      g.Ops.push_back({op.Rot, maths::Reduce_To_Unit_Cell_Vec({op.Trans[0] + cv[0], op.Trans[1] + cv[1], op.Trans[2] + cv[2]})});
    }
  }
  finish(g);
  return g;
}

SpaceGroup_Type group_from_texts(const std::vector<std::string>& texts) {
  SpaceGroup_Type g;
  for (const std::string& t : texts) {
    Symmetry_Op_Type op;
    Read_Symmetry_Op(t, op);
    g.Ops.push_back(op);
  }
  g.HM_Symbol = "P 1 FIX";
  g.Lattice_Type = "P";
  g.Num_Centring = 1;
  g.Centring_Vectors = {Vec3<float>{}};
  // The operators are neither closed nor sorted into blocks, so an inversion in the list is just
  // another reduced operator.
  g.Centric_Code = 1;
  g.Num_Reduced_Ops = static_cast<int>(texts.size());
  finish(g);
  return g;
}

std::vector<std::vector<std::string>> read_fixture(std::string_view name) {
  std::vector<std::vector<std::string>> rows;
  // A file that does not open yields no rows and no message.
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/more/" + std::string(name));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t')) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

std::vector<std::array<int, 12>> op_keys(const SpaceGroup_Type& g) {
  std::vector<std::array<int, 12>> keys;
  for (int i = 0; i < g.Multiplicity && i < static_cast<int>(g.Ops.size()); ++i) {
    const Symmetry_Op_Type& op = g.Ops[static_cast<std::size_t>(i)];
    std::array<int, 12> k{};
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) k[a * 3 + b] = op.Rot[a][b];
    for (std::size_t a = 0; a < 3; ++a) {
      const int v = static_cast<int>(std::lround(op.Trans[a] * 24.0f));
      // The remainder keeps its sign in C++, so 24 is added: -1/4 gives -6, then 18, the same key
      // as 3/4.
      k[9 + a] = ((v % 24) + 24) % 24;
    }
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace symmore
