// Binary atom-list block (byte layout, round trip, truncated and corrupt
// blocks) and the atoms report (golden texts checked against the layout).
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "crystal/atoms.h"
#include "foundations/textio_units.h"
#include "test_atoms_support.h"

namespace {

using namespace tavelox::atoms;
using Bytes = std::vector<std::uint8_t>;

// Builds the value byte by byte with shifts, so the result does not depend on the host's byte
// order and no alignment is needed. Nothing checks the range: off + 3 must lie inside b, which is
// why the layout test asserts the block size before the first call.
std::uint32_t u32_at(const Bytes& b, std::size_t off) {
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
// Reinterprets the four bytes as a float without converting the number, so the comparisons below
// are exact and tie the block to a 32-bit float representation.
float real_at(const Bytes& b, std::size_t off) { return std::bit_cast<float>(u32_at(b, off)); }
// Takes exactly n bytes, padding blanks included. Text in the block has a fixed width and no
// terminator, so the caller must know the field's length.
std::string text_at(const Bytes& b, std::size_t off, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + off), n);
}

// An atom whose every field holds its own value, so that a field written at
// the wrong offset or read into the wrong place shows.
Atom_Type distinct_atom(int seed) {
  // Only some fields depend on the seed: the label, Active, Z, Mult, X, X_Code, Ind_Aux and
  // Atm_Info. The rest are equal in every atom built here, so an entry mix-up shows in the seeded
  // fields alone.
  Atom_Type a;
  const float s = static_cast<float>(seed);
  a.Lab = "Fe" + std::to_string(seed) + "_long_label";
  a.Chem_Symb = "Fe";
  a.Sfac_Symb = "FE3+";
  a.Wyck = "b";
  // Odd seeds give an inactive atom and even seeds an active one, so the pair from two_atoms
  // covers both values of the logical.
  a.Active = seed % 2 == 0;
  a.Z = 26 + seed;
  a.Mult = 4 + seed;
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Seed 1 gives X = 1.1, 1.2, 1.3. The layout test looks for these exact floats, so a change to
    // this formula must be carried over to its expected values.
    a.X[k] = 0.1f * static_cast<float>(i + 1) + s;
    a.X_Std[k] = 0.001f * static_cast<float>(i + 1);
    a.X_Mult[k] = -1.5f * static_cast<float>(i + 1);
    a.X_Code[k] = 100 + i + seed;
  }
  a.Occ = 0.5f;
  a.Occ_Std = 0.01f;
  a.Occ_Mult = 2.0f;
  a.Occ_Code = -3;
  a.Biso = 1.25f;
  a.Biso_Std = 0.05f;
  a.Biso_Mult = 0.25f;
  a.Biso_Code = 17;
  a.Utype = "u_ij";
  a.ThType = "aniso";
  for (int i = 0; i < 6; ++i) {
    const auto k = static_cast<std::size_t>(i);
    a.U[k] = 0.01f * static_cast<float>(i + 1);
    a.U_Std[k] = 0.0001f * static_cast<float>(i + 1);
    // Runs from -2.5 to 2.5 in steps of 1 and never reaches zero, so no element can pass for a
    // default that was left unwritten.
    a.U_Mult[k] = static_cast<float>(i) - 2.5f;
    a.U_Code[k] = 200 + i;
  }
  a.U_Equiv = 0.0123f;
  a.Charge = 3.0f;
  a.Moment = -4.5f;
  // Seed 1 gives -1, -2, -3, -4, -5. Negative integers prove that the sign survives the trip
  // through unsigned bytes.
  for (int i = 0; i < 5; ++i) a.Ind_Aux[static_cast<std::size_t>(i)] = -i - seed;
  a.NVar = 25;
  // Fills all 25 entries, matching NVar. The last code is 1000 + 24 = 1024, which the layout test
  // reads to pin the end of that array.
  for (int i = 0; i < 25; ++i) {
    const auto k = static_cast<std::size_t>(i);
    a.Var_Free[k] = static_cast<float>(i) * 0.5f;
    a.Var_Free_Mult[k] = static_cast<float>(i) * -0.25f;
    a.Var_Free_Code[k] = 1000 + i;
  }
  a.Atm_Info = "from the refinement of run " + std::to_string(seed);
  return a;
}

// The first atom is inactive and the second active. Entry 0 starts at byte 4 of a block and entry
// 1 at byte 603; the size and truncation figures in the tests below follow from this list.
Atom_List_Type two_atoms() {
  Atom_List_Type list;
  Allocate_Atom_List(2, list);
  list.Atom[0] = distinct_atom(1);
  list.Atom[1] = distinct_atom(2);
  return list;
}

// The atom as the block carries it: Wyck is not in it and reads back as ".".
Atom_Type as_read(Atom_Type a) {
  // Applied to the expected atom before a comparison. Without it each round trip would differ in
  // Wyck, which distinct_atom sets to "b" so that the loss is visible.
  a.Wyck = ".";
  return a;
}

TEST(AtomListBinary, ByteLayoutOfTwoAtoms) {
  const Atom_List_Type list = two_atoms();
  Bytes b;
  Write_Atom_List_Binary(list, b);
  // 1202 = 4 bytes of count + 2 entries of 599 bytes. ASSERT stops the test here on another size,
  // because the reads below index the vector unchecked.
  ASSERT_EQ(b.size(), 1202u);
  EXPECT_EQ(u32_at(b, 0), 2u);
  const std::size_t e = 4;  // first entry
  // The label has 14 characters and the field 20, so the comparison also covers the six padding
  // blanks.
  EXPECT_EQ(text_at(b, e + 0, 20), tavelox::textio::padded("Fe1_long_label", 20));
  EXPECT_EQ(text_at(b, e + 20, 2), "Fe");
  EXPECT_EQ(text_at(b, e + 22, 4), "FE3+");
  EXPECT_EQ(u32_at(b, e + 26), 0u);                 // atom 1 inactive
  // 599 is the distance from one entry to the next, so this is the same field in the second atom.
  // It also proves that entries follow each other without padding.
  EXPECT_EQ(u32_at(b, e + 599 + 26), 0xFFFFFFFFu);  // atom 2 active: all bits set
  EXPECT_EQ(u32_at(b, e + 30), 27u);
  EXPECT_EQ(u32_at(b, e + 34), 5u);
  EXPECT_EQ(real_at(b, e + 38), 1.1f);
  // Third element of X: 38 + 2 * 4 = 46. Checking the first and the last element fixes the array's
  // length, and the next array, X_Std, begins at 50.
  EXPECT_EQ(real_at(b, e + 46), 1.3f);
  EXPECT_EQ(real_at(b, e + 50), 0.001f);
  EXPECT_EQ(real_at(b, e + 62), -1.5f);
  EXPECT_EQ(u32_at(b, e + 74), 101u);
  EXPECT_EQ(real_at(b, e + 86), 0.5f);
  EXPECT_EQ(static_cast<std::int32_t>(u32_at(b, e + 98)), -3);
  EXPECT_EQ(real_at(b, e + 102), 1.25f);
  EXPECT_EQ(u32_at(b, e + 114), 17u);
  EXPECT_EQ(text_at(b, e + 118, 4), "u_ij");
  EXPECT_EQ(text_at(b, e + 122, 5), "aniso");
  // The five-character text before it ends at 127, so every number from here on sits at an offset
  // that is not a multiple of four. Copying a compiler-aligned struct would not give this layout.
  EXPECT_EQ(real_at(b, e + 127), 0.01f);
  EXPECT_EQ(real_at(b, e + 151), 0.0001f);
  // U_Equiv comes between U_Std and U_Mult: 151 + 6 * 4 = 175, and U_Mult follows at 179. The
  // order in the block therefore has to be kept as it is, even where it splits the group of tensor
  // arrays.
  EXPECT_EQ(real_at(b, e + 175), 0.0123f);
  EXPECT_EQ(real_at(b, e + 179), -2.5f);
  EXPECT_EQ(u32_at(b, e + 203), 200u);
  EXPECT_EQ(real_at(b, e + 227), 3.0f);
  EXPECT_EQ(real_at(b, e + 231), -4.5f);
  // Element 1 of Ind_Aux for seed 1: -1 - 1 = -2. The cast brings back the sign that u32_at drops.
  EXPECT_EQ(static_cast<std::int32_t>(u32_at(b, e + 235 + 4)), -2);
  EXPECT_EQ(u32_at(b, e + 255), 25u);
  EXPECT_EQ(real_at(b, e + 259 + 4), 0.5f);
  EXPECT_EQ(real_at(b, e + 359 + 4), -0.25f);
  // Element 24, the last code: 24 * 4 = 96 bytes into the array. The array ends at 459 + 100 =
  // 559, where the final text field starts.
  EXPECT_EQ(u32_at(b, e + 459 + 96), 1024u);
  // 563 is counted from the start of the block: 4 + 559. The 40 characters close the entry at 559
  // + 40 = 599.
  EXPECT_EQ(text_at(b, 563, 40), tavelox::textio::padded("from the refinement of run 1", 40));
  // Little-endian: the lowest byte first.
  EXPECT_EQ(b[e + 30], 27);
  EXPECT_EQ(b[e + 31], 0);
}

TEST(AtomListBinary, RoundTripAndAppendedBlocks) {
  const Atom_List_Type list = two_atoms();
  // A leading byte that belongs to no block shows that the writer appends to the vector and does
  // not clear it. Reading therefore starts at position 1.
  Bytes b = {0xAA};  // the block goes at the current position
  Write_Atom_List_Binary(list, b);
  Atom_List_Type one;
  Allocate_Atom_List(1, one);
  one.Atom[0] = distinct_atom(7);
  Write_Atom_List_Binary(one, b);
  std::size_t pos = 1;
  bool ok = false;
  Atom_List_Type back;
  Read_Atom_List_Binary(back, b, pos, ok);
  EXPECT_TRUE(ok);
  // 1 + 1202 = 1203, the start of the second block. The reader must leave pos exactly there, since
  // the next call continues from it.
  EXPECT_EQ(pos, 1203u);
  ASSERT_EQ(back.Num_Atoms, 2);
  ASSERT_EQ(back.Atom.size(), 2u);
  EXPECT_EQ(back.Atom[0], as_read(list.Atom[0]));
  EXPECT_EQ(back.Atom[1], as_read(list.Atom[1]));
  // Reads into the list that still holds two atoms, so the count of the second block has to
  // replace the old one. This block is 4 + 599 = 603 bytes and ends the data.
  Read_Atom_List_Binary(back, b, pos, ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(back.Num_Atoms, 1);
  EXPECT_EQ(back.Atom[0], as_read(one.Atom[0]));
  EXPECT_EQ(pos, b.size());
}

TEST(AtomListBinary, EmptyListIsTheCountAlone) {
  Atom_List_Type empty;
  Bytes b;
  Write_Atom_List_Binary(empty, b);
  EXPECT_EQ(b, (Bytes{0, 0, 0, 0}));
  // Starts with two records so that the effect of a zero count on a filled list can be seen: the
  // count drops to 0 while the records stay. Code that uses the list must go by Num_Atoms and not
  // by the array's size.
  Atom_List_Type back = two_atoms();
  std::size_t pos = 0;
  bool ok = false;
  Read_Atom_List_Binary(back, b, pos, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.Num_Atoms, 0);
  EXPECT_EQ(back.Atom.size(), 2u);  // the array is left as it was
}

// The writer stores the number of records it can really write. Had it stored Num_Atoms here, the
// block would announce two entries that do not follow.
TEST(AtomListBinary, CountBeyondTheArrayWritesOnlyWhatExists) {
  Atom_List_Type list = two_atoms();
  Free_Atom_List(list);  // the count 2 survives, the records do not
  Bytes b;
  Write_Atom_List_Binary(list, b);
  EXPECT_EQ(b, (Bytes{0, 0, 0, 0}));
}

// The reader's rule for bad input: ok becomes false, the count covers only complete entries, and
// the position stays within the block. Each case changes one thing in a good two-atom block, apart
// from the one cut inside its count.
TEST(AtomListBinary, DamagedBlocks) {
  Bytes good;
  Write_Atom_List_Binary(two_atoms(), good);
  struct Case {
    const char* name;
    Bytes block;
    bool ok;
    int atoms;
  };
  // Leaves 1102 bytes. The first entry ends at 603 and is whole; the second has 499 of its 599
  // bytes and must not be counted.
  Bytes truncated(good.begin(), good.end() - 100);
  Bytes no_count = {2, 0};
  Bytes more = good;
  // The count now claims five atoms while two follow. The two complete ones are kept, and the
  // shortfall is reported through ok.
  more[0] = 5;
  Bytes huge = good;
  // Little-endian 0x7FFFFFFF, the largest 32-bit signed integer. Unlike the count of 5, it makes
  // the reader refuse the block as a whole, with no atoms taken.
  huge[0] = 0xFF, huge[1] = 0xFF, huge[2] = 0xFF, huge[3] = 0x7F;
  Bytes negative = good;
  // 0xFFFFFFFE reads as -2 in a signed 32-bit integer. It ends as zero atoms and is not stored as
  // a negative count.
  negative[0] = 0xFE, negative[1] = 0xFF, negative[2] = 0xFF, negative[3] = 0xFF;
  const Case cases[] = {
      {"second entry cut", truncated, false, 1}, {"count cut", no_count, false, -1},
      {"count beyond the data", more, false, 2}, {"count far beyond any list", huge, false, 0},
      {"negative count", negative, false, 0},
  };
  const Atom_List_Type want = two_atoms();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Atom_List_Type back;
    // A marker no successful read would leave. In the "count cut" case it must still be there
    // afterwards: without a full count the reader does not touch Num_Atoms.
    back.Num_Atoms = -1;
    std::size_t pos = 0;
    bool ok = true;
    Read_Atom_List_Binary(back, c.block, pos, ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(back.Num_Atoms, c.atoms);
    EXPECT_LE(pos, c.block.size());
    // Guards against sizing the array from the claimed count: even with 5 or 0x7FFFFFFF in the
    // header, no more records may appear than the data holds.
    EXPECT_LE(back.Atom.size(), 2u);
    // Goes over the array and not over Num_Atoms, so a half-read record left behind the counted
    // ones would be caught too.
    for (std::size_t i = 0; i < back.Atom.size(); ++i) EXPECT_EQ(back.Atom[i], as_read(want.Atom[i]));
  }
  // A position past the data is a missing count, not a read past it.
  Atom_List_Type back;
  // Size minus position would wrap to a huge unsigned number here, so a check of the remaining
  // bytes has to allow for a position beyond the end.
  std::size_t pos = good.size() + 10;
  bool ok = true;
  Read_Atom_List_Binary(back, good, pos, ok);
  EXPECT_FALSE(ok);
}

TEST(AtomListBinary, LogicalIsTestedOnTheLowestBit) {
  Bytes b;
  Atom_List_Type one;
  Allocate_Atom_List(1, one);
  Write_Atom_List_Binary(one, b);
  // Offset 30: the count's 4 bytes plus the 26 bytes of text that open the entry. This is the
  // lowest byte of the logical.
  const std::size_t active = 4 + 26;
  // The value 2 is the telling case: not zero, yet false, because its lowest bit is clear. A plain
  // comparison with zero would call it true.
  const std::pair<std::uint8_t, bool> cases[] = {{1, true}, {2, false}, {0xFF, true}, {0, false}};
  for (const auto& [byte, want] : cases) {
    SCOPED_TRACE(static_cast<int>(byte));
    b[active] = byte;
    // Clears the upper bytes, which the writer set to 0xFF for the default active atom, so that
    // the byte under test alone decides the result.
    b[active + 1] = b[active + 2] = b[active + 3] = 0;
    Atom_List_Type back;
    std::size_t pos = 0;
    bool ok = false;
    Read_Atom_List_Binary(back, b, pos, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.Atom[0].Active, want);
  }
}

// The FILE overloads must give the same bytes and follow the same rules for damaged data as the
// vector ones, although a stream offers no size up front.
TEST(AtomListBinary, FileRoundTripAndTruncatedFile) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const Atom_List_Type list = two_atoms();
  Write_Atom_List_Binary(list, f);
  EXPECT_EQ(std::ftell(f), 1202L);
  // C requires a repositioning call between writing and reading on the same stream; here it also
  // brings the reader back to the first byte.
  std::rewind(f);
  Atom_List_Type back;
  bool ok = false;
  Read_Atom_List_Binary(back, f, ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(back.Num_Atoms, 2);
  EXPECT_EQ(back.Atom[1], as_read(list.Atom[1]));
  std::fclose(f);

  f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Bytes b;
  Write_Atom_List_Binary(list, b);
  b[3] = 0x10;  // count 268435458: far more than the file holds
  // Drops the last five bytes: 1197 are written, so the second entry has 594 of its 599 bytes.
  std::fwrite(b.data(), 1, b.size() - 5, f);
  std::rewind(f);
  Read_Atom_List_Binary(back, f, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(back.Num_Atoms, 0);  // beyond the largest list: nothing is read
  std::rewind(f);
  b[3] = 0;
  // Writes the same 1197 bytes over the old ones, so the file differs from the previous attempt
  // only in the repaired count. The first entry is now read, and the second still fails for its
  // missing bytes.
  std::fwrite(b.data(), 1, b.size() - 5, f);
  std::rewind(f);
  Read_Atom_List_Binary(back, f, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(back.Num_Atoms, 1);
  EXPECT_EQ(back.Atom[0], as_read(list.Atom[0]));
  std::fclose(f);
}

// ---- Report ---------------------------------------------------------------

Atom_List_Type report_list() {
  // Fields not set here show their defaults in the golden texts: "None" as the information of Cu1,
  // and zero moment and charge for the oxygen.
  Atom_List_Type list;
  Allocate_Atom_List(2, list);
  Atom_Type& a = list.Atom[0];
  a.Lab = "Cu1";
  a.Chem_Symb = "Cu";
  a.X = {0.0f, 0.5f, 0.25f};
  a.Biso = 0.8f;
  a.Occ = 1.0f;
  a.Mult = 4;
  a.Moment = 1.5f;
  a.Charge = 2.0f;
  Atom_Type& b = list.Atom[1];
  // The symbol column starts 11 characters after the label. "O " therefore covers the label's
  // characters 12 and 13, and the last two still show behind it: O1234567890, then "O ", then 34.
  b.Lab = "O12345678901234";  // longer than the column: partly covered
  b.Chem_Symb = "O";
  b.X = {-0.125f, 0.3333f, 0.75f};
  b.Biso = 1.2f;
  b.Occ = 0.5f;
  b.Mult = 8;
  b.Active = false;
  // The trailing blanks are there to be trimmed: the report line must end right after "split
  // site".
  b.Atm_Info = "split site  ";
  return list;
}

TEST(AtomsReport, LevelZero) {
  // An absent level gives the short table, without the Moment, Charge and Active columns.
  const std::string text = atomstest::capture(21, [&] { Write_Atoms_Info(report_list(), std::nullopt, 21); });
  EXPECT_EQ(text, R"(
        Atoms information:
        ------------------

    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult
    ===========================================================================
    Cu1        Cu       0.0000    0.5000    0.2500    0.8000    1.0000        4  None
    O1234567890O 34    -0.1250    0.3333    0.7500    1.2000    0.5000        8  split site
)");
}

// Same list as the short table, now at level 1. An active atom has a blank in the Active column
// and an inactive one a dash, so the flag shows only on the exceptions.
TEST(AtomsReport, LevelOneMarksInactiveAtomsInColumn96) {
  const std::string text = atomstest::capture(21, [&] { Write_Atoms_Info(report_list(), 1, 21); });
  EXPECT_EQ(text, R"(
        Atoms information:
        ------------------

    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult
    ======================================================================================================
    Cu1        Cu       0.0000    0.5000    0.2500    0.8000    1.0000    1.5000    2.0000              4  None
    O1234567890O 34    -0.1250    0.3333    0.7500    1.2000    0.5000    0.0000    0.0000     -        8  split site
)");
  // The four blanks are the row's left margin, so the match begins at the start of the line and
  // line + 95 is its 96th character.
  const std::size_t line = text.find("    O1234");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(text[line + 95], '-');  // column 96
}

TEST(AtomsReport, AnisotropicSectionWithEllipsoid) {
  Atom_List_Type list;
  Allocate_Atom_List(2, list);
  Atom_Type& a = list.Atom[0];
  a.Lab = "Si1";
  a.Chem_Symb = "Si";
  a.ThType = "aniso";
  a.Utype = "u_ij";
  // A diagonal tensor in an orthogonal cell has the axes as eigenvectors and the U_ii as
  // eigenvalues. The R.M.S. column is their square root, for example sqrt(0.02) = 0.14142.
  a.U = {0.01f, 0.02f, 0.04f, 0, 0, 0};
  list.Atom[1].Lab = "O1";  // isotropic: not in the section
  const tavelox::cell::Cell_Type cell = atomstest::cell_of(4.0f, 5.0f, 10.0f, 90, 90, 90);
  // At level 2 the golden text has no coordinate table at all, so O1 does not appear anywhere. The
  // cell is passed by pointer, and the Beta and ellipsoid lines need it.
  const std::string text = atomstest::capture(21, [&] { Write_Atoms_Info(list, 2, 21, &cell); });
  // B = 78.95683 U; beta_ii = 19.739208 U_ii / a_i^2; Uequiv = 0.07/3; Bequiv = 8 pi^2 Uequiv.
  EXPECT_EQ(text, R"(
        Atoms information:
        ------------------



    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23
    =====================================================================================
    Si1        u_ij    0.010000    0.020000    0.040000    0.000000    0.000000    0.000000
               B_ij    0.789568    1.579137    3.158273    0.000000    0.000000    0.000000
               Beta    0.012337    0.015791    0.007896    0.000000    0.000000    0.000000
               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)
                  0.01000          ---(    1.00000    0.00000    0.00000)       0.10000
                  0.02000          ---(    0.00000    1.00000    0.00000)       0.14142
                  0.04000          ---(    0.00000    0.00000    1.00000)       0.20000
               Isotropic temperature factor Uequiv(A**2):   0.0233
               Isotropic temperature factor Bequiv(A**2):   1.8423

)");
}

TEST(AtomsReport, IsotropicEllipsoidInACubicCell) {
  Atom_List_Type list;
  Allocate_Atom_List(1, list);
  list.Atom[0].Lab = "Si1";
  list.Atom[0].ThType = "aniso";
  list.Atom[0].Utype = "u_ij";
  list.Atom[0].U = {0.01f, 0.01f, 0.01f, 0, 0, 0};
  const tavelox::cell::Cell_Type cell = atomstest::cubic_cell(5.0f);
  const std::string text = atomstest::capture(21, [&] { Write_Atoms_Info(list, 0, 21, &cell); });
  // Three equal eigenvalues: the eigenvectors are any orthonormal triple.
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    // Searching from at + 1 steps past the previous hit, so three separate rows are required and
    // one row cannot be counted three times.
    at = text.find("\n                  0.01000          ---(", at + 1);
    ASSERT_NE(at, std::string::npos) << k;
    // Skips the eigenvector, whose digits are not fixed: 40 characters up to and including the
    // bracket, 33 for three numbers and 1 for the closing bracket make 74. The next 14 hold the
    // R.M.S. value, sqrt(0.01) = 0.1.
    EXPECT_EQ(text.substr(at + 74, 14), "       0.10000") << k;
  }
  EXPECT_NE(text.find("Uequiv(A**2):   0.0100\n"), std::string::npos);
  EXPECT_NE(text.find("Bequiv(A**2):   0.7896\n"), std::string::npos);
}

TEST(AtomsReport, OtherKindsAndNonPositiveTensors) {
  Atom_List_Type list;
  Allocate_Atom_List(3, list);
  list.Atom[0].Lab = "B1";
  list.Atom[0].ThType = "aniso";
  list.Atom[0].Utype = "b_ij";
  // 8 pi^2 * 0.01 = 0.7895683, so the line converted to U must read 0.010000 for each diagonal
  // term.
  list.Atom[0].U = {0.78956830f, 0.78956830f, 0.78956830f, 0, 0, 0};
  list.Atom[1].Lab = "Be1";
  // Upper case on purpose: the atom must still be listed, so the kind is matched without regard to
  // case.
  list.Atom[1].ThType = "ANISO";
  list.Atom[1].Utype = "beta";
  // The negative first term gives U_11 = -0.002 * 25 / 19.739 = -0.00253, a negative eigenvalue
  // with no real square root, hence the message looked for below.
  list.Atom[1].U = {-0.002f, 0.004f, 0.004f, 0, 0, 0};
  list.Atom[2].Lab = "N1";
  list.Atom[2].ThType = "aniso";
  list.Atom[2].Utype = "none";  // no tensor kind: not listed
  const tavelox::cell::Cell_Type cell = atomstest::cubic_cell(5.0f);
  const std::string with_cell = atomstest::capture(21, [&] { Write_Atoms_Info(list, 5, 21, &cell); });
  EXPECT_NE(with_cell.find("    B1         b_ij    0.789568"), std::string::npos);
  EXPECT_NE(with_cell.find("               U_ij    0.010000    0.010000    0.010000"), std::string::npos);
  EXPECT_NE(with_cell.find("    Be1        beta   -0.002000    0.004000"), std::string::npos);
  EXPECT_NE(with_cell.find("   -> Matrix U non-positive definite!"), std::string::npos);
  // The blank after the dashes matters. Ordinary eigenvalue rows continue with a bracket, so only
  // a row of the other form can match.
  EXPECT_NE(with_cell.find("          --- "), std::string::npos);
  EXPECT_EQ(with_cell.find("N1"), std::string::npos);
  // Without a cell: no beta, no ellipsoid; a "beta" atom has its line alone.
  const std::string no_cell = atomstest::capture(21, [&] { Write_Atoms_Info(list, 5, 21); });
  EXPECT_EQ(no_cell.find("Beta"), std::string::npos);
  EXPECT_EQ(no_cell.find("U-Eigen"), std::string::npos);
  EXPECT_NE(no_cell.find("    Be1        beta"), std::string::npos);
}

TEST(AtomsReport, NoAtomsAndDefaultUnit) {
  Atom_List_Type empty;
  // An empty list gives this message alone, without the title.
  EXPECT_EQ(atomstest::capture(21, [&] { Write_Atoms_Info(empty, 0, 21); }), "\n  => No atoms provided!\n\n");
  // Without a unit everything goes to standard output.
  const std::string text = atomstest::capture(6, [&] { Write_Atoms_Info(report_list()); });
  EXPECT_NE(text.find("        Atoms information:"), std::string::npos);
  EXPECT_NE(text.find("    Cu1        Cu"), std::string::npos);
}

}  // namespace
