// The control-file template: byte-exact golden files checked by hand (a
// nuclear-plus-magnetic structure, one without a magnetic atom, one with two
// atoms of which one is magnetic), the instrument file's cases, the
// form-factor codes, and every template read back through the refinement
// program's control-file reader with the same cell, operators and atoms.
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/control/control_read.h"
#include "refine/control/tests/test_control_support.h"
#include "refine/codes/codes.h"
#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

// Writes control-file templates from magnetic CIF files and checks them in two ways: byte for byte
// against golden files, and by reading them back through the refinement program's reader. The
// tests share one path, in which a structure is read into a cell, a group and an atom list, and
// those are passed to the writer. The writer also takes up an instrument file from the current
// folder, so tests that depend on its presence or absence run in a fresh folder. Further tests
// cover the instrument reader, form-factor codes, label cutting and the operator block.
struct Template_Case {
  std::string code;
  int natoms, nmag;
};
// GoogleTest prints a parameter through this operator, so a failure shows the code.
std::ostream& operator<<(std::ostream& o, const Template_Case& c) { return o << c.code; }

// Each code names both the .mcif input and the golden .vmf file. The second number counts the
// atoms expected in the magnetic phase, which is 0 for "nonmag".
const Template_Case kTemplates[] = {{"fe_ho", 3, 2}, {"nonmag", 2, 0}, {"mno2", 2, 1}};

struct Read_Structure {
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
};

// A failed read is not reported here. It stays in Magnetic_Error, which callers check before using
// the result.
Read_Structure read_structure(const std::string& code) {
  Read_Structure r;
  Read_Magnetic_Cif_File(kData + "/" + code + ".mcif", r.cell, r.g, r.atoms);
  return r;
}

std::string template_of(const std::string& code, const Read_Structure& r) {
  std::ostringstream out;
  int status = 7;
  Write_Vmf_Template(status, code, out, r.cell, r.g, r.atoms);
  return out.str();
}

// The fresh folder holds no inst_vmf.inf, so the templates carry the default instrument values
// that the golden files expect.
class Template_Golden : public Work_Folder_Test, public ::testing::WithParamInterface<Template_Case> {};

TEST_P(Template_Golden, EqualsTheFileCheckedByHand) {
  const Read_Structure r = read_structure(GetParam().code);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  EXPECT_EQ(template_of(GetParam().code, r), read_file(kData + "/golden/" + GetParam().code + ".vmf"));
}

// The template read by the refinement program's reader gives back the cell,
// the operators and the atoms.
TEST_P(Template_Golden, ReadsThroughTheControlFileReader) {
  namespace job = refine::job;
  const Read_Structure r = read_structure(GetParam().code);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  const std::string text = template_of(GetParam().code, r);
  // Codes are cleared and the job's code is set before the text is handed over and read, so the
  // reader does not start from an earlier job's codes.
  refine::codes::Reset_Codes();
  job::Job().Files.Control_Code = GetParam().code;
  refine::control::test::control_text(text);
  refine::control::Read_Control_File();
  // The checks below index phases and atoms, so a failed read has to end the test here.
  ASSERT_EQ(refine::control::test::error_code(), 0) << refine::control::test::joined_messages();
  ASSERT_EQ(job::Job().Control.Nph, 2);
  EXPECT_EQ(job::Phase(1).Nat, GetParam().natoms);
  EXPECT_EQ(job::Phase(2).Nat, GetParam().nmag);
  EXPECT_EQ(job::Phase(2).Jbt, 1);
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    // The table holds six values, lengths at 0 to 2 and angles at 3 to 5. They have passed through
    // decimal text, hence the tolerances.
    const auto& cell = job::Microstructure(p).Phase_Cell_Table[0];
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(cell[k], r.cell.Cell_Lengths[k], 1e-5);
      EXPECT_NEAR(cell[k + 3], r.cell.Cell_Angles[k], 1e-4);
    }
  }
  // Operators: the reader's count and the rotations and translations of the first phase.
  const auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  EXPECT_EQ(refine::codes::Phase_Areas(1).Space_Group.Multiplicity, r.g.Multiplicity);
  // Guards the count of operators before the loop, which stops at the smaller of the reader's
  // count and the group's multiplicity.
  ASSERT_GE(ops.size(), static_cast<std::size_t>(job::Phase(1).Nsym));
  for (int k = 0; k < job::Phase(1).Nsym && k < r.g.Multiplicity; ++k) {
    const auto& sg = refine::codes::Phase_Areas(1).Space_Group.Ops[static_cast<std::size_t>(k)];
    EXPECT_EQ(sg.Rot, r.g.Sym_Op[static_cast<std::size_t>(k)].Rot) << k + 1;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(sg.Trans[i], r.g.Sym_Op[static_cast<std::size_t>(k)].Trans[i], 1e-5);
  }
  // Atoms: every atom in phase 1, the magnetic ones in phase 2.
  int g = 1;
  // The index g runs on across both phases, starting at 1. For "fe_ho" phase 1 takes atoms 1 to 3
  // and the two magnetic ones follow as 4 and 5.
  for (int a = 0; a < r.atoms.Natoms; ++a, ++g) {
    const auto& at = r.atoms.Atom[static_cast<std::size_t>(a)];
    // The first cut applies the six-character limit, and the second drops padding after a shorter
    // label.
    EXPECT_EQ(job::Atom(g).Label.trimmed(), std::string(at.Lab.view().substr(0, 6)).substr(0, at.Lab.trimmed().size()));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(job::Atom(g).P[static_cast<std::size_t>(c)], at.X[static_cast<std::size_t>(c)], 1e-5);
  }
  for (int a = 0; a < r.atoms.Natoms; ++a) {
    const auto& at = r.atoms.Atom[static_cast<std::size_t>(a)];
    // An atom with a moment below 0.01 has no entry in phase 2, so g must not advance for it.
    if (at.Moment < 0.01f) continue;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(job::Atom(g).P[static_cast<std::size_t>(c)], at.X[static_cast<std::size_t>(c)], 1e-5);
    ++g;
  }
}

// The code becomes the test name's suffix, so codes must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, Template_Golden, ::testing::ValuesIn(kTemplates),
                         [](const auto& param_info) { return param_info.param.code; });

// ---------------------------------------------------------------------------
// Instrument file
// ---------------------------------------------------------------------------

struct Instrument_Case {
  std::string name;
  std::string text;
  float lambda;
  // In the order of a thrange line: start, step, end.
  std::array<float, 3> range;
  std::array<float, 5> uvwxy;
};
std::ostream& operator<<(std::ostream& o, const Instrument_Case& c) { return o << c.name; }

// The defaults expected when a keyword is absent or its line cannot be used.
constexpr std::array<float, 3> kRange{2.0f, 0.02f, 130.0f};
constexpr std::array<float, 5> kUvwxy{0.176002f, -0.197806f, 0.091452f, 0.0f, 0.030076f};

// A bad line brings back the default, not the value read before it. After "lambda 1.3" the line
// "lambda one" gives 1.56, and a thrange of two numbers undoes the full one above it.
const Instrument_Case kInstrument[] = {
    {"LambdaAlone", "lambda 1.5406\n", 1.5406f, kRange, kUvwxy},
    {"ThrangeOfTwoNumbers", "thrange 10.0 0.1 100.0\nthrange 5.0 0.05\n", 1.56f, kRange, kUvwxy},
    {"CapitalKeywordWithLeadingBlanks", "instrm 3\n   LAMBDA   2.4\n! comment\n\n", 2.4f, kRange, kUvwxy},
    {"LaterLineOverrides", "lambda 1.0\nthrange 4 0.05 120\nlambda 1.2\n", 1.2f, {4.0f, 0.05f, 120.0f}, kUvwxy},
    {"UvwxyWithCommas", "uvwxy 0.1,0.2, 0.3 0.4,0.5\n", 1.56f, kRange, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}},
    {"UvwxyShortRestoresAllFive", "uvwxy 0.1 0.2 0.3 0.4 0.5\nuvwxy 1 2 3\n", 1.56f, kRange, kUvwxy},
    {"LambdaNotANumber", "lambda 1.3\nlambda one\n", 1.56f, kRange, kUvwxy},
};

class Template_Instrument : public Work_Folder_Test, public ::testing::WithParamInterface<Instrument_Case> {};

TEST_P(Template_Instrument, ValuesRead) {
  const Instrument_Case& c = GetParam();
  write_file("inst_vmf.inf", c.text);
  // Starting at 5 shows that the reader sets the status itself: it must end neither 0 nor
  // unchanged.
  int status = 5;
  const Vmf_Instrument v = Read_Vmf_Instrument("inst_vmf.inf", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 5);
  EXPECT_FLOAT_EQ(v.Lambda, c.lambda);
  EXPECT_FLOAT_EQ(v.Thmin, c.range[0]);
  EXPECT_FLOAT_EQ(v.Step, c.range[1]);
  EXPECT_FLOAT_EQ(v.Thmax, c.range[2]);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(v.UVWXY[k], c.uvwxy[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Table, Template_Instrument, ::testing::ValuesIn(kInstrument),
                         [](const auto& param_info) { return param_info.param.name; });

class Template_Instrument_Lines : public Work_Folder_Test {};

TEST_F(Template_Instrument_Lines, WavelengthAndRangeInTheTemplateAndNoCarryOver) {
  const Read_Structure r = read_structure("mno2");
  ASSERT_FALSE(Magnetic_Error);
  write_file("inst_vmf.inf", "lambda 1.5406\nthrange 5 0.05 150\nuvwxy 0.2 -0.3 0.1 0.01 0.02\n");
  std::istringstream t(template_of("mno2", r));
  std::vector<std::string> lines;
  for (std::string l; std::getline(t, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 14u);
  // The wavelength fills both leading columns.
  EXPECT_EQ(lines[10], " 1.540600 1.540600   0.00000   30.000 15.0000 0.00000  0.0000  180.00   0.0000   0.0000");
  EXPECT_EQ(lines[13], "  1  0.02  1.00  1.00  1.00  1.00      5.0000      0.0500    150.0000    0.000  0.000");
  const std::string uvw = "   0.200000  -0.300000   0.100000   0.010000   0.020000   0.000000   0.000000    0";
  int found = 0;
  // Each comparison adds 0 or 1, so this counts the lines equal to the five uvwxy values followed
  // by zeros.
  for (const auto& l : lines) found += l == uvw;
  EXPECT_EQ(found, 2);
  // Without the file, the next template has every default again.
  std::filesystem::remove("inst_vmf.inf");
  // Without an instrument file the status must come back as it went in, and the text must equal
  // the golden file, which proves that no earlier value was kept.
  int status = 3;
  std::ostringstream out;
  Write_Vmf_Template(status, "mno2", out, r.cell, r.g, r.atoms);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(out.str(), read_file(kData + "/golden/mno2.vmf"));
}

TEST(Template_Form_Factor_Code, CodesOfSymbols) {
  struct Case {
    const char* symbol;
    const char* code;
  };
  // Codes are padded to six characters. The rare earths here start with J and the other metals
  // with M. A symbol without a charge gets a default one, so "Fe" gives 2 and "Ho" gives 3, and
  // lower case is accepted.
  for (const Case c : {Case{"Fe3+", "MFE3  "}, Case{"Fe", "MFE2  "}, Case{"Nd3+", "JND3  "}, Case{"Ho", "JHO3  "},
                       Case{"Mn4+", "MMN4  "}, Case{"Ce4+", "JCE4  "}, Case{"co", "MCO2  "}, Case{"Cu2+", "MCU2  "}}) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(Magnetic_Form_Factor_Code(c.symbol), c.code);
  }
}

TEST(Template_Atoms, LongLabelCutToSixInBothPhases) {
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
  tavelox::atoms::Allocate_Magnetic_Atom_List(1, atoms);
  atoms.Atom[0].Lab = "Fe1long";
  atoms.Atom[0].Sfac_Symb = "Fe3+";
  // Any moment well above the threshold puts the atom into the magnetic phase too, so its label is
  // written twice.
  atoms.Atom[0].Moment = 99.0f;
  int status = 0;
  std::ostringstream out;
  Write_Vmf_Template(status, "x", out, cell, g, atoms);
  const std::string t = out.str();
  EXPECT_NE(t.find("\nFe1lon Fe3+    0.00000"), std::string::npos);
  EXPECT_NE(t.find("\nFe1lon MFE3  1  0  0.00000"), std::string::npos);
  EXPECT_EQ(t.find("Fe1long"), std::string::npos);
}

TEST(Template_Operators, NoOperatorsGiveAnEmptyBlockAndSignsFollowPhas) {
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
  int status = 0;
  std::ostringstream empty;
  Write_Vmf_Template(status, "x", empty, cell, g, atoms);
  // With no operators the count is 0 and the two comment lines of the block stand directly
  // together.
  EXPECT_NE(empty.str().find("!Nsym Cen Laue MagMat\n   0   1   1   1\n!\n!\n"), std::string::npos);
  g.Multiplicity = 2;
  g.Sym_Op_Text = {FixedText<40>("x,y,z"), FixedText<40>("-x,y,-z")};
  g.MSym_Op_Text = {FixedText<40>("mx,my,mz"), FixedText<40>("mx,-my,mz")};
  // The matrices stay empty because the printed operators come from the text arrays. Only the sign
  // is taken from here, 1.0 giving +1 and -1.0 giving -1.
  g.MSym_Op = {MRur_Ivaz_Odav{{}, 1.0f}, MRur_Ivaz_Odav{{}, -1.0f}};
  std::ostringstream two;
  Write_Vmf_Template(status, "x", two, cell, g, atoms);
  EXPECT_NE(two.str().find("!\n  1 x,y,z mx,my,mz +1\n  2 -x,y,-z mx,-my,mz -1\n!\n"), std::string::npos);
}

}  // namespace
}  // namespace tools::magnetic_cif::test
