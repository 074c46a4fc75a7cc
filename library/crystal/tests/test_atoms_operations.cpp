// Atom list operations over a space group: expansion to the cell, peaks to
// atoms, the atoms-in-cell table and the orbit list, with positions on cell
// faces counted once.
#include <gtest/gtest.h>

#include <string>

#include "crystal/atoms.h"
#include "test_atoms_support.h"

namespace {

using namespace tavelox::atoms;
using tavelox::Vec3;

// Builds one active atom per position, labelled A1, A2 and so on. Mult is set to 99, which no
// symmetry here could produce, so a test can tell a multiplicity that was computed from one that
// was merely carried over.
Atom_List_Type atoms_at(std::initializer_list<Vec3<float>> xs) {
  Atom_List_Type list;
  Allocate_Atom_List(static_cast<int>(xs.size()), list);
  int k = 0;
  for (const auto& x : xs) {
    // The reference is taken before k goes up, so record 0 gets the label A1.
    Atom_Type& a = list.Atom[static_cast<std::size_t>(k)];
    a.Lab = "A" + std::to_string(++k);
    a.Chem_Symb = "Ni";
    a.X = x;
    a.Occ = 1.0f;
    a.Mult = 99;
    a.Charge = 2.0f;
    a.Moment = 0.5f;
  }
  return list;
}

TEST(ExpandAtoms, OriginInACentricGroupIsOneRecord) {
  // Pmmm: four reduced operators without translations, centre at the origin.
  const auto& g = atomstest::group(47);
  ASSERT_EQ(g.Num_Reduced_Ops, 4);
  ASSERT_EQ(g.Centric_Code, 2);
  Atom_List_Type cell;
  Expand_Atoms_To_Cell(g, atoms_at({{0, 0, 0}}), cell, false);
  ASSERT_EQ(cell.Num_Atoms, 1);
  EXPECT_EQ(cell.Atom[0].Lab, "A1");
  // All 8 operations (4 reduced, doubled by the centre) map the origin onto itself. The images
  // merge into one record whose occupancy is the sum, 8 * 1.0.
  EXPECT_EQ(cell.Atom[0].Occ, 8.0f);
  // The first record is a copy of the input atom and keeps its Mult.
  EXPECT_EQ(cell.Atom[0].Mult, 99);
}

TEST(ExpandAtoms, GeneralPositionLabelsReductionAndInactiveAtoms) {
  const auto& g = atomstest::group(47);
  Atom_List_Type in = atoms_at({{-0.25f, 0.1f, 0.2f}, {0.3f, 0.3f, 0.3f}});
  in.Atom[1].Active = false;
  Atom_List_Type cell;
  Expand_Atoms_To_Cell(g, in, cell, false);
  // Eight records, not sixteen: the second atom is inactive and adds none.
  ASSERT_EQ(cell.Num_Atoms, 8);
  EXPECT_EQ(cell.Atom[0].Lab, "A1");
  // Positions are brought into the range 0 to below 1, so -0.25 becomes 0.75. This holds for the
  // first record too, not just for the generated ones.
  EXPECT_FLOAT_EQ(cell.Atom[0].X[0], 0.75f);
  for (int k = 1; k < 8; ++k) {
    const Atom_Type& a = cell.Atom[static_cast<std::size_t>(k)];
    // The first record keeps the bare label and the suffix counts records from 2, which gives A1_2
    // to A1_8.
    EXPECT_EQ(a.Lab, "A1_" + std::to_string(k + 1));
    EXPECT_EQ(a.Mult, 1);
    EXPECT_EQ(a.Occ, 1.0f);
    EXPECT_TRUE(a.Active);
    for (float v : a.X) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 1.0f);
    }
  }
}

TEST(ExpandAtoms, PositionsOnCellFacesAreOneAtom) {
  // -x of 0.000004 reduces to 0.999996: the same point of the face x = 0.
  const auto& g = atomstest::group(2);  // P-1
  struct Case {
    Vec3<float> x;
    int records;
  };
  // The inversion puts x = 0.000004 and its image 8e-6 apart across the face, which is merged;
  // 2e-5 is not. The tolerance lies between these two, and the difference has to be taken modulo
  // one lattice translation.
  const Case cases[] = {{{0.000004f, 0.5f, 0.0f}, 1},  {{0.0f, 0.999996f, 0.5f}, 1}, {{0.999996f, 0.000004f, 0.5f}, 1},
                        {{0.0000005f, 0.0f, 0.0f}, 1}, {{0.99999f, 0.0f, 0.0f}, 2},  // 0.99999 and 0.00001: 2e-5 apart
                        {{0.001f, 0.5f, 0.5f}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x[0] << " " << c.x[1] << " " << c.x[2]);
    Atom_List_Type cell;
    Expand_Atoms_To_Cell(g, atoms_at({c.x}), cell, false);
    ASSERT_EQ(cell.Num_Atoms, c.records);
    // Occupancy is conserved: two merged images carry 2.0 in one record, two separate ones carry
    // 1.0 each.
    EXPECT_EQ(cell.Atom[0].Occ, c.records == 1 ? 2.0f : 1.0f);
  }
}

TEST(ExpandAtoms, ConventionalFlagAddsCentringCopies) {
  const auto& g = atomstest::group(12);  // C2/m: 4 primitive operators, 8 in all
  Atom_List_Type prim, conv;
  const Atom_List_Type in = atoms_at({{0.1f, 0.2f, 0.3f}});
  Expand_Atoms_To_Cell(g, in, prim, false);
  Expand_Atoms_To_Cell(g, in, conv, true);
  // With the flag off, images that differ only by the C centring are left out; with it on they are
  // added, which doubles 4 to 8.
  EXPECT_EQ(prim.Num_Atoms, 4);
  EXPECT_EQ(conv.Num_Atoms, 8);
}

TEST(PeaksToAtoms, PeaksAloneBecomePeakRecords) {
  const auto& g = atomstest::group(47);
  const tavelox::cell::Cell_Type cell = atomstest::cubic_cell(10.0f);
  // Each peak is x, y, z and a height. The height ends up in the record's Occ.
  const std::array<float, 4> peaks[] = {{0.1f, 0.2f, 0.3f, 5.5f}, {0.0f, 0.0f, 0.0f, 2.0f}};
  Atom_List_Type none, out;
  Peak_List_To_Atoms(cell, none, 2, peaks, g, out);
  ASSERT_EQ(out.Num_Atoms, 2);
  EXPECT_EQ(out.Atom[0].Lab, "Pk_1");
  EXPECT_EQ(out.Atom[1].Lab, "Pk_2");
  EXPECT_EQ(out.Atom[0].Chem_Symb, "**");
  EXPECT_EQ(out.Atom[0].Occ, 5.5f);
  // Mult is worked out from the symmetry: the general position has all 8 images, the origin only
  // itself.
  EXPECT_EQ(out.Atom[0].Mult, 8);
  EXPECT_EQ(out.Atom[1].Mult, 1);
  EXPECT_TRUE(out.Atom[1].Active);
  // A count beyond the peaks given reads only those.
  Peak_List_To_Atoms(cell, none, 10, peaks, g, out);
  EXPECT_EQ(out.Num_Atoms, 2);
}

TEST(PeaksToAtoms, PeaksNearAtomsAreMergedAcrossCellFaces) {
  // P1 has no operation but the identity, so only lattice translations can bring a peak closer to
  // an atom.
  const auto& g = atomstest::group(1);
  const tavelox::cell::Cell_Type cell = atomstest::cubic_cell(10.0f);
  const Atom_List_Type atoms = atoms_at({{0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, {0.6f, 0.1f, 0.4f}});
  // Peak 1 is 0.2 A from atom 3, peak 2 0.3 A from atom 1 (too far), peak 3
  // 0.1 A from atom 2; peak 4 (not passed at first) sits 0.1 A across the
  // face x = 0 from the atom of the second call.
  const std::array<float, 4> peaks[] = {
      {0.62f, 0.1f, 0.4f, 9.0f}, {0.53f, 0.5f, 0.5f, 7.0f}, {0.2f, 0.2f, 0.21f, 6.0f}, {0.995f, 0.4f, 0.4f, 3.0f}};
  Atom_List_Type out;
  Peak_List_To_Atoms(cell, atoms, 3, peaks, g, out);  // only the first three peaks count
  ASSERT_EQ(out.Num_Atoms, 4);
  // Atoms with a matching peak come first, in the order of the atom list and not of the peaks: A2
  // with peak 3, then A3 with peak 1. The unmatched A1 follows, and the leftover peak is last.
  EXPECT_EQ(out.Atom[0].Lab, "A2");
  // For a matched atom the symbol is replaced by the peak's number, right-aligned in two
  // characters.
  EXPECT_EQ(out.Atom[0].Chem_Symb, " 3");
  EXPECT_EQ(out.Atom[1].Lab, "A3");
  EXPECT_EQ(out.Atom[1].Chem_Symb, " 1");
  EXPECT_EQ(out.Atom[2].Lab, "A1");
  EXPECT_EQ(out.Atom[2].Chem_Symb, "Ni");
  // The number in the label is the record's place in the output, not the peak's: this is peak 2,
  // as its height 7.0 shows, stored as record 4.
  EXPECT_EQ(out.Atom[3].Lab, "Pk_4");
  EXPECT_EQ(out.Atom[3].Occ, 7.0f);

  const Atom_List_Type face = atoms_at({{0.005f, 0.4f, 0.4f}});
  // 0.995 and 0.005 differ by 0.01 of a 10 A edge once the lattice translation is taken off, that
  // is 0.1 A, so peak 4 belongs to this atom.
  Peak_List_To_Atoms(cell, face, 4, peaks, g, out);
  ASSERT_EQ(out.Num_Atoms, 4);  // the atom with peak 4, and peaks 1-3
  EXPECT_EQ(out.Atom[0].Chem_Symb, " 4");
  EXPECT_EQ(out.Atom[1].Lab, "Pk_2");
}

TEST(AtomsInCellFill, TitlesAndPositionsAreTheSameForBothFlagsInACentredGroup) {
  const auto& g = atomstest::group(12);
  std::string texts[2];
  Atoms_In_Cell_Type tables[2];
  for (int conv = 0; conv < 2; ++conv) {
    // A fresh list for each pass, because the fill writes the multiplicities back into the atoms
    // and the second pass must not start from the first one's results.
    Atom_List_Type atoms = atoms_at({{0.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f}});
    // Room for 2 atoms times all 8 operations, 16 slots. Only 5 are used, since images that differ
    // by a centring translation count once.
    Allocate_Atoms_In_Cell(2, g.Multiplicity, 1.0f, tables[conv]);
    texts[conv] = atomstest::capture(22, [&] { Fill_Atoms_In_Cell(22, true, conv == 1, g, atoms, tables[conv]); });
    // Centring copies are lattice translations in both modes.
    EXPECT_EQ(atoms.Atom[0].Mult, 1);
    EXPECT_EQ(atoms.Atom[1].Mult, 4);
    EXPECT_EQ(tables[conv].Num_Atoms, 5);
  }
  EXPECT_EQ(texts[0], R"(
     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL 
     =========================================== 


 => Equivalent positions of atom: A1   
       A1_1      0.00000   0.00000   0.00000   M =  0.500 Q =  2.000

 => Equivalent positions of atom: A2   
       A2_1      0.10000   0.20000   0.30000   M =  0.500 Q =  2.000
       A2_2      0.90000   0.20000   0.70000   M =  0.500 Q =  2.000
       A2_3      0.90000   0.80000   0.70000   M =  0.500 Q =  2.000
       A2_4      0.10000   0.80000   0.30000   M =  0.500 Q =  2.000


)");
  // Only the titles may differ, so the comparison starts at the first "=>".
  EXPECT_EQ(texts[1].substr(texts[1].find("=>")), texts[0].substr(texts[0].find("=>")));
  EXPECT_NE(texts[1].find("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL "), std::string::npos);
  // The table is flat: A1 takes slot 0 and the four positions of A2 the slots 1 to 4.
  EXPECT_EQ(tables[0].Lab[4], "A2_4");
  EXPECT_EQ(tables[0].Charge[4], 2.0f);
}

TEST(AtomsInCellFill, NeverWritesPastTheTable) {
  const auto& g = atomstest::group(47);
  Atom_List_Type atoms = atoms_at({{0.1f, 0.2f, 0.3f}, {0.0f, 0.0f, 0.0f}});
  Atoms_In_Cell_Type t;
  Allocate_Atoms_In_Cell(1, 5, 1.0f, t);  // room for 5 of the 9 positions
  // The error flag is shared state. It is cleared before the call so that only this fill can set
  // it, and again at the end so that later tests start without it.
  Clear_Error_Atoms();
  Fill_Atoms_In_Cell(6, false, false, g, atoms, t);
  EXPECT_TRUE(Atoms_Error);
  EXPECT_EQ(t.Num_Atoms, 5);
  EXPECT_EQ(t.Lab.size(), 5u);
  // The multiplicities 8 and 1 are complete although only 5 positions were stored. Counting goes
  // on when the table is full, and the error flag alone tells that positions are missing.
  EXPECT_EQ(atoms.Atom[0].Mult, 8);
  EXPECT_EQ(atoms.Atom[1].Mult, 1);
  Clear_Error_Atoms();
}

TEST(AtomsInCellFill, FacePositionsAreOnePosition) {
  const auto& g = atomstest::group(2);
  // The two images are 8e-6 apart in x, so one of the two slots stays unused and Mult is 1, in
  // agreement with the expansion test above.
  Atom_List_Type atoms = atoms_at({{0.000004f, 0.5f, 0.0f}});
  Atoms_In_Cell_Type t;
  Allocate_Atoms_In_Cell(1, 2, 1.0f, t);
  Fill_Atoms_In_Cell(6, false, false, g, atoms, t);
  EXPECT_EQ(atoms.Atom[0].Mult, 1);
  EXPECT_EQ(t.Num_Atoms, 1);
}

TEST(AtomOrbits, ListingAndMerging) {
  const auto& g = atomstest::group(2);
  const tavelox::cell::Cell_Type cell = atomstest::cell_of(10.0f, 10.0f, 10.0f, 90, 90, 90);
  // A2 on the face: 0.99999 and its image 0.00001 are one position (sum below 0.002).
  Atom_List_Type atoms = atoms_at({{0.1f, 0.2f, 0.3f}, {0.99999f, 0.0f, 0.5f}});
  atoms.Atom[1].Chem_Symb = "O";
  Atom_Orbit_List_Type orbits;
  const std::string text = atomstest::capture(23, [&] { Set_Atom_Orbit_List(g, cell, atoms, orbits, 23); });
  ASSERT_EQ(orbits.Num_Atoms, 2);
  EXPECT_EQ(orbits.Atom[0].Mult, 2);
  EXPECT_EQ(orbits.Atom[1].Mult, 1);
  EXPECT_EQ(orbits.Atom[1].Chem_Symb, "O");
  EXPECT_EQ(orbits.Atom[0].Lab[1], "A1_2");
  EXPECT_NEAR(orbits.Atom[0].X[1][0], 0.9f, 1e-6f);
  // The golden text also fixes the Cartesian columns, here simply the fraction times the 10 A
  // edge: 0.99999 gives 9.99990. The blanks at the ends of the lines are part of it.
  EXPECT_EQ(text, R"(
     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL 
     =============================================== 


 => Equivalent positions of atom: A1                  
                                    x         y         z          Xc        Yc        Zc
       A1_1                     0.10000   0.20000   0.30000     1.00000   2.00000   3.00000
       A1_2                     0.90000   0.80000   0.70000     9.00000   8.00000   7.00000

 => Equivalent positions of atom: A2                  
                                    x         y         z          Xc        Yc        Zc
       A2_1                     0.99999   0.00000   0.50000     9.99990   0.00000   5.00000


)");
}

TEST(AtomOrbits, SumOfDifferencesDecides) {
  // Two positions, one near each side of the 0.002 limit: -x maps x onto
  // 1-x, so x = 0.5 - d/2 gives images d apart in that coordinate.
  const auto g = atomstest::group_from_texts({"x,y,z", "-x+1,-y+1,z"}, 1, 'P');
  const tavelox::cell::Cell_Type cell = atomstest::cubic_cell(5.0f);
  struct Case {
    Vec3<float> x;
    int mult;
  };
  // Differences 0.0015 + 0.0006 = 0.0021 keep two positions, 0.0013 + 0.0006 = 0.0019 one.
  const Case cases[] = {{{0.49925f, 0.4997f, 0.1f}, 2}, {{0.49935f, 0.4997f, 0.1f}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mult);
    Atom_Orbit_List_Type orbits;
    Set_Atom_Orbit_List(g, cell, atoms_at({c.x}), orbits);
    EXPECT_EQ(orbits.Atom[0].Mult, c.mult);
  }
}

}  // namespace
