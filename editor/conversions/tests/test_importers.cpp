// The structure importers against values of outside readers (gemmi and
// cctbx, written once by scripts/editor_conversions/import_references.py),
// the rules of the keyword text, and the faults: the open job survives a
// failed import, an import is unsaved, the chosen file is read, long lines
// are read whole and too many atoms are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/conversions/conversions.h"
#include "editor/conversions/tests/test_conversions_support.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace editor::conversions::test {
namespace {

namespace job = refine::job;
namespace sio = tavelox::structure_io;

// One atom of a reference block. The numbers are held as double, so that the comparison with the
// job's values adds no rounding of its own. beta stays zero for an isotropic site, which is also
// what the job must hold there.
struct Reference_Site {
  std::string label, element;
  double x = 0, y = 0, z = 0, occ = 0, biso = 0;
  bool aniso = false;
  std::array<double, 6> beta{};
};
// What the outside readers found for one input file or one LATT case. A block holds the fields its
// case needs and leaves the rest at their defaults: the lattice cases use latt, symm and symbol,
// the atom cases use file, cell and sites. ops is a set, so neither the order of the operators nor
// a repeated one affects a comparison.
struct Reference_Block {
  std::string file;
  int latt = 0;
  std::vector<std::string> symm;
  std::string symbol;
  int order = 0;
  std::array<double, 6> cell{};
  std::set<std::string> ops;
  std::vector<Reference_Site> sites;
};

// Reads a reference file line by line. The first word of a line is its key and the rest its value.
// Lines gather in one block until "end" closes it, so a block without "end" is dropped. A line
// with an unknown key is passed by, and a file that does not open gives an empty list.
std::vector<Reference_Block> read_reference(const std::string& name) {
  std::ifstream in(editor::test::fixture_path(name));
  std::vector<Reference_Block> out;
  Reference_Block b;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "file") {
      s >> b.file;
    } else if (key == "latt") {
      int count = 0;
      s >> b.latt >> count;
    } else if (key == "symm") {
      s >> std::ws;
      // emplace_back adds an empty string and getline fills it with the rest of the line. An
      // operator such as "1/2-X, Y, -Z" holds blanks, and reading it with >> would stop at the
      // first one.
      std::getline(s, b.symm.emplace_back());
    } else if (key == "symbol") {
      s >> std::ws;
      std::getline(s, b.symbol);
    } else if (key == "order") {
      s >> b.order;
    } else if (key == "cell") {
      for (double& c : b.cell) s >> c;
    } else if (key == "op") {
      std::string rest;
      // The blank between the key and the operator is skipped first. The rest is kept letter for
      // letter and must match the text operator_set builds: twelve integers with single blanks
      // between them and none at the end.
      std::getline(s >> std::ws, rest);
      b.ops.insert(rest);
    } else if (key == "site") {
      Reference_Site r;
      int aniso = 0;
      s >> r.label >> r.element >> r.x >> r.y >> r.z >> r.occ >> r.biso >> aniso;
      r.aniso = aniso != 0;
      // The six betas stand after the anisotropy mark in the order 11, 22, 33, 12, 13, 23, the
      // order of the job's items P[12] to P[17]. If a line ends before them, they keep their
      // zeros.
      for (double& v : r.beta) s >> v;
      b.sites.push_back(r);
    } else if (key == "end") {
      out.push_back(b);
      // The block starts afresh, otherwise the operators and sites of one case would be carried on
      // into the next.
      b = {};
    }
  }
  return out;
}

// The operators of a group as the script writes them: the rotation rows and
// the translations in twelfths (0..11).
std::set<std::string> operator_set(const sio::SpaceGroup_Type& g) {
  // A set compares two groups whatever order their operators come in. Its size is the number of
  // different operators once lattice translations are taken off, and the tests compare that size
  // with the group's order.
  std::set<std::string> out;
  // The count is held to the smaller of the list's length and the multiplicity, so entries beyond
  // the multiplicity are left out and the index stays inside the list.
  const std::size_t n = std::min<std::size_t>(g.Ops.size(), static_cast<std::size_t>(g.Multiplicity));
  for (std::size_t k = 0; k < n; ++k) {
    const auto& op = g.Ops[k];
    std::string t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t += std::to_string(op.Rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) + " ";
    for (int i = 0; i < 3; ++i) {
      // Rounding to whole twelfths takes away the floating-point error of thirds and sixths, and
      // the remainder drops whole cells. A translation of 1 gives 12 and then 0. One of -1/2 gives
      // -6, since the remainder keeps the sign in C++, and the next line turns it into 6.
      int twelfths = static_cast<int>(std::lround(op.Trans[static_cast<std::size_t>(i)] * 12.0)) % 12;
      if (twelfths < 0) twelfths += 12;
      t += std::to_string(twelfths) + (i < 2 ? " " : "");
    }
    out.insert(t);
  }
  return out;
}

// Builds the group from its symbol alone and returns its operators. The importer tests pass the
// symbol found in the job through here, which shows whether that symbol on its own leads back to
// the operators of the file, setting and origin included.
std::set<std::string> operators_of_symbol(const std::string& symbol) {
  sio::SpaceGroup_Type g;
  // Symmetry_Error is a flag shared by the whole program. It is cleared before the build so that
  // an error left by an earlier call is not standing when this one starts.
  tavelox::symmetry::Symmetry_Error = false;
  sio::Build_SpaceGroup(symbol, g);
  return operator_set(g);
}

// Takes the blanks off both ends of a text field of the job and returns a copy, so the result does
// not depend on the field afterwards. A field of blanks alone gives an empty string. Tabs are
// kept.
std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// The phase of the job against a reference block.
void expect_phase_as(const Reference_Block& ref, double beta_tolerance) {
  // The cell is compared with a tolerance of 2e-4, far wider than that of the coordinates. The job
  // holds its numbers as float, and an angle near 90 has steps of about 8e-6 there.
  for (int q = 0; q < 6; ++q)
    EXPECT_NEAR(job::Microstructure(1).Phase_Cell_Table[0][static_cast<std::size_t>(q)], ref.cell[static_cast<std::size_t>(q)], 2e-4)
        << "cell item " << q + 1;
  // The atom count is asserted before the loop, which would otherwise ask for atoms the job does
  // not have. A failed ASSERT leaves this function alone: the calling test goes on with its own
  // checks.
  ASSERT_EQ(job::Phase(1).Nat, static_cast<int>(ref.sites.size()));
  for (std::size_t i = 0; i < ref.sites.size(); ++i) {
    const Reference_Site& r = ref.sites[i];
    // Atoms of the job count from 1, those of the reference from 0.
    const job::Atom_Record& a = job::Atom(static_cast<int>(i) + 1);
    SCOPED_TRACE(r.label);
    // The job's label is compared with the first six characters of the file's label, so "Mg1long"
    // is expected as "Mg1lon". The species is compared with its blanks, four characters wide: "C"
    // must be stored as "C" and three blanks.
    EXPECT_EQ(trimmed(a.Label.view()), r.label.substr(0, 6));
    EXPECT_EQ(std::string(a.Species.view()), (r.element + "    ").substr(0, 4));
    EXPECT_NEAR(a.P[0], r.x, 1e-6);
    EXPECT_NEAR(a.P[1], r.y, 1e-6);
    EXPECT_NEAR(a.P[2], r.z, 1e-6);
    // Items of an atom record: P[0] to P[2] hold x, y and z, P[3] Biso, P[4] the occupancy and
    // P[12] to P[17] the six betas. N_t is 2 for an atom with betas and 0 for one without.
    EXPECT_NEAR(a.P[4], r.occ, 1e-6) << "occupancy";
    // The tolerance is relative above 1 and absolute below it: a Biso of 3 may differ by 6e-5, one
    // of 0.5 by 2e-5.
    EXPECT_NEAR(a.P[3], r.biso, 2e-5 * std::max(1.0, r.biso)) << "Biso";
    EXPECT_EQ(a.N_t, r.aniso ? 2 : 0);
    for (std::size_t b = 0; b < 6; ++b) EXPECT_NEAR(a.P[12 + b], r.beta[b], beta_tolerance) << "beta " << b + 1;
  }
}

// Gives these tests a suite of their own. GoogleTest makes a new fixture for each test, so SetUp
// resets the conversions and opens the editor every time. It does not run between the cases of a
// table, which is why several loops below reset the job themselves.
class Importers_Test : public Conversions_Test {};

TEST_F(Importers_Test, CifFixturesGiveTheOutsideReadersValues) {
  const std::vector<Reference_Block> refs = read_reference("cif_reference.txt");
  ASSERT_EQ(refs.size(), 4u);
  // The job is not reset between the files, so each import also has to replace the structure of
  // the one before it. Atoms left over from a larger file would show in the count checked by
  // expect_phase_as.
  for (const Reference_Block& ref : refs) {
    SCOPED_TRACE(ref.file);
    ASSERT_TRUE(Import_Cif_File(editor::test::fixture_path(ref.file))) << backend_.transcript_text();
    expect_phase_as(ref, 1e-6);
    // An import makes a job of one pattern and one phase, and the phase must be marked as
    // contributing to that pattern.
    EXPECT_EQ(job::Job().Sizes.NPATT, 1);
    EXPECT_EQ(job::Job().Control.Nph, 1);
    EXPECT_EQ(job::Phase_Pattern(1, 1).Contribution, 1);
    const std::string symbol = trimmed(job::Phase(1).Spg_Symbol.view());
    EXPECT_EQ(operators_of_symbol(symbol), ref.ops) << "symbol " << symbol;
    // The order is compared as well as the set. The reference gives it as a number of its own, so
    // a reference file with an operator line missing would be noticed here.
    EXPECT_EQ(static_cast<int>(operators_of_symbol(symbol).size()), ref.order);
    EXPECT_EQ(std::string(job::Job().Files.Title.view()).substr(0, 5), "COMM ");
  }
}

TEST_F(Importers_Test, CifTitleNamesThePhaseAndTheJob) {
  ASSERT_TRUE(Import_Cif_File(editor::test::fixture_path("special_sites.cif")));
  // The same text goes to two places: the job's title, where "COMM " stands before it, and the
  // phase's name line, where it stands bare.
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM Rutile with atoms on special positions");
  EXPECT_EQ(trimmed(refine::codes::Phase_Areas(1).Phase_Name_Line.view()), "Rutile with atoms on special positions");
}

// The LATT and SYMM lines of each case in an instruction file of its own.
std::string instruction_file(const Reference_Block& ref) {
  std::string t = "TITL latt " + std::to_string(ref.latt) + "\nCELL 1.5406 5.0 6.0 7.0 90 90 90\n";
  // LATT 3 is the rhombohedral lattice on hexagonal axes, so this case needs a = b and an angle of
  // 120 degrees. The other lattice types get three different axes at right angles.
  if (std::abs(ref.latt) == 3) t = "TITL latt " + std::to_string(ref.latt) + "\nCELL 1.5406 5.0 5.0 7.0 90 90 120\n";
  t += "LATT " + std::to_string(ref.latt) + "\n";
  for (const std::string& s : ref.symm) t += "SYMM " + s + "\n";
  t += "SFAC C\nC1 1 0.1 0.2 0.3 11.0 0.01\nEND\n";
  return t;
}

TEST_F(Importers_Test, ShelxLatticeAndSymmetryGiveTheGroupOfTheGenerators) {
  std::vector<Reference_Block> refs = read_reference("shelx_reference.txt");
  // The last block belongs to ShelxAtomsFreeVariablesAnisotropyAndRidingHydrogen, which takes it
  // with back(). A block added to the reference file must therefore go before it, and the count
  // below must be changed with it.
  refs.pop_back();  // the atoms' block
  ASSERT_EQ(refs.size(), 14u);
  for (const Reference_Block& ref : refs) {
    SCOPED_TRACE("LATT " + std::to_string(ref.latt) + " (" + ref.symbol + ")");
    // Adding 10 keeps the minus sign out of the file name and the names apart: LATT -4 is written
    // to latt6.ins and LATT 4 to latt14.ins.
    const std::string name = "latt" + std::to_string(ref.latt + 10) + ".ins";
    editor::test::write_file(name, instruction_file(ref));
    ASSERT_TRUE(Import_Shelx_File(name)) << backend_.transcript_text();
    const std::string symbol = trimmed(job::Phase(1).Spg_Symbol.view());
    // An empty symbol stops the test here, before it is handed to the group builder.
    ASSERT_FALSE(symbol.empty());
    EXPECT_EQ(operators_of_symbol(symbol), ref.ops) << "symbol " << symbol;
    EXPECT_EQ(static_cast<int>(operators_of_symbol(symbol).size()), ref.order);
  }
}

TEST_F(Importers_Test, ShelxNegativeFourAddsTheFaceTranslationsAndNoInversion) {
  // F 2 2 2 (LATT -4) holds no inversion; F m m m (LATT 4) holds -x,-y,-z.
  const std::vector<Reference_Block> refs = read_reference("shelx_reference.txt");
  for (const Reference_Block& ref : refs) {
    if (std::abs(ref.latt) != 4) continue;
    SCOPED_TRACE(ref.latt);
    editor::test::write_file("f.ins", instruction_file(ref));
    ASSERT_TRUE(Import_Shelx_File("f.ins"));
    const std::set<std::string> ops = operators_of_symbol(trimmed(job::Phase(1).Spg_Symbol.view()));
    // In SHELX a positive LATT adds an inversion centre at the origin and a negative one says
    // there is none. The operator looked for is -x,-y,-z without translation.
    EXPECT_EQ(ops.count("-1 0 0 0 -1 0 0 0 -1 0 0 0"), ref.latt > 0 ? 1u : 0u);
    // The three face translations in twelfths: 0 6 6 stands for (0, 1/2, 1/2). They have to be
    // there for both signs of LATT.
    for (const char* t : {"1 0 0 0 1 0 0 0 1 0 6 6", "1 0 0 0 1 0 0 0 1 6 0 6", "1 0 0 0 1 0 0 0 1 6 6 0"})
      EXPECT_EQ(ops.count(t), 1u) << t;
  }
}

TEST_F(Importers_Test, ShelxAtomsFreeVariablesAnisotropyAndRidingHydrogen) {
  const std::vector<Reference_Block> refs = read_reference("shelx_reference.txt");
  const Reference_Block& ref = refs.back();
  // Guards the order of the reference file: the block of the atoms has to be its last one.
  ASSERT_EQ(ref.file, "monoclinic_atoms.ins");
  ASSERT_TRUE(Import_Shelx_File(editor::test::fixture_path(ref.file))) << backend_.transcript_text();
  expect_phase_as(ref, 1e-6);
  // The file gives a single wavelength. It goes into both wavelengths of the pattern, and the
  // ratio that belongs to the second is 1.
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda1, 0.71073f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda2, 0.71073f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Ratio[1], 1.0f);
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM Monoclinic test structure in P21/c");
  EXPECT_EQ(trimmed(refine::codes::Phase_Areas(1).Phase_Name_Line.view()), "Monoclinic test structure in P21/c");
  // P21/c has four general positions, so the symbol must build four operators.
  EXPECT_EQ(operators_of_symbol(trimmed(job::Phase(1).Spg_Symbol.view())).size(), 4u);
}

// A U between -0.5 and -5 in a SHELX file is a factor on the U of an earlier atom. H0 stands first
// and has no such atom, whereas H1 follows C1, whose U is 0.02.
TEST_F(Importers_Test, ShelxRidingUWithoutAParentGivesBisoOne) {
  // The reader resolves -1.2 through the atom before it; with none before,
  // the negative U stays and the job gets Biso 1.0.
  editor::test::write_file("riding.ins",
                           "TITL riding\nCELL 1.0 5 6 7 90 90 90\nLATT -1\nSFAC H C\n"
                           "H0 1 0.1 0.2 0.3 11.0 -1.5\nC1 2 0.3 0.2 0.1 11.0 0.02\nH1 1 0.4 0.2 0.1 11.0 -1.2\nEND\n");
  ASSERT_TRUE(Import_Shelx_File("riding.ins")) << backend_.transcript_text();
  ASSERT_EQ(job::Phase(1).Nat, 3);
  EXPECT_FLOAT_EQ(job::Atom(1).P[3], 1.0f);
  // B is 8 pi^2 U, and 8 pi^2 is 78.956835. H1 has U = 1.2 * 0.02 = 0.024 and so a Biso of about
  // 1.895.
  EXPECT_NEAR(job::Atom(3).P[3], 78.956835 * 1.2 * 0.02, 1e-4);
}

TEST_F(Importers_Test, TheChosenShelxFileIsReadWhenBothExist) {
  const std::string ins = editor::test::read_file(editor::test::fixture_path("monoclinic_atoms.ins"));
  editor::test::write_file("both.ins", ins);
  std::string res = ins;
  // "TITL Monoclinic" is 15 characters long, so exactly the start of the title is exchanged. The
  // two files then differ in their titles alone, and the title in the job tells which of them was
  // read.
  res.replace(res.find("TITL Monoclinic"), 15, "TITL Result file");
  editor::test::write_file("both.res", res);
  ASSERT_TRUE(Import_Shelx_File("both.res"));
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()).substr(0, 16), "COMM Result file");
  ASSERT_TRUE(Import_Shelx_File("both.ins"));
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()).substr(0, 15), "COMM Monoclinic");
  // Shelx_File_Of finds the file for a name without extension. The .ins file comes first, the .res
  // file is taken when there is no .ins, and an empty string says there is neither. The two
  // imports above name their file in full, so this preference must not touch them.
  EXPECT_EQ(Shelx_File_Of("both"), "both.ins");
  std::filesystem::remove("both.ins");
  EXPECT_EQ(Shelx_File_Of("both"), "both.res");
  EXPECT_EQ(Shelx_File_Of("none"), "");
}

TEST_F(Importers_Test, KeywordTextAtomsByTheirNumberCount) {
  // The atom lines carry two, three, four and seven numbers. Three are the least an atom needs.
  // The fourth is Biso and the fifth the occupancy, both 1 when absent, and the 7 and 8 after them
  // change nothing. ATOM in capitals is the same key, and a line starting with "!" is a comment
  // although it holds the word atom.
  editor::test::write_file("free.txt",
                           "title  A keyword structure\n"
                           "cell 5.1 5.2 5.3 90 91 92\n"
                           "spgr P 21 21 21\n"
                           "! atom Xx Xx 0.9 0.9 0.9 (a comment)\n"
                           "atom Na1 Na 0.1 0.2 0.3\n"
                           "atom Cl1 Cl 0.4 0.5\n"
                           "atom K1 K 0.5 0.6 0.7 2.5\n"
                           "ATOM Br1 Br 0.7 0.8 0.9 3.5 0.25 7 8\n");
  ASSERT_TRUE(Import_Free_Format_File("free.txt")) << backend_.transcript_text();
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM A keyword structure");
  EXPECT_EQ(trimmed(job::Phase(1).Spg_Symbol.view()), "P 21 21 21");
  const std::array<float, 6> cell{5.1f, 5.2f, 5.3f, 90.0f, 91.0f, 92.0f};
  for (int q = 0; q < 6; ++q)
    EXPECT_FLOAT_EQ(job::Microstructure(1).Phase_Cell_Table[0][static_cast<std::size_t>(q)], cell[static_cast<std::size_t>(q)]);
  struct Row {
    const char* label;
    const char* species;
    float x, y, z, biso, occ;
  };
  const std::vector<Row> rows = {{"Na1", "Na  ", 0.1f, 0.2f, 0.3f, 1.0f, 1.0f},
                                 {"K1", "K   ", 0.5f, 0.6f, 0.7f, 2.5f, 1.0f},
                                 {"Br1", "Br  ", 0.7f, 0.8f, 0.9f, 3.5f, 0.25f}};
  // Four lines start with the key and three atoms result. The line of Cl1 leaves no gap, so K1 is
  // atom 2 and Br1 atom 3.
  ASSERT_EQ(job::Phase(1).Nat, 3) << "the two-number line is passed by";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const job::Atom_Record& a = job::Atom(static_cast<int>(i) + 1);
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(trimmed(a.Label.view()), rows[i].label);
    EXPECT_EQ(std::string(a.Species.view()), rows[i].species);
    EXPECT_FLOAT_EQ(a.P[0], rows[i].x);
    EXPECT_FLOAT_EQ(a.P[1], rows[i].y);
    EXPECT_FLOAT_EQ(a.P[2], rows[i].z);
    EXPECT_FLOAT_EQ(a.P[3], rows[i].biso);
    EXPECT_FLOAT_EQ(a.P[4], rows[i].occ);
    EXPECT_EQ(a.N_t, 0);
  }
}

// A job of the editor's own, changed since it was saved.
void open_job_with_title(const std::string& title) {
  Imported_Structure s;
  s.Title = title;
  s.Cell = {3, 4, 5, 90, 90, 90};
  s.Space_Group = "P 1";
  s.Atoms.push_back({"Q1", "Q   ", {0.5f, 0.5f, 0.5f}, 1.0f, 1.0f, 0, {}});
  Install_Imported_Structure(s);
}

// A number with an uncertainty, a fraction or a word among an atom's
// numbers refuses the whole import, the message naming the file and the
// line: read only up to that word, the line would shift Biso and Occ or
// lose the atom. The key inside another line (the title here) makes no
// atom line.
TEST_F(Importers_Test, KeywordAtomNumbersThatDoNotReadRefuseTheImport) {
  // Builds a file whose fifth line is the one under test, which is the line number the message has
  // to give. The good atoms before and after it matter: an import that skipped the bad line, or
  // stopped at it, would leave Na1 in the job instead of the open job's Q1.
  const auto text = [](const std::string& fifth) {
    return "title Atom positions of a keyword structure\ncell 5.1 5.2 5.3 90 90 90\nspgr P 21 21 21\n"
           "atom Na1 Na 0.1 0.2 0.3 0.7 0.5\n" +
           fifth + "\natom K1 K 0.5 0.6 0.7\n";
  };
  struct Case {
    const char* name;
    const char* line;  // line 5 of the file
    const char* label;
  };
  // The unreadable number stands at a different place in the cases: among the coordinates, at Biso
  // or at the occupancy. "0.8(1)" begins with a readable number and is refused all the same. The
  // last case has blanks before a key in capitals, so such a line has to be recognised as an atom
  // line before its numbers can be refused.
  const std::vector<Case> cases = {
      {"uncertain_biso.txt", "atom O1 O 0.1 0.2 0.3 0.8(1) 0.5", "O1"},
      {"uncertain_occ.txt", "atom O2 O 0.1 0.2 0.3 0.8 0.5(2)", "O2"},
      {"uncertain_x.txt", "atom O3 O 0.1(1) 0.2 0.3 0.8 0.5", "O3"},
      {"fraction.txt", "atom Si1 Si 0.1 0.2 1/2", "Si1"},
      {"word.txt", "atom O4 O 0.1 0.2 0.3 x", "O4"},
      {"capitals.txt", "  ATOM Mg1 Mg 1/2 0.5 0.25", "Mg1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Conversions_Tests_Job();
    open_job_with_title("COMM The open job");
    editor::test::write_file(c.name, text(c.line));
    // The transcript is emptied after the open job is set up and before the import, so the message
    // counted below can come from this import alone.
    backend_.clear_transcript();
    EXPECT_FALSE(Import_Free_Format_File(c.name));
    const std::string message =
        "Cannot read the numbers of atom " + std::string(c.label) + "! (" + c.name + ", line 5)";
    // One message is expected, no more: a second report of the same line would fail the test as
    // well.
    EXPECT_EQ(transcript_with(message).size(), 1u) << backend_.transcript_text();
    EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM The open job");
    EXPECT_EQ(job::Phase(1).Nat, 1);
  }
  // Exponents, a bare point and more than ten numbers (the first ten read)
  // are numbers.
  Reset_Conversions_Tests_Job();
  // The line has twelve numbers. The first five go to x, y, z, Biso and the occupancy, and a
  // reader that stops after ten never comes to 11 and 12.
  editor::test::write_file("good.txt", text("atom N1 N 1e-1 2.0E-1 .3 0.4 0.25 6 7 8 9 10 11 12"));
  ASSERT_TRUE(Import_Free_Format_File("good.txt")) << backend_.transcript_text();
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM Atom positions of a keyword structure");
  ASSERT_EQ(job::Phase(1).Nat, 3);
  const job::Atom_Record& a = job::Atom(2);
  EXPECT_EQ(trimmed(a.Label.view()), "N1");
  const std::array<float, 5> values{0.1f, 0.2f, 0.3f, 0.4f, 0.25f};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(a.P[k], values[k]) << "item " << k + 1;
  EXPECT_EQ(trimmed(job::Atom(3).Label.view()), "K1");
}

TEST_F(Importers_Test, AFailedImportLeavesTheOpenJobAsItWas) {
  struct Case {
    const char* name;
    const char* kind;  // "cif", "shelx", "text"
    std::string text;   // "" : no such file
    const char* message;
  };
  std::string many = "title many\ncell 10 10 10 90 90 90\n";
  // One atom more than the editor holds. TheEditorsLimitOfAtomsIsAccepted imports exactly 830, so
  // the two tests together fix the limit from both sides and have to be changed together.
  for (int i = 0; i < 831; ++i) many += "atom C" + std::to_string(i) + " C 0.1 0.2 0.3\n";
  // The cases fail at different stages: no file or no lines, a cell that is absent, short or not a
  // number, too many atoms, and a group without a symbol. The last stage comes after cell and
  // atoms have been read, so nothing may reach the job before the group is settled. The line in
  // the message is where the symmetry begins: the operators' tag in the CIF file (9), LATT in the
  // SHELX file (3).
  const std::vector<Case> cases = {
      {"no_cell.txt", "text", "title nothing\nspgr P 1\natom C1 C 0.1 0.2 0.3\n",
       "Cannot read Cell parameters! (no_cell.txt, no line holds the key cell)"},
      {"five.txt", "text", "cell 1 2 3 90 90\natom C1 C 0.1 0.2 0.3\n",
       "Cannot read Cell parameters! (five.txt, line 1)"},
      // The first line holding the key is taken: the message says which.
      {"title_cell.txt", "text", "title a supercell\ncell 4.9 4.9 5.4 90 90 120\natom C1 C 0.1 0.2 0.3\n",
       "Cannot read Cell parameters! (title_cell.txt, line 1)"},
      {"missing.txt", "text", "", "No lines could be read"},
      {"empty.txt", "text", "", "No lines could be read"},
      {"missing.cif", "cif", "", "The required input file wasn't found"},
      {"missing.ins", "shelx", "", "The required input file wasn't found"},
      {"many.txt", "text", many, "holds 831 atoms: the editor holds at most 830"},
      {"bad_cell.cif", "cif", "data_x\n_cell_length_a abc\n_cell_length_b 5\n_cell_length_c 5\n", "cannot be read"},
      // A four-fold axis along a: the tables hold tetragonal groups on c
      // alone, so no symbol names the group or its Laue class.
      {"four_on_a.cif", "cif",
       "data_h\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 6\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
       "_cell_angle_gamma 90\nloop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'x,-z,y'\n'x,-y,-z'\n'x,z,-y'\n"
       "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nC1 C 0.1 0.2 0.3\n",
       "The space group of four_on_a.cif (line 9) is named by no symbol of the space-group tables"},
      {"four_on_a.ins", "shelx",
       "TITL four on a\nCELL 0.71073 5 6 6 90 90 90\nLATT -1\nSYMM X, -Z, Y\nSYMM X, -Y, -Z\nSYMM X, Z, -Y\nSFAC C\n"
       "C1 1 0.1 0.2 0.3 11.0 0.02\nEND\n",
       "The symmetry of four_on_a.ins (line 3) is named by no symbol of the space-group tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Conversions_Tests_Job();
    open_job_with_title("COMM The open job");
    // The flags are set to the opposite of what a successful import leaves, which is not saved and
    // changed. If a failed import touched either of them, the checks at the end of the loop would
    // show it.
    Editor_State().Saved_Flag = true;
    Editor_State().Changed_Flag = false;
    // A case with empty text writes no file, except empty.txt, which has to exist with nothing in
    // it. Both must end in the same message.
    if (!c.text.empty() || std::string(c.name) == "empty.txt") editor::test::write_file(c.name, c.text);
    backend_.clear_transcript();
    const std::string kind = c.kind;
    const bool ok = kind == "cif" ? Import_Cif_File(c.name)
                    : kind == "shelx" ? Import_Shelx_File(c.name)
                                      : Import_Free_Format_File(c.name);
    EXPECT_FALSE(ok);
    EXPECT_EQ(transcript_with(c.message).size(), 1u) << backend_.transcript_text();
    EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM The open job");
    EXPECT_EQ(job::Phase(1).Nat, 1);
    EXPECT_EQ(trimmed(job::Atom(1).Label.view()), "Q1");
    EXPECT_TRUE(Editor_State().Saved_Flag) << "nothing changed";
    EXPECT_FALSE(Editor_State().Changed_Flag);
  }
}

TEST_F(Importers_Test, AnImportIsAChangedUnsavedJob) {
  // Starts from a saved, unchanged job, so both flags have to be turned over by the import itself.
  Editor_State().Saved_Flag = true;
  Editor_State().Changed_Flag = false;
  ASSERT_TRUE(Import_Cif_File(editor::test::fixture_path("general_ops.cif")));
  EXPECT_FALSE(Editor_State().Saved_Flag);
  EXPECT_TRUE(Editor_State().Changed_Flag);
  EXPECT_TRUE(Editor_State().New_Job_Flag);
  EXPECT_TRUE(Editor_State().Job_Menu_Enabled);
}

TEST_F(Importers_Test, LongLinesAreReadWhole) {
  // A title and an atom line far beyond 80 characters.
  const std::string pad(120, ' ');
  // The title begins after 125 characters and the atom's first number after 131. A reader with a
  // buffer of 80 characters would find neither. The blanks between the key and the title are not
  // part of it: the job's title has a single one after COMM.
  editor::test::write_file("long.txt", "title" + pad + "Far title\ncell 4 4 4 90 90 90\natom Fe1 Fe" + pad +
                                           "0.25 0.5 0.75 0.4 0.5\n");
  ASSERT_TRUE(Import_Free_Format_File("long.txt")) << backend_.transcript_text();
  EXPECT_EQ(trimmed(job::Job().Files.Title.view()), "COMM Far title");
  ASSERT_EQ(job::Phase(1).Nat, 1);
  EXPECT_FLOAT_EQ(job::Atom(1).P[2], 0.75f);
  EXPECT_FLOAT_EQ(job::Atom(1).P[4], 0.5f);
}

TEST_F(Importers_Test, TheEditorsLimitOfAtomsIsAccepted) {
  std::string text = "cell 10 10 10 90 90 90\n";
  for (int i = 0; i < 830; ++i) text += "atom C" + std::to_string(i) + " C 0.1 0.2 0.3\n";
  editor::test::write_file("limit.txt", text);
  ASSERT_TRUE(Import_Free_Format_File("limit.txt"));
  EXPECT_EQ(job::Phase(1).Nat, 830);
}

// Groups in a setting other than the default one: origin choice 1, the
// rhombohedral axes, unique axis c, cell choice 3. The symbol put in the job
// must give back the file's operators, and the occupancies their sites'
// multiplicities. Operators and multiplicities from gemmi 0.5.7
// (find_spacegroup_by_name, operations(), images counted over them).
TEST_F(Importers_Test, ImportsKeepTheSettingOfTheirGroup) {
  // The twelve operators on rhombohedral axes, shared by the CIF and the SHELX case, since both
  // files describe the same group. Six of them carry the translation 6 6 6, which is half of the
  // body diagonal.
  const std::vector<std::string> rhombohedral = {
      "-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 0 -1 0 -1 0 6 6 6", "0 -1 0 -1 0 0 0 0 -1 6 6 6",
      "0 -1 0 0 0 -1 -1 0 0 0 0 0", "0 0 -1 -1 0 0 0 -1 0 0 0 0", "0 0 -1 0 -1 0 -1 0 0 6 6 6",
      "0 0 1 0 1 0 1 0 0 6 6 6",    "0 0 1 1 0 0 0 1 0 0 0 0",    "0 1 0 0 0 1 1 0 0 0 0 0",
      "0 1 0 1 0 0 0 0 1 6 6 6",    "1 0 0 0 0 1 0 1 0 6 6 6",    "1 0 0 0 1 0 0 0 1 0 0 0"};
  const std::string cif_head =
      "_cell_length_a 5.43\n_cell_length_b 5.43\n_cell_length_c 5.43\n"
      "_cell_angle_alpha 55.3\n_cell_angle_beta 55.3\n_cell_angle_gamma 55.3\n";
  const std::string atom_loop =
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
  struct Case {
    const char* name;  // the file (a fixture when text is empty)
    std::string text;
    std::size_t order;
    std::vector<std::string> present, absent;
    std::vector<double> occupancies;  // of the atoms in order (CIF files)
  };
  const std::vector<Case> cases = {
      {"origin_one_ops.cif",
       "",
       192,
       {"-1 0 0 0 -1 0 0 0 -1 3 3 3", "1 0 0 0 1 0 0 0 1 0 6 6"},
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0"},
       {8.0 / 192, 16.0 / 192, 32.0 / 192}},
      {"rhombohedral_ops.cif",
       "data_r\n" + cif_head + "loop_\n_symmetry_equiv_pos_as_xyz\n 'x,y,z'\n 'z,x,y'\n 'y,z,x'\n" +
           " '-y+1/2,-x+1/2,-z+1/2'\n '-x+1/2,-z+1/2,-y+1/2'\n '-z+1/2,-y+1/2,-x+1/2'\n '-x,-y,-z'\n '-z,-x,-y'\n" +
           " '-y,-z,-x'\n 'y+1/2,x+1/2,z+1/2'\n 'x+1/2,z+1/2,y+1/2'\n 'z+1/2,y+1/2,x+1/2'\n" + atom_loop +
           "Fe1 Fe 0.1 0.1 0.1 0.005\nO1 O 0.55 -0.05 0.25 0.007\nO2 O 0.1 0.2 0.3 0.007\n",
       12,
       rhombohedral,
       {},
       {4.0 / 12, 6.0 / 12, 1.0}},
      {"unique_c_ops.cif",
       "data_c\n_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n_cell_angle_alpha 90\n"
       "_cell_angle_beta 90\n_cell_angle_gamma 97.5\nloop_\n_symmetry_equiv_pos_as_xyz\n 'x,y,z'\n"
       " '-x,-y+1/2,z+1/2'\n '-x,-y,-z'\n 'x,y+1/2,-z+1/2'\n" +
           atom_loop + "C1 C 0.1 0.2 0.3 0.01\nC2 C 0 0 0 0.01\n",
       4,
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 -1 0 0 0 1 0 6 6", "1 0 0 0 1 0 0 0 -1 0 6 6",
        "1 0 0 0 1 0 0 0 1 0 0 0"},
       {},
       {1.0, 0.5}},
      {"rhombohedral.ins",
       "TITL rhombohedral axes\nCELL 0.71073 5.43 5.43 5.43 55.3 55.3 55.3\nLATT 1\nSYMM Z,X,Y\nSYMM Y,Z,X\n"
       "SYMM 1/2-Y,1/2-X,1/2-Z\nSYMM 1/2-X,1/2-Z,1/2-Y\nSYMM 1/2-Z,1/2-Y,1/2-X\nSFAC FE\n"
       "FE1 1 0.1 0.1 0.1 10.33333 0.01\n"
       "END\n",
       12,
       rhombohedral,
       {},
       {}},
      {"unique_c.ins",
       "TITL unique axis c\nCELL 0.71073 5.1 6.2 7.3 90 90 97.5\nLATT 1\nSYMM -X,-Y,1/2+Z\nSFAC C\n"
       "C1 1 0.1 0.2 0.3 11.0 0.01\nEND\n",
       4,
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 -1 0 0 0 1 0 0 6", "1 0 0 0 1 0 0 0 -1 0 0 6",
        "1 0 0 0 1 0 0 0 1 0 0 0"},
       {},
       {}},
      {"cell_choice_3.ins",
       "TITL I 1 2/a 1\nCELL 0.71073 9.0 8.0 7.0 90 110 90\nLATT 2\nSYMM 1/2-X,Y,-Z\nSFAC C\n"
       "C1 1 0.1 0.2 0.3 11.0 0.01\nEND\n",
       8,
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 -1 0 0 0 -1 6 6 6", "-1 0 0 0 1 0 0 0 -1 0 6 6",
        "-1 0 0 0 1 0 0 0 -1 6 0 0", "1 0 0 0 -1 0 0 0 1 0 6 6", "1 0 0 0 -1 0 0 0 1 6 0 0", "1 0 0 0 1 0 0 0 1 0 0 0",
        "1 0 0 0 1 0 0 0 1 6 6 6"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Conversions_Tests_Job();
    std::string path = c.name;
    if (c.text.empty())
      path = editor::test::fixture_path(c.name);
    else
      editor::test::write_file(c.name, c.text);
    // The extension decides on the importer, for the fixture as for the files written here.
    const bool shelx = path.ends_with(".ins");
    ASSERT_TRUE(shelx ? Import_Shelx_File(path) : Import_Cif_File(path)) << backend_.transcript_text();
    const std::string symbol = trimmed(job::Phase(1).Spg_Symbol.view());
    const std::set<std::string> ops = operators_of_symbol(symbol);
    // With the right size, finding all of the listed operators means the sets are equal when the
    // list is complete. That holds for every case but the first, which samples 2 of its 192
    // operators.
    EXPECT_EQ(ops.size(), c.order) << "symbol " << symbol;
    for (const std::string& op : c.present) EXPECT_EQ(ops.count(op), 1u) << "symbol " << symbol << " lacks " << op;
    for (const std::string& op : c.absent) EXPECT_EQ(ops.count(op), 0u) << "symbol " << symbol << " holds " << op;
    // The SHELX cases have an empty list of occupancies and one atom in the file, hence the lower
    // limit of 1.
    ASSERT_EQ(job::Phase(1).Nat, static_cast<int>(std::max<std::size_t>(c.occupancies.size(), 1)));
    for (std::size_t i = 0; i < c.occupancies.size(); ++i)
      EXPECT_NEAR(job::Atom(static_cast<int>(i) + 1).P[4], c.occupancies[i], 1e-6) << "occupancy of atom " << i + 1;
  }
}

// A CIF file without type symbols and with missing occupancies ("?" and
// "."), on a hexagonal cell with anisotropic atoms, one of them on a special
// position. Betas are 2 pi^2 a*_i a*_j U_ij and B is 8 pi^2 U, computed
// with numpy from the cell's metric; the multiplicities (2, 2, 6 and 24 of
// 24) by gemmi 0.5.7.
TEST_F(Importers_Test, CifWithoutTypesOrOccupanciesOnAHexagonalCell) {
  editor::test::write_file(
      "hexagonal.cif",
      "data_hex\n_publ_section_title 'Hexagonal with anisotropic atoms'\n_cell_length_a 3.21\n_cell_length_b 3.21\n"
      "_cell_length_c 5.21\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
      "_symmetry_space_group_name_H-M 'P 63/m m c'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
      "Mg1long 0.333333 0.666667 0.25 0.0120 ?\nZn2 0.0 0.0 0.0 0.0150 .\nO3 0.5 0.0 0.0 0.0100 0.5\n"
      "Cl4 0.1 0.27 0.3 0.0100 1.0\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n"
      "_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
      "_atom_site_aniso_U_23\nMg1long 0.0110 0.0110 0.0140 0.0055 0.0 0.0\n"
      "Cl4 0.0210 0.0180 0.0230 0.0040 -0.0020 0.0015\n");
  // The species has to come from the letters at the start of the label, as the file has no type
  // column: Mg1long gives Mg. An occupancy of "?" or "." counts as 1 before the site's
  // multiplicity is applied.
  ASSERT_TRUE(Import_Cif_File("hexagonal.cif")) << backend_.transcript_text();
  struct Row {
    const char* label;
    const char* species;
    double biso, occ;
    int n_t;
    std::array<double, 6> beta;
  };
  // Zn2 has 8 pi^2 * 0.015 = 1.184353 and an occupancy of 2/24. O3 has 0.5 * 6/24 = 0.125. For the
  // first beta of Mg1, a* = 1 / (3.21 sin 120) = 0.35972, and 2 pi^2 * a*^2 * 0.011 = 0.0280964.
  // Atoms with betas get a Biso of 0 here, although the file gives them a U_iso too.
  const std::vector<Row> rows = {
      {"Mg1lon", "Mg  ", 0.0, 2.0 / 24, 2, {0.0280964272, 0.0280964272, 0.0101808099, 0.0140482136, 0.0, 0.0}},
      {"Zn2", "Zn  ", 1.184353, 2.0 / 24, 0, {}},
      {"O3", "O   ", 0.789568, 0.5 * 6.0 / 24, 0, {}},
      {"Cl4",
       "Cl  ",
       0.0,
       1.0,
       2,
       {0.0536386338, 0.0459759718, 0.0167256163, 0.0102168826, -0.00272575206, 0.00204431405}}};
  ASSERT_EQ(job::Phase(1).Nat, static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const job::Atom_Record& a = job::Atom(static_cast<int>(i) + 1);
    SCOPED_TRACE(r.label);
    EXPECT_EQ(trimmed(a.Label.view()), r.label);
    EXPECT_EQ(std::string(a.Species.view()), r.species);
    EXPECT_NEAR(a.P[3], r.biso, 2e-5 * std::max(1.0, r.biso)) << "Biso";
    EXPECT_NEAR(a.P[4], r.occ, 1e-6) << "occupancy";
    EXPECT_EQ(a.N_t, r.n_t);
    // The betas are small, down to 0.002 here, so their tolerance is far tighter than that of the
    // other items.
    for (std::size_t b = 0; b < 6; ++b) EXPECT_NEAR(a.P[12 + b], r.beta[b], 3e-8) << "beta " << b + 1;
  }
}

// A triclinic SHELX file: a free-variable occupancy on an anisotropic atom,
// a hydrogen riding on it (-1.5: 1.5 times its Ueq), a site occupation
// factor of an inversion centre kept as written, a fixed coordinate (10.6)
// and a negative free-variable code. Betas and Ueq computed with numpy from
// the cell's metric, the occupancies by the SHELX coding (fv2 = 0.35).
TEST_F(Importers_Test, ShelxTriclinicRidingOnAnAnisotropicAtom) {
  editor::test::write_file("triclinic.ins",
                           "TITL triclinic\nCELL 0.71073 6.2 7.3 8.4 81.5 95.2 102.7\n"
                           "ZERR 2 0.001 0.001 0.001 0.01 0.01 0.01\n"
                           "LATT 1\nSFAC C H O\nFVAR 1.0 0.35\nC1 1 0.15 0.25 0.35 21.0 0.021 0.018 =\n"
                           "   0.023 0.0015 -0.002 0.004\nH1 2 0.20 0.30 0.40 11.0 -1.5\nO1 3 0.5 0.5 0.5 10.5 0.03\n"
                           "O2 3 10.6 0.1 0.2 -21.0 0.025\nEND\n");
  // The numbers of C1 run on to the next line through the "=" at the end. SHELX writes the last
  // three U in the order 23, 13, 12 and the job keeps 12, 13, 23, so 0.004 belongs to the fourth
  // beta and 0.0015 to the sixth.
  ASSERT_TRUE(Import_Shelx_File("triclinic.ins")) << backend_.transcript_text();
  // LATT 1 without SYMM lines leaves the identity and the inversion.
  EXPECT_EQ(operators_of_symbol(trimmed(job::Phase(1).Spg_Symbol.view())).size(), 2u);
  struct Row {
    const char* label;
    double x, biso, occ;
    int n_t;
    std::array<double, 6> beta;
  };
  // C1 has 21.0, one times free variable 2, which is 0.35. O2 has -21.0, one times (1 - 0.35) =
  // 0.65, and its x of 10.6 is 0.6 held fixed. O1 lies on an inversion centre, but its 0.5 already
  // contains that, so it is not halved again. C1 keeps its equivalent Biso of 1.683568 beside the
  // betas, unlike the anisotropic atoms of a CIF file, and H1 gets 1.5 times that, 2.525352.
  const std::vector<Row> rows = {
      {"C1",
       0.15,
       1.683568,
       0.35,
       2,
       {0.0113726091, 0.00712955335, 0.00660195028, 0.00185257291, -0.00078853797, 0.000505776183}},
      {"H1", 0.20, 2.525352, 1.0, 0, {}},
      {"O1", 0.5, 2.368705, 0.5, 0, {}},
      {"O2", 0.6, 1.973921, 0.65, 0, {}}};
  ASSERT_EQ(job::Phase(1).Nat, static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const job::Atom_Record& a = job::Atom(static_cast<int>(i) + 1);
    SCOPED_TRACE(r.label);
    EXPECT_EQ(trimmed(a.Label.view()), r.label);
    EXPECT_NEAR(a.P[0], r.x, 1e-6);
    EXPECT_NEAR(a.P[3], r.biso, 2e-5 * std::max(1.0, r.biso)) << "Biso";
    EXPECT_NEAR(a.P[4], r.occ, 1e-6) << "occupancy";
    EXPECT_EQ(a.N_t, r.n_t);
    for (std::size_t b = 0; b < 6; ++b) EXPECT_NEAR(a.P[12 + b], r.beta[b], 3e-8) << "beta " << b + 1;
  }
}

}  // namespace
}  // namespace editor::conversions::test

namespace editor::conversions::test {
namespace {

namespace job = refine::job;

// A copy of what an import puts into the job. It owns its strings and numbers, so it stays as it
// was when the job is reset and loaded again. The cell is taken from two places, the phase's cell
// table and the six phase slots from kCellA on, since saving and loading must bring back both.
struct Job_Snapshot {
  std::string title, symbol;
  std::array<float, 6> cell{}, metric{};
  struct Atom {
    std::string label, species;
    int n_t = 0;
    std::array<float, 11> values{};  // x y z Biso Occ and the six betas
  };
  std::vector<Atom> atoms;
};

// Copies phase 1 as it stands now. Texts are taken with their padding blanks, so a field that
// comes back shifted or padded in another way counts as a difference.
Job_Snapshot snapshot() {
  Job_Snapshot s;
  s.title = std::string(job::Job().Files.Title.view());
  s.symbol = std::string(job::Phase(1).Spg_Symbol.view());
  for (int q = 0; q < 6; ++q)
    s.cell[static_cast<std::size_t>(q)] = job::Microstructure(1).Phase_Cell_Table[0][static_cast<std::size_t>(q)];
  for (int q = 0; q < 6; ++q)
    s.metric[static_cast<std::size_t>(q)] = job::Phase_Slot(1, 1, job::phase_slot::kCellA + q).Value;
  for (int i = 1; i <= job::Phase(1).Nat; ++i) {
    const job::Atom_Record& a = job::Atom(i);
    Job_Snapshot::Atom m{std::string(a.Label.view()), std::string(a.Species.view()), a.N_t, {}};
    for (std::size_t k = 0; k < 5; ++k) m.values[k] = a.P[k];
    // The betas move from items 12 to 17 of the record to places 5 to 10 of the snapshot, right
    // after x, y, z, Biso and the occupancy.
    for (std::size_t k = 0; k < 6; ++k) m.values[5 + k] = a.P[12 + k];
    s.atoms.push_back(m);
  }
  return s;
}

TEST_F(Importers_Test, EachImportedJobSavedAndReadIsTheImportedJob) {
  editor::test::write_file("free.txt", "title keyword job\ncell 5.1 5.2 5.3 90 90 90\nspgr P 21 21 21\n"
                                       "atom Na1 Na 0.1 0.2 0.3\natom K1 K 0.5 0.6 0.7 2.5 0.5\n");
  struct Case {
    const char* file;
    bool (*import)(const std::string&);
  };
  // The importers have the same signature, so each case carries a pointer to the one that reads
  // its file.
  const std::vector<Case> cases = {
      {"general_ops.cif", &Import_Cif_File},   {"special_sites.cif", &Import_Cif_File},
      {"aniso_hall.cif", &Import_Cif_File},    {"charged_types.cif", &Import_Cif_File},
      {"monoclinic_atoms.ins", &Import_Shelx_File}, {"free.txt", &Import_Free_Format_File}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Reset_Conversions_Tests_Job();
    const std::string path = std::string(c.file) == "free.txt" ? std::string("free.txt")
                                                                : editor::test::fixture_path(c.file);
    ASSERT_TRUE(c.import(path)) << backend_.transcript_text();
    const Job_Snapshot imported = snapshot();
    // The code gives the file its name: "saved" is written as saved.vmf and read from there. It
    // has to be set before the save and before the load.
    Editor_State().Control_File_Code = "saved";
    ASSERT_TRUE(Save_Job()) << backend_.transcript_text();
    // The job is cleared between saving and loading. Without this, the values compared below could
    // be those still standing from the import, and a load that did nothing would pass.
    Reset_Conversions_Tests_Job();
    Editor_State().Control_File_Code = "saved";
    Load_Job();
    // Load_Job returns nothing and tells of a failure through Load_Failed. The reset above cleared
    // that flag, so a true value here comes from this load. The saved text is printed with the
    // failure.
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text() << editor::test::read_file("saved.vmf");
    const Job_Snapshot read = snapshot();
    EXPECT_EQ(read.title, imported.title);
    EXPECT_EQ(read.symbol, imported.symbol);
    // Saving goes through text, so the values may come back rounded. 5e-5 is half a unit in the
    // fourth decimal, and the 5.1e-6 used for the atoms is just over half a unit in the fifth.
    for (std::size_t q = 0; q < 6; ++q) EXPECT_NEAR(read.cell[q], imported.cell[q], 5e-5) << "cell " << q + 1;
    for (std::size_t q = 0; q < 6; ++q) EXPECT_NEAR(read.metric[q], imported.metric[q], 1e-6) << "metric " << q + 1;
    ASSERT_EQ(read.atoms.size(), imported.atoms.size());
    for (std::size_t i = 0; i < read.atoms.size(); ++i) {
      SCOPED_TRACE(imported.atoms[i].label);
      EXPECT_EQ(read.atoms[i].label, imported.atoms[i].label);
      EXPECT_EQ(read.atoms[i].species, imported.atoms[i].species);
      EXPECT_EQ(read.atoms[i].n_t, imported.atoms[i].n_t);
      for (std::size_t k = 0; k < 11; ++k)
        EXPECT_NEAR(read.atoms[i].values[k], imported.atoms[i].values[k], 5.1e-6) << "item " << k + 1;
    }
  }
}

// Groups the tables do not name (settings at another origin, a B-centred
// monoclinic cell) go into the job as their operator list (Isy -1, "SYMM"
// lines, the whole general position with Cen 1) beside a primitive table
// symbol of their Laue class for the reflections: the group at another
// origin when the tables hold it, else the symmorphic one. The group read
// back from the saved job must hold the file's operators (modulo lattice
// translations, translations in twelfths). Operators by gemmi 0.5.7: the
// SYMM texts, -x,-y,-z for a positive LATT and the centring translations,
// or the CIF file's operators, closed under products of gemmi.Op (wrap()).
TEST_F(Importers_Test, GroupsTheTablesDoNotNameAreSavedAsTheirOperatorList) {
  // Puts the LATT and SYMM lines of a case into a complete SHELX file with a monoclinic cell (beta
  // 95). The lambda after it does the same for the operator loop of a CIF file (beta 100).
  const auto ins = [](const std::string& symmetry) {
    return "TITL unnamed group\nCELL 0.71073 7.0 8.0 9.0 90 95 90\n" + symmetry +
           "SFAC C O\nUNIT 4 4\nC1 1 0.1 0.2 0.3 11.0 0.02\nO1 2 0.0 0.0 0.0 10.5 0.02\nHKLF 4\nEND\n";
  };
  const auto cif = [](const std::string& operators) {
    return "data_t\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 100\n"
           "_cell_angle_gamma 90\nloop_\n_space_group_symop_operation_xyz\n" +
           operators +
           "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\nA1 Si 0.25 0 0 0.01\nB1 O 0.1 0.2 0.3 0.02\n";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* symbol;  // the reflections' symbol
    int laue;            // 1: -1, 2: 2/m
    std::set<std::string> ops;
  };
  const std::vector<Case> cases = {
      {"shifted_i2m.ins",
       ins("LATT 2\nSYMM -X, 1/2+Y, -Z\n"),
       "P 1 2/m 1",
       2,
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 -1 0 0 0 -1 6 6 6", "-1 0 0 0 1 0 0 0 -1 0 6 0",
        "-1 0 0 0 1 0 0 0 -1 6 0 6", "1 0 0 0 -1 0 0 0 1 0 6 0", "1 0 0 0 -1 0 0 0 1 6 0 6", "1 0 0 0 1 0 0 0 1 0 0 0",
        "1 0 0 0 1 0 0 0 1 6 6 6"}},
      {"shifted_a2m.ins",
       ins("LATT 5\nSYMM -X, Y, 1/2-Z\n"),
       "P 1 2/m 1",
       2,
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 -1 0 0 0 -1 0 6 6", "-1 0 0 0 1 0 0 0 -1 0 0 6",
        "-1 0 0 0 1 0 0 0 -1 0 6 0", "1 0 0 0 -1 0 0 0 1 0 0 6", "1 0 0 0 -1 0 0 0 1 0 6 0", "1 0 0 0 1 0 0 0 1 0 0 0",
        "1 0 0 0 1 0 0 0 1 0 6 6"}},
      {"shifted_inversion.cif",
       cif("'x,y,z'\n'-x+1/2,-y,-z'\n"),
       "P -1",
       1,
       {"-1 0 0 0 -1 0 0 0 -1 6 0 0", "1 0 0 0 1 0 0 0 1 0 0 0"}},
      {"shifted_p21c.cif",
       cif("'x,y,z'\n'-x,y+1/2,-z+1/2'\n'-x+1/2,-y+1/2,-z+1/2'\n'x+1/2,-y,z'\n"),
       "P 1 21/a 1",
       2,
       {"-1 0 0 0 -1 0 0 0 -1 6 6 6", "-1 0 0 0 1 0 0 0 -1 0 6 6", "1 0 0 0 -1 0 0 0 1 6 0 0",
        "1 0 0 0 1 0 0 0 1 0 0 0"}},
      {"b_centred_2m.cif",
       cif("'x,y,z'\n'-x,y,-z'\n'-x,-y,-z'\n'x,-y,z'\n'x+1/2,y,z+1/2'\n'-x+1/2,y,-z+1/2'\n'-x+1/2,-y,-z+1/2'\n"
           "'x+1/2,-y,z+1/2'\n"),
       "P 1 2/m 1",
       2,
       {"-1 0 0 0 -1 0 0 0 -1 0 0 0", "-1 0 0 0 -1 0 0 0 -1 6 0 6", "-1 0 0 0 1 0 0 0 -1 0 0 0",
        "-1 0 0 0 1 0 0 0 -1 6 0 6", "1 0 0 0 -1 0 0 0 1 0 0 0", "1 0 0 0 -1 0 0 0 1 6 0 6", "1 0 0 0 1 0 0 0 1 0 0 0",
        "1 0 0 0 1 0 0 0 1 6 0 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Conversions_Tests_Job();
    editor::test::write_file(c.name, c.text);
    const bool shelx = std::string_view(c.name).ends_with(".ins");
    ASSERT_TRUE(shelx ? Import_Shelx_File(c.name) : Import_Cif_File(c.name)) << backend_.transcript_text();
    EXPECT_EQ(job::Phase(1).Symbol_Kind, 0);
    EXPECT_EQ(job::Phase(1).Isy, -1);
    // Nsym counts the complete list, centring translations and inversion included: 8 for the
    // I-centred file, 2 for the one with the shifted inversion.
    EXPECT_EQ(job::Phase(1).Nsym, static_cast<int>(c.ops.size()));
    EXPECT_EQ(job::Phase(1).Laue, c.laue);
    EXPECT_EQ(trimmed(job::Phase(1).Spg_Symbol.view()), c.symbol);
    Editor_State().Control_File_Code = "unnamed";
    ASSERT_TRUE(Save_Job()) << backend_.transcript_text();
    const std::string saved = editor::test::read_file("unnamed.vmf");
    // The newline in front ties the search to the start of a line. No HALL line may be written,
    // since these groups go into the file as operators, and the identity has to be among the SYMM
    // lines.
    EXPECT_EQ(saved.find("\nHALL "), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nSYMM x,y,z\n"), std::string::npos) << saved;
    Reset_Conversions_Tests_Job();
    Editor_State().Control_File_Code = "unnamed";
    Load_Job();
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text() << saved;
    EXPECT_EQ(job::Phase(1).Isy, -1);
    EXPECT_EQ(job::Phase(1).Cen, 1);
    // The operators are taken from the phase's own group, not through operators_of_symbol as in
    // the tests above: here the symbol serves the reflections and names a different group. Cen is
    // 1 because an inversion in the list is already written out and must not be applied a second
    // time.
    EXPECT_EQ(operator_set(refine::codes::Phase_Areas(1).Space_Group), c.ops) << job::Phase(1).Spg_Symbol.view();
  }
}

}  // namespace
}  // namespace editor::conversions::test
