// Molecular crystals in tvl files: written by the molecular writers, read back
// by the molecule step and the molecular form of the structure-file reader;
// XYZ_FRAME placement and failing molecule blocks.
#include <gtest/gtest.h>

#include <string>

#include "foundations/textio_units.h"
#include "structure_io/structure_io.h"
#include "molecules/molecules_orientation.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::lines_of;

Molecular_Crystal_Type sample() {
  Molecular_Crystal_Type c;
  Reset_Molecular_Crystal(c, 1, 2);
  cell::Set_Unit_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, c.Cell, "A");
  Build_SpaceGroup("P 21/c", c.SpG);
  c.Atm[0].Lab = "Fe1";
  c.Atm[0].Chem_Symb = "Fe";
  c.Atm[0].X = {0.1f, 0.2f, 0.3f};
  c.Atm[0].Occ = 0.5f;

  Molecule_Type& a = c.Mol[0];
  Reset_Molecule(a, 2);
  a.Molecule_Name = "two words";
  a.Coordinates_Type = "C";
  a.TypeAngles = "E";
  a.TypeThermal = "TLS";
  a.XCentre = {0.25f, 0.5f, 0.75f};
  a.Orient = {10.0f, 20.0f, 30.0f};
  a.XCentre_Mult = {1, 0, 0};
  a.Orient_Mult = {0, 0, 21.5f};
  a.T_TLS = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  a.L_TLS = {1, 2, 3, 0, 0, 0};
  a.S_TLS[0][1] = 0.5f;
  a.Atom_Label[0] = "C1";
  a.Atom_Symbol[0] = "C";
  a.Atom_Label[1] = "O1";
  a.Atom_Symbol[1] = "O";
  a.Atom_Coor[1] = {1.2f, 0.0f, 0.0f};
  a.Atom_Biso = {0.5f, 1.5f};
  a.Atom_Occ = {1.0f, 1.0f};

  Molecule_Type& z = c.Mol[1];
  Reset_Molecule(z, 3);
  z.Molecule_Name = "zmat";
  z.Coordinates_Type = "Z";
  z.Atom_Label = {"N1", "N2", "N3"};
  z.Atom_Symbol = {"N", "N", "N"};
  z.Atom_Coor[1] = {1.1f, 0.0f, 0.0f};
  z.Atom_Coor[2] = {1.1f, 120.0f, 0.0f};
  z.Conn[1] = {1, 0, 0};
  z.Conn[2] = {2, 1, 0};
  z.Atom_Biso = {0.5f, 0.5f, 0.5f};
  z.Atom_Occ = {1.0f, 1.0f, 1.0f};
  return c;
}

std::string written(const Molecular_Crystal_Type& c) {
  const std::string text = test::captured(91, [&](int unit) { Write_TVL_Molecular(unit, c, "molecular"); });
  EXPECT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  return text;
}

// The molecule as the readers give it back from its MOLEX block: what the
// file holds, placed in the crystal with its orientation matrix computed from
// its angles, blank kinds as their defaults (polar angles, no tensors), and
// its connectivity set (every atom refers to earlier atoms only).
Molecule_Type as_read_back(const Molecule_Type& written) {
  Molecule_Type m = written;
  if (m.TypeAngles.blank()) m.TypeAngles = "P";
  if (m.TypeThermal.blank()) m.TypeThermal = "NON";
  m.In_Crystal = true;
  m.Connectivity_Set = true;
  m.Euler_Matrix_Set = true;
  molecules::Orientation_Matrix_From_Angles(m.TypeAngles.view(), m.Orient[0], m.Orient[1], m.Orient[2],
                                            m.Euler_Matrix);
  return m;
}

TEST(MolecularTvl, WriteThenReadMoleculesReturnsThem) {
  const Molecular_Crystal_Type c = sample();
  const auto lines = lines_of(written(c));
  Molecular_Crystal_Type back;
  back.Cell = c.Cell;
  Read_Tvl_Molecules(lines, static_cast<int>(lines.size()), back);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  ASSERT_EQ(back.N_Mol, 2);
  EXPECT_EQ(back.Mol[0], as_read_back(c.Mol[0]));
  // The blank kinds of the Z-matrix molecule come back as polar and no tensors.
  EXPECT_EQ(back.Mol[1], as_read_back(c.Mol[1]));
}

TEST(MolecularTvl, StructureFileMolReadsCellAtomsAndMolecules) {
  const Molecular_Crystal_Type c = sample();
  const std::string path = test::scratch("molecular.tvl");
  test::write_text(path, written(c));
  Molecular_Crystal_Type back;
  back.N_Mol = 9;
  Read_Structure_File_Mol(path, back);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_NEAR(back.Cell.Cell_Lengths[1], 6.0f, 1e-5f);
  EXPECT_EQ(back.SpG.Group_Number, 14);
  ASSERT_EQ(back.N_Free, 1);
  ASSERT_EQ(back.Atm.size(), 1u);
  EXPECT_EQ(back.Atm[0].Lab, "Fe1");
  EXPECT_NEAR(back.Atm[0].X[2], 0.3f, 1e-5f);
  ASSERT_EQ(back.N_Mol, 2);
  EXPECT_EQ(back.Mol[1], as_read_back(c.Mol[1]));

  // A CIF mode reads no molecules.
  Read_Structure_File_Mol(path, back, "cif");
  EXPECT_EQ(back.N_Mol, 0);
}

TEST(MolecularTvl, FreeAtomsWriterAndEmptyCrystal) {
  Molecular_Crystal_Type c;
  const std::string text = test::captured(92, [&](int unit) {
    Write_TVL_Free_Atoms(c, unit);
    Write_TVL_Molecular_Atoms(c, unit);
  });
  EXPECT_EQ(text, "!  No atoms ...\n");
}

TEST(MolecularTvl, XyzFramePlacesTheMolecule) {
  const auto lines = lines_of(
      "CELL 10 10 10 90 90 90\nMOLE 1 a C\nC1 C 0 0 0\nXYZ_FRAME 0.2,0.0,0.0  0.1 0.1 0.0  0.1 0.0 0.0\n"
      "MOLE 1 b C\nC1 C 0 0 0\nXYZ_FRAME 1 2 3\n");
  Molecular_Crystal_Type c;
  cell::Set_Unit_Cell({10, 10, 10}, {90, 90, 90}, c.Cell, "A");
  Read_Tvl_Molecules(lines, static_cast<int>(lines.size()), c);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  ASSERT_EQ(c.N_Mol, 2);
  EXPECT_TRUE(c.Mol[0].In_Crystal);
  EXPECT_TRUE(c.Mol[0].Euler_Matrix_Set);
  EXPECT_NEAR(c.Mol[0].XCentre[0], 0.1f, 1e-6f);
  // Too few numbers: the second molecule stays as read.
  EXPECT_FALSE(c.Mol[1].In_Crystal);
  EXPECT_EQ(c.Mol[1].Molecule_Name, "b");
}

TEST(MolecularTvl, FailingBlockKeepsEarlierMoleculesAndNamesTheLine) {
  struct Case {
    const char* text;
    int n_mol;
    const char* message;
  };
  const Case cases[] = {
      {"MOLE 1 a C\nC1 C 0 0 0\nMOLE 2 b C\nC1 C 0 0 0\n", 1, "Error reading Molecule information! (line 4)"},
      {"MOLE 1 a C\nC1 C 0 0 0\nMOLE -4 b C\n", 1,
       "Error reading the number of atoms in a molecule: MOLE -4 b C (line 3)"},
      {"MOLE 1 a Z\nC1 C 0 0 0 1\n", 0, "The Z-matrix connectivity is wrong: 0 0 0 1 (line 2)"},
  };
  for (const Case& k : cases) {
    const auto lines = lines_of(k.text);
    Molecular_Crystal_Type c;
    Read_Tvl_Molecules(lines, static_cast<int>(lines.size()), c);
    EXPECT_TRUE(FileFormats_Error) << k.text;
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), k.message) << k.text;
    EXPECT_EQ(c.N_Mol, k.n_mol) << k.text;
    EXPECT_EQ(c.Mol.size(), static_cast<std::size_t>(k.n_mol)) << k.text;
  }
}

TEST(MolecularTvl, TitleMentioningMoleculesAddsNoEmptyMolecule) {
  const auto lines = lines_of("TITLE molecular crystal\nMOLE 1 a C\nC1 C 0 0 0\n");
  Molecular_Crystal_Type c;
  Read_Tvl_Molecules(lines, static_cast<int>(lines.size()), c);
  ASSERT_FALSE(FileFormats_Error);
  EXPECT_EQ(c.N_Mol, 1);
}

TEST(MolecularTvl, StructureErrorIsNotHiddenByTheMolecules) {
  const std::string path = test::scratch("molecular_bad_cell.tvl");
  test::write_text(path, "CELL 1 2\nSPGR P 1\nMOLE 1 a C\nC1 C 0 0 0\n");
  Molecular_Crystal_Type c;
  Read_Structure_File_Mol(path, c);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_NE(FileFormats_Error_Text.trimmed().find("Bad Cell"), std::string_view::npos);
  EXPECT_EQ(c.N_Free, 0);
}

}  // namespace
}  // namespace tavelox::structure_io
