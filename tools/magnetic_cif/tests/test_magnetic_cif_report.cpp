// The magnetic structure report and the magnetic CIF writer. Reports of five
// structures read from magnetic blocks equal their golden files (checked by
// hand against the report's layouts). Written CIFs of those structures and of
// two magnetic CIF fixtures equal golden files whose readings by gemmi and
// PyCifRW (scripts/magnetic_cif/read_written_mcif.py, run once) are
// committed and compared here with the records written; each written file
// reads back through the module's own reader to the same cell, operators,
// atoms and moments.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_files.h"
#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

namespace fs = std::filesystem;
using tavelox::structure_io::File_Lines_Type;

// Two things are tested on small structures: the text report and the CIF writer. Blocks from
// report_cases become padded lines through lines_of, are parsed by Read_Magnetic_Block, and their
// reports are compared with golden files. written_structures takes two of those blocks and two CIF
// fixtures for the writer tests, which compare the written files with golden copies, read them
// back, and check stored readings by other programs against the same structures in memory. Calls
// that parse input report failure through the shared Magnetic_Error, which is therefore checked
// right after them.
File_Lines_Type lines_of(const std::string& text) {
  File_Lines_Type f;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // Lines are filled with blanks to 256 columns; a longer one would be cut there.
    l.resize(256, ' ');
    f.Line.push_back(l);
  }
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

// Moment signs follow det(R).R, so the inversion keeps u,v,w and the glide x,-y+1/2,z+1/2 turns
// the moment like the screw does, to -u,v,-w. The text ends in a newline so that a case can append
// its next record directly.
const std::string kP21c =
    "symm x,y,z\nmsym u,v,w,0.0\nsymm -x,y+1/2,-z+1/2\nmsym -u,v,-w,0.0\n"
    "symm -x,-y,-z\nmsym u,v,w,0.0\nsymm x,-y+1/2,z+1/2\nmsym -u,v,-w,0.0\n";

// The name serves as test name, golden file name and selection key in written_structures. The flag
// domains passes a domain record to both reader and report, while with_cell affects only the
// report: the reader gets the cell in every case.
struct Report_Case {
  const char* name;
  std::string block;
  bool domains;
  bool with_cell;
};

std::ostream& operator<<(std::ostream& os, const Report_Case& c) { return os << c.name; }

// written_structures picks two of these by name, so renaming commensurate_general or half_k would
// drop that structure from the writer tests without a failure.
std::vector<Report_Case> report_cases() {
  return {
      {"commensurate_general",
       "mag_structure\nmagmod commensurate on a general position\nlattice P\nkvect 0 0 0\n" + kP21c +
           "matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0\nskp 1 1 2.0 1.0 0.5 0.0 0.0 0.0 0.0\nend_mag\n",
       false, false},
      {"half_k",
       "mag_structure\nmagmod k half\nlattice P\nkvect 0.5 0 0\nsymm x,y,z\nmsym u,v,w,0.0\nsymm -x,-y,-z\n"
       "msym u,v,w,0.0\nmatom Mn1 MMN2 0.25 0.25 0.25 0.3 1.0\nskp 1 1 0.0 0.0 3.5 0.0 0.0 0.0 0.0\nend_mag\n",
       false, false},
      {"complex_irrep",
       "mag_structure\nmagmod complex irrep\nlattice P\nkvect 0.3 0 0\nirreps 1 -3\nicomp 0 0 1\n"
       "symm x,y,z\nbasr 1 0 0 0 1 0 0 0 1\nbasi 0 0 0 0 0 0 0 0 0\n"
       "symm -x,y,-z\nbasr -1 0 0 0 1 0 0 0 -1\nbasi 0 0 0.5 0 0 0 0.5 0 0\n"
       "matom Co1 MCO2 0.1 0.2 0.3 0.4 1.0\nbfcoef 1 1 1.0 0.5 2.0 0.1\nend_mag\n",
       false, false},
      {"field_induced",
       "Title field-induced\nSpgr P 21/c\nmag_structure\nmag_field 5.0 0 0 1\n"
       "matom Ni1 MNI2 0.1 0.2 0.3 0.5 1.0\nchi 1 2 3 0 0.4 0\nend_mag\n",
       false, true},
      {"empty_list_domains",
       "mag_structure\nmagmod no atoms\nlattice I\nkvect 0 0 0.5\nsymm x,y,z\nmsym u,v,w,0.0\n"
       "magdom u,v,w,0 : 0.6\nmagdom -u,-v,-w,0 : 0.4\nend_mag\n",
       true, false},
      {"centred_lattice",
       "mag_structure\nmagmod F lattice\nlattice F\nkvect 0 0 0\nsymm x,y,z\nmsym u,v,w,0.0\n"
       "matom Fe1 MFE3 0 0 0 0.3 1.0\nskp 1 1 1.0 0.0 0.0 0.0 0.0 0.0 0.0\nend_mag\n",
       false, false},
  };
}

class Magnetic_Report : public ::testing::TestWithParam<Report_Case> {};

TEST_P(Magnetic_Report, EqualsItsGoldenFile) {
  const Report_Case& c = GetParam();
  File_Lines_Type file = lines_of(c.block);
  int first = 0, last = 0;
  Magnetic_Symmetry_Type s;
  tavelox::atoms::MAtom_List_Type atoms;
  Magnetic_Domain_Type dom;
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({5.2f, 6.3f, 7.4f}, {90.0f, 104.5f, 90.0f}, cell);
  Read_Magnetic_Block(file, first, last, s, atoms, nullptr, c.domains ? &dom : nullptr, &cell);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  std::ostringstream out;
  Write_Magnetic_Structure_Info(out, s, atoms, c.domains ? &dom : nullptr, c.with_cell ? &cell : nullptr);
  const fs::path golden = fs::path(kData) / "report" / (std::string(c.name) + ".txt");
  // With this variable set the golden file is replaced first, so the comparison that follows
  // checks the text against itself. It has to be unset for a real comparison.
  if (std::getenv("MAGNETIC_REPORT_WRITE_GOLDEN") != nullptr) write_file(golden, out.str());
  EXPECT_EQ(out.str(), read_file(golden));
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// limits what a case may be called.
INSTANTIATE_TEST_SUITE_P(Cases, Magnetic_Report, ::testing::ValuesIn(report_cases()),
                         [](const ::testing::TestParamInfo<Report_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tools::magnetic_cif::test

namespace tools::magnetic_cif::test {
namespace {

// A written file without its date line (the one line that changes).
std::string without_date(const std::string& text) {
  std::istringstream in(text);
  // Every kept line gets a newline again, so a difference in the final newline alone does not show
  // in the comparison.
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("#   Date:", 0) != 0) out += l + "\n";
  return out;
}

// The structure as held in memory before writing; both writer tests use it as the expected value.
// The name selects the golden file and the key in peer_readings.txt, so the three must stay in
// step.
struct Written {
  std::string name;
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type group;
  tavelox::atoms::MAtom_List_Type atoms;
};

std::vector<Written> written_structures() {
  std::vector<Written> out;
  for (const char* f : {"mno2.mcif", "fe_ho.mcif"}) {
    Written w;
    w.name = std::string(f).substr(0, std::string(f).find('.'));
    Read_Magnetic_Cif_File((std::filesystem::path(kData) / f).string(), w.cell, w.group, w.atoms);
    // EXPECT is needed here because ASSERT returns without a value and does not compile in a
    // function that returns a vector.
    EXPECT_FALSE(Magnetic_Error) << f << ": " << Magnetic_Error_Text.trimmed();
    out.push_back(std::move(w));
  }
  // Two structures of the report, through the group record: one with a
  // label of ten characters and an atom of the general position (Mult 0:
  // taken from its orbit).
  for (const Report_Case& c : report_cases()) {
    if (std::string(c.name) != "commensurate_general" && std::string(c.name) != "half_k") continue;
    File_Lines_Type file = lines_of(c.block);
    int first = 0, last = 0;
    Magnetic_Symmetry_Type s;
    Written w;
    w.name = c.name;
    tavelox::cell::Set_Unit_Cell({5.2f, 6.3f, 7.4f}, {90.0f, 104.5f, 90.0f}, w.cell, std::nullopt,
                                 Vec3<float>{0.0012f, 0.0013f, 0.0021f}, Vec3<float>{0.0f, 0.011f, 0.0f});
    Read_Magnetic_Block(file, first, last, s, w.atoms, nullptr, nullptr, &w.cell);
    Magnetic_Group_From_Symmetry(s, w.group);
    w.group.Cell_Given = true;
    w.group.Parent_Symbol = "P 21/c";
    w.group.Parent_Number = 14;
    // The identity setting: the same axes as the parent and no origin shift.
    w.group.Trn_From_Parent = "a,b,c;0,0,0";
    for (auto& a : w.atoms.Atom) {
      a.Mult = 0;
      // Both tests check moments only where Moment is at least 0.01, so this value brings the
      // atoms into those checks. It is not the length of the moment: the atom of half_k has 3.5
      // along the third axis in SkR.
      a.Moment = 1.0f;
      a.X_Std = {0.0003f, 0.0004f, 0.0012f};
    }
    // The same label is the key "atom:Mn1_site_a" in the peer readings, so it must match there in
    // full.
    if (w.name == "half_k") w.atoms.Atom[0].Lab = "Mn1_site_a";
    out.push_back(std::move(w));
  }
  return out;
}

TEST(Magnetic_Cif_Writer, WrittenFilesEqualTheirGoldenCopiesAndReadBack) {
  const tavelox::test_support::Temp_Folder folder(tavelox::test_support::run_folder_name("mcif_writer_"));
  const std::filesystem::path& dir = folder.path();
  for (const Written& w : written_structures()) {
    SCOPED_TRACE(w.name);
    const std::filesystem::path file = dir / (w.name + ".mcif");
    ASSERT_TRUE(Write_Magnetic_Cif_File(file.string(), w.cell, w.group, w.atoms));
    // After a successful write no temporary file named after the target may remain in the folder.
    EXPECT_EQ(platform::os::list_files(dir.string(), w.name + ".mcif.tmp*"), std::vector<std::string>{});
    const std::filesystem::path golden = std::filesystem::path(kData) / "written" / (w.name + ".mcif");
    // The same variable as for the reports renews these copies. peer_readings.txt is not renewed
    // here and still has to agree with the structures.
    if (std::getenv("MAGNETIC_REPORT_WRITE_GOLDEN") != nullptr) write_file(golden, read_file(file));
    EXPECT_EQ(without_date(read_file(file)), without_date(read_file(golden)));
    // Read back by the module's own reader.
    tavelox::cell::Cell_Type cell;
    Magnetic_Space_Group_Type g;
    tavelox::atoms::MAtom_List_Type atoms;
    Read_Magnetic_Cif_File(file.string(), cell, g, atoms);
    ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(cell.Cell_Lengths[k], w.cell.Cell_Lengths[k], 1e-4f);
      EXPECT_NEAR(cell.Cell_Angles[k], w.cell.Cell_Angles[k], 1e-3f);
    }
    ASSERT_EQ(g.Multiplicity, w.group.Multiplicity);
    for (int i = 0; i < g.Multiplicity; ++i) {
      bool found = false;
      // Operators may come back in another order, so each one read is searched for in the whole
      // written group. Rotation, moment matrix, time sign and translation must all agree on the
      // same entry.
      for (int j = 0; j < w.group.Multiplicity; ++j) {
        const auto& a = g.Sym_Op[static_cast<std::size_t>(i)];
        const auto& b = w.group.Sym_Op[static_cast<std::size_t>(j)];
        bool same = a.Rot == b.Rot && g.MSym_Op[static_cast<std::size_t>(i)].Rot == w.group.MSym_Op[static_cast<std::size_t>(j)].Rot &&
                    std::lround(g.MSym_Op[static_cast<std::size_t>(i)].Phas) == std::lround(w.group.MSym_Op[static_cast<std::size_t>(j)].Phas);
        for (std::size_t c = 0; c < 3; ++c) {
          // Translations are compared modulo whole cells: 0.5 against -0.5 gives d = 1, which
          // rounds away to 0.
          const float d = a.Trans[c] - b.Trans[c];
          same = same && std::fabs(d - std::round(d)) < 1e-4f;
        }
        found = found || same;
      }
      EXPECT_TRUE(found) << "operator " << i + 1;
    }
    ASSERT_EQ(atoms.Natoms, w.atoms.Natoms);
    // Atoms, unlike operators, are paired by position, so the file has to keep their order.
    for (int i = 0; i < atoms.Natoms; ++i) {
      const auto& a = atoms.Atom[static_cast<std::size_t>(i)];
      const auto& b = w.atoms.Atom[static_cast<std::size_t>(i)];
      EXPECT_EQ(a.Lab.trimmed(), b.Lab.trimmed());  // whole labels
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.X[k], b.X[k], 1e-4f);
        // Moments are compared only from 0.01 upwards, the same limit the peer test uses to decide
        // whether a moment record must exist.
        if (b.Moment >= 0.01f) {
          EXPECT_NEAR(a.SkR[k][0], b.SkR[k][0], 1e-3f) << b.Lab.trimmed();
        }
      }
    }
  }
}

// The readings of the written files by gemmi and PyCifRW (committed; made
// once by scripts/magnetic_cif/read_written_mcif.py) hold the values written.
TEST(Magnetic_Cif_Writer, PeersReadTheValuesWritten) {
  std::istringstream in(read_file(std::filesystem::path(kData) / "written" / "peer_readings.txt"));
  std::map<std::string, std::map<std::string, std::string>> readings;  // file -> key -> value
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream w(l);
    std::string file, key, value;
    w >> file >> key;
    // The rest of the line is one value, blanks included, so "cell" can hold several numbers. It
    // still starts with the separating blank, which the next step strips; a key with nothing after
    // it would make substr throw.
    std::getline(w, value);
    readings[file][key] = value.substr(value.find_first_not_of(' '));
  }
  for (const Written& w : written_structures()) {
    SCOPED_TRACE(w.name);
    // Indexing creates an empty map for a name the file does not have, so the emptiness check is
    // what detects a structure without readings.
    auto& r = readings[w.name];
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r["parsed"], "gemmi pycifrw");
    EXPECT_EQ(std::stoi(r["operators"]), w.group.Multiplicity);
    std::istringstream cell(r["cell"]);
    for (std::size_t k = 0; k < 3; ++k) {
      double v = 0.0;
      cell >> v;
      EXPECT_NEAR(v, w.cell.Cell_Lengths[k], 1e-4);
    }
    EXPECT_EQ(std::stoi(r["atoms"]), w.atoms.Natoms);
    for (int i = 0; i < w.atoms.Natoms; ++i) {
      const auto& a = w.atoms.Atom[static_cast<std::size_t>(i)];
      const std::string label(a.Lab.trimmed());
      std::istringstream xyz(r["atom:" + label]);
      // An unknown label likewise yields an empty text, and the zeros left in v could pass for an
      // atom at the origin; the check rules that out.
      ASSERT_FALSE(r["atom:" + label].empty()) << label;
      for (std::size_t k = 0; k < 3; ++k) {
        double v = 0.0;
        xyz >> v;
        EXPECT_NEAR(v, a.X[k], 1e-4) << label;
      }
      if (a.Moment >= 0.01f) {
        std::istringstream m(r["moment:" + label]);
        for (std::size_t k = 0; k < 3; ++k) {
          // Reading from a missing record leaves v at 0, so any clearly nonzero component then
          // fails the comparison.
          double v = 0.0;
          m >> v;
          EXPECT_NEAR(v, a.SkR[k][0], 1e-3) << label;
        }
      } else {
        // An atom below the limit must have no moment record at all; one listing three zeros would
        // fail.
        EXPECT_TRUE(r["moment:" + label].empty()) << label;
      }
    }
  }
}

}  // namespace
}  // namespace tools::magnetic_cif::test
