// Tests of the magnetic block reader of structure files: one small block per
// keyword group (each commented in the block itself), the reader's edge cases
// and bounds as one table, and the field-induced set-up against the space
// group operators of scripts/magnetic_cif/make_field_induced_references.py.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

using tavelox::structure_io::File_Lines_Type;

// Turns a literal block into the reader's input. getline drops the newlines, so "a\nb\n" gives two
// lines and Nlines is 2; the position of a line in the text, counted from 1, is the line number
// the tests expect in messages.
File_Lines_Type lines_of(const std::string& text) {
  File_Lines_Type f;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // Brings each line to exactly 256 characters: shorter ones are filled with blanks and longer
    // ones would be cut.
    l.resize(256, ' ');
    f.Line.push_back(l);
  }
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

// Every copy ends with its own newline, so the result can be joined directly to the next keyword
// line. The cases on limits use it to go one past the maximum, e.g. 13 lines where 12 are allowed.
std::string repeat(const std::string& line, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += line + "\n";
  return r;
}

// Holds the records that one read fills, plus the stream that catches console output. A test may
// call read more than once; the records are members and are handed to the reader again as the
// previous call left them.
class Magnetic_Block_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error flag and text are globals shared by the tests, so the module is reset before each
    // one.
    Reset_Magnetic_Cif_Tests();
    Set_Magnetic_Console(&console);
  }
  // The console stream is a member of the fixture, so the module must let go of it before the
  // fixture is destroyed; otherwise it would keep a dangling pointer.
  void TearDown() override { Set_Magnetic_Console(nullptr); }
  // The Shubnikov group and domain records are optional for the reader: a null pointer is passed
  // unless the test asks for them. The cell is needed where components have to be converted
  // between frames.
  void read(const std::string& text, bool with_shubnikov = false, bool with_domains = false,
            const tavelox::cell::Cell_Type* cell = nullptr) {
    file = lines_of(text);
    // Both positions go back to 0, so a value seen after the call was set by that call and not
    // left from an earlier read. Zero is also what a missing keyword is expected to leave.
    first = 0;
    last = 0;
    Read_Magnetic_Block(file, first, last, s, atoms, with_shubnikov ? &shub : nullptr,
                        with_domains ? &dom : nullptr, cell);
  }
  std::ostringstream console;
  File_Lines_Type file;
  int first = 0, last = 0;
  Magnetic_Symmetry_Type s;
  tavelox::atoms::MAtom_List_Type atoms;
  Shubnikov_Group_Type shub;
  Magnetic_Domain_Type dom;
};

// ---------------------------------------------------------------------------
// Errors and bounds: the message begins with the expected text and names the
// keyword and the line where one is given.
// ---------------------------------------------------------------------------

struct Block_Error_Case {
  // Serves as the suffix of the test name, so it must be unique in the table and consist of
  // letters, digits and underscores.
  std::string Name;
  std::string Text;
  // Compared from the first character, leading blank included.
  std::string Message;   // expected start of the message
  std::string Location;  // expected part naming keyword and line, or empty
  friend void PrintTo(const Block_Error_Case& c, std::ostream* os) { *os << c.Name; }
};

const std::string kHead = "mag_structure\nlattice p\nkvect 0.5 0 0\nsymm x,y,z\nmsym u,v,w,0.0\n";  // lines 1-5
const std::string kAtom = "matom fe1 mfe3 0.1 0.2 0.3 0.5 1.0\n";                                 // line 6

std::vector<Block_Error_Case> block_error_cases() {
  return {
      {"NoMagStructure", "cell 4 4 4 90 90 90\nend_mag\n", " No magnetic phase found in file!", ""},
      {"NoEndMag", "mag_structure\nkvect 0 0 0\n", " No magnetic phase found in file!", ""},
      {"ThirteenKvectors", "mag_structure\n" + repeat("kvect 0.5 0 0", 13) + "end_mag\n",
       " Too many propagation vectors", "(keyword \"kvect\", line 14)"},
      {"UnreadableKvector", "mag_structure\nkvect 0.5 0 x\nend_mag\n", " Error reading propagation vectors",
       "(keyword \"kvect\", line 2)"},
      {"KvectorTooFewValues", "mag_structure\nkvect 0.5 0\nend_mag\n", " Error reading propagation vectors", "line 2)"},
      {"ThirteenSkpLines", kHead + kAtom + repeat("skp 1 1 1 0 0 0 0 0 0", 13) + "end_mag\n",
       " Too many Fourier Coefficients, the maximum allowed is 12! ", "(keyword \"skp\", line 19)"},
      {"SkpVectorIndexBeyondTwelve", kHead + kAtom + "skp 13 1 1 0 0 0 0 0 0\nend_mag\n",
       " Error reading Fourier Coefficient #  1", "line 7)"},
      {"SkpMatrixSetNotRead", kHead + kAtom + "skp 1 2 1 0 0 0 0 0 0\nend_mag\n",
       " Error reading Fourier Coefficient #  1", "line 7)"},
      {"SkpLetterForNumber", kHead + kAtom + "skp 1 1 1 0 a 0 0 0 0\nend_mag\n",
       " Error reading Fourier Coefficient #  1", "(keyword \"skp\", line 7)"},
      {"ChiBeforeAnyAtom", kHead + "chi 1 1 1 0 0 0\nend_mag\n", " Line before any magnetic atom", "line 6)"},
      {"BfcoefIrrepNotRead",
       "mag_structure\nirreps 1 2\nsymm x,y,z\nbasr 1 0 0 0 1 0\n" + kAtom + "bfcoef 1 2 0.5 0.5 0.0\nend_mag\n",
       " Error reading Coefficient of Basis Functions #  1", "(keyword \"bfcoef\", line 6)"},
      {"ThirteenBfcoefLines",
       "mag_structure\nirreps 1 1\nsymm x,y,z\nbasr 1 0 0\n" + kAtom + repeat("bfcoef 1 1 0.5 0.0", 13) + "end_mag\n",
       " Too many sets of Coefficients, the maximum allowed is 12! ", "line 18)"},
      {"SurplusMsymLines",
       "mag_structure\nsymm x,y,z\nmsym u,v,w,0\nsymm -x,y,-z\nmsym -u,v,-w,0\nmsym u,v,w,0\nend_mag\n",
       " More magnetic matrices than after the first symmetry operator", "(keyword \"msym\", line 6)"},
      {"ComplexIrrepCommentBeforeBasi",
       "mag_structure\nirreps 1 -3\nsymm x,y,z\nbasr 1 0 0 0 1 0 0 0 1\n! comment\nbasi 0 0 0 0 0 0 0 0 0\nend_mag\n",
       " Lacking BASI keyword of irrep   1 for symmetry operator #   1", "line 5)"},
      {"UnreadableBasr", "mag_structure\nirreps 1 1\nsymm x,y,z\nbasr 1 0\nend_mag\n",
       " Error reading basis fuctions (BASR) of irrep   1 for symmetry operator #   1", "line 4)"},
      {"FiveIrreps", "mag_structure\nirreps 5 1 1 1 1 1\nend_mag\n",
       " Error reading number of irreducible representations", "line 2)"},
      {"IrrepCountsMissing", "mag_structure\nirreps 2 1\nend_mag\n",
       " Error reading number of basis functions of irreducible representations", "line 2)"},
      {"TwentyFiveDomains", kHead + repeat("magdom u,v,w,0 : 0.04", 25) + "end_mag\n",
       " Too many magnetic S-domains, the maximum allowed is 24!", "(keyword \"magdom\", line 30)"},
      {"DomainWithoutColon", kHead + "magdom u,v,w,0 0.5\nend_mag\n", " Error reading magnetic S-domains", "line 6)"},
      {"UnreadableField", "mag_structure\nmag_field 5 0 0\nend_mag\n",
       " Error reading magnetic field in magnetic phase", "line 2)"},
      {"MatomMissingOccupancy", kHead + "matom fe1 mfe3 0.1 0.2 0.3 0.5\nend_mag\n",
       " Error reading magnetic atom #   1", "(keyword \"matom\", line 6)"},
      {"CentreOffOriginFieldGroup",
       "spgr P n n n:1\nmag_structure\nmag_field 5 0 0 1\n" + kAtom + "chi 1 1 1 0 0 0\nend_mag\n",
       " Space group with its centre off the origin", "(keyword \"spg\", line 1)"},
      {"UnreadableOperator", "mag_structure\nsymm x,y,q\nend_mag\n",
       " Error reading symmetry: ", "(keyword \"symm\", line 2)"},
      {"UnreadableSecondOperator", "mag_structure\nsymm x,y,q\nsymm x,y,z\nend_mag\n",
       " Error reading symmetry: ", "(keyword \"symm\", line 2)"},
      {"UnreadableMagneticMatrix",
       "mag_structure\nlattice -p\nkvect 0.5 0 0\nsymm x,y,z\nmsym u,v,w,0.0\nsymm -x,y+1/2,-z+1/2\n"
       "msym u,v,q,0.5\n" +
           kAtom + "end_mag\n",
       " Error reading symmetry: ", "(keyword \"msym\", line 7)"},
      {"UnreadableShubnikov", "mag_structure\nshubnikov Q 99'/z\n" + kAtom + "end_mag\n",
       " Error reading symmetry: ", "(keyword \"shubnikov\", line 2)"},
      // The operator texts read later must not hide the symbol's error.
      {"UnreadableShubnikovAfterSymm",
       "mag_structure\nsymm x,y,z\nmsym u,v,w,0.0\nshubnikov Q 99'/z\n" + kAtom +
           "skp 1 1 1.0 0.0 0.0 0 0 0 0\nend_mag\n",
       " Error reading symmetry: ", "(keyword \"shubnikov\", line 4)"},
      {"ShubnikovPrimesNoGroupCarries", "mag_structure\nlattice p\nshubnikov P 2' 2' 2'\nend_mag\n",
       " Inconsistent time inversion in the Shubnikov symbol: P 2' 2' 2'", "(keyword \"shubnikov\", line 3)"},
  };
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Magnetic_Block_Error_Test : public Magnetic_Block_Test, public ::testing::WithParamInterface<Block_Error_Case> {};

TEST_P(Magnetic_Block_Error_Test, ErrorNamesKeywordAndLine) {
  const auto& c = GetParam();
  // The domain record is passed for the magdom rows. The Shubnikov record is not: asking for it
  // makes a block without a shubnikov line an error of its own, as ShubnikovLineBuildsTheGroup
  // shows. The rows with an unreadable symbol must report it even so.
  read(c.Text, false, true);
  // Without an error the text has no meaning, so the test stops here.
  ASSERT_TRUE(Magnetic_Error);
  const std::string msg(Magnetic_Error_Text.trimmed());
  // rfind with start position 0 can match at the beginning only, which makes this a prefix test;
  // what follows the expected text stays free. The message is printed on failure.
  EXPECT_EQ(msg.rfind(c.Message, 0), 0u) << msg;
  // The two rows without a complete block have no line to name and leave Location empty.
  if (!c.Location.empty()) {
    EXPECT_NE(msg.find(c.Location), std::string::npos) << msg;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Magnetic_Block_Error_Test, ::testing::ValuesIn(block_error_cases()),
                         [](const ::testing::TestParamInfo<Block_Error_Case>& p) { return p.param.Name; });

TEST_F(Magnetic_Block_Test, MissingBlockReturnsTheLinesFound) {
  read("mag_structure\nkvect 0 0 0\n");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 0);
  read("title\nend_mag\n");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
}

TEST_F(Magnetic_Block_Test, LaterMagStructureLineStartsTheBlock) {
  read("mag_structure\nmagmod first\nmag_structure\nkvect 0 0 0.5\nend_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(s.Model_Name, "Unnamed Model");
  EXPECT_EQ(s.Num_Kv, 1);
}

// "lattice -p": the inversion images follow the operators, translations
// reduced into [0, 1); anti-centric magnetic matrices by default.
TEST_F(Magnetic_Block_Test, CentricLatticeDoublesTheOperators) {
  read("mag_structure\n"
       "! centric primitive lattice\n"
       "lattice -p\n"
       "symm x,y,z\nmsym u,v,w, 0.0\n"
       "symm x+1/2,-y,z+1/4\nmsym u,-v,w, 0.0\n"
       "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Lattice_Letter, "P");
  EXPECT_EQ(s.Centre_Type, 2);
  EXPECT_EQ(s.Num_Ops, 2);
  // Two operators times two for the centre, on a primitive lattice. Num_Ops counts only the
  // operators that were read, and the images sit behind them at indices 2 and 3.
  EXPECT_EQ(s.Multiplicity, 4);
  ASSERT_EQ(s.Sym_Op.size(), 4u);
  EXPECT_EQ(s.Sym_Op_Text[2].trimmed(), "-x,-y,-z");
  // Image of x+1/2,-y,z+1/4: inversion gives -x-1/2,y,-z-1/4, and adding 1 to the negative
  // translations gives 1/2 and 3/4.
  EXPECT_EQ(s.Sym_Op_Text[3].trimmed(), "-x+1/2,y,-z+3/4");
  // Operator 3 is the inversion image of operator 1, whose matrix u,-v,w is diag(1,-1,1).
  // Anti-centric means the moment changes sign under the inversion, which gives diag(-1,1,-1).
  const Mat3<int> minus_u_v_w{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  EXPECT_EQ(s.MSym_Op[3][0].Rot, minus_u_v_w);
}

// A comment line does not close a run of kvect lines, but another keyword does: magmod ends the
// group here, and the kvect after it must leave neither a count nor a value.
TEST_F(Magnetic_Block_Test, KvectGroupSpansCommentsAndIsTakenOnce) {
  read("mag_structure\n"
       "! the k-vectors: one group across the comment\n"
       "kvect 0.5 0 0\n! second vector\nkvect 0 0.5 0\n"
       "magmod two_k\n"
       "! a second group is ignored\n"
       "kvect 0 0 0.5\n"
       "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Num_Kv, 2);
  EXPECT_FLOAT_EQ(s.Kv[1][1], 0.5f);
  // Third slot of the array, beyond Num_Kv. It would hold 0.5 if the vector of the second group
  // had been stored.
  EXPECT_FLOAT_EQ(s.Kv[2][2], 0.0f);
  EXPECT_EQ(s.Model_Name, "two_k");
}

// The number of msym lines after the first symm fixes how many matrices each later operator has;
// the SurplusMsymLines row of the error table covers the case of more.
TEST_F(Magnetic_Block_Test, TwoOperatorsWithTwoMatricesEach) {
  read("mag_structure\n"
       "! two operators, two magnetic matrices each\n"
       "symm x,y,z\nmsym u,v,w,0.0\nmsym -u,-v,-w,0.5\n"
       "symm -x,y,-z\nmsym -u,v,-w,0.0\nmsym u,-v,w,0.5\n"
       "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Num_Ops, 2);
  EXPECT_EQ(s.Num_MagOps, 2);
  // The arrays have room for twice Num_Ops, the second half being the place of inversion images.
  // This lattice has no centre, so Multiplicity stays 2 and the counters, not the sizes, tell how
  // many entries are in use.
  EXPECT_EQ(s.Sym_Op.size(), 4u);
  EXPECT_EQ(s.MSym_Op.size(), 4u);
  // First index the operator, second the matrix, both from 0: this is the last msym line of the
  // block, with phase 0.5.
  EXPECT_FLOAT_EQ(s.MSym_Op[1][1].Phas, 0.5f);
  const Mat3<int> u_mv_w{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  EXPECT_EQ(s.MSym_Op[1][1].Rot, u_mv_w);
  EXPECT_EQ(s.Multiplicity, 2);
}

// "irreps 0": no representations, the moments come with magnetic operators.
TEST_F(Magnetic_Block_Test, ZeroIrrepsIsNoRepresentation) {
  read(
      "mag_structure\n"
      "! no irreps: Fourier coefficients with magnetic operators\n"
      "irreps 0\n"
      "symm x,y,z\nmsym u,v,w,0.0\n"
      "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Num_Irreps, 0);
  EXPECT_EQ(s.Num_Ops, 1);
  EXPECT_EQ(s.Num_MagOps, 1);
  // One operator and the place for its inversion image.
  ASSERT_EQ(s.MSym_Op.size(), 2u);
  EXPECT_EQ(s.MSym_Op[0][0].Rot, (Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

// A negative count in the irreps line marks complex basis functions: each basr line with the real
// parts is then followed by a basi line with the imaginary parts. The sign is kept in Num_BasF.
TEST_F(Magnetic_Block_Test, ComplexIrrepBasisFunctions) {
  read("mag_structure\n"
       "! one complex irrep with one basis function, imaginary coefficient\n"
       "irreps 1 -1\nicomp 1\n"
       "symm x,y,z\nbasr 1 0 0\nbasi 0 0.5 0\n"
       "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Num_Irreps, 1);
  EXPECT_EQ(s.Num_BasF[0], -1);
  EXPECT_EQ(s.Icomp[0][0], 1);
  // basf counts from 1 and takes the component first. Component 1 has its real part from "basr 1 0
  // 0" and component 2 its imaginary part from "basi 0 0.5 0", so the two lines must have been
  // merged into one complex function.
  EXPECT_EQ(s.basf(1, 1, 1, 1), std::complex<float>(1.0f, 0.0f));
  EXPECT_EQ(s.basf(2, 1, 1, 1), std::complex<float>(0.0f, 0.5f));
}

// Both ways of giving a moment in one block: skp lines carry real parts, imaginary parts and a
// phase, while bfcoef lines carry one coefficient for each basis function of the irrep and a
// phase. With two functions, "bfcoef 1 1 0.5 -0.5 0.125" has the coefficients 0.5 and -0.5 and the
// phase 0.125.
TEST_F(Magnetic_Block_Test, AtomsWithFourierAndBasisCoefficients) {
  read("mag_structure\n"
       "! one real irrep with two basis functions, one atom by coefficients\n"
       "irreps 1 2\nsymm x,y,z\nmsym u,v,w,0\nbasr 1 0 0 0 1 0\n"
       "! atom 1: Fourier coefficients, atom 2: basis-function coefficients\n"
       "kvect 0 0 0\n"
       "matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0\nskp 1 1 1.5 0 0 0 0 0 0.25\n"
       "matom Fe2 MFE3 0.6 0.7 0.8 0.4 0.5\nbfcoef 1 1 0.5 -0.5 0.125\n"
       "! the line that ends a bfcoef group is echoed with its line number\n"
       "kvect 0 0 0\n"
       "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  ASSERT_EQ(atoms.Natoms, 2);
  const auto& a = atoms.Atom[0];
  EXPECT_EQ(a.Lab, "Fe1");
  EXPECT_EQ(a.Sfac_Symb, "MFE3");
  EXPECT_FLOAT_EQ(a.X[2], 0.3f);
  EXPECT_FLOAT_EQ(a.Occ, 1.0f);
  EXPECT_EQ(a.N_Fourier, 1);
  // The component is the first index and the set of coefficients the second, both from 0.
  EXPECT_FLOAT_EQ(a.SkR[0][0], 1.5f);
  EXPECT_FLOAT_EQ(a.Mphas[0], 0.25f);
  // A positive index must have been assigned for the form factor symbol. The comparison further
  // down requires that atoms with the same symbol, here MFE3, share it.
  EXPECT_GT(a.Ind_Aux[1], 0);
  const auto& b = atoms.Atom[1];
  EXPECT_EQ(b.Mat_Index[0], 1);
  EXPECT_FLOAT_EQ(b.Cbas[0][0], 0.5f);
  EXPECT_FLOAT_EQ(b.Cbas[1][0], -0.5f);
  EXPECT_FLOAT_EQ(b.Mphas[0], 0.125f);
  EXPECT_EQ(atoms.Atom[0].Ind_Aux[1], atoms.Atom[1].Ind_Aux[1]);
  EXPECT_EQ(console.str(), "    14  -> kvect 0 0 0\n");
}

// With the spherical keyword the first three skp numbers are modulus, phi and theta in degrees.
// For 2, 0, 90 this gives x = 2 sin 90 cos 0 = 2, y = 2 sin 90 sin 0 = 0 and z = 2 cos 90 = 0. In
// a cubic cell the Cartesian and crystal directions coincide, so the crystal components are the
// same numbers.
TEST_F(Magnetic_Block_Test, SphericalComponentsBecomeCrystalComponents) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, cell);
  read("mag_structure\n"
       "! moment of 2 along a: modulus 2, phi 0, theta 90\n"
       "spherical\nsymm x,y,z\nmsym u,v,w,0\n"
       "matom Fe1 MFE3 0 0 0 0.5 1.0\nskp 1 1 2 0 90 0 0 0 0\n"
       "end_mag\n",
       false, false, &cell);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Coeff_Frame, "Spherical_Frame");
  const auto& a = atoms.Atom[0];
  // The components pass through sines and cosines in single precision, hence a tolerance instead
  // of equality.
  EXPECT_NEAR(a.SkR[0][0], 2.0f, 1e-5f);
  EXPECT_NEAR(a.SkR[1][0], 0.0f, 1e-5f);
  EXPECT_NEAR(a.SkR[2][0], 0.0f, 1e-5f);
  // The values as read are kept beside the converted ones, the angle still in degrees.
  EXPECT_FLOAT_EQ(a.SkR_Spher[2][0], 90.0f);
}

TEST_F(Magnetic_Block_Test, ChiralDomainsAndIsotropicChi) {
  read("mag_structure\n"
       "! a chiral domain pair, then a domain with a translation\n"
       "symm x,y,z\nmsym u,v,w,0\n"
       "magdom -u,-v,-w,1 : 0.6 0.4\n"
       "matom Fe1 MFE3 0 0 0 0.5 1.0\n"
       "! isotropic local susceptibility\n"
       "chi 2 2 2 0 0 0\n"
       "end_mag\n",
       false, true);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  // The trailing 1 in "-u,-v,-w,1" makes the line a chiral pair. It counts as one domain although
  // it has two populations and two labels; the first index of Pop and Lab picks the member of the
  // pair, the second the domain.
  EXPECT_EQ(dom.Num_Domains, 1);
  EXPECT_TRUE(dom.Chirality);
  EXPECT_FLOAT_EQ(dom.Pop[0][0], 0.6f);
  EXPECT_FLOAT_EQ(dom.Pop[1][0], 0.4f);
  // No labels are given in the block, so default ones are made, numbered through the pair.
  EXPECT_EQ(dom.Lab[0][0], "magdom01");
  EXPECT_EQ(dom.Lab[1][0], "magdom02");
  const Mat3<int> minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  EXPECT_EQ(dom.DMat[0], minus);
  // Three equal diagonal terms and zero off-diagonal terms are classed as isotropic. The
  // field-induced test below has the opposite case, 1 2 3 0 0 0.5, classed as "aniso".
  EXPECT_EQ(atoms.Atom[0].Chi_Type, "isotr");
}

TEST_F(Magnetic_Block_Test, DomainsWithTranslationsAndTwins) {
  read("mag_structure\n"
       "! two twin domains given with translations\n"
       "magdomt x,y,z : 0.7 twin\nmagdomt -x,y+1/2,-z : 0.3\n"
       "end_mag\n",
       false, true);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(dom.Num_Domains, 2);
  EXPECT_TRUE(dom.Domain_Trans);
  // The word twin stands on the first magdomt line only, yet the flag holds for the whole record.
  EXPECT_TRUE(dom.Twin);
  EXPECT_FALSE(dom.Chirality);
  // The y translation of the second domain, from y+1/2.
  EXPECT_FLOAT_EQ(dom.DTr[1][1], 0.5f);
  // Without chirality each domain has one label, and the place for the second member of a pair
  // stays blank.
  EXPECT_EQ(dom.Lab[0][1], "magdom02");
  EXPECT_TRUE(dom.Lab[1][1].blank());
}

TEST_F(Magnetic_Block_Test, ShubnikovLineBuildsTheGroup) {
  read("mag_structure\n! the group from its symbol\nshubnikov P 21'/c\nend_mag\n", true);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(shub.Shubnikov_Symbol, "P 21'/c");
  // P 21/c has four operators on a primitive lattice; priming the axis changes their time
  // inversion but not their number.
  EXPECT_EQ(shub.Space_Group.Multiplicity, 4);
  // The group record still holds the result of the read above. The block itself must supply the
  // group, so the missing shubnikov line is an error all the same.
  read("mag_structure\nsymm x,y,z\nend_mag\n", true);
  ASSERT_TRUE(Magnetic_Error);
  EXPECT_EQ(Magnetic_Error_Text.trimmed(), " Shubnikov Group has not been provided");
  // The error does not undo the reading: the symm line has been taken.
  EXPECT_EQ(s.Num_Ops, 1);
}

// A "shubnikov" line returns the fields read before it to their defaults
// (the reader's counters stay) and ends the taking of "symm" lines.
TEST_F(Magnetic_Block_Test, ShubnikovLineResetsEarlierFieldsAndStopsOperators) {
  read("mag_structure\n"
       "! fields before the symbol return to their defaults\n"
       "magmod before\nlattice -i\nkvect 0.5 0.5 0\n"
       "shubnikov P 4'/m m' m\n"
       "! operators after the symbol are not taken\n"
       "symm x,y,z\nmsym u,v,w,0\n"
       "end_mag\n",
       true);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_EQ(s.Model_Name, "Unnamed Model");
  EXPECT_EQ(s.Lattice_Letter, "P");
  EXPECT_EQ(s.Centre_Type, 1);
  // The count from the kvect line before the symbol survives while the vector itself is back at
  // zero.
  EXPECT_EQ(s.Num_Kv, 1);
  EXPECT_FLOAT_EQ(s.Kv[0][0], 0.0f);
  EXPECT_EQ(s.Num_Ops, 0);
  // The tetragonal point group 4/mmm has 16 operators and the P lattice adds none.
  EXPECT_EQ(shub.Space_Group.Multiplicity, 16);
  int primed = 0;
  // A negative value marks a primed operator. In a group with some operators primed and the plain
  // time inversion absent, exactly half carry the prime, hence 8 of 16.
  for (int k = 0; k < 16; ++k) primed += shub.Time_Inversion[static_cast<std::size_t>(k)] < 0;
  EXPECT_EQ(primed, 8);
}

// ---------------------------------------------------------------------------
// Field-induced set-up: operators of the named group against cctbx.
// ---------------------------------------------------------------------------

struct Field_Case {
  std::string Symbol;
  // The full list of the group: inversion images and centring translations are written out as
  // operators of their own.
  std::vector<std::pair<Mat3<int>, Vec3<float>>> Ops;
  friend void PrintTo(const Field_Case& c, std::ostream* os) { *os << c.Symbol; }
};

// Reads the reference list: a "group" line opens a case with the symbol that follows it, and each
// "op" line adds nine rotation elements, row by row, and three translations to the case opened
// last. A group line must therefore come before its operators. Other lines are skipped.
std::vector<Field_Case> field_cases() {
  std::vector<Field_Case> cases;
  std::ifstream in(kData + "/field_induced_ops.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("group ", 0) == 0) cases.push_back({line.substr(6), {}});
    if (line.rfind("op ", 0) != 0) continue;
    std::istringstream is(line.substr(3));
    std::pair<Mat3<int>, Vec3<float>> op{};
    for (auto& row : op.first)
      for (int& v : row) is >> v;
    for (float& t : op.second) {
      std::string f;
      is >> f;
      const auto sl = f.find('/');
      // Translations may be written as fractions or plain numbers: "1/4" becomes 1 / 4 = 0.25, and
      // "0" is read directly.
      t = sl == std::string::npos ? std::stof(f) : std::stof(f.substr(0, sl)) / std::stof(f.substr(sl + 1));
    }
    cases.back().Ops.push_back(op);
  }
  return cases;
}

class Field_Induced_Test : public Magnetic_Block_Test, public ::testing::WithParamInterface<Field_Case> {};

TEST_P(Field_Induced_Test, OperatorsOfTheNamedGroup) {
  const auto& c = GetParam();
  // The Spgr line stands before mag_structure, outside the block, and the block has no symm, msym
  // or kvect lines. With mag_field present the operators have to come from the named group.
  read("Title field-induced\nSpgr " + c.Symbol +
       "\nmag_structure\n"
       "! field of 5 T along c, moments induced through chi\n"
       "mag_field 5.0 0 0 1\nmatom Ni1 MNI2 0 0 0 0.5 1.0\nchi 1 2 3 0 0 0.5\n"
       "end_mag\n");
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  EXPECT_TRUE(atoms.Suscept);
  EXPECT_EQ(atoms.Atom[0].Chi_Type, "aniso");
  EXPECT_FLOAT_EQ(atoms.Atom[0].Chi[5], 0.5f);
  // A field-induced moment follows the nuclear symmetry, so one matrix for each operator and one
  // propagation vector are set without being given.
  EXPECT_EQ(s.Num_MagOps, 1);
  EXPECT_EQ(s.Num_Kv, 1);
  // With a centre, Num_Ops counts half of the operators and Sym_Op has the inversion images behind
  // them. For 2 operators, a centre and 4 lattice points the total is 2 * 2 * 4 = 16, to be
  // compared with the written-out reference list.
  const int n_all = s.Centre_Type == 2 ? 2 * s.Num_Ops : s.Num_Ops;
  EXPECT_EQ(n_all * s.Num_Lat, static_cast<int>(c.Ops.size()));
  // Each operator with each centring vector is one of the reference operators.
  for (int k = 0; k < n_all; ++k) {
    for (int l = 0; l < s.Num_Lat; ++l) {
      const auto& op = s.Sym_Op[static_cast<std::size_t>(k)];
      bool found = false;
      for (const auto& r : c.Ops) {
        if (r.first != op.Rot) continue;
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i) {
          const float d = op.Trans[i] + s.Latt_Trans[static_cast<std::size_t>(l)][i] - r.second[i];
          // Translations are equal when they differ by a whole number: 1/2 + 1/2 against 0 gives d
          // = 1, and d minus its rounded value is 0. The tolerance takes up the rounding of thirds
          // and sixths.
          if (std::fabs(d - std::round(d)) > 1e-4f) same = false;
        }
        found = found || same;
      }
      EXPECT_TRUE(found) << s.Sym_Op_Text[static_cast<std::size_t>(k)].trimmed() << " + centring " << l;
    }
  }
  // The magnetic matrix of an operator is its rotation.
  for (int k = 0; k < s.Num_Ops; ++k)
    EXPECT_EQ(s.MSym_Op[static_cast<std::size_t>(k)][0].Rot, s.Sym_Op[static_cast<std::size_t>(k)].Rot);
}

// Test names take letters, digits and underscores, so the other characters of a symbol are
// replaced one for one: "P 21/c" becomes "P_21_c". Symbols in the reference file must stay
// distinct after this, since googletest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Cctbx, Field_Induced_Test, ::testing::ValuesIn(field_cases()),
                         [](const ::testing::TestParamInfo<Field_Case>& p) {
                           std::string n;
                           // isalnum is defined for unsigned char values and EOF only; a plain
                           // char may be negative.
                           for (char ch : p.param.Symbol) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

}  // namespace
}  // namespace tools::magnetic_cif::test
