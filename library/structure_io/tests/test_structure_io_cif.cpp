// CIF items, the CIF structure reader against values read by an independent
// CIF reader (tests/data/structure_io/cif_reference.tsv, scripts/structure_io/cif_reference.py) and
// the CIF writers (write, parse again, compare).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "foundations/textio_numparse.h"
#include "spacegroups/symmetry_optext.h"
#include "structure_io/structure_io.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::lines_of;
using test::operator_set;

// One atom row of the reference table. The fields are double so that the float results of the
// reader are measured against values that carry no rounding of their own type; load_reference
// fills them in the order the row lists them.
struct RefAtom {
  std::string label;
  std::array<double, 3> x{};
  double occ = 0, uiso = 0;
  bool aniso = false;
  std::array<double, 6> u{};
  std::array<double, 6> beta{};  // 2 pi^2 a*_i a*_j U_ij from the reference reader's cell
};
// The expected result for one data block of one file. The pair of file and block is what the test
// passes to the reader, so a file with several data blocks appears here once for each block listed
// in the table.
struct RefBlock {
  std::string file;
  int block = 0;
  // Three lengths, then three angles; the test reaches the angles with an offset of 3.
  std::array<double, 6> cell{};
  int number = 0, m = 0;
  std::vector<std::array<int, 12>> ops;  // rotation rows, then translations in 24ths (0..23)
  std::vector<RefAtom> atoms;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RefBlock. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const RefBlock& b, std::ostream* os) {
  *os << b.file << " block " << b.block << ": group " << b.number << ", " << b.atoms.size() << " atoms";
}

// Turns the table into test parameters. A "block" line opens a record, and the "op" and "atom"
// lines after it are added to the last record opened, so the table must have a block line before
// the first of them. Lines of another kind are passed over.
std::vector<RefBlock> load_reference() {
  std::vector<RefBlock> out;
  std::istringstream in(test::read_text(test::data_path("cif_reference.tsv")));
  std::string line;
  // Takes the next word and converts it as a whole. A word that is no number becomes -999, which
  // lies far from real coordinates and cell values, so it shows up as a failed comparison in the
  // test instead of ending the load.
  auto num = [](std::istringstream& s) {
    std::string w;
    s >> w;
    return textio::parse_double(w).value_or(-999.0);
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "block") {
      RefBlock b;
      s >> b.file;
      b.block = static_cast<int>(num(s));
      for (double& c : b.cell) c = num(s);
      b.number = static_cast<int>(num(s));
      b.m = static_cast<int>(num(s));
      out.push_back(b);
    } else if (kind == "op") {
      std::array<int, 12> op{};
      for (int& v : op) v = static_cast<int>(num(s));
      out.back().ops.push_back(op);
    } else if (kind == "atom") {
      RefAtom a;
      s >> a.label;
      for (double& v : a.x) v = num(s);
      a.occ = num(s);
      a.uiso = num(s);
      // The flag is stored as a number: 1 gives true and 0 gives false. The threshold of 0.5
      // avoids an exact comparison of doubles.
      a.aniso = num(s) > 0.5;
      for (double& v : a.u) v = num(s);
      for (double& v : a.beta) v = num(s);
      out.back().atoms.push_back(a);
    }
  }
  return out;
}

// The fixture has no state; each parameter is one data block, so a failure names the block that
// does not read.
class CifReference : public ::testing::TestWithParam<RefBlock> {};

// The checks go from the parts others depend on to the rest: no error, then cell, group, operators
// and atoms. The cell comes first because the anisotropic values further down are converted with
// the cell just read.
TEST_P(CifReference, ReadsWhatAnIndependentReaderReads) {
  const RefBlock& ref = GetParam();
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(test::data_path(ref.file), cell, spg, atm, "CIF", ref.block);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(cell.Cell_Lengths[k], ref.cell[k], 1e-4);
    EXPECT_NEAR(cell.Cell_Angles[k], ref.cell[k + 3], 1e-3);
  }
  EXPECT_EQ(spg.Multiplicity, ref.m);
  EXPECT_EQ(spg.Group_Number, ref.number);
  // The operators in the file's setting, centred ones included, as the
  // reference lists them.
  std::vector<std::array<int, 12>> ours;
  // Two bounds meet here. The loop may not pass the end of Ops, nor the operators that
  // Multiplicity counts; a negative Multiplicity is raised to 0 first, since converted to size_t
  // it would become a huge number.
  const std::size_t m = std::min(spg.Ops.size(), static_cast<std::size_t>(std::max(spg.Multiplicity, 0)));
  for (std::size_t k = 0; k < m; ++k) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[k];
    std::array<int, 12> o{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) o[3 * i + j] = op.Rot[i][j];
      // Translations become whole 24ths in 0..23, so that 1/3 as a float is exactly 8 and compares
      // without a tolerance. The remainder of a negative number is negative in C++, hence the
      // added 24: -0.5 gives -12, then 12, and 1.0 gives 24, then 0.
      o[9 + i] = ((static_cast<int>(std::lround(24.0 * op.Trans[i])) % 24) + 24) % 24;
    }
    ours.push_back(o);
  }
  std::vector<std::array<int, 12>> want = ref.ops;
  // The two programs may list the operators in different orders. Sorting both lists makes the
  // comparison independent of order, while a missing, extra or doubled operator still shows.
  std::sort(ours.begin(), ours.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ours, want);
  // A fatal check, because the loop below indexes atm.Atom by the number of reference atoms.
  ASSERT_EQ(atm.Num_Atoms, static_cast<int>(ref.atoms.size()));
  // Unlike the operators, the atoms are compared by position, so the reader has to keep them in
  // the order of the reference rows.
  for (std::size_t i = 0; i < ref.atoms.size(); ++i) {
    const RefAtom& r = ref.atoms[i];
    const Atom_Type& a = atm.Atom[i];
    SCOPED_TRACE(r.label);
    EXPECT_EQ(a.Lab.trimmed(), r.label);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.X[k], r.x[k], 1e-6);
    EXPECT_NEAR(a.Occ, r.occ, 1e-5);
    EXPECT_NEAR(a.U_Equiv, r.uiso, 1e-5);
    EXPECT_EQ(a.ThType == "aniso", r.aniso);
    if (r.aniso) {
      EXPECT_EQ(a.Utype, "beta");
      // The reader stores beta, the table also holds U. Converting back with the cell just read
      // tests the stored values in the units of the reference, and the next check then tests beta
      // itself.
      const auto u = cell::Betaij_To_Uij(a.U, cell);
      for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(u[k], r.u[k], 1e-6);
      // Betas are small and spread over several powers of ten, so the tolerance is relative: a
      // value of 0.016 may be off by about 3e-8. The constant 1e-10 serves the components that are
      // zero by symmetry, where a relative tolerance would be zero as well.
      for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(a.U[k], r.beta[k], 2e-6 * std::abs(r.beta[k]) + 1e-10) << k;
    } else {
      // 78.95683 is 8 pi^2, the factor in B = 8 pi^2 U; a U of 0.01 gives a B of 0.7896.
      EXPECT_NEAR(a.Biso, 78.95683 * r.uiso, 1e-4);
    }
  }
}

// The table is read while GoogleTest registers the tests, before a test body runs, so the data
// file has to be reachable at that moment.
INSTANTIATE_TEST_SUITE_P(Fixtures, CifReference, ::testing::ValuesIn(load_reference()),
                         [](const ::testing::TestParamInfo<RefBlock>& p) {
                           // Test names may hold letters, digits and underscores, so the name is
                           // cut at its first dot: block 2 of "abc.cif" becomes "abc_2". Names
                           // must also be unique, so two files that differ only after the first
                           // dot would clash if they shared a block number.
                           std::string n = p.param.file.substr(0, p.param.file.find('.'));
                           return n + "_" + std::to_string(p.param.block);
                         });

// The first line is a comment that contains an item name, which must not be read as the item. The
// lengths stand in the order b, a, c, so each value has to be stored by its name and not by its
// turn.
TEST(CifItems, CellStandardDeviationsAndCommentsNamingItems) {
  const auto lines = lines_of(
      "# _cell_length_a from powder data\n"
      "_cell_length_b 6.0\n_cell_length_a 5.4309(3)\n_cell_length_c ?\n_cell_angle_beta 91.5\n");
  // Both arrays hold a, b, c, alpha, beta, gamma. The deviations are an optional last argument;
  // the range tests below leave it out.
  std::array<float, 6> par{}, sd{};
  // Line positions count from 1, and pos is passed by reference, so a parser can move it. It is
  // set anew before each parser call.
  int pos = 1;
  // The error flag and its text live outside the calls. Clearing them keeps the check below from
  // seeing an error left by an earlier read.
  Clear_Error_FileFormats();
  Parse_Cif_Cell(lines, pos, static_cast<int>(lines.size()), par, &sd);
  EXPECT_FALSE(FileFormats_Error);
  EXPECT_FLOAT_EQ(par[0], 5.4309f);
  // The digits in brackets count in the last decimal place of the value: 5.4309(3) means a
  // deviation of 0.0003.
  EXPECT_NEAR(sd[0], 0.0003f, 1e-8);
  EXPECT_FLOAT_EQ(par[1], 6.0f);
  EXPECT_FLOAT_EQ(par[2], 1.0f);  // unknown: the default
  // Alpha does not occur in the lines at all and gets its default of 90, just as the '?' above
  // gives the default length of 1.
  EXPECT_FLOAT_EQ(par[3], 90.0f);
  EXPECT_FLOAT_EQ(par[4], 91.5f);
}

// A cell value that is no number or outside its physical range is refused,
// naming the item and its line, instead of becoming a cell nobody measured.
TEST(CifItems, CellValuesOutsideTheirRangeAreRefused) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The ends of the ranges are excluded too: a length of 0.0 and an angle of 180 are refused. A
  // '.' is refused as well, while a '?' in the test above falls back to the default. The messages
  // quote the value as written, with its bracketed deviation, as in -90(2).
  const Case cases[] = {
      {"_cell_length_a nan\n", " => _cell_length_a is not a number: 'nan' (line 1)"},
      {"_cell_length_a 5\n_cell_length_b inf\n", " => _cell_length_b is not a number: 'inf' (line 2)"},
      {"_cell_length_a 5\n_cell_length_c .\n", " => _cell_length_c out of range: . (line 2)"},
      {"_cell_length_a -5\n", " => _cell_length_a out of range: -5 (line 1)"},
      {"_cell_length_b 0.0\n", " => _cell_length_b out of range: 0.0 (line 1)"},
      {"_cell_angle_alpha 180\n", " => _cell_angle_alpha out of range: 180 (line 1)"},
      {"_cell_angle_gamma -90(2)\n", " => _cell_angle_gamma out of range: -90(2) (line 1)"},
      {"_cell_angle_beta 1.2.3\n", " => _cell_angle_beta is not a number: '1.2.3' (line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = lines_of(c.text);
    std::array<float, 6> par{};
    int pos = 1;
    // Cleared for each case, since the error of the case before would otherwise satisfy the check
    // of the flag even if this value were accepted.
    Clear_Error_FileFormats();
    Parse_Cif_Cell(lines, pos, static_cast<int>(lines.size()), par);
    EXPECT_TRUE(FileFormats_Error);
    // The expected texts start with a blank, so the trimming here may only take off the padding at
    // the end of the message field.
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.message);
  }
}

TEST(CifItems, WavelengthZFormulaTitleNames) {
  const auto lines = lines_of(
      "_diffrn_radiation_wavelength 1.5406\n_cell_formula_units_Z 4\n_chemical_formula_sum 'C6 H12 O6'\n"
      "_publ_section_title\n;\nCrystal structure of X\n;\n_chemical_name_common 'Silicon'\n");
  const int n = static_cast<int>(lines.size());
  // Each parser searches from pos onwards and may leave it behind the item it found, so pos goes
  // back to 1 before the next call.
  int pos = 1;
  float w = 0;
  Parse_Cif_Wavelength(lines, pos, n, w);
  EXPECT_FLOAT_EQ(w, 1.5406f);
  int z = 0;
  pos = 1;
  Parse_Cif_Z(lines, pos, n, z);
  EXPECT_EQ(z, 4);
  // The caller provides the room: five places of two characters, filled with blanks. The parser
  // reports in ne how many it used, and the strings come back padded to their width.
  std::vector<std::string> sym(5, std::string(2, ' '));
  std::array<float, 5> cnt{};
  int ne = 0;
  pos = 1;
  Parse_Cif_Formula_Sum(lines, pos, n, ne, sym, cnt);
  ASSERT_EQ(ne, 3);
  // Index 1 is the second element of 'C6 H12 O6'. A symbol of one letter keeps the padding blank,
  // hence "H " and not "H".
  EXPECT_EQ(sym[1], "H ");
  EXPECT_FLOAT_EQ(cnt[1], 12.0f);
  std::string title(40, ' ');
  pos = 1;
  Parse_Cif_Title(lines, pos, n, title);
  // The title is a text field between two lines that begin with a semicolon, so the value has to
  // be taken from the line after the opening one, without the semicolons.
  EXPECT_EQ(textio::trim_right(title), "Crystal structure of X");
  std::string name(20, ' ');
  pos = 1;
  Parse_Cif_Chem_Name(lines, pos, n, name);
  EXPECT_EQ(textio::trim_right(name), "Silicon");
}

TEST(CifItems, HermannMauguinSettingMarks) {
  // Left the value as it stands in the file, quotes included; right the symbol handed back. A
  // trailing S1 becomes ":1", R or :R becomes ":R", :H stays, and Z goes away without a mark. A
  // symbol without quotes or blanks passes unchanged, and '?' gives an empty symbol.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'P 21/c'", "P 21/c"},        {"'F d -3 m S1'", "F d -3 m :1"}, {"'P n -3 n Z'", "P n -3 n"},
      {"'R -3 m R'", "R -3 m :R"},   {"'R -3 m :H'", "R -3 m :H"},     {"P21/c", "P21/c"},
      {"?", ""},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    const auto lines = lines_of("_symmetry_space_group_name_H-M " + value + "\n");
    std::string hm(20, ' ');
    int pos = 1;
    Parse_Cif_HM(lines, pos, 1, hm);
    EXPECT_EQ(textio::trim_right(hm), expected);
  }
}

// The loop mixes quoted and bare operators and is broken up by a blank line and a comment, neither
// of which ends it. Only the next loop_ does, so the quoted text in the second loop must not be
// counted.
TEST(CifItems, OperatorLoopRunsToTheEndOfTheLoop) {
  const auto lines = lines_of(
      "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n\n# comment\n'-x, -y, -z'\n-x,y+1/2,-z\n"
      "loop_\n_atom_site_label\n'not an operator'\n");
  // Two places for three operators: the parser has to stop at the end of the room, report the
  // error and leave n at the number stored.
  std::vector<std::string> ops(2, std::string(60, ' '));
  int n = 0, pos = 1;
  Parse_Cif_SymOps(lines, pos, static_cast<int>(lines.size()), n, ops);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(FileFormats_Error) << "a third operator does not fit two places";
  Clear_Error_FileFormats();
  std::vector<std::string> room(10, std::string(60, ' '));
  pos = 1;
  Parse_Cif_SymOps(lines, pos, static_cast<int>(lines.size()), n, room);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(textio::trim_right(room[2]), "-x,y+1/2,-z");
  EXPECT_EQ(pos, 8);
}

TEST(CifReader, ErrorsNameTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The cases also fix the order of the checks. The block with the coordinate 'zz' has no symmetry
  // item either, yet the coordinate is what must be reported. In the last case gamma of 100
  // exceeds alpha + beta = 20, so three axes with these angles cannot exist although each angle is
  // allowed by itself.
  const std::vector<Case> cases = {
      {"data_a\n_cell_length_a 5\n_symmetry_space_group_name_H-M 'P 1'\n", " Error reading atoms"},
      {"data_a\n_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nA 0 0 0\n",
       " => No Space Group/No Symmetry information in this file "},
      {"data_a\n_cell_length_a 5\n_symmetry_space_group_name_H-M 'Q 9 9'\nloop_\n_atom_site_label\n"
       "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nA 0 0 0\n",
       " => The space group could not be built from 'Q 9 9':"},
      {"data_a\n_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nA 0 zz 0\n",
       " Error reading atoms: coordinate 'zz' of atom A (line 8)"},
      // each angle in range, together no cell
      {"data_a\n_cell_length_a 5\n_cell_angle_alpha 10\n_cell_angle_beta 10\n_cell_angle_gamma 100\n"
       "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nA 0 0 0\n",
       " => The cell angles 10.000 10.000 100.000 close no cell (data block 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = lines_of(c.text);
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    // Only the start of the message is compared, because the reader may add detail after it, as
    // with the reason that follows the colon of the 'Q 9 9' case.
    EXPECT_TRUE(FileFormats_Error_Text.trimmed().starts_with(textio::trim_right(c.message))) << FileFormats_Error_Text.trimmed();
  }
  const auto lines = lines_of("data_a\n_cell_length_a 5\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Clear_Error_FileFormats();
  // These lines hold one data block, so a request for the third must be refused with the number of
  // blocks found, instead of reading the last or the first one.
  Read_Cif_Structure(lines, 2, cell, spg, atm, std::nullopt, 3);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " => Data block 3 is not in this file (1 blocks)");
}

// A block with no cell item at all is refused, naming the block (and, read
// as a file, the file): the defaults 1 1 1 90 90 90 would be a cell nobody
// measured. A block giving some of the items keeps the defaults of the others.
TEST(CifReader, BlockWithoutCellIsRefused) {
  const std::string path = test::data_path("cell_missing.cif");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(path, cell, spg, atm, "CIF", 2);
  ASSERT_TRUE(FileFormats_Error);
  // The message field holds 150 characters: a long path is cut there.
  EXPECT_EQ(FileFormats_Error_Text.trimmed(),
            (" => No _cell_length/_cell_angle item in data block nocell (line 11) [" + path + "]").substr(0, 150));
  // No clearing in between: the refusal of block 2 has just set the error flag, so this read has
  // to reset it by itself. It also shows that the fault of one block does not make the rest of the
  // file unreadable.
  Read_Structure_File(path, cell, spg, atm, "CIF", 1);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  // This block gives a length of 5 for a; b and beta are not given and come out as the defaults 1
  // and 90.
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[0], 5.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[1], 1.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Angles[1], 90.0f);

  struct Case {
    const char* text;
    const char* message;
  };
  // The second case has both items, but each as '?', which counts as not given. It also has no
  // data_ line, so there is no block to name and the message gives the range of lines searched.
  const Case cases[] = {
      {"data_x\n_cell_measurement_temperature 293\n", " => No _cell_length/_cell_angle item in data block x (line 1)"},
      {"_cell_length_a ?\n_cell_angle_beta ?\n", " => No _cell_length/_cell_angle item in lines 1 to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = lines_of(c.text);
    std::array<float, 6> par{};
    int pos = 1;
    Clear_Error_FileFormats();
    Parse_Cif_Cell(lines, pos, static_cast<int>(lines.size()), par);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.message);
  }
}

// The dotted data names ('_cell.length_a', '_atom_site.fract_x') are the
// underscore ones spelled otherwise: two files that differ only in that
// spelling read alike, with the values written in them. The group comes from
// the operator loop alone, so the loop's name is read too.
TEST(CifReader, DottedNamesReadAsUnderscoreNames) {
  // The expected operators are parsed from text with the same routine type as the group's own, so
  // that both sides can be compared as operators and not as strings.
  std::vector<symmetry::Symmetry_Op_Type> written;
  for (const char* t : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}) {
    symmetry::Symmetry_Op_Type op;
    symmetry::Read_Symmetry_Op(t, op);
    written.push_back(op);
  }
  // The results of both files are kept, because the last loop compares one file against the other.
  std::array<Cell_Type, 2> cell;
  std::array<SpaceGroup_Type, 2> spg;
  std::array<Atom_List_Type, 2> atm;
  const std::array<const char*, 2> files = {"names_underscore.cif", "names_dotted.cif"};
  for (std::size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(files[f]);
    Read_Structure_File(test::data_path(files[f]), cell[f], spg[f], atm[f], "CIF");
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    const std::array<float, 6> par = {5.5f, 7.2f, 6.1f, 90.0f, 104.8f, 90.0f};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(cell[f].Cell_Lengths[k], par[k]);
      EXPECT_FLOAT_EQ(cell[f].Cell_Angles[k], par[k + 3]);
    }
    // The deviations must survive the change of spelling too; they are what the digits in brackets
    // after a and beta stand for.
    EXPECT_NEAR(cell[f].Cell_Lengths_Std[0], 0.002f, 1e-7);
    EXPECT_NEAR(cell[f].Cell_Angles_Std[1], 0.03f, 1e-6);
    EXPECT_EQ(test::operator_set(spg[f]), test::operator_set(written));
    ASSERT_EQ(atm[f].Num_Atoms, 2);
    const Atom_Type& na = atm[f].Atom[0];
    const Atom_Type& o = atm[f].Atom[1];
    EXPECT_EQ(na.Lab.trimmed(), "Na1");
    EXPECT_EQ(o.Lab.trimmed(), "O2");
    // The element symbol has to lose the number of the label: the atom is O2, its symbol O.
    EXPECT_EQ(textio::trim_right(o.Chem_Symb.view()), "O");
    EXPECT_FLOAT_EQ(na.X[0], 0.2893f);
    EXPECT_FLOAT_EQ(na.X[1], 0.9615f);
    EXPECT_FLOAT_EQ(o.X[2], 0.6906f);
    EXPECT_FLOAT_EQ(na.Occ, 0.839f);  // general position: multiplicity over the general one is 1
    EXPECT_EQ(na.ThType.trimmed(), "aniso");
    // The factor is 8 pi^2 again, so a U of 0.0292 gives a B of about 2.3055.
    EXPECT_NEAR(o.Biso, 78.95683 * 0.0292, 1e-5);
  }
  // The anisotropic values are compared between the two spellings instead of against written
  // numbers, which is possible only after both files are read.
  for (int k = 0; k < 2; ++k)
    for (std::size_t j = 0; j < 6; ++j) EXPECT_FLOAT_EQ(atm[1].Atom[k].U[j], atm[0].Atom[k].U[j]) << k << " " << j;
}

// Every item read by name, in the dotted spelling.
TEST(CifItems, DottedItemNames) {
  struct Case {
    const char* text;
    // A plain function pointer: the lambdas below capture nothing and so convert to it. Each one
    // calls its own parser and turns the result into a string, so that parsers with different
    // outputs can share one loop and one comparison.
    std::string (*read)(std::span<const std::string>);
    const char* expected;
  };
  using Lines = std::span<const std::string>;
  const Case cases[] = {
      {"_symmetry.space_group_name_H-M 'P 1 21/c 1'\n",
       [](Lines l) {
         std::string t(20, ' ');
         int pos = 1;
         Parse_Cif_HM(l, pos, static_cast<int>(l.size()), t);
         return std::string(textio::trim_right(t));
       },
       "P 1 21/c 1"},
      {"_space_group.name_H-M_alt 'P 1 21/c 1'\n",
       [](Lines l) {
         std::string t(20, ' ');
         int pos = 1;
         Parse_Cif_HM(l, pos, static_cast<int>(l.size()), t);
         return std::string(textio::trim_right(t));
       },
       "P 1 21/c 1"},
      {"_symmetry.space_group_name_Hall '-P 2ybc'\n",
       [](Lines l) {
         std::string t(20, ' ');
         int pos = 1;
         Parse_Cif_Hall(l, pos, static_cast<int>(l.size()), t);
         return std::string(textio::trim_right(t));
       },
       "-P 2ybc"},
      {"_space_group.name_Hall '-P 2ybc'\n",
       [](Lines l) {
         std::string t(20, ' ');
         int pos = 1;
         Parse_Cif_Hall(l, pos, static_cast<int>(l.size()), t);
         return std::string(textio::trim_right(t));
       },
       "-P 2ybc"},
      {"loop_\n_symmetry_equiv.pos_as_xyz\nx,y,z\n-x,-y,-z\n",
       [](Lines l) {
         std::vector<std::string> ops(4, std::string(60, ' '));
         int n = 0, pos = 1;
         Parse_Cif_SymOps(l, pos, static_cast<int>(l.size()), n, ops);
         // The count and the second operator together show that the loop was read to its end and
         // in order.
         return std::to_string(n) + " " + std::string(textio::trim_right(ops[1]));
       },
       "2 -x,-y,-z"},
      {"_cell.formula_units_Z 4\n",
       [](Lines l) {
         int z = 0, pos = 1;
         Parse_Cif_Z(l, pos, static_cast<int>(l.size()), z);
         return std::to_string(z);
       },
       "4"},
      {"_chemical_formula.sum 'C6 H12 O6'\n",
       [](Lines l) {
         std::vector<std::string> sym(5, std::string(2, ' '));
         std::array<float, 5> cnt{};
         int ne = 0, pos = 1;
         Parse_Cif_Formula_Sum(l, pos, static_cast<int>(l.size()), ne, sym, cnt);
         // The symbol is two characters wide, so "H " already brings the blank in front of the
         // count: "3 " + "H " + "12" gives "3 H 12".
         return std::to_string(ne) + " " + sym[1] + std::to_string(static_cast<int>(cnt[1]));
       },
       "3 H 12"},
      {"_chemical_name.common 'Silicon'\n",
       [](Lines l) {
         std::string t(20, ' ');
         int pos = 1;
         Parse_Cif_Chem_Name(l, pos, static_cast<int>(l.size()), t);
         return std::string(textio::trim_right(t));
       },
       "Silicon"},
      {"_publ_section.title\n;\nCrystal structure of X\n;\n",
       [](Lines l) {
         std::string t(40, ' ');
         int pos = 1;
         Parse_Cif_Title(l, pos, static_cast<int>(l.size()), t);
         return std::string(textio::trim_right(t));
       },
       "Crystal structure of X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = lines_of(c.text);
    Clear_Error_FileFormats();
    // The parser runs inside this check, so the error flag has to be tested after it.
    EXPECT_EQ(c.read(lines), c.expected);
    EXPECT_FALSE(FileFormats_Error);
  }
}

// A block of cubic BaTiO3 (P m -3 m) whose atom loop has the rows given; the
// loop starts on line 4.
std::string perovskite(const std::string& columns, const std::string& rows) {
  return "data_p\n_cell_length_a 4.0\n_symmetry_space_group_name_H-M 'P m -3 m'\nloop_\n_atom_site_label\n"
         "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n" +
         columns + rows;
}

// A loop short of a value, or a value that is no number where a number
// belongs, is refused naming the loop's line or the item, atom and line:
// read on, one missing occupancy would make the next label an occupancy and
// shift every later value by one column.
TEST(CifReader, ValuesThatDoNotReadAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::string occ = "_atom_site_occupancy\n";
  // Seven items: the label and six components. The loop is appended after the atom rows, so its
  // own line number depends on how many atoms come before it.
  const std::string aniso =
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
      "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
      "_atom_site_aniso_U_23\n";
  // The totals are those of the whole loop: a last row cut to four values gives 6 + 6 + 4 = 16, a
  // first row of five gives 5 + 6 + 6 = 17, and neither divides by 6. The words that are no
  // numbers start with or resemble one ('0.5x', a letter l or O among digits, '0x'), so a parser
  // that stops at the first bad character would accept some of them.
  const std::vector<Case> cases = {
      {"last row cut", perovskite(occ, "Ba1 Ba 0 0 0 1\nTi1 Ti 0.5 0.5 0.5 1\nO1 O 0.5 0.5\n"),
       " => Wrong number of values in the loop of line 4: 16 values for 6 items"},
      {"value missing in a row", perovskite(occ, "Ba1 Ba 0 0 0\nTi1 Ti 0.5 0.5 0.5 1\nO1 O 0.5 0.5 0 1\n"),
       " => Wrong number of values in the loop of line 4: 17 values for 6 items"},
      {"occupancy text", perovskite(occ, "Ba1 Ba 0 0 0 1\nTi1 Ti 0.5 0.5 0.5 0.5x\n"),
       " Error reading atoms: _atom_site_occupancy '0.5x' of atom Ti1 (line 12)"},
      {"Uiso text", perovskite("_atom_site_U_iso_or_equiv\n", "Ba1 Ba 0 0 0 0.0l2\n"),
       " Error reading atoms: _atom_site_U_iso_or_equiv '0.0l2' of atom Ba1 (line 11)"},
      {"Biso text", perovskite("_atom_site_B_iso_or_equiv\n", "Ba1 Ba 0 0 0 O.5\n"),
       " Error reading atoms: _atom_site_B_iso_or_equiv 'O.5' of atom Ba1 (line 11)"},
      {"U13 text",
       perovskite("", "Ba1 Ba 0 0 0\nTi1 Ti 0.5 0.5 0.5\n") + aniso +
           "Ba1 0.01 0.01 0.01 0 0 0\nTi1 0.01 0.01 0.01 0 0x 0\n",
       " Error reading atoms: _atom_site_aniso_U_13 '0x' of atom Ti1 (line 21)"},
      {"aniso loop cut", perovskite("", "Ba1 Ba 0 0 0\n") + aniso + "Ba1 0.01 0.01 0.01 0 0\n",
       " => Wrong number of values in the loop of line 11: 6 values for 7 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = lines_of(c.text);
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.message);
    // A refused block leaves no atoms behind, not even where the atom loop itself was good and
    // only the anisotropic loop failed.
    EXPECT_EQ(atm.Num_Atoms, 0);
  }
}

// Tabs are CIF white space between an item's name and its value as inside a
// loop, and a number may carry a '+'; '?' and '.' stay "not given" (a full
// site, no U).
TEST(CifReader, TabsAndSignedNumbers) {
  // The first atom row is separated by tabs alone, the cell items by one tab, by a mixture of
  // blanks and a tab, and by two tabs. Numbers without a digit before the point, such as .2 and
  // -.3, are included.
  const auto lines = lines_of(
      "data_t\n_cell_length_a\t5.4309\n_cell_length_b \t 6.0\n_cell_length_c\t\t7.0\n_cell_angle_beta\t95\n"
      "_symmetry_space_group_name_H-M\t'P 1 21/c 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_U_iso_or_equiv\n"
      "C1\t+0.1\t.2\t-.3\t+1\t+0.02(1)\nC2 0.5 0 0.5 ? .\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Clear_Error_FileFormats();
  Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[0], 5.4309f);
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[1], 6.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[2], 7.0f);
  EXPECT_FLOAT_EQ(cell.Cell_Angles[1], 95.0f);
  EXPECT_EQ(spg.Group_Number, 14);
  ASSERT_EQ(atm.Num_Atoms, 2);
  EXPECT_FLOAT_EQ(atm.Atom[0].X[0], 0.1f);
  EXPECT_FLOAT_EQ(atm.Atom[0].X[2], -0.3f);
  EXPECT_FLOAT_EQ(atm.Atom[0].Occ, 1.0f);  // general position: Mult/M = 1
  EXPECT_FLOAT_EQ(atm.Atom[0].U_Equiv, 0.02f);
  // The deviation of U is converted like the value: 0.02(1) has a deviation of 0.01, which gives
  // about 0.79 in B.
  EXPECT_NEAR(atm.Atom[0].Biso_Std, 78.95683f * 0.01f, 1e-5f);
  EXPECT_FLOAT_EQ(atm.Atom[1].Occ, 0.5f);  // on an inversion centre, not given: a full site
  EXPECT_FLOAT_EQ(atm.Atom[1].U_Equiv, 0.0f);
}

// A block whose group comes from the items given; one atom at x.
std::string symmetry_block(const std::string& items, const std::string& x = "0.1 0.2 0.3") {
  // The items go in front of the atom loop and have to end with a line break, because loop_
  // follows directly. The angles are not given and take their default of 90, so only the symmetry
  // items differ between the cases.
  return "data_s\n_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n" + items +
         "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nA1 " + x + "\n";
}

// Each operator is quoted, so one written with blanks would still be a single value.
std::string operator_loop(const std::vector<std::string>& ops) {
  std::string t = "loop_\n_space_group_symop_operation_xyz\n";
  for (const std::string& op : ops) t += "'" + op + "'\n";
  return t;
}

// The group a block's symmetry items give. A Hermann-Mauguin item is read as
// one even where the tables lack it ('C 1 1 2' is a twofold along c, C
// centred, never the Hall symbol of a twofold along a); when it does not
// build, the Hall item and then the operator loop give the group; the loop,
// which lists every operator, wins over a symbol that names another group;
// and a loop with a typing error is refused instead of closed into a larger
// group. Operators from gemmi 0.5.7 (find_spacegroup_by_name(...).operations())
// and, for B 1 2 1 and A 2 1 1 which it does not list, by hand: a twofold
// along b (a) with the B (A) centring.
TEST(CifReader, GroupFromTheSymmetryItems) {
  struct Case {
    const char* name;
    std::string items;
    std::vector<std::string> ops;  // expected, empty: refused
    int site_mult = 0;             // of the atom at 0 0 0, 0 for a general atom
  };
  // The four operators of P 21/c, used as the text of a loop and as the expected result.
  const std::vector<std::string> p21c = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  // P n n n origin choice 1 (origin at 222): 0 0 0 is the site 2a; in origin
  // choice 2 (origin at -1) it would be 4 (gemmi 0.5.7 site count).
  const std::vector<std::string> pnnn1 = {"x,y,z",
                                          "-x,-y,z",
                                          "x,-y,-z",
                                          "-x,y,-z",
                                          "-x+1/2,-y+1/2,-z+1/2",
                                          "x+1/2,y+1/2,-z+1/2",
                                          "-x+1/2,y+1/2,z+1/2",
                                          "x+1/2,-y+1/2,z+1/2"};
  // In the cases with a typing error a 1/3 stands for a 1/2. Combined with the inversion,
  // -x,y+1/2,-z+1/3 gives x,-y-1/2,z-1/3, which differs from the listed x,-y+1/2,z+1/2 by a sixth
  // of c. Closing the list would therefore add translations along c that no operator in the file
  // states.
  const std::vector<Case> cases = {
      {"C 1 1 2",
       "_symmetry_space_group_name_H-M 'C 1 1 2'\n",
       {"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,z"}},
      {"B 1 2 1",
       "_symmetry_space_group_name_H-M 'B 1 2 1'\n",
       {"x,y,z", "-x,y,-z", "x+1/2,y,z+1/2", "-x+1/2,y,-z+1/2"}},
      {"A 2 1 1",
       "_symmetry_space_group_name_H-M 'A 2 1 1'\n",
       {"x,y,z", "x,-y,-z", "x,y+1/2,z+1/2", "x,-y+1/2,-z+1/2"}},
      {"unknown symbol, Hall item",
       "_symmetry_space_group_name_H-M 'Q 9 9'\n_space_group_name_Hall 'P 2'\n",
       {"x,y,z", "-x,-y,z"}},
      {"unknown symbol, operator loop", "_symmetry_space_group_name_H-M 'Q 9 9'\n" + operator_loop(p21c), p21c},
      {"loop of another origin", "_symmetry_space_group_name_H-M 'P n n n S'\n" + operator_loop(pnnn1), pnnn1, 2},
      {"loop with a typing error", operator_loop({"x,y,z", "-x,y+1/2,-z+1/3", "-x,-y,-z", "x,-y+1/2,z+1/2"}), {}},
      {"symbol and loop with a typing error",
       "_symmetry_space_group_name_H-M 'Q 9 9'\n" +
           operator_loop({"x,y,z", "-x,y+1/2,-z+1/3", "-x,-y,-z", "x,-y+1/2,z+1/2"}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The origin can only be told from a special site, so those cases put the atom at 0 0 0;
    // elsewhere a general position is used, where the multiplicity is that of the group.
    const auto lines = lines_of(symmetry_block(c.items, c.site_mult > 0 ? "0 0 0" : "0.1 0.2 0.3"));
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    // An empty list means the block must be refused. The group is not looked at then, so the case
    // ends here.
    if (c.ops.empty()) {
      EXPECT_TRUE(FileFormats_Error);
      EXPECT_TRUE(FileFormats_Error_Text.trimmed().starts_with(" => The space group could not be built from"))
          << FileFormats_Error_Text.trimmed();
      continue;
    }
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    // The symmetry code has an error flag of its own. Some cases first try a symbol that does not
    // build and then succeed with another item; the failed attempt must not leave this flag set.
    ASSERT_FALSE(symmetry::Symmetry_Error) << symmetry::Symmetry_Error_Text.trimmed();
    SpaceGroup_Type want;
    want.Multiplicity = static_cast<int>(c.ops.size());
    for (const std::string& t : c.ops) {
      symmetry::Symmetry_Op_Type op;
      symmetry::Read_Symmetry_Op(t, op);
      want.Ops.push_back(op);
    }
    EXPECT_EQ(operator_set(spg), operator_set(want));
    ASSERT_EQ(atm.Num_Atoms, 1);
    // This also separates the two origins of P n n n: the atom at 0 0 0 has multiplicity 2 in the
    // setting of the loop.
    EXPECT_EQ(atm.Atom[0].Mult, c.site_mult > 0 ? c.site_mult : spg.Multiplicity);
  }
}

// B columns instead of U: an isotropic B stays as written (U = B / 8 pi^2) and
// anisotropic B_ij give beta_ij = B_ij a*_i a*_j / 4, here with a* = 1/a (all
// angles 90). Sites of P n m a: Ca1 on the mirror, Ti1 on an inversion centre.
TEST(CifReader, BColumnsAndAnisotropicBLoop) {
  // The anisotropic loop lists O1 before Ca1 and leaves Ti1 out. Its rows must therefore be
  // matched to the atoms by label and not by position, and Ti1 must stay isotropic.
  const auto lines = lines_of(
      "data_b\n_cell_length_a 5.5\n_cell_length_b 6.5\n_cell_length_c 7.5\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_name_H-M_alt 'P n m a'\nloop_\n_atom_site_label\n"
      "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n_atom_site_occupancy\n"
      "Ca1 0.1 0.25 0.3 0.95(4) 1\nTi1 0 0 0.5 0.60(3) 1\nO1 0.2 0.1 0.3 1.10(5) 0.98(1)\nloop_\n"
      "_atom_site_aniso_label\n_atom_site_aniso_B_11\n_atom_site_aniso_B_22\n_atom_site_aniso_B_33\n"
      "_atom_site_aniso_B_12\n_atom_site_aniso_B_13\n_atom_site_aniso_B_23\n"
      "O1 1.20(5) 1.00(5) 1.10(5) 0.10(3) -0.05(3) 0.02(3)\nCa1 0.90 1.00 0.95 0 0.03 0\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  ASSERT_EQ(spg.Multiplicity, 8);
  ASSERT_EQ(atm.Num_Atoms, 3);
  const double eight_pi2 = 8.0 * std::acos(-1.0) * std::acos(-1.0);
  const std::array<double, 3> len = {5.5, 6.5, 7.5};
  // The pair of axes for each stored component, in the order 11, 22, 33, 12, 13, 23.
  const std::array<std::array<std::size_t, 2>, 6> ij = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
  struct Want {
    double occ, b;
    bool aniso;
    std::array<double, 6> bij, bij_std;
  };
  // Occ is the occupancy times the site multiplicity over that of the group: Ca1 and Ti1 have 4 of
  // 8 positions, so a full site gives 0.5, while O1 is general and keeps 0.98. The anisotropic
  // values of Ca1 are written without brackets, so its deviations are expected to be zero.
  const std::array<Want, 3> want = {{
      {0.5, 0.95, true, {0.90, 1.00, 0.95, 0, 0.03, 0}, {}},
      {0.5, 0.60, false, {}, {}},
      {0.98, 1.10, true, {1.20, 1.00, 1.10, 0.10, -0.05, 0.02}, {0.05, 0.05, 0.05, 0.03, 0.03, 0.03}},
  }};
  for (std::size_t n = 0; n < want.size(); ++n) {
    const Atom_Type& a = atm.Atom[n];
    const Want& w = want[n];
    SCOPED_TRACE(a.Lab.trimmed());
    EXPECT_NEAR(a.Occ, w.occ, 1e-6);
    // The equivalent U comes from the isotropic column even for the anisotropic atoms: 0.95 for
    // Ca1 gives about 0.01203.
    EXPECT_NEAR(a.U_Equiv, w.b / eight_pi2, 1e-7);
    EXPECT_EQ(a.ThType == "aniso", w.aniso);
    if (!w.aniso) {
      EXPECT_NEAR(a.Biso, w.b, 1e-5);
      // Ti1 is the one isotropic atom here, and its 0.60(3) gives this deviation; another
      // isotropic atom would need a field of its own in Want.
      EXPECT_NEAR(a.Biso_Std, 0.03, 1e-6);
      continue;
    }
    EXPECT_EQ(a.Utype, "beta");
    for (std::size_t k = 0; k < 6; ++k) {
      // For O1 the 11 component is 1.20 / (4 * 5.5 * 5.5) = 0.009917, and the 12 component 0.10 /
      // (4 * 5.5 * 6.5) = 0.000699. The mixed terms carry no factor of 2.
      EXPECT_NEAR(a.U[k], w.bij[k] / (4.0 * len[ij[k][0]] * len[ij[k][1]]), 1e-8) << k;
      // The deviations as beta, like the values.
      EXPECT_NEAR(a.U_Std[k], w.bij_std[k] / (4.0 * len[ij[k][0]] * len[ij[k][1]]), 1e-8) << k;
    }
  }
}

// A block that names its group by a Hall symbol alone. In Hall's notation
// (Acta Cryst. A37, 517) a rotation without an axis letter is along c, so
// "P 2" is P 1 1 2 (unique axis c), not the Hermann-Mauguin P 2 (= P 1 2 1);
// "A 2" and "I 2" are group 5 with unique axis c, A- and I-centred.
struct HallOnlyCase {
  // The first character also names the test, so the symbols must not be empty and must start with
  // different letters.
  const char* hall;
  int number;
  int multiplicity;
  Vec3<float> centring;  // the one centring vector, or 0 0 0 for none
};

void PrintTo(const HallOnlyCase& c, std::ostream* os) {
  *os << "Hall '" << c.hall << "': group " << c.number << ", " << c.multiplicity << " operators";
}

class CifHallOnly : public ::testing::TestWithParam<HallOnlyCase> {};

TEST_P(CifHallOnly, BuildsTheGroupOfTheHallSymbol) {
  const HallOnlyCase& c = GetParam();
  // Only the Hall item is given, with no Hermann-Mauguin item and no operator loop that could
  // supply the group instead. The atom lies on a general position.
  const auto lines = lines_of(std::string("data_a\n_cell_length_a 5\n_space_group_name_Hall '") + c.hall +
                              "'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                              "_atom_site_fract_z\nA 0.1 0.2 0.3\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_EQ(spg.Group_Number, c.number);
  ASSERT_EQ(spg.Multiplicity, c.multiplicity);
  // The rotation part of -x,-y,z. The group number alone cannot show the axis, since the settings
  // with unique axis b and c share it, so the matrix is looked for directly.
  const Mat3<int> two_z = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  // The translation is compared exactly with zero. In the centred groups the same rotation also
  // occurs together with the centring vector, and that operator must not be taken for the axis
  // through the origin.
  const bool has_two_z = std::any_of(spg.Ops.begin(), spg.Ops.end(), [&](const symmetry::Symmetry_Op_Type& op) {
    return op.Rot == two_z && op.Trans == Vec3<float>{0, 0, 0};
  });
  EXPECT_TRUE(has_two_z) << "no twofold axis along c";
  const bool centred = c.centring != Vec3<float>{0, 0, 0};
  // The zero vector is counted too: a primitive group has one centring vector, the centred ones
  // here have two, with the real one at index 1.
  ASSERT_EQ(spg.Num_Centring, centred ? 2 : 1);
  if (centred) {
    EXPECT_EQ(spg.Centring_Vectors[1], c.centring);
  }
  ASSERT_EQ(atm.Num_Atoms, 1);
  EXPECT_EQ(atm.Atom[0].Mult, c.multiplicity);
}

INSTANTIATE_TEST_SUITE_P(Symbols, CifHallOnly,
                         ::testing::Values(HallOnlyCase{"P 2", 3, 2, {0, 0, 0}},
                                           HallOnlyCase{"A 2", 5, 4, {0, 0.5f, 0.5f}},
                                           HallOnlyCase{"I 2", 5, 4, {0.5f, 0.5f, 0.5f}}),
                         [](const ::testing::TestParamInfo<HallOnlyCase>& p) {
                           // The blank in the symbol is not allowed in a test name, so only the
                           // lattice letter is used.
                           return std::string(1, p.param.hall[0]) + "_Twofold";
                         });

// Writing then reading: the structure comes back, with the layout of the form.
class CifWriteRead : public ::testing::TestWithParam<int> {};

// The written file is tested in two ways: its text against a stored file, which fixes the layout,
// and its content by reading it again. A failed text comparison does not stop the test, so the
// second part still shows whether the structure survived.
TEST_P(CifWriteRead, RoundTrip) {
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(test::data_path("mono_aniso.cif"), cell, spg, atm, "cif");
  ASSERT_FALSE(FileFormats_Error);
  // The form code is part of the file name, so the three instances do not overwrite each other's
  // file.
  const std::string path = test::scratch("write_" + std::to_string(GetParam()) + ".cif");
  Write_Cif_Form(path, GetParam(), "mono", cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  // TAVELOX_KEEP_CIF names a folder that receives a copy of the file for the
  // independent parser's check.
  if (const char* keep = std::getenv("TAVELOX_KEEP_CIF"))
    test::write_text(std::string(keep) + "/write_" + std::to_string(GetParam()) + ".cif", test::read_text(path));
  // The same text that a strict independent parser accepted and read back
  // (scripts/structure_io/cif_writer_check.py, tests/data/structure_io/cif_writer_gemmi.txt).
  EXPECT_EQ(test::read_text(path),
            test::read_text(test::data_path("written_form" + std::to_string(GetParam()) + ".cif")));
  // New objects receive the second read, so that a value the reader fails to set cannot be hidden
  // by the one from the first read.
  Cell_Type cell2;
  SpaceGroup_Type spg2;
  Atom_List_Type atm2;
  Read_Structure_File(path, cell2, spg2, atm2, "cif");
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_EQ(spg2.Multiplicity, spg.Multiplicity);
  EXPECT_EQ(spg2.Group_Number, 14);
  for (std::size_t k = 0; k < 3; ++k) {
    // Lengths are compared as equal floats, so the writer must put out enough digits to restore
    // them; coordinates and thermal values below have tolerances for the decimals they are rounded
    // to.
    EXPECT_FLOAT_EQ(cell2.Cell_Lengths[k], cell.Cell_Lengths[k]);
    EXPECT_FLOAT_EQ(cell2.Cell_Lengths_Std[k], cell.Cell_Lengths_Std[k]);
  }
  ASSERT_EQ(atm2.Num_Atoms, atm.Num_Atoms);
  for (int i = 0; i < atm.Num_Atoms; ++i) {
    const Atom_Type& a = atm.Atom[static_cast<std::size_t>(i)];
    const Atom_Type& b = atm2.Atom[static_cast<std::size_t>(i)];
    SCOPED_TRACE(a.Lab.trimmed());
    EXPECT_EQ(a.Lab, b.Lab);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.X[k], b.X[k], 1e-5);
    EXPECT_NEAR(a.Occ, b.Occ, 1e-5);
    EXPECT_EQ(a.ThType, b.ThType);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(a.U[k], b.U[k], 1e-6);
    // The deviations come back as they were read (they grew 2-6 times at
    // each writing when the writer took them for beta's).
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(a.U_Std[k], b.U_Std[k], 1e-3 * a.U_Std[k] + 1e-9) << k;
    // Biso is only compared for isotropic atoms; for the anisotropic ones the six components above
    // hold the information.
    if (a.ThType == "isotr") {
      EXPECT_NEAR(a.Biso, b.Biso, 1e-3);
    }
  }
}

// The anisotropic deviations of a CIF written out as a structure file: the
// beta line carries beta's deviations, the U line the CIF's own.
TEST(CifToTvl, DeviationsStayInTheUnitsOfTheirValues) {
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(test::data_path("mono_aniso.cif"), cell, spg, atm, "cif");
  ASSERT_FALSE(FileFormats_Error);
  // Write_TVL writes to a unit number and not to a path. Capturing unit 78 first turns its output
  // into text; the text has to be fetched before the unit is closed.
  ASSERT_EQ(textio::open_unit_capture(78), 0);
  Write_TVL(78, cell, spg, atm);
  const std::string text = textio::captured_text(78);
  textio::close_unit(78);
  const std::size_t u = text.find("!U_ij");
  ASSERT_NE(u, std::string::npos) << text;
  // Cuts out the rest of the line from the marker on, so a value that stands in the beta line
  // cannot satisfy the search. If the marker is on the last line and no line break follows, find
  // returns npos and substr takes everything to the end.
  const std::string line = text.substr(u, text.find('\n', u) - u);
  // Each value is searched with its bracketed deviation, so a right value with a deviation in
  // other units fails.
  for (const char* v : {"0.0210(4)", "0.0260(4)", "0.0280(4)", "0.0010(3)", "0.0050(3)", "-0.0020(3)"})
    EXPECT_NE(line.find(v), std::string::npos) << v << " in " << line;
}

std::string form_name(const ::testing::TestParamInfo<int>& info) {
  static constexpr std::array<const char*, 3> kForms = {"SingleCrystalForm", "PowderForm", "StructureOnly"};
  // The parameter is the index into the names, so a new form code in the instantiation below needs
  // a name here as well.
  return kForms[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Codes, CifWriteRead, ::testing::Values(0, 1, 2), form_name);

TEST(CifWriter, CompactFileLayout) {
  Cell_Type cell;
  cell::Set_Unit_Cell({5.431f, 5.431f, 5.431f}, {90.0f, 90.0f, 90.0f}, cell);
  SpaceGroup_Type spg;
  // The group is built from the symbol alone; the Hall symbol and the four operators in the
  // expected text therefore come from the group and not from this test.
  Build_SpaceGroup("P 21/c", spg);
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(2, atm);
  atm.Atom[0].Lab = "Si1";
  atm.Atom[0].Sfac_Symb = "Si";
  atm.Atom[0].X = {0.1f, 0.2f, 0.3f};
  // The atoms are not read from a file, so their site multiplicity is set by hand. The writer
  // needs it to turn Occ back into a chemical occupancy: 0.5 * 4 / 4 = 0.5 for Si1 and 0.5 * 4 / 2
  // = 1.0 for O1.
  atm.Atom[0].Mult = 4;
  atm.Atom[0].Occ = 0.5f;  // half occupied general site
  // This is 8 pi^2, so the U column must show exactly 1.00000.
  atm.Atom[0].Biso = 78.95683520871486f;
  atm.Atom[1].Lab = "O1";
  atm.Atom[1].Sfac_Symb = "O";
  atm.Atom[1].X = {0.0f, 0.0f, 0.0f};
  atm.Atom[1].Mult = 2;
  atm.Atom[1].Occ = 0.5f;  // full inversion-centre site
  const std::string path = test::scratch("compact.cif");
  Write_Cif_Form(path, 2, "test  ", cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error);
  // The whole text is compared byte by byte. The seemingly empty lines hold one blank each, so an
  // editor that strips blanks at line ends would make this test fail.
  EXPECT_EQ(test::read_text(path), R"(##################################################################
###    CIF file from Tavelox, contains only structural data    ###
##################################################################
 
data_test
 
 
#=============================================================================
 
# 6. CRYSTAL DATA
 
_symmetry_cell_setting               ?
_symmetry_space_group_name_H-M       'P 21/c'
_symmetry_space_group_name_Hall      '-P 2ybc'
 
loop_
    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'
'x,y,z'
'-x,y+1/2,-z+1/2'
'-x,-y,-z'
'x,-y+1/2,z+1/2'
 
_cell_length_a                       5.43100
_cell_length_b                       5.43100
_cell_length_c                       5.43100
_cell_angle_alpha                    90.00000
_cell_angle_beta                     90.00000
_cell_angle_gamma                    90.00000
_cell_volume                         160.1915
 
#=============================================================================
 
# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS
 
loop_
    _atom_site_label
    _atom_site_fract_x
    _atom_site_fract_y
    _atom_site_fract_z
    _atom_site_U_iso_or_equiv
    _atom_site_occupancy
    _atom_site_adp_type              # Not in version 2.0.1
    _atom_site_type_symbol
 Si1  0.10000  0.20000  0.30000  1.00000  0.50000 Uiso Si
 O1  0.00000  0.00000  0.00000  0.00000  1.00000 Uiso O
)");
}

// A data-block code is one CIF token: blanks around the name go, blanks and
// other non-printing characters inside it become '_', and the block is found
// again under that name.
TEST(CifWriter, BlockNamesAreOneToken) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mono", "mono"},         {"my block", "my_block"}, {"  my block  ", "my_block"},
      {"a\tb", "a_b"},          {"", "?"},                {"   ", "?"},
  };
  const Cell_Type cell = test::cell_of(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
  const SpaceGroup_Type spg = test::group_of("P 21 21 21");
  // The list stays empty: the writer also has to produce a valid block for a structure without
  // atoms.
  Atom_List_Type atm;
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE("'" + name + "'");
    const std::string path = test::scratch("block_name.cif");
    Write_Cif_Form(path, 2, name, cell, spg, atm);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    const auto lines = lines_of(test::read_text(path));
    // Guards the access to the fifth line, where the data_ line stands after the three header
    // lines and one blank line.
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(textio::trim_right(lines[4]), "data_" + code);
    // An empty name is written as "data_?", which stands for no name, so the search for the block
    // under its name is skipped.
    if (code == "?") continue;
    int nphase = 0;
    std::vector<std::string> names;
    std::vector<std::array<int, 2>> ranges;
    Count_Cif_Blocks(path, nphase, names, ranges);
    // A fatal check, because names[0] is read next.
    ASSERT_EQ(nphase, 1);
    EXPECT_EQ(textio::trim(names[0]), code);
  }
}

TEST(CifWriter, PatternBlockHasEighteenLines) {
  // The four numbers cover the special value 0, a short number, one that just fills the field, and
  // one that is too long for it.
  for (int id : {0, 7, -12, 1000}) {
    SCOPED_TRACE(id);
    const std::string path = test::scratch("profile.cif");
    Write_Cif_Pattern_Block(path, id);
    const std::string text = test::read_text(path);
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 18u);
    // The identifier is right-aligned and gets three characters: 7 is padded, -12 fits exactly,
    // and 1000 becomes three asterisks instead of being cut to a wrong number. Zero means no
    // identifier and is written as '?'.
    const std::string third(textio::trim_right(lines[2]));
    if (id == 0) {
      EXPECT_EQ(third, "_pd_block_id      ?");
    }
    if (id == 7) {
      EXPECT_EQ(third, "_pd_block_id         7");
    }
    if (id == -12) {
      EXPECT_EQ(third, "_pd_block_id       -12");
    }
    if (id == 1000) {
      EXPECT_EQ(third, "_pd_block_id       ***");
    }
    EXPECT_EQ(textio::trim_right(lines[12]), "?     ?     ?     ?     ?     ?     ?");
  }
}

TEST(CifWriter, UnwritableFileIsReported) {
  // The directory does not exist, so the file cannot be opened. Clearing first makes sure that the
  // flag comes from this call, which has to report the failure through it and return normally.
  Clear_Error_FileFormats();
  Write_Cif_Pattern_Block("/nonexistent-dir/x/profile.cif", 1);
  EXPECT_TRUE(FileFormats_Error);
}

}  // namespace
}  // namespace tavelox::structure_io
