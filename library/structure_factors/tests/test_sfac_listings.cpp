// Listings of the scattering factors (X-ray with and without a wavelength,
// electrons, neutrons), of a reflection list and of a scatterer table, as
// golden texts checked by hand against the layouts; the wavelength column and
// the species look-up with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_sfac_support.h"

namespace test_sfac_listings {

using namespace tavelox;
using namespace tavelox::structure_factors;
namespace st = tavelox::structure_factors::sfac_testing;

// Checks the text and the shared state that the scattering-factor set-up leaves behind. A listing
// test opens a capture on one output unit, calls a routine with that unit number and compares the
// captured text character for character, so column widths, trailing spaces and blank lines all
// count. The wavelength and species tests mostly skip the text and read Sfac_Data, Sfac_Error and
// Sfac_Error_Text, which every set-up call shares; they must be read before the next call. A
// reflection list needs its tables prepared and its structure factors computed before it is
// printed.
constexpr int kUnit = 20;

// Reads the reference anew on each call, so a test may cut down or alter its copy. The check is an
// EXPECT because ASSERT needs a void function; after a failed read the test still runs on whatever
// was returned.
st::Reference_Structure p21c() {
  auto s = st::read_reference("sfac_p21c.ref");
  EXPECT_TRUE(s.ok);
  return s;
}

// The raw string starts with the line break after its opening parenthesis, so the listing must
// begin with a blank line. Both O rows print the bare element although their coefficients differ,
// and they share one Dfp and Dfpp pair. Numbers that fill their column touch: 47.01790 and
// -20.30700 print as 47.01790-20.30700.
TEST(SfacListing, XrayWithWavelength) {
  auto s = p21c();
  textio::open_unit_capture(kUnit);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA", 1.54f, kUnit);
  EXPECT_EQ(st::captured(kUnit), R"(
  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS
  ===================================================


   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp 

   Number of chemically different species:   4

   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp
     Fe 11.17640  4.61470  7.38630  0.30050  3.39480 11.67290  0.07240 38.55660  0.97070 -1.17900  3.20400
     O   3.04850 13.27710  2.28680  5.70110  1.54630  0.32390  0.86700 32.90890  0.25080  0.04700  0.03200
     O   4.19160 12.85730  1.63969  4.17236  1.52673 47.01790-20.30700 -0.01404 21.94120  0.04700  0.03200
     C   2.31000 20.84390  1.02000 10.20750  1.58860  0.56870  0.86500 51.65120  0.21560  0.01700  0.00900



)");
}

TEST(SfacListing, XrayWithoutWavelengthHasTheNoteLines) {
  auto s = p21c();
  // The count and the vector are cut together so that they agree; the first atom, iron, remains
  // and the listing reports one species.
  s.atoms.Num_Atoms = 1;
  s.atoms.Atom.resize(1);
  textio::open_unit_capture(kUnit);
  // With no wavelength the two note lines appear and both dispersion columns print as zero, while
  // the nine coefficients stay as in the listing with a wavelength.
  Set_Form_Factor_Tables(s.atoms, "XRA", std::nullopt, kUnit);
  EXPECT_EQ(st::captured(kUnit), R"(
  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS
  ===================================================

  Missed lambda, anomalous dipersion corrections not applied   
  The default wavelength is that of Cu-Kalpha1 spectral line  

   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp 

   Number of chemically different species:   1

   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp
     Fe 11.17640  4.61470  7.38630  0.30050  3.39480 11.67290  0.07240 38.55660  0.97070  0.00000  0.00000



)");
}

TEST(SfacListing, ElectronsAndNeutrons) {
  auto s = p21c();
  textio::open_unit_capture(kUnit);
  // Electrons reuse the X-ray coefficients row for row; the atomic number takes the place of Dfp
  // and Dfpp, and the wavelength passed here leaves no trace in the text.
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "ELE", 1.54f, kUnit);
  EXPECT_EQ(st::captured(kUnit), R"(
  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)
  ==============================================================================


   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number 

   Number of chemically different species:   4

   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c       Z
     Fe 11.17640  4.61470  7.38630  0.30050  3.39480 11.67290  0.07240 38.55660  0.97070     26
     O   3.04850 13.27710  2.28680  5.70110  1.54630  0.32390  0.86700 32.90890  0.25080      8
     O   4.19160 12.85730  1.63969  4.17236  1.52673 47.01790-20.30700 -0.01404 21.94120      8
     C   2.31000 20.84390  1.02000 10.20750  1.58860  0.56870  0.86500 51.65120  0.21560      6



)");
  // Neutron species are elements: O and O-1 are one.
  textio::open_unit_capture(kUnit);
  // The same atoms that gave four X-ray species give three here, printed in upper case. The
  // capture was opened again just before, so the expected text holds the neutron listing alone.
  Set_Form_Factor_Tables(s.atoms, "NUC", std::nullopt, kUnit);
  EXPECT_EQ(st::captured(kUnit), R"(
  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS
  ===================================================

  FERMI LENGTHS 
   Number of chemically different species:   3

   Atom     Fermi Length [10^(-12) cm]
     FE         0.945000
     O          0.580300
     C          0.664600



)");
}

// The rows can be checked against each other: for 1 0 0, 1/(2 x 6.89939) gives 0.07247 and
// 30.95383 squared gives 958.140. A negative real part shows as phase 180, as for 0 2 0.
TEST(SfacListing, ReflectionListTitlesAndRows) {
  auto s = p21c();
  auto r = st::make_reflections({{1, 0, 0}, {0, 2, 0}, {1, 1, -1}}, s.cell);
  Prepare_SF_Tables(r, s.atoms, s.spg, "XRA");
  Compute_SF_Of_List(s.atoms, s.spg, r);
  textio::open_unit_capture(kUnit);
  List_SF_Reflections(kUnit, r, "XRA");
  EXPECT_EQ(st::captured(kUnit), R"(

    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)
    =================================================

   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        F-Imag       |Fc|^2      Num

   1   0   0    1       0.07247       6.89939      30.95383       0.00000      30.95383       0.00000       958.140       1
   0   2   0    1       0.10707       4.67000      72.93386     180.00000     -72.93386       0.00000      5319.348       2
   1   1  -1    1       0.11992       4.16947      36.66678       0.00000      36.66678       0.00000      1344.453       3
)");
  struct Title {
    std::optional<std::string_view> mode;
    const char* head;
  };
  // The mode is compared with regard to case: "Nuc" gets the X-ray title while "nuc" gets the
  // neutron one. An absent mode also gives the X-ray title, but without the two blank lines that
  // come before it otherwise.
  const Title titles[] = {
      {std::nullopt,
       "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n    "
       "=================================================\n"},
      {"Nuc",
       "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n    "
       "=================================================\n"},
      {"nuc",
       "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n    "
       "===================================================\n"},
      {"ele",
       "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)\n    "
       "====================================================\n"},
  };
  // An empty list still prints the title and the column heads, so the expected text ends after the
  // heads and one blank line.
  reflections::Reflection_List_Type none;
  for (const auto& t : titles) {
    SCOPED_TRACE(t.mode ? std::string(*t.mode) : "absent");
    textio::open_unit_capture(kUnit);
    List_SF_Reflections(kUnit, none, t.mode);
    EXPECT_EQ(st::captured(kUnit),
              std::string(t.head) +
                  "\n   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        "
                  "F-Imag       |Fc|^2      Num\n\n");
  }
}

// 1.54 A is nearest the Cu line, 0.71 A the Mo line; halfway between two
// lines the earlier one wins; 1000 A away from all of them, none.
TEST(SfacWavelength, NearestKalpha1Line) {
  struct Case {
    float lambda;
    // Counted from 1, with 0 for no line; column 3 is therefore index 2 in the Dfpp array read
    // below.
    int column;
  };
  const float cr = kKalpha1_Wavelengths[0], fe = kKalpha1_Wavelengths[1];
  // A wavelength need not lie between two lines: 2.5 still takes column 1 and 0.3 takes column 5.
  // The midpoint of the first two lines pins the tie rule.
  const Case cases[] = {{1.54f, 3}, {0.71f, 4}, {2.5f, 1}, {0.3f, 5}, {1.95f, 2}, {0.5f * (cr + fe), 1}, {1500.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lambda);
    EXPECT_EQ(Anomalous_Column(c.lambda), c.column);
  }
  // The column reaches the atoms: iron's f'' at Cu and at Mo.
  auto atm = st::make_list({st::make_atom("Fe1", "Fe", {0, 0, 0}, 1, 0)});
  chemtables::Fill_Anomalous_Table();
  // Copied by value, so the set-up calls below cannot change the expected numbers. Index 25 is
  // element 26 counted from zero, and the next check stops the test if that row is not iron.
  const auto fe_row = chemtables::Anomalous_Table[25];
  ASSERT_EQ(fe_row.Symb.view(), "fe");
  // This call takes no space group, so AFPP holds the table's f'' with no centring factor and can
  // be compared exactly.
  Set_Form_Factor_Tables(atm, "XRA", 1.54f);
  EXPECT_EQ(Sfac_Data().AFPP[0], fe_row.Dfpp[2]);
  Set_Form_Factor_Tables(atm, "XRA", 0.71f);
  EXPECT_EQ(Sfac_Data().AFPP[0], fe_row.Dfpp[3]);
  Set_Form_Factor_Tables(atm, "XRA", 1500.0f);
  EXPECT_EQ(Sfac_Data().AFPP[0], 0.0f);
}

// Species texts: sign before the charge, any case.
TEST(SfacSpecies, LookupOfScatteringSymbols) {
  struct Case {
    const char* sfac;
    const char* message;  // nullptr: found
  };
  // The message quotes the symbol in lower case, padded to four characters, hence the extra blanks
  // after "q".
  const Case cases[] = {{"Fe+3", nullptr},
                        {"FE", nullptr},
                        {"fe", nullptr},
                        {"O-1", nullptr},
                        {"Fe3+", "The Species fe3+ was not found"},
                        {"Q", "The Species q    was not found"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sfac);
    // The first atom is a plain O that is always found, so a failure can come only from the
    // second. On success the count is 2, even for "O-1", which stays apart from O.
    auto atm = st::make_list({st::make_atom("A1", "O", {0, 0, 0}, 1, 0), st::make_atom("A2", c.sfac, {0, 0, 0}, 1, 0)});
    Set_Form_Factor_Tables(atm, "XRA");
    EXPECT_EQ(Sfac_Error, c.message != nullptr);
    if (c.message != nullptr) {
      EXPECT_EQ(Sfac_Error_Text.trimmed(), c.message);
    } else {
      EXPECT_EQ(Sfac_Data().Num_Species, 2);
    }
  }
  // O-2 and O: two X-ray species, one neutron species.
  auto oxygens =
      st::make_list({st::make_atom("O1", "O-2", {0, 0, 0}, 1, 0), st::make_atom("O2", "O", {0, 0, 0}, 1, 0)});
  Set_Form_Factor_Tables(oxygens, "XRA");
  EXPECT_EQ(Sfac_Data().Num_Species, 2);
  textio::open_unit_capture(kUnit);
  Set_Form_Factor_Tables(oxygens, "NUC", std::nullopt, kUnit);
  EXPECT_NE(st::captured(kUnit).find("species:   1\n"), std::string::npos);
}

// An element without a coherent length stops the neutron fill at that atom.
TEST(SfacSpecies, MissingFermiLength) {
  // The atom without a length stands in the middle, so the checks can tell the entry filled before
  // it (0.5803 for O) from the carbon entry after it, which stays 0.
  auto atm = st::make_list({st::make_atom("O1", "O", {0, 0, 0}, 1, 0), st::make_atom("Z1", "Ze", {0, 0, 0}, 1, 0),
                            st::make_atom("C1", "C", {0, 0, 0}, 1, 0)});
  // Guards the premise: if the table gained a length for this symbol, the test would stop here
  // instead of failing on the message.
  ASSERT_LT(std::fabs(chemtables::Lookup_Fermi_Length("ZE")), 1.0e-4f);
  Set_Form_Factor_Tables(atm, "NUC");
  EXPECT_TRUE(Sfac_Error);
  EXPECT_EQ(Sfac_Error_Text.trimmed(), "The Fermi Length of Species ZE   was not found");
  EXPECT_NEAR(Sfac_Data().AFP[0], 0.5803f, 1.0e-6f);
  EXPECT_EQ(Sfac_Data().AFP[2], 0.0f);
  // A set-up that ends in error must not leave the single-reflection tables marked as ready.
  EXPECT_FALSE(Sfac_Data().Single_Tables_Ready);
}

}  // namespace test_sfac_listings
