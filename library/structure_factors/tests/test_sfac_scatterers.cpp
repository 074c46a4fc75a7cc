// User scattering factors ("B_", "DELT_", "XCOEFF_" lines), the scatterer
// table of an atom list with user overrides and its listing, and the three
// radiations at once against the two routes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include "test_sfac_support.h"

namespace test_sfac_scatterers {

using namespace tavelox;
using namespace tavelox::structure_factors;
namespace st = tavelox::structure_factors::sfac_testing;

// Feeds keyword lines and small atom lists to the readers and table builder, then compares table
// fields, messages and printed text with fixed values. User lines go through lines_of, which pads
// each one to the file line length and sets Nlines to their number, into a user table that
// Build_Scatterer_Table can lay over the tabulated values. The builder also writes into the atoms
// it is given: each gets the 1-based number of its table entry in Ind_Aux[0]. The last tests turn
// such tables or atoms into structure factors, where the form-factor set-up has to run before the
// single-reflection call that reads it.
structure_io::File_Lines_Type lines_of(const std::vector<std::string>& v) {
  structure_io::File_Lines_Type f;
  f.Nlines = static_cast<int>(v.size());
  for (const auto& l : v) f.Line.push_back(textio::padded(l, structure_io::kFileLineLength));
  return f;
}

// Holds the input lines and what the reader must leave behind. The message is compared whole, so a
// row with ok true also requires an empty text.
struct User_Case {
  const char* name;
  std::vector<std::string> lines;
  bool ok;
  int count;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// User_Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const User_Case& c, std::ostream* os) { *os << c.name; }

// The instantiated cases are listed under Lines/SfacUserFactors, apart from the plain TEST further
// down that uses the same suite name.
class SfacUserFactors : public ::testing::TestWithParam<User_Case> {};

TEST_P(SfacUserFactors, ReadsKeywordLines) {
  const auto& c = GetParam();
  Scatterer_Table_Type table;
  // Three entries exist before the read, so the rows that expect 0, 1 or 20 show that the reader
  // sets the table size itself.
  Allocate_Scatterer_Table(3, table);
  // Starts as the opposite of the expected flag, so a reader that left ok untouched would fail in
  // both the good and the bad rows.
  bool ok = !c.ok;
  std::string mess;
  Read_User_Scattering_Factors(lines_of(c.lines), table, ok, mess);
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(table.Num_Scatterers, c.count);
  EXPECT_EQ(table.Symb.size(), static_cast<std::size_t>(c.count));
  EXPECT_EQ(mess, c.message);
}

// The first part is 16 characters long and 120 blanks follow, so 9.9 starts at column 137, past
// the 132 columns named in the case below.
const std::string kLong = "B_Mn -0.373 0.02" + std::string(120, ' ') + "9.9";

// Rows that fail expect a count of 0, even TwentyOneLines, whose first twenty lines are valid: no
// partly filled table is left. A keyword counts in the first column only, so " B_Fe 1 2" is passed
// over without an error. The names become part of the test names and must be unique, with letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(
    Lines, SfacUserFactors,
    ::testing::Values(
        User_Case{"ThreeKinds",
                  {"! user factors", "B_Fe 0.95 0.01", "DELT_Fe -1.2 3.2",
                   "XCOEFF_Fe 11.7 7.4 3.4 0.07 4.6 0.3 11.7 38.6 0.97", "ATOM Fe1 ..."},
                  true,
                  3,
                  ""},
        User_Case{"LowerCaseKeyword", {"b_Mn -0.373 0", "delt_Mn 0.1 0.2"}, true, 2, ""},
        User_Case{"LongLineReadTo132", {kLong}, true, 1, ""},
        User_Case{"NoKeyword", {"TITLE b_ in the middle", " B_Fe 1 2"}, true, 0, ""},
        User_Case{"EightCoefficients",
                  {"XCOEFF_Fe 1 2 3 4 5 6 7 8"},
                  false,
                  0,
                  "Error reading X-ray scattering coefficients on line containing: XCOEFF_Fe 1 2 3 4 5 6 7 8"},
        User_Case{
            "NotANumber", {"B_Fe 0.9 x"}, false, 0, "Error reading scattering length on line containing: B_Fe 0.9 x"},
        User_Case{
            "NoBlank", {"DELT_Fe"}, false, 0, "Error reading anomalous scattering terms on line containing: DELT_Fe"},
        User_Case{"TwentyLines", std::vector<std::string>(20, "B_Fe 0.9 0.1"), true, 20, ""},
        User_Case{"TwentyOneLines", std::vector<std::string>(21, "B_Fe 0.9 0.1"), false, 0,
                  " The number of additional scattering factors is limited to           20  !!!"}),
    [](const ::testing::TestParamInfo<User_Case>& p) { return std::string(p.param.name); });

TEST(SfacUserFactors, EntriesKeepTheirOwnValues) {
  Scatterer_Table_Type t;
  bool ok = false;
  std::string mess(30, '*');  // a caller's text of 30 characters
  Read_User_Scattering_Factors(
      lines_of({"B_Fe 0.95 0.01", "DELT_Fe -1.2 3.2", "XCOEFF_Mnxyz 1 2 3 4 5 6 7 8 9", "b_ 1 1"}), t, ok, mess);
  ASSERT_TRUE(ok);
  // Success blanks a caller's text but keeps its length, so 30 stars become 30 blanks and not an
  // empty string.
  EXPECT_EQ(mess, std::string(30, ' '));
  ASSERT_EQ(t.Num_Scatterers, 4);
  EXPECT_EQ(t.Symb[0].view(), "Fe    ");
  EXPECT_EQ(t.Br[0], 0.95f);
  EXPECT_EQ(t.Bi[0], 0.01f);
  // Each line makes an entry of its own, even for a repeated symbol: the B_ entry has no f', and
  // the DELT_ entry below has no length. They are combined later, when the scatterer table is
  // built.
  EXPECT_EQ(t.Dfp[0], 0.0f);
  EXPECT_EQ(t.Dfp[1], -1.2f);
  EXPECT_EQ(t.Dfpp[1], 3.2f);
  EXPECT_EQ(t.Br[1], 0.0f);
  EXPECT_EQ(t.Symb[2].view(), "Mnxy  ");  // cut to 4 characters
  EXPECT_EQ(t.Xray_Coef[2].Species.view(), "Mnxy");
  // The eighth number of the line lands in b[3] and the ninth in c.
  EXPECT_EQ(t.Xray_Coef[2].b[3], 8.0f);
  EXPECT_EQ(t.Xray_Coef[2].c, 9.0f);
  // A user line carries no atomic number, so Z stays 0 here.
  EXPECT_EQ(t.Xray_Coef[2].Z, 0);
  // A keyword with nothing after the underscore is still accepted and makes an entry with a blank
  // symbol.
  EXPECT_TRUE(t.Symb[3].blank());
  Read_User_Scattering_Factors(lines_of({"XCOEFF_Fe 1 2"}), t, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error reading X-ray scattering");  // cut to the caller's length
}

// The two irons differ in charge and stand on either side of the oxygen, so merging them takes a
// search through the earlier entries and not just a look at the last one.
atoms::Atom_List_Type iron_oxide() {
  return st::make_list({st::make_atom("Fe1", "Fe+2", {0.1f, 0.2f, 0.3f}, 1.0f, 0.4f),
                        st::make_atom("O1", "O", {0.3f, 0.1f, 0.2f}, 1.0f, 0.7f),
                        st::make_atom("Fe2", "Fe+3", {0.6f, 0.7f, 0.1f}, 0.5f, 0.5f)});
}

// Fe+2 (first) and Fe+3 (later) are one element: the X-ray coefficients of
// "fe+2", the symbol Fe+3; a label with no sign names the neutral element.
TEST(SfacScatterers, ElementsMergeAndLabelsWithoutSign) {
  auto atm = iron_oxide();
  Scatterer_Table_Type scat;
  bool ok = false;
  std::string mess;
  Build_Scatterer_Table(atm, scat, ok, mess, 1.54059f);
  ASSERT_TRUE(ok) << mess;
  ASSERT_EQ(scat.Num_Scatterers, 2);
  EXPECT_EQ(scat.Symb[0].view(), "Fe+3  ");
  EXPECT_EQ(scat.Xray_Coef[0].Species.view(), "fe+2");
  EXPECT_EQ(scat.Xray_Coef[0].Z, 26);
  EXPECT_EQ(scat.Xray_Coef[1].Species.view(), "o   ");
  EXPECT_NEAR(scat.Br[0], 0.945f, 1e-6f);
  // Entry numbers count from 1: the third atom points back to the iron entry made for the first,
  // and the oxygen has entry 2.
  EXPECT_EQ(atm.Atom[2].Ind_Aux[0], 1);
  EXPECT_EQ(atm.Atom[1].Ind_Aux[0], 2);
  EXPECT_EQ(atm.Atom[0].Z, 26);
  EXPECT_EQ(atm.Atom[0].Chem_Symb.view(), "Fe");
  chemtables::Fill_Anomalous_Table();
  // The table is indexed from 0, so element 26 is row 25. Column 2 is the one expected for the
  // wavelength 1.54059 passed above.
  EXPECT_EQ(scat.Dfpp[0], chemtables::Anomalous_Table[25].Dfpp[2]);

  // Chemical symbols written with a digit join their element.
  auto digits = st::make_list({st::make_atom("O1", "O", {0, 0, 0}, 1, 0), st::make_atom("O2", "O", {0, 0, 0}, 1, 0)});
  digits.Atom[0].Chem_Symb = "O1";
  digits.Atom[1].Chem_Symb = "o2";
  Build_Scatterer_Table(digits, scat, ok, mess);
  ASSERT_TRUE(ok) << mess;
  EXPECT_EQ(scat.Num_Scatterers, 1);
  // The builder writes the cleaned symbol back into the atom: "o2" becomes "O " with the digit
  // dropped and the case set.
  EXPECT_EQ(digits.Atom[1].Chem_Symb.view(), "O ");
  EXPECT_EQ(digits.Atom[1].Ind_Aux[0], 1);

  auto single = st::make_list({st::make_atom("Fe1", "Fe+3", {0, 0, 0}, 1, 0)});
  Build_Scatterer_Table(single, scat, ok, mess);
  EXPECT_EQ(scat.Xray_Coef[0].Species.view(), "fe+3");
  // No wavelength was passed in this call, so f' stays zero although iron has tabulated values.
  EXPECT_EQ(scat.Dfp[0], 0.0f);
  single.Atom[0].Sfac_Symb = "Fe1";
  Build_Scatterer_Table(single, scat, ok, mess);
  EXPECT_EQ(scat.Xray_Coef[0].Species.view(), "fe  ");

  // With the sign after the digit the label is looked up as it stands, in lower case, and "fe3+"
  // is not the table's spelling "fe+3".
  single.Atom[0].Sfac_Symb = "Fe3+";
  Build_Scatterer_Table(single, scat, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error: X-ray scattering form factor coefficients not found for fe3+");
  EXPECT_EQ(scat.Num_Scatterers, 1);  // lengths kept, coefficients not found

  // Lengths are looked up before X-ray coefficients. A missing length therefore ends with no
  // scatterers, where the missing coefficients above still left one.
  auto zero = st::make_list({st::make_atom("Z1", "Ze", {0, 0, 0}, 1, 0)});
  mess.clear();  // an empty text takes the whole message
  Build_Scatterer_Table(zero, scat, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "The Fermi Length of Species ZE   was not found");
  EXPECT_EQ(scat.Num_Scatterers, 0);
}

// The numbers are the values expected after the merge. a1 is compared with a[0] alone and stands
// for the whole coefficient set.
struct Override_Case {
  const char* name;
  std::vector<std::string> user;
  float br, bi, dfp, dfpp, a1;
};

// User values replace the tabulated ones only where they are not zero, for
// entries whose symbol matches exactly over six characters.
TEST(SfacScatterers, UserOverrides) {
  chemtables::Fill_Xray_FF_Table();
  // Xray_FF_Index counts from 1, hence the subtraction, and its key is in lower case. The table
  // has to be filled before it is read here.
  const float a1 = chemtables::Xray_FF_Table[static_cast<std::size_t>(chemtables::Xray_FF_Index("fe+3") - 1)].a[0];
  chemtables::Fill_Anomalous_Table();
  const float dfp = chemtables::Anomalous_Table[25].Dfp[2], dfpp = chemtables::Anomalous_Table[25].Dfpp[2];
  // ZeroCoefficientsKept has later numbers that are not zero but a leading 0, and still expects
  // the tabulated a[0]. In TwoEntriesCombine one entry supplies 0.5 and 0.02 and the other -2 and
  // 4. In CaseMatters "FE+3" does not match "Fe+3", so the length stays 0.945.
  const Override_Case cases[] = {
      {"LengthOnly", {"B_Fe+3 0.5 0"}, 0.5f, 0.0f, dfp, dfpp, a1},
      {"ZeroCoefficientsKept", {"XCOEFF_Fe+3 0 0 0 0 1 1 1 1 5"}, 0.945f, 0.0f, dfp, dfpp, a1},
      {"CoefficientsReplaced", {"XCOEFF_Fe+3 9 1 1 1 1 1 1 1 5"}, 0.945f, 0.0f, dfp, dfpp, 9.0f},
      {"TwoEntriesCombine", {"B_Fe+3 0.5 0.02", "DELT_Fe+3 -2 4"}, 0.5f, 0.02f, -2.0f, 4.0f, a1},
      {"CaseMatters", {"B_FE+3 0.5 0.02"}, 0.945f, 0.0f, dfp, dfpp, a1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are new on each turn, so an override from one row cannot reach the next.
    Scatterer_Table_Type user, scat;
    bool ok = false;
    std::string mess;
    Read_User_Scattering_Factors(lines_of(c.user), user, ok, mess);
    ASSERT_TRUE(ok) << mess;
    auto atm = st::make_list({st::make_atom("Fe1", "Fe+3", {0, 0, 0}, 1, 0)});
    Build_Scatterer_Table(atm, scat, ok, mess, 1.54059f, std::nullopt, &user);
    ASSERT_TRUE(ok) << mess;
    EXPECT_NEAR(scat.Br[0], c.br, 1e-6f);
    EXPECT_EQ(scat.Bi[0], c.bi);
    EXPECT_EQ(scat.Dfp[0], c.dfp);
    EXPECT_EQ(scat.Dfpp[0], c.dfpp);
    EXPECT_EQ(scat.Xray_Coef[0].a[0], c.a1);
    // Species and Z come from the tabulated entry even when the coefficients are replaced; the
    // user's own entry has Z 0.
    EXPECT_EQ(scat.Xray_Coef[0].Species.view(), "fe+3");
    EXPECT_EQ(scat.Xray_Coef[0].Z, 26);
  }
}

TEST(SfacScatterers, ListingWithoutWavelength) {
  auto atm = st::make_list({st::make_atom("Fe1", "Fe+3", {0, 0, 0}, 1, 0), st::make_atom("C1", "C", {0, 0, 0}, 1, 0)});
  Scatterer_Table_Type scat;
  bool ok = false;
  std::string mess;
  // The unit must be open for capture before the builder writes to it; st::captured then fetches
  // the text and closes the unit.
  textio::open_unit_capture(20);
  Build_Scatterer_Table(atm, scat, ok, mess, std::nullopt, 20);
  // The whole text is compared, including the line break right after the opening parenthesis, the
  // empty lines and the blanks at line ends. An editor that strips trailing blanks would break
  // this test.
  EXPECT_EQ(st::captured(20), R"(
  WAVELENGTH NOT PROVIDED! 

  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS
  ===================================================

  FERMI LENGTHS 
   Number of chemically different species:   2

   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number
     Fe+3    0.945000  0.000000                          26
     C       0.664600  0.000000                           6




  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS
  ===================================================


   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp 

   Number of chemically different species:   2

 Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp
  Fe+3          fe+3         11.17640  4.61470  7.38630  0.30050  3.39480 11.67290  0.07240 38.55660  0.97070  0.00000  0.00000
  C             c             2.31000 20.84390  1.02000 10.20750  1.58860  0.56870  0.86500 51.65120  0.21560  0.00000  0.00000



)");
}

// The three radiations at once: FN and FX equal the routes' neutron and
// X-ray values (same lengths and f', f''), FE the sum of W (Z - f0) with no
// Mott-Bethe factor; a complex length adds its imaginary part.
TEST(SfacScatterers, AllRadiationsAgreeWithTheRoutes) {
  for (const char* file : {"sfac_p212121.ref", "sfac_c2c_aniso.ref"}) {
    SCOPED_TRACE(file);
    auto s = st::read_reference(file);
    ASSERT_TRUE(s.ok);
    auto atm = s.atoms;
    Scatterer_Table_Type scat;
    bool ok = false;
    std::string mess;
    // Atoms of one element share an entry even when their charges differ, and so one set of X-ray
    // coefficients. Dropping the charge gives such atoms the same species in the routes too.
    for (auto& a : atm.Atom) a.Sfac_Symb = a.Chem_Symb.view();  // neutral species: one per element
    Build_Scatterer_Table(atm, scat, ok, mess, s.lambda);
    ASSERT_TRUE(ok) << mess;
    for (std::size_t i = 0; i < s.reflex.Ref.size(); i += 3) {
      const auto& r = s.reflex.Ref[i];
      const float ss = r.S * r.S;
      const Vec3<float> h = {static_cast<float>(r.H[0]), static_cast<float>(r.H[1]), static_cast<float>(r.H[2])};
      std::complex<float> fn, fx, fe, want;
      Compute_SF_All_Radiations(h, ss, atm, s.spg, scat, fn, fx, fe);
      float sf2 = 0.0f;
      // Each radiation needs its own set-up just before its sum, because the kernel reads the
      // tables that the last set-up wrote. These pairs of calls cannot be regrouped.
      Set_Form_Factor_Tables(atm, "NUC");
      Compute_SF_Of_Reflection("S", "N", r.H, ss, atm, s.spg, sf2, {}, &want);
      // The tolerance is relative above 1 and absolute below: a value of 50 may differ by 0.005,
      // one of 0.2 by 0.0001.
      EXPECT_LT(std::abs(fn - want), 1.0e-4f * std::max(1.0f, std::abs(want)));
      Set_Form_Factor_Tables(atm, "XRA", s.lambda);
      Compute_SF_Of_Reflection("S", "X", r.H, ss, atm, s.spg, sf2, {}, &want);
      EXPECT_LT(std::abs(fx - want), 1.0e-4f * std::max(1.0f, std::abs(want)));
      Set_Form_Factor_Tables(atm, "ELE");
      Compute_SF_Of_Reflection("S", "E", r.H, ss, atm, s.spg, sf2, {}, &want);
      // Puts back the factor that FE leaves out: at s = 0.1, ss is 0.01 and the factor 2.3934. The
      // division needs ss above zero, so a 0 0 0 reflection cannot be compared this way.
      const std::complex<float> mott = fe * (0.023934f / ss);
      EXPECT_LT(std::abs(mott - want), 1.0e-4f * std::max(1.0f, std::abs(want)));
    }
    // An imaginary length Bi on every entry: FN gains i Bi times the
    // geometric sum, that is FN(Bi) - FN(0) = i (Bi / Br) FN(0) for one element.
    auto one = st::make_list({atm.Atom[0]});
    const Vec3<float> h = {1.0f, 1.0f, 0.0f};
    std::complex<float> fn0, fn1, fx, fe;
    Compute_SF_All_Radiations(h, 0.02f, one, s.spg, scat, fn0, fx, fe);
    auto scat_bi = scat;
    // The single atom is the first of the list and uses the first entry, so changing that entry is
    // enough. The copy keeps scat as it was for the ratio below.
    scat_bi.Bi[0] = 0.2f;
    Compute_SF_All_Radiations(h, 0.02f, one, s.spg, scat_bi, fn1, fx, fe);
    // With Br = 0.5, for example, the factor would be 1 + 0.4i. Br[0] must not be zero.
    const std::complex<float> expect = fn0 * std::complex<float>(1.0f, 0.2f / scat.Br[0]);
    EXPECT_LT(std::abs(fn1 - expect), 1.0e-4f * std::max(1.0f, std::abs(expect)));
  }
}

// The zero scatterer "ze" (Z 1 and no electrons in the table) scatters no
// electrons: a bare charge would give 0.023934/s^2, seven times hydrogen's
// factor at s = 0.1. Hydrogen's Mott-Bethe factor, 0.023934 (1 - fx)/s^2,
// from the table's own Gaussians.
TEST(SfacScatterers, ZeroScattererScattersNoElectrons) {
  cell::Cell_Type cell;
  // In a cubic cell of edge 5, s is h/10 for the reflections h 0 0 below: 0.1, 0.2 and 0.5.
  cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell);
  symmetry::SpaceGroup_Type g;
  symmetry::Set_SpaceGroup("P 1", g);
  for (const Vec3<int> h : {Vec3<int>{1, 0, 0}, Vec3<int>{2, 0, 0}, Vec3<int>{5, 0, 0}}) {
    SCOPED_TRACE(h[0]);
    const float s = reflections::SinTheta_Over_Lambda_I(h, cell);
    float sf2 = 0.0f;
    std::complex<float> f;
    // One fully occupied atom at the origin of P 1 with no thermal factor: phase and damping are
    // 1, so F is the scattering factor itself.
    auto ze = st::make_list({st::make_atom("X1", "ze", {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f)});
    Set_Form_Factor_Tables(ze, "ELE");
    // f starts at zero, so a failed set-up could pass the zero check below unnoticed.
    ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
    Compute_SF_Of_Reflection("S", "E", h, s * s, ze, g, sf2, {}, &f);
    EXPECT_EQ(std::abs(f), 0.0f);
    // Hydrogen beside it keeps its factor.
    auto hy = st::make_list({st::make_atom("H1", "h", {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f)});
    Set_Form_Factor_Tables(hy, "ELE");
    Compute_SF_Of_Reflection("S", "E", h, s * s, hy, g, sf2, {}, &f);
    const double s2 = double(s) * s;
    // At s = 0.1 this sum is about 0.854, so the expected factor is 2.3934 x 0.146, or about
    // 0.349.
    const double fx = 0.493002 * std::exp(-10.5109 * s2) + 0.322912 * std::exp(-26.1257 * s2) +
                      0.140191 * std::exp(-3.14236 * s2) + 0.040810 * std::exp(-57.7997 * s2) + 0.003038;
    EXPECT_NEAR(f.real(), 0.023934 * (1.0 - fx) / s2, 1e-3);
  }
}

}  // namespace test_sfac_scatterers
