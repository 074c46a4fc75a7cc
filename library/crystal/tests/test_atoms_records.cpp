// Atom, magnetic-atom and atoms-in-cell records: defaults, allocation and
// release, copies between the records (capacity guarded) and pair labels.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "crystal/atoms.h"
#include "test_atoms_support.h"

namespace {

using namespace tavelox::atoms;

// The state a record must have before anyone fills it. Several routines lean on these values: the
// report lists no tensor for "isotr" or "none", and prints "None" as the information text. EXPECT
// is used throughout, so one run shows every field that differs.
void expect_default_atom(const Atom_Type& a) {
  EXPECT_TRUE(a.Lab.blank());
  EXPECT_TRUE(a.Chem_Symb.blank());
  EXPECT_TRUE(a.Sfac_Symb.blank());
  EXPECT_EQ(a.Wyck.view(), ".");
  EXPECT_TRUE(a.Active);
  EXPECT_EQ(a.Utype.view(), "none");
  EXPECT_EQ(a.ThType.view(), "isotr");
  EXPECT_EQ(a.Atm_Info.view(), tavelox::textio::padded("None", 40));
  EXPECT_EQ(a.Z, 0);
  EXPECT_EQ(a.Mult, 0);
  EXPECT_EQ(a.Occ, 0.0f);
  EXPECT_EQ(a.Biso, 0.0f);
  EXPECT_EQ(a.NVar, 0);
  for (float v : a.X) EXPECT_EQ(v, 0.0f);
  for (float v : a.U) EXPECT_EQ(v, 0.0f);
  for (float v : a.Var_Free) EXPECT_EQ(v, 0.0f);
  for (int v : a.Var_Free_Code) EXPECT_EQ(v, 0);
}

TEST(AtomList, AllocateGivesDefaultRecords) {
  Atom_List_Type list;
  // Neither 0 nor -1, so the call has to write the status itself for the check to pass.
  int status = 99;
  Allocate_Atom_List(3, list, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(list.Num_Atoms, 3);
  ASSERT_EQ(list.Atom.size(), 3u);
  for (const auto& a : list.Atom) expect_default_atom(a);

  // A new allocation replaces the old array with fresh records.
  list.Atom[0].Lab = "Fe1";
  Allocate_Atom_List(0, list, &status);
  EXPECT_EQ(list.Num_Atoms, 0);
  EXPECT_TRUE(list.Atom.empty());
  EXPECT_EQ(status, 0);
}

TEST(AtomList, NegativeCountIsStoredWithNoRecords) {
  Atom_List_Type list;
  Allocate_Atom_List(-2, list);
  // The count is stored as given and only the array is held at zero. A loop over Num_Atoms must
  // therefore compare as signed; cast to an unsigned type, -2 would become a huge bound.
  EXPECT_EQ(list.Num_Atoms, -2);
  EXPECT_TRUE(list.Atom.empty());
}

TEST(AtomList, StorageThatCannotBeObtainedGivesEmptyListAndStatus) {
  Atom_List_Type list;
  Allocate_Atom_List(2, list);
  int status = 0;
  // The three 25-entry arrays alone take 300 bytes a record, so this asks for more than 600 GB.
  // The failure must come back as status -1 and not as an exception, and the two records from
  // before are given up.
  Allocate_Atom_List(INT_MAX, list, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(list.Num_Atoms, 0);
  EXPECT_TRUE(list.Atom.empty());
}

TEST(AtomList, FreeKeepsTheCountAndDuplicateIsIndependent) {
  Atom_List_Type src;
  Allocate_Atom_List(2, src);
  src.Atom[1].Lab = "O2";
  src.Atom[1].X = {0.1f, 0.2f, 0.3f};
  Atom_List_Type dup;
  // A target larger than the source shows that the copy fits the array to the source, from 5 down
  // to 2, and does not just overwrite its first elements.
  Allocate_Atom_List(5, dup);
  Duplicate_Atom_List(src, dup);
  ASSERT_EQ(dup.Num_Atoms, 2);
  ASSERT_EQ(dup.Atom.size(), 2u);
  EXPECT_EQ(dup.Atom[1].Lab, "O2");
  src.Atom[1].Lab = "N2";
  EXPECT_EQ(dup.Atom[1].Lab, "O2");

  // After a free the count and the array disagree, so the array's size has to be checked before a
  // record is touched.
  Free_Atom_List(src);
  EXPECT_EQ(src.Num_Atoms, 2);
  EXPECT_TRUE(src.Atom.empty());
  // A freed source still claims two atoms: the copy holds defaults, not a read past the array.
  Duplicate_Atom_List(src, dup);
  ASSERT_EQ(dup.Atom.size(), 2u);
  expect_default_atom(dup.Atom[1]);
}

TEST(AtomList, UEquivOfIsotropicTensorOnOrthogonalCell) {
  const tavelox::cell::Cell_Type cell = atomstest::cell_of(4.0f, 5.0f, 6.0f, 90, 90, 90);
  Atom_List_Type list;
  Allocate_Atom_List(1, list);
  list.Atom[0].U = {0.02f, 0.02f, 0.02f, 0, 0, 0};
  // If the tensor were converted as a B, the result would be 0.02 / 78.957 = 0.00025, far outside
  // the tolerance. The caller must hold U values before calling.
  list.Atom[0].Utype = "b_ij";  // the kind is not looked at
  Set_Atoms_U_Equiv(cell, list);
  EXPECT_NEAR(list.Atom[0].U_Equiv, 0.02f, 1e-7f);
}

TEST(MagneticAtomList, DefaultsAndOptionalField) {
  MAtom_List_Type list;
  Allocate_Magnetic_Atom_List(2, list);
  EXPECT_EQ(list.Natoms, 2);
  EXPECT_FALSE(list.Suscept);
  EXPECT_EQ(list.MagField, 0.0f);
  EXPECT_EQ(list.Dir_MField, (tavelox::Vec3<float>{0, 0, 1}));
  ASSERT_EQ(list.Atom.size(), 2u);
  for (const auto& a : list.Atom) {
    // Unlike an ordinary atom, which starts with Mult 0 and the information "None", a magnetic
    // atom starts with 1 and a blank text.
    EXPECT_EQ(a.Mult, 1);
    EXPECT_EQ(a.Chi_Type.view(), "none ");
    EXPECT_TRUE(a.Atm_Info.blank());
    EXPECT_EQ(a.Wyck.view(), ".");
    EXPECT_EQ(a.N_Fourier, 0);
    EXPECT_EQ(a.Var_Free_Code[24], 0);
  }
  // Passing a field switches Suscept on and sets its strength and direction; the call without one
  // leaves it off with the direction along z.
  Allocate_Magnetic_Atom_List(1, list, 2.5f, tavelox::Vec3<float>{1, 0, 0});
  EXPECT_TRUE(list.Suscept);
  EXPECT_EQ(list.MagField, 2.5f);
  EXPECT_EQ(list.Dir_MField, (tavelox::Vec3<float>{1, 0, 0}));
  Free_Magnetic_Atom_List(list);
  EXPECT_EQ(list.Natoms, 1);
  EXPECT_TRUE(list.Atom.empty());
}

TEST(AtomsInCell, AllocationSizes) {
  struct Case {
    int nasu, mul;
    float dmax;
    int n, cap;
  };
  // 0.74048*(3.3/1.1)^3 = 19.99 -> 20 < 32; (6.6/1.1)^3*0.74048 = 159.94 -> 160.
  const Case cases[] = {{4, 8, 3.3f, 32, 32}, {1, 4, 6.6f, 4, 160}, {0, 8, 3.3f, 0, 20}, {-1, 3, 1.0f, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nasu << " x " << c.mul << " dmax " << c.dmax);
    Atoms_In_Cell_Type t;
    Allocate_Atoms_In_Cell(c.nasu, c.mul, c.dmax, t);
    EXPECT_EQ(t.Num_Atoms, c.n);
    EXPECT_EQ(t.Lab.size(), static_cast<std::size_t>(c.n));
    EXPECT_EQ(t.XYZ.size(), static_cast<std::size_t>(c.n));
    EXPECT_EQ(t.Var_Free.size(), static_cast<std::size_t>(c.n));
    EXPECT_EQ(t.Neighb.size(), static_cast<std::size_t>(c.n));
    EXPECT_EQ(Neighbour_Capacity(t), c.cap);
    // Both distance arrays are flat, with one row of cap entries per atom: 4 * 160 = 640 in the
    // second case. The capacity is thus the row length for indexing.
    EXPECT_EQ(t.Dist_List.size(), static_cast<std::size_t>(c.n * c.cap));
    EXPECT_EQ(t.Dist_Label.size(), static_cast<std::size_t>(c.n * c.cap));
  }
}

TEST(AtomsInCell, ReallocationKeepsLargerArraysAndReplacesSmallerOnes) {
  Atoms_In_Cell_Type t;
  Allocate_Atoms_In_Cell(4, 8, 3.3f, t);
  t.Lab[3] = "X";
  t.Num_Dist = 7;
  Allocate_Atoms_In_Cell(2, 2, 3.3f, t);  // smaller: arrays kept, contents cleared
  // Num_Atoms follows the request, 2 * 2 = 4, while the arrays keep their 32 entries. The array
  // size tells the room and the count tells what is in use.
  EXPECT_EQ(t.Num_Atoms, 4);
  EXPECT_EQ(t.Lab.size(), 32u);
  EXPECT_TRUE(t.Lab[3].blank());
  // Num_Dist is not reset by an allocation, so its value says nothing about the cleared arrays.
  EXPECT_EQ(t.Num_Dist, 7);
  Allocate_Atoms_In_Cell(8, 8, 3.3f, t);  // larger without a free: room for every atom
  EXPECT_EQ(t.Num_Atoms, 64);
  EXPECT_EQ(t.Lab.size(), 64u);
  EXPECT_EQ(t.Charge.size(), 64u);
  EXPECT_EQ(Neighbour_Capacity(t), 64);
  Free_Atoms_In_Cell(t);
  EXPECT_EQ(t.Num_Atoms, 64);
  EXPECT_TRUE(t.Lab.empty());
  EXPECT_TRUE(t.Dist_Label.empty());
  Allocate_Atoms_In_Cell(10, 8, 3.3f, t);
  EXPECT_EQ(t.Moment.size(), 80u);
  // 80 atoms raise the capacity from the estimate of 20 to 80, so the flat array has 80 * 80
  // entries.
  EXPECT_EQ(t.Dist_List.size(), 6400u);
}

TEST(AtomsInCell, OversizedTableIsRefused) {
  Clear_Error_Atoms();
  Atoms_In_Cell_Type t;
  // The product of the two counts is about 4.6e18 and does not fit a 32-bit int, so the size has
  // to be judged in wider arithmetic before any array is made.
  Allocate_Atoms_In_Cell(INT_MAX, INT_MAX, 1.0e6f, t);
  EXPECT_TRUE(Atoms_Error);
  EXPECT_EQ(t.Num_Atoms, 0);
  EXPECT_TRUE(t.Lab.empty());
  Clear_Error_Atoms();
  EXPECT_FALSE(Atoms_Error);
  EXPECT_TRUE(Atoms_Error_Text.blank());
}

TEST(AtomsInCell, CopiesToAndFromAList) {
  Atoms_In_Cell_Type t;
  Allocate_Atoms_In_Cell(3, 1, 1.0f, t);
  for (int i = 0; i < 3; ++i) {
    t.Lab[static_cast<std::size_t>(i)] = "Cu" + std::to_string(i + 1) + "_1";
    t.XYZ[static_cast<std::size_t>(i)] = {0.1f * static_cast<float>(i), 0.5f, 0.25f};
    t.Charge[static_cast<std::size_t>(i)] = 2.0f;
    t.Moment[static_cast<std::size_t>(i)] = 0.5f;
    t.Var_Free[static_cast<std::size_t>(i)][9] = 9.0f;
  }
  Atom_List_Type list;
  Allocate_Atom_List(3, list);
  // Values set beforehand show what the copy does to fields the table does not supply: Biso and Z
  // are reset to 0, Sfac_Symb survives.
  list.Atom[1].Biso = 4.0f;
  list.Atom[1].Z = 29;
  list.Atom[1].Sfac_Symb = "CU2+";
  Clear_Error_Atoms();
  Atoms_In_Cell_To_List(t, list);
  EXPECT_FALSE(Atoms_Error);
  const Atom_Type& a = list.Atom[1];
  EXPECT_EQ(a.Lab, "Cu2_1");
  // The symbol was blank in the list, and the table was given only labels: "Cu" is the leading
  // letters of "Cu2_1".
  EXPECT_EQ(a.Chem_Symb, "Cu");
  EXPECT_FLOAT_EQ(a.X[0], 0.1f);
  EXPECT_EQ(a.Z, 0);
  EXPECT_EQ(a.Mult, 1);
  EXPECT_EQ(a.Occ, 1.0f);
  EXPECT_EQ(a.Biso, 0.0f);
  EXPECT_EQ(a.Charge, 2.0f);
  EXPECT_EQ(a.Moment, 0.5f);
  EXPECT_EQ(a.Var_Free[9], 9.0f);
  EXPECT_EQ(a.Sfac_Symb, "CU2+");  // not a field of the table: kept

  Atoms_In_Cell_Type back;
  Allocate_Atoms_In_Cell(3, 1, 1.0f, back);
  // A charge that differs from the new table's default of 0, so a copy in this direction would
  // show. From table to list, charge and moment are both carried.
  list.Atom[2].Charge = -1.0f;
  Atom_List_To_Atoms_In_Cell(list, back);
  EXPECT_EQ(back.Num_Atoms, 3);
  EXPECT_EQ(back.Lab[2], "Cu3_1");
  EXPECT_EQ(back.XYZ[2], t.XYZ[2]);
  EXPECT_EQ(back.Charge[2], 0.0f);  // charges are not copied this way
  EXPECT_EQ(back.Var_Free[2][9], 9.0f);
}

TEST(AtomsInCell, CopiesNeverWritePastTheReceivingRecord) {
  Atoms_In_Cell_Type t;
  Allocate_Atoms_In_Cell(5, 1, 1.0f, t);
  Atom_List_Type list;
  Allocate_Atom_List(2, list);
  Clear_Error_Atoms();
  // Five positions into two records: the copy stops at the capacity, raises the error flag and
  // leaves the count at 2, so it never claims more atoms than there are records.
  Atoms_In_Cell_To_List(t, list);
  EXPECT_TRUE(Atoms_Error);
  EXPECT_EQ(list.Num_Atoms, 2);
  EXPECT_EQ(list.Atom.size(), 2u);

  Atom_List_Type big;
  Allocate_Atom_List(9, big);
  Clear_Error_Atoms();
  // The other direction obeys the same rule, with nine atoms offered to a table of five. The flag
  // was cleared just before, so this error is its own.
  Atom_List_To_Atoms_In_Cell(big, t);
  EXPECT_TRUE(Atoms_Error);
  EXPECT_EQ(t.Num_Atoms, 5);
  Clear_Error_Atoms();
}

// A label is always eight characters: two halves of four, each holding the name up to its
// underscore, cut or blank-padded. An empty name gives four blanks, and one without an underscore
// is used whole.
TEST(BondPairs, Labels) {
  struct Case {
    const char* n1;
    const char* n2;
    const char* label;
  };
  const Case cases[] = {
      {"Fe_1  ", "O_12  ", "Fe  O   "}, {"Cu", "O_1", "Cu  O   "},
      {"Fe12_3", "O1_2", "Fe12O1  "},   {"Manganese_1", "Oxygen_2", "MangOxyg"},  // at most four characters per name
      {"", "Si_4", "    Si  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.n1) + " / " + c.n2);
    EXPECT_EQ(Bond_Pair_Label(c.n1, c.n2).view(), c.label);
  }
}

TEST(BondPairs, SamePair) {
  // The text is "Fe  O   ". The cases below show that the two names may come in either order, but
  // that both need an underscore here, although Bond_Pair_Label accepts a name without one.
  const auto pair = Bond_Pair_Label("Fe_1  ", "O_12  ");
  struct Case {
    const char* n1;
    const char* n2;
    bool same;
  };
  const Case cases[] = {
      {"O_1", "Fe_2", true}, {"Fe_3", "O_7", true},  {"Fe", "O_1", false},
      {"Fe_1", "O", false},  {"Fe_1", "N_1", false}, {"Co_1", "O_1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.n1) + " / " + c.n2);
    EXPECT_EQ(Same_Bond_Pair(c.n1, c.n2, pair.view()), c.same);
  }
  // Only the name part takes part: Fe matches a half holding Fe12.
  EXPECT_TRUE(Same_Bond_Pair("Fe_1", "O_2", "Fe12O   "));
  // A pair text shorter than eight characters reads as blank-padded.
  EXPECT_TRUE(Same_Bond_Pair("Fe_1", "_2", "Fe"));
}

}  // namespace
