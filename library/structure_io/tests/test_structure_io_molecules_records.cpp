// Molecule records: sizing and emptying by the resets, deep copies, and the
// molecule error state.
#include <gtest/gtest.h>

#include "structure_io/structure_io_molecules.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

std::size_t sizes_sum(const Molecule_Type& m) {
  return m.Atom_Label.size() + m.Atom_Symbol.size() + m.Atom_Species.size() + m.Atom_Refs.size() +
         m.Atom_Coor.size() + m.Atom_Coor_Mult.size() + m.Atom_Coor_Code.size() + m.Atom_Biso.size() +
         m.Atom_Biso_Mult.size() + m.Atom_Biso_Code.size() + m.Atom_Occ.size() + m.Atom_Occ_Mult.size() +
         m.Atom_Occ_Code.size() + m.Aux_Count.size() + m.Aux_Index.size() + m.Aux_Value.size() + m.Conn.size();
}

TEST(MoleculeRecords, ResetSizesOrEmptiesAllSeventeenArrays) {
  struct Case {
    std::optional<int> n;
    int atoms;
  };
  for (const Case c : {Case{std::nullopt, 0}, Case{0, 0}, Case{-3, 0}, Case{1, 1}, Case{4, 4}}) {
    Molecule_Type m;
    Reset_Molecule(m, 7);
    m.Molecule_Name = "old";
    m.Atom_Coor[6] = {1, 2, 3};
    m.In_Crystal = true;
    m.Euler_Matrix[1][2] = 0.5f;
    m.T_TLS[3] = 0.25f;
    Reset_Molecule(m, c.n);
    // Nothing of the old molecule survives: it equals a new one reset alike.
    Molecule_Type fresh;
    Reset_Molecule(fresh, c.n);
    EXPECT_EQ(m, fresh);
    EXPECT_EQ(m.N_Atoms, c.atoms);
    EXPECT_EQ(sizes_sum(m), static_cast<std::size_t>(17 * c.atoms));
    EXPECT_TRUE(m.Molecule_Name.blank());
    EXPECT_TRUE(m.Coordinates_Type.blank());
    EXPECT_FALSE(m.In_Crystal);
    for (int k = 0; k < c.atoms; ++k) {
      const auto a = static_cast<std::size_t>(k);
      EXPECT_TRUE(m.Atom_Label[a].blank());
      EXPECT_TRUE(m.Atom_Symbol[a].blank());
      EXPECT_EQ(m.Atom_Coor[a], (Vec3<float>{0, 0, 0}));
      EXPECT_EQ(m.Conn[a], (Vec3<int>{0, 0, 0}));
      EXPECT_EQ(m.Atom_Occ[a], 0.0f);
    }
  }
}

TEST(MoleculeRecords, CopyIsDeep) {
  Molecule_Type a;
  Reset_Molecule(a, 2);
  a.Atom_Coor[1] = {0.5f, 0.25f, 0.125f};
  a.Atom_Label[0] = "C1";
  const Molecule_Type before = a;
  Molecule_Type b = a;
  EXPECT_EQ(b, a);
  b.Atom_Coor[1][0] = 0.75f;
  Reset_Molecule(b);
  EXPECT_EQ(a, before);
  EXPECT_EQ(a.Atom_Coor[1], (Vec3<float>{0.5f, 0.25f, 0.125f}));
}

TEST(MoleculeRecords, CrystalResetTakesEachCountAlone) {
  Molecular_Crystal_Type c;
  Reset_Molecular_Crystal(c, std::nullopt, 3);
  EXPECT_EQ(c.N_Mol, 3);
  EXPECT_EQ(c.N_Free, 0);
  EXPECT_TRUE(c.Atm.empty());
  ASSERT_EQ(c.Mol.size(), 3u);
  Reset_Molecule(c.Mol[1], 5);
  Reset_Molecular_Crystal(c, 2);
  EXPECT_EQ(c.N_Mol, 0);
  EXPECT_TRUE(c.Mol.empty());
  EXPECT_EQ(c.N_Free, 2);
  ASSERT_EQ(c.Atm.size(), 2u);
  atoms::Atom_Type fresh;
  atoms::Init_Atom_Record(fresh);
  EXPECT_EQ(c.Atm[1].Occ, fresh.Occ);
  Reset_Molecular_Crystal(c, -1, 0);
  EXPECT_EQ(c.N_Free, 0);
  EXPECT_TRUE(c.Atm.empty());
}

TEST(MoleculeRecords, ClearErrorBlanksTheMessageAndResetsTouchNoState) {
  set_error(Molecules_Error, Molecules_Error_Text, "boom");
  Molecule_Type m;
  Reset_Molecule(m, 2);
  EXPECT_TRUE(Molecules_Error);
  Clear_Error_Molecules();
  EXPECT_FALSE(Molecules_Error);
  EXPECT_TRUE(Molecules_Error_Text.blank());
  EXPECT_EQ(Molecules_Error_Text.size(), 150u);
}

}  // namespace
}  // namespace tavelox::structure_io
