// The space-group report (golden texts checked by hand against its layout:
// labels of 29 characters, i3 counts, f6.3 limits, 100-character two-column
// lines, symbols from column 50, Wyckoff columns 15, 30, 50 and 70), and the
// binary block: round trip, fixed sizes, truncated and oversized input.
#include <gtest/gtest.h>

#include <cstdio>

#include "foundations/textio_units.h"
#include "spacegroups/symmetry_build.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {

// Returns the report as a string: output unit 6 is captured while Write_SpaceGroup_Info runs, and
// no unit is named to the writer (std::nullopt), so its text lands there. The golden test calls
// this in a loop and compares whole texts, so each call has to begin with an empty capture and
// close it again.
std::string report(const SpaceGroup_Type& spg, bool full) {
  textio::open_unit_capture(6);
  Write_SpaceGroup_Info(spg, std::nullopt, full);
  std::string s = textio::captured_text(6);
  textio::close_unit(6);
  return s;
}

// Trailing blanks are part of the layout (100-character lines, 40-character points).
constexpr std::string_view kP1 = R"(

        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:   1
 =>  Hermann-Mauguin Symbol: P 1
 =>             Hall Symbol: P 1
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Triclinic
 =>              Laue Class: -1
 =>             Point Group: 1
 =>         Bravais Lattice: P
 =>          Lattice Symbol: aP
 =>  Reduced Number of S.O.:   1
 =>    General multiplicity:   1
 =>          Centrosymmetry: Acentric
 =>  Generators (exc. -1&L):   0
 =>         Asymmetric unit:  0.000 <= x <=  1.000
                              0.000 <= y <=  1.000
                              0.000 <= z <=  1.000

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z
)";

// Trailing blanks are part of the layout (100-character lines, 40-character points).
constexpr std::string_view kC2cFull = R"(

        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:  15
 =>  Hermann-Mauguin Symbol: C 2/c
 =>             Hall Symbol: -C 2yc
 =>    Table Setting Choice: b1
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Monoclinic
 =>              Laue Class: 2/m
 =>             Point Group: 2/m
 =>         Bravais Lattice: C
 =>          Lattice Symbol: mC
 =>  Reduced Number of S.O.:   2
 =>    General multiplicity:   8
 =>          Centrosymmetry: Centric (-1 at origin)
 =>  Generators (exc. -1&L):   1
 =>         Asymmetric unit:  0.000 <= x <=  0.500
                              0.000 <= y <=  0.500
                              0.000 <= z <=  0.500
 => Centring vectors:  1
 => Latt( 1): (1/2,1/2,0)                                                                           

 => List of all Symmetry Operators and Symmetry Symbols

 => SYMM(  1): x,y,z                             Symbol: 1
 => SYMM(  2): -x,y,-z+1/2                       Symbol: 2 0,y,1/4
 => SYMM(  3): -x,-y,-z                          Symbol: -1 0,0,0
 => SYMM(  4): x,-y,z+1/2                        Symbol: c x,0,z
 => SYMM(  5): x+1/2,y+1/2,z                     Symbol: t (1/2,1/2,0)
 => SYMM(  6): -x+1/2,y+1/2,-z+1/2               Symbol: 2 (0,1/2,0) 1/4,y,1/4
 => SYMM(  7): -x+1/2,-y+1/2,-z                  Symbol: -1 1/4,1/4,0
 => SYMM(  8): x+1/2,-y+1/2,z+1/2                Symbol: n (1/2,0,1/2) x,1/4,z

 => Special Wyckoff Positions for C 2/c
 
    Multp     Site        Representative Coordinates (centring translations excluded)
      4       e              0,y,1/4             0,-y,3/4                                                    
 
      4       d              1/4,1/4,1/2         3/4,1/4,0                                                   
 
      4       c              1/4,1/4,0           3/4,1/4,1/2                                                 
 
      4       b              0,1/2,0             0,1/2,1/2                                                   
 
      4       a              0,0,0               0,0,1/2                                                     
 
)";

// Trailing blanks are part of the layout (100-character lines, 40-character points).
constexpr std::string_view kFd3mOrigin2 = R"(

        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group: 227
 =>  Hermann-Mauguin Symbol: F d -3 m
 =>             Hall Symbol: -F 4vw 2vw 3
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Cubic
 =>              Laue Class: m-3m
 =>             Point Group: m-3m
 =>         Bravais Lattice: F
 =>          Lattice Symbol: cF
 =>  Reduced Number of S.O.:  24
 =>    General multiplicity: 192
 =>          Centrosymmetry: Centric (-1 at origin)
 =>  Generators (exc. -1&L):   3
 =>         Asymmetric unit: -0.125 <= x <=  0.375
                             -0.125 <= y <=  0.000
                             -0.250 <= z <=  0.000

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z                               => SYMM(  2): x,-y+1/4,-z+1/4
 => SYMM(  3): -x+1/4,y,-z+1/4                     => SYMM(  4): -x+1/4,-y+1/4,z
 => SYMM(  5): y,z,x                               => SYMM(  6): -y+1/4,-z+1/4,x
 => SYMM(  7): y,-z+1/4,-x+1/4                     => SYMM(  8): -y+1/4,z,-x+1/4
 => SYMM(  9): z,x,y                               => SYMM( 10): -z+1/4,x,-y+1/4
 => SYMM( 11): -z+1/4,-x+1/4,y                     => SYMM( 12): z,-x+1/4,-y+1/4
 => SYMM( 13): y,x,z                               => SYMM( 14): -y+1/4,x,-z+1/4
 => SYMM( 15): y,-x+1/4,-z+1/4                     => SYMM( 16): -y+1/4,-x+1/4,z
 => SYMM( 17): z,y,x                               => SYMM( 18): -z+1/4,-y+1/4,x
 => SYMM( 19): -z+1/4,y,-x+1/4                     => SYMM( 20): z,-y+1/4,-x+1/4
 => SYMM( 21): x,z,y                               => SYMM( 22): x,-z+1/4,-y+1/4
 => SYMM( 23): -x+1/4,-z+1/4,y                     => SYMM( 24): -x+1/4,z,-y+1/4

)";

// Trailing blanks are part of the layout (100-character lines, 40-character points).
constexpr std::string_view kP1121nCellChoice2 = R"(

        Information on Space Group: 
        --------------------------- 

 =>   Number of Space group:  14
 =>  Hermann-Mauguin Symbol: P 1 1 21/n
 =>             Hall Symbol: -P 2n
 =>    Table Setting Choice: c2
 =>            Setting Type: IT (Generated from Hermann-Mauguin symbol)
 =>          Crystal System: Monoclinic
 =>              Laue Class: 2/m
 =>             Point Group: 2/m
 =>         Bravais Lattice: P
 =>          Lattice Symbol: mP
 =>  Reduced Number of S.O.:   2
 =>    General multiplicity:   4
 =>          Centrosymmetry: Centric (-1 at origin)
 =>  Generators (exc. -1&L):   1
 =>         Asymmetric unit:  0.000 <= x <=  1.000
                              0.000 <= y <=  1.000
                              0.000 <= z <=  0.250

 => List of S.O. without inversion and lattice centring translations
 => SYMM(  1): x,y,z                               => SYMM(  2): -x+1/2,-y+1/2,z+1/2

)";


// Each report is compared character for character, so a change in blanks, column positions or the
// final newline fails as surely as a wrong symmetry operator.
TEST(WriteSpaceGroupInfo, GoldenTexts) {
  struct Case {
    std::string_view symbol;
    bool full;
    std::string_view golden;
  };
  // The multiplicities in the golden texts follow from reduced operators times 2 for an inversion
  // centre times lattice points: C 2/c has 2 x 2 x 2 = 8, F d -3 m has 24 x 2 x 4 = 192, P 1 1
  // 21/n has 2 x 2 x 1 = 4. Symbols are given here in capitals, while the report prints them in
  // the table's own spelling.
  const Case cases[] = {{"P 1", false, kP1}, {"C 2/c", true, kC2cFull}, {"F D -3 M", false, kFd3mOrigin2},
                        {"P 1 1 21/N", false, kP1121nCellChoice2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    SpaceGroup_Type spg;
    Set_SpaceGroup(c.symbol, spg);
    // A failed build ends the whole test here, so no report is compared for a group that was not
    // built.
    ASSERT_FALSE(Symmetry_Error);
    EXPECT_EQ(report(spg, c.full), c.golden);
  }
}

// Covers the parts of the report that depend on the lattice, the position of the inversion centre
// and the presence of Wyckoff data, by searching for the lines concerned instead of comparing
// whole texts.
TEST(WriteSpaceGroupInfo, CentringSections) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P 1", spg);
  const std::string full = report(spg, true);
  // The full report prints the centring count even when it is zero, followed by a line of 100
  // blanks. The short report of the same group, kP1, has neither.
  EXPECT_NE(full.find(" => Centring vectors:  0\n" + std::string(100, ' ') + "\n"), std::string::npos);
  Set_SpaceGroup("F M -3 M", spg);
  const std::string f = report(spg, true);
  const std::size_t p = f.find(" => Centring vectors:  3\n");
  ASSERT_NE(p, std::string::npos);
  // The heading found at p is 25 characters long with its newline, so the vectors start at p + 25.
  // Three vectors at two per line take two lines of 100 characters plus a newline each, 202 in
  // all. Hence the second vector starts at 50, halfway along the first line, and the third at 101,
  // after the first newline.
  const std::string lines = f.substr(p + 25, 202);
  EXPECT_EQ(lines.substr(0, 100).find(" => Latt( 1): "), 0u);
  EXPECT_EQ(lines.substr(50, 14), " => Latt( 2): ");
  EXPECT_EQ(lines.substr(101, 14), " => Latt( 3): ");
  // An unconventional lattice lists its vectors without the full report.
  Set_SpaceGroup("P", spg, std::vector<std::string>{"x,y,z", "x+1/4,y,z"}, 2, "FIX");
  const std::string z = report(spg, false);
  EXPECT_NE(z.find(" => Non-conventional Centring vectors:  2\n => Latt( 1): (1/4,0,0)"), std::string::npos);
  EXPECT_EQ(z.find("Centre at"), std::string::npos);
  // Origin choice 1 of P n n n has its inversion centre away from the origin, so the report gives
  // the centre's position. The acentric list before it must not produce that line.
  Set_SpaceGroup("P N N N:1", spg);
  EXPECT_NE(report(spg, false).find(" =>               Centre at: (1/4,1/4,1/4)\n"), std::string::npos);
  // A group built from a fixed list of the identity alone has no Wyckoff positions to show, so
  // even the full report leaves out the section and its heading.
  Set_SpaceGroup("P", spg, std::vector<std::string>{"x,y,z"}, 1, "FIX");
  EXPECT_EQ(report(spg, true).find("Wyckoff"), std::string::npos);
}

// The longest fixed list a build accepts: -1 with a lattice of 192 translations
// (i/24, j/8, 0), 384 operators.
std::vector<std::string> longest_fixed_list() {
  // The sign loop is outermost, so the 24 x 8 = 192 pure translations come first and their 192
  // inversion products after them. The first entry, with i = j = 0, is the identity written as
  // x+0/24,y+0/8,z.
  std::vector<std::string> ops;
  for (const char* sign : {"", "-"})
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 8; ++j) {
        // The sign goes before each coordinate and not before the translation: for i = 5, j = 3
        // the two texts are x+5/24,y+3/8,z and -x+5/24,-y+3/8,-z.
        std::string t = std::string(sign) + "x+" + std::to_string(i) + "/24," + sign + "y+" + std::to_string(j) + "/8," + sign + "z";
        ops.push_back(t);
      }
  return ops;
}

// With two operators to a line, 384 of them would need 192 lines. The list ends after 191 lines,
// which hold 2 x 191 = 382 operators, and a message takes the place of the rest.
TEST(WriteSpaceGroupInfo, LongReducedListStopsAtTheLineLimit) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P", spg, longest_fixed_list(), 384, "FIX");
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  ASSERT_EQ(spg.Multiplicity, 384);
  const std::string r = report(spg, false);
  EXPECT_NE(r.find("SYMM(382)"), std::string::npos);
  EXPECT_EQ(r.find("SYMM(383)"), std::string::npos);
  EXPECT_NE(r.find("\n   <= Maximum number of lines exhausted!\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Binary block
// ---------------------------------------------------------------------------

// The record as its block carries it: the generalised Hall symbol and the
// orbit multiplicities are not written, and each orbit's Orbit_Text0 comes
// back as its 40 characters.
SpaceGroup_Type as_in_block(SpaceGroup_Type spg) {
  // The record is taken by value, so the caller's own copy keeps its symbol and multiplicities.
  spg.Generalized_Hall_Symbol.clear();
  for (auto& o : spg.Wyckoff.Orbits) o.Multp = 0;
  // Only the orbits in use are padded. The entries past Num_Orbits are not filled by a read, so
  // they must keep their default text to compare equal with a fresh record.
  for (int j = 0; j < spg.Wyckoff.Num_Orbits; ++j) {
    std::string& t = spg.Wyckoff.Orbits[static_cast<std::size_t>(j)].Orbit_Text0;
    // resize pads a shorter text with blanks and cuts a longer one, giving the fixed width of the
    // block.
    t.resize(40, ' ');
  }
  return spg;
}

// The 465 bytes agree with the offsets worked out in OversizedCountsFail: 331 up to the operator
// count with one lattice vector, then 8, one operator of 98, 24, and 4 for an orbit count of zero.
// A change in any field width must be made in both tests.
TEST(SpaceGroupBinary, P1BlockSize) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P 1", spg);
  std::vector<std::uint8_t> buf;
  Write_SpaceGroup_Binary(spg, buf);
  EXPECT_EQ(buf.size(), 465u);
  // Group number 1 little-endian, then the 20-character symbol.
  EXPECT_EQ(buf[0], 1);
  // The number fills bytes 0 to 3 with the lowest byte first, so the symbol begins at byte 4.
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[4], 'P');
}

TEST(SpaceGroupBinary, RoundTrips) {
  for (std::string_view s : {"P 1", "C 2/c", "F D -3 M", "P 63/M M C", "P N N N:1"}) {
    SCOPED_TRACE(s);
    SpaceGroup_Type spg, back;
    Set_SpaceGroup(s, spg);
    // A symbol is put in on purpose: the block does not carry it, so the record read back must
    // have it empty, as as_in_block expects.
    spg.Generalized_Hall_Symbol = "-P 2";
    std::vector<std::uint8_t> buf;
    Write_SpaceGroup_Binary(spg, buf);
    std::size_t pos = 0;
    bool ok = false;
    Read_SpaceGroup_Binary(back, buf, pos, ok);
    EXPECT_TRUE(ok);
    // The reader must advance pos by exactly one block, or a caller could not find what follows it
    // in the buffer.
    EXPECT_EQ(pos, buf.size());
    EXPECT_EQ(back, as_in_block(spg));

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    Write_SpaceGroup_Binary(spg, f);
    // Two blocks are written back to back. The second reads correctly only if reading the first
    // leaves the file position exactly at its end.
    Write_SpaceGroup_Binary(spg, f);
    // C requires a repositioning call between writing to a stream and reading from it; rewind does
    // this and returns to the first block.
    std::rewind(f);
    SpaceGroup_Type one, two;
    Read_SpaceGroup_Binary(one, f, ok);
    EXPECT_TRUE(ok);
    Read_SpaceGroup_Binary(two, f, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(two, as_in_block(spg));
    std::fclose(f);
  }
}

TEST(SpaceGroupBinary, TruncatedBlocksFail) {
  SpaceGroup_Type spg, back;
  Set_SpaceGroup("C 2/c", spg);
  std::vector<std::uint8_t> buf;
  Write_SpaceGroup_Binary(spg, buf);
  // Every proper prefix is tried, from no bytes up to one byte short, so the cut falls inside each
  // field and on each boundary between fields.
  for (std::size_t n = 0; n < buf.size(); ++n) {
    std::size_t pos = 0;
    // Preset to the opposite of the expected result, so the reader has to set it to false itself.
    bool ok = true;
    Read_SpaceGroup_Binary(back, std::span<const std::uint8_t>(buf.data(), n), pos, ok);
    EXPECT_FALSE(ok) << n;
    EXPECT_LE(pos, n);
  }
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The missing 60 bytes lie within the orbits: C 2/c has five, each with a text of 40 characters
  // at the least, so all the leading counts are still present and the failure comes from the data
  // running out.
  std::fwrite(buf.data(), 1, buf.size() - 60, f);
  std::rewind(f);
  bool ok = true;
  Read_SpaceGroup_Binary(back, f, ok);
  EXPECT_FALSE(ok);
  std::fclose(f);
}

TEST(SpaceGroupBinary, OversizedCountsFail) {
  SpaceGroup_Type spg, back;
  Set_SpaceGroup("C 2/c", spg);
  std::vector<std::uint8_t> good;
  Write_SpaceGroup_Binary(spg, good);
  // Overwrites four bytes with v, lowest byte first, as the block stores its integers. The cast to
  // unsigned keeps the shifts well defined for negative values: -1 becomes four bytes of 0xFF.
  const auto put = [](std::vector<std::uint8_t>& b, std::size_t at, int v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((static_cast<unsigned>(v) >> (8 * i)) & 0xFFu);
  };
  // Offsets of the counts within the C 2/c block. The lattice vector count is at 164; after its
  // two vectors of 12 bytes and the fields behind them the operator count is at 343; eight
  // operators of 98 bytes later the orbit count is at 1159, and the first orbit starts at 1163.
  // They hold for this group only, since the lists before them vary in length.
  const std::size_t at_n = 4 + 20 + 16 + 12 + 5 + 5 + 5 + 90 + 4 + 1 + 2;
  const std::size_t at_m = at_n + 4 + 12 * 2 + 51 + 80 + 4 + 12 + 4;
  const std::size_t at_k = at_m + 8 + 98 * 8 + 24;
  const std::size_t at_p = at_k + 4;
  // Each count is tried with a value too large, and the first two also with a negative one, which
  // a check of the upper limit alone would let through.
  const std::vector<std::pair<std::size_t, int>> bad = {{at_n, 193}, {at_n, -1}, {at_m, 385},
                                                        {at_m, -5},  {at_k, 27}, {at_p, 49}};
  for (const auto& [at, v] : bad) {
    SCOPED_TRACE(std::to_string(at) + " " + std::to_string(v));
    // A new copy for each case keeps to one wrong count at a time, so a refusal can be put down to
    // that count.
    std::vector<std::uint8_t> b = good;
    put(b, at, v);
    std::size_t pos = 0;
    bool ok = true;
    Read_SpaceGroup_Binary(back, b, pos, ok);
    EXPECT_FALSE(ok);
  }
  std::size_t pos = 0;
  bool ok = false;
  // The unaltered block is read into the same record after all the refusals, which shows that they
  // came from the altered counts and that a failed read does not spoil the record for the next
  // one.
  Read_SpaceGroup_Binary(back, good, pos, ok);
  EXPECT_TRUE(ok);
}

TEST(CopySpgNToSpg, IntegralRotationsOnly) {
  SpaceGroupN_Type n;
  n.Group_Number = 2;
  n.HM_Symbol = "P -1";
  n.Multiplicity = 2;
  n.Num_Reduced_Ops = 1;
  n.Ops.resize(2);
  // Entries off by 0.001 and 0.004 count as integral and are rounded, so the copy below holds an
  // exact identity.
  n.Ops[0].Rot = {{{0.999f, 0, 0}, {0, 1, 0}, {0.004f, 0, 1}}};
  n.Ops[1].Rot = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  n.Ops[1].Trans = {0.5f, 0, 0};
  SpaceGroup_Type spg;
  Copy_SpgN_To_Spg(n, spg);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Ops[0].Rot, (Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(spg.Ops[1].Trans[0], 0.5f);
  EXPECT_EQ(spg.Group_Number, 2);
  EXPECT_TRUE(spg.Op_Symbols.empty());
  EXPECT_FALSE(spg.Hexagonal_Axes);
  // Half an integer is too far off to round. The copy must then fail as a whole, and spg, which
  // still holds the earlier successful copy, has to come back with multiplicity 0 and not with the
  // old operators.
  n.Ops[1].Rot[0][1] = 0.5f;
  Copy_SpgN_To_Spg(n, spg);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "No copy was possible for SpgN to Spg");
  EXPECT_EQ(spg.Multiplicity, 0);
}

}  // namespace
}  // namespace tavelox::symmetry
