// Bond-valence sums: values worked out by hand from published cells, the
// sums, contacts, mean distances and distortions of pymatgen and numpy
// (data/bond_valence/bv_sums_reference.tsv), the cut-off, the golden listing
// and summary files (checked by hand against the layouts once) and the
// failures that stop or flag the call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/geometry.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "test_bond_valence_support.h"
#include "testing/test_support_fixture_table.h"

namespace bv = tavelox::bond_valence;
namespace geo = tavelox::geometry;
namespace tio = tavelox::textio;
using bv::testing::AtomSpec;
using bv::testing::Slot;

namespace {

// Unit number under which the listing is captured in memory. The tests that open a listing share
// it, while the last test passes 72 to have a unit that was not opened here.
constexpr int kListing = 71;

// The neighbour search of the final writing, with standard deviations.
void neighbours(const bv::testing::Structure& s, float dmax) {
  // The result is not returned: the search leaves it in the geometry module, where the
  // bond-valence code reads it. A call therefore replaces the neighbours of the structure before
  // it.
  geo::List_Distances_Angles_Sigma(dmax, 0.0f, s.cell, s.spg, s.atoms);
  // A failed ASSERT leaves only this helper, not the test that called it. The caller goes on with
  // whatever neighbour table is there, so the first failure reported is the one to look at.
  ASSERT_FALSE(geo::Geometry_Error) << geo::Geometry_Error_Text.trimmed();
}

// Gives the atom number counted from 1, as bv_atom_sums expects it, although the Atom array itself
// counts from 0. The first atom gives 1, and 0 means that no label matched. The label is compared
// without its padding and with its case kept.
int atom_number(const bv::BV_Atom_Config_Type& conf, std::string_view label) {
  for (int i = 0; i < conf.Natoms; ++i)
    if (conf.Atom[static_cast<std::size_t>(i)].Lab.trimmed() == label) return i + 1;
  return 0;
}

// ------------------------------------------------- sums worked out by hand

struct HandCase {
  // Structure file, read through read_structure; its stem also becomes part of the test name.
  const char* file;
  const char* atom;
  // For NaCl with R0 = 2.150 and d = 2.8201 one contact gives exp(-0.6701/0.37) = 0.1635, and six
  // of them give 0.981.
  float bvs;  // 6 exp((R0 - d)/0.37) and the like, from the cell and the classical R0
};
// googletest finds this function by argument-dependent lookup and prints the case with it. Without
// it a failure would show the bytes of the struct.
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.file << " " << c.atom; }

class HandSums : public ::testing::TestWithParam<HandCase> {};

// bv_atom_sums is given only the configuration and an atom number. The pair parameters and the
// neighbours reach it as module state, so Set_BV_Table and the neighbour search must both have run
// for this same structure before it is called.
TEST_P(HandSums, FromPublishedCells) {
  const HandCase& c = GetParam();
  const auto s = bv::testing::read_structure(c.file);
  ASSERT_GT(s.atoms.Num_Atoms, 0);
  bv::BV_Atom_Config_Type conf = bv::testing::conf_of(s.atoms, s.spg.Multiplicity);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  bv::Set_BV_Table(conf);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  // In NaCl a radius of 4.0 also reaches the next shell, ions of like charge at 2.8201 * sqrt(2) =
  // 3.988. The expected sum of 0.981 therefore holds only if these are left out.
  neighbours(s, 4.0f);
  const bv::BV_Atom_Sums_Type r = bv::bv_atom_sums(conf, atom_number(conf, c.atom));
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  // The expected values are rounded to three decimals, which alone can make a difference of
  // 0.0005. A much tighter tolerance would fail on the rounding.
  EXPECT_NEAR(r.BVS, c.bvs, 1.0e-3);
}

// Both ions of a cell are listed because their sums must balance. In NaCl and MgO they are equal,
// and in rutile each titanium (4.069) is matched by two oxygens (2 * 2.034).
const HandCase kHandCases[] = {
    {"nacl.tvl", "Na1", 0.981f}, {"nacl.tvl", "Cl1", 0.981f}, {"mgo.tvl", "Mg1", 1.967f},
    {"mgo.tvl", "O1", 1.967f},   {"rutile.tvl", "Ti1", 4.069f}, {"rutile.tvl", "O1", 2.034f},
};

// googletest accepts only letters, digits and underscores in these names and needs them to be
// unique. The file extension is cut off for its dot, and the atom is added because each file
// occurs twice: "nacl.tvl" with "Na1" becomes "nacl_Na1".
INSTANTIATE_TEST_SUITE_P(Cells, HandSums, ::testing::ValuesIn(kHandCases),
                         [](const ::testing::TestParamInfo<HandCase>& p) {
                           std::string f = p.param.file;
                           return f.substr(0, f.find('.')) + "_" + p.param.atom;
                         });

// ------------------------------------------------ pymatgen and numpy sums

float number(const std::string& text) {
  const auto v = tio::parse_float(text);
  // A cell that does not parse raises an exception, which googletest reports as a failure of the
  // running test, so a damaged fixture cannot pass as a number.
  if (!v) throw std::runtime_error("not a number in the fixture: " + text);
  return *v;
}

// One structure of the fixture set up as the test and the generator agree:
// the fixture's radii and pymatgen's R0 with b = 0.31 as pair lines.
struct ReferenceSetup {
  // Kept beside the configuration because the neighbour search still needs the cell, the space
  // group and the atoms after the set-up.
  bv::testing::Structure s;
  bv::BV_Atom_Config_Type conf;
  std::vector<std::string> lines;
};

// Besides returning the structure and the configuration, this fills the pair tables of the module
// for the row. The setup of one row must be used before the next row is set up.
ReferenceSetup reference_setup(const tavelox::test_support::Fixture_Table& t, std::size_t row) {
  ReferenceSetup r;
  r.s = bv::testing::read_structure(t.at(row, "file"));
  r.conf = bv::testing::conf_of(r.s.atoms, r.s.spg.Multiplicity);
  // The radii column holds items of the form label=value separated by semicolons. A label that
  // matches no species leaves the radii as conf_of gave them.
  for (const std::string& item : tavelox::test_support::split_fields(t.at(row, "radii"), ';')) {
    const auto eq = item.find('=');
    // Species labels are stored with blanks up to four characters, so "F-1" has to become "F-1 "
    // before the exact comparison below can match.
    const std::string label = tio::padded(item.substr(0, eq), 4);
    for (std::size_t j = 0; j < r.conf.Species.size(); ++j)
      if (r.conf.Species[j] == label) r.conf.Radius[j] = number(item.substr(eq + 1));
  }
  r.lines = tavelox::test_support::split_fields(t.at(row, "pairs"), '|');
  // The number of lines is passed along with the lines themselves, so the table is built with the
  // parameters of the fixture and not with the internal ones alone.
  bv::Set_BV_Table(r.conf, static_cast<int>(r.lines.size()), r.lines);
  return r;
}

TEST(ReferenceSums, EqualPymatgenAndNumpyOverTheSameNeighbours) {
  const tavelox::test_support::Fixture_Table t(bv::testing::data_path("bv_sums_reference.tsv"));
  // The loop below would pass without checking anything on an empty fixture. The lower bound makes
  // a truncated file fail.
  ASSERT_GE(t.size(), 20u);
  for (std::size_t row = 0; row < t.size(); ++row) {
    SCOPED_TRACE(t.at(row, "structure") + " " + t.at(row, "atom"));
    // The error flag is module state and outlives a row. It is cleared here so that the checks
    // below speak for this row alone.
    bv::Clear_Error_BVS();
    ReferenceSetup r = reference_setup(t, row);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    neighbours(r.s, number(t.at(row, "dmax")));
    const int k = atom_number(r.conf, t.at(row, "atom"));
    // atom_number gives 0 for an unknown label, and 0 is not a valid atom number for the sums.
    ASSERT_GT(k, 0);
    const bv::BV_Atom_Sums_Type s = bv::bv_atom_sums(r.conf, k);
    ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
    EXPECT_EQ(s.N, std::stoi(t.at(row, "n")));
    EXPECT_NEAR(s.BVS, number(t.at(row, "bvs")), 1.0e-4);
    EXPECT_NEAR(s.N_Eff, number(t.at(row, "n_eff")), 1.0e-4);
    EXPECT_NEAR(s.D_Aver, number(t.at(row, "d_aver")), 1.0e-4);
    const float distortion = number(t.at(row, "distortion"));
    // The tolerance is absolute up to a distortion of 1 and relative above it. A value of 0.5 may
    // be off by 0.0001 and a value of 50 by 0.005, since single precision cannot hold a fixed
    // absolute error for large values.
    EXPECT_NEAR(s.Distortion, distortion, 1.0e-4 * std::max(1.0f, distortion));
    EXPECT_GE(s.Distortion, 0.0f);
  }
}

// ------------------------------------------------------------ the cut-off

struct CutCase {
  const char* name;
  // Tolerance as the configuration carries it. The cases show that 20 and 0.2 act as percentages,
  // giving 1.2 and 1.002, while 0 and 0.1 both end at the factor 1.2 that 20 gives.
  float tol;
  std::vector<float> d;  // neighbours of the cation, all anions
  // Contacts are the distances in d up to and including the cut-off.
  int n;                 // contacts expected
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutOff : public ::testing::TestWithParam<CutCase> {};

// Radii 1.0 and 1.5: the cut-off is 2.5 times the factor.
TEST_P(CutOff, FactorOfTheRadiusSum) {
  const CutCase& c = GetParam();
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}}, c.tol);
  // These replace the radii that make_conf set, so the expected counts do not depend on a radius
  // table. Only the sum of 2.5 matters, hence the order of the two species does not.
  conf.Radius = {1.0f, 1.5f};
  bv::Set_BV_Table(conf);
  std::vector<Slot> cation;
  // A Slot names its neighbour by an index counted from 0, so 1 is the oxygen. The atom number
  // given to bv_atom_sums below counts from 1, so 1 there is the iron.
  for (const float d : c.d) cation.push_back({1, d});
  // There is one list per atom, in the order of the configuration. The list of the oxygen stays
  // empty because only the iron is summed, but it must be present for the table to cover both
  // atoms.
  bv::testing::set_neighbours({cation, {}});
  const bv::BV_Atom_Sums_Type r = bv::bv_atom_sums(conf, 1);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(r.N, c.n);
}

const float kAt12 = 2.5f * 1.2f;  // the cut-off itself as the module forms it in single precision

// With the factor 1.2 the cut-off is 3.0, so 2.9 and 2.99 count while 3.01 and 3.1 do not. With
// 1.002 it is 2.505, which separates 2.504 from 2.506. The last case pairs the cut-off with the
// next larger float, so it fails if the comparison excludes equality or has any slack.
const CutCase kCutCases[] = {
    {"tol_20_gives_1_2", 20.0f, {2.9f, 2.99f, 3.01f, 3.1f}, 2},
    {"tol_0_gives_1_2", 0.0f, {2.9f, 2.99f, 3.01f, 3.1f}, 2},
    {"tol_0_1_gives_1_2", 0.1f, {2.9f, 2.99f, 3.01f, 3.1f}, 2},
    {"tol_0_2_gives_1_002", 0.2f, {2.504f, 2.506f, 2.9f}, 1},
    {"exactly_at_the_cut_off_is_a_contact", 20.0f, {kAt12, std::nextafter(kAt12, 4.0f)}, 1},
};

INSTANTIATE_TEST_SUITE_P(Tolerances, CutOff, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });

TEST(Sums, LikeChargesAreNeverContactsAndARegularPolyhedronHasNoDistortion) {
  // Six oxygens at 2.000 A, and a second cation nearer than any of them.
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Mg1", "Mg", 2.0f}, {"O1", "O", -2.0f}, {"Ca1", "Ca", 2.0f}});
  bv::Set_BV_Table(conf);
  std::vector<Slot> mg(6, Slot{1, 2.0f, 0.001f});
  // The calcium goes in between the oxygens and not at the end, so the code has to skip it and go
  // on. Stopping at it would leave two contacts, and counting it would give seven.
  mg.insert(mg.begin() + 2, Slot{2, 1.0f});
  bv::testing::set_neighbours({mg, {}, {}});
  const bv::BV_Atom_Sums_Type r = bv::bv_atom_sums(conf, 1);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  EXPECT_EQ(r.N, 6);
  EXPECT_FLOAT_EQ(r.N_Eff, 6.0f);
  // Compared exactly: six identical distances must give zero itself, not a small remainder from
  // rounding.
  EXPECT_EQ(r.Distortion, 0.0f);
  EXPECT_NEAR(r.R2, 0.0f, 1.0e-6f);
  // The valence of one bond if the charge is shared equally: 2 over six contacts is 0.333.
  EXPECT_FLOAT_EQ(r.Single, 2.0f / 6.0f);
  // s = exp((1.693 - 2)/0.37) for Mg-O; predicted distance d0 - B0 ln S.
  EXPECT_NEAR(r.BVS, 6.0 * std::exp((1.693 - 2.0) / 0.37), 1.0e-5);
  // With S = 0.333 this is 1.693 + 0.4065 = 2.0995. It is longer than the actual 2.000 because the
  // sum of 2.617 exceeds the charge of 2.
  EXPECT_NEAR(r.Predicted, 1.693 - 0.37 * std::log(2.0 / 6.0), 1.0e-5);
  // sigma(BVS) = sqrt(6) s 0.001 / 0.37, sigma<d> = sqrt(6) 0.001 / 6.
  EXPECT_NEAR(r.BVS_Std, std::sqrt(6.0) * std::exp((1.693 - 2.0) / 0.37) * 0.001 / 0.37, 1.0e-7);
  // The errors of the contacts are taken as independent and add as squares, so the mean of six is
  // known to 0.00041, better than the 0.001 of one distance.
  EXPECT_NEAR(r.D_Aver_Std, std::sqrt(6.0) * 0.001 / 6.0, 1.0e-8);
}

TEST(Sums, NearlyEqualDistancesNeverGiveANegativeDistortion) {
  // Distances one unit of the last place apart: the single-precision form
  // 1e4 (<d^2>/<d>^2 - 1) of these came out negative.
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Mg1", "Mg", 2.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  const float d = 2.1056f;
  const float e = std::nextafter(d, 3.0f);
  bv::testing::set_neighbours({{{1, d}, {1, e}, {1, d}, {1, e}, {1, d}, {1, d}, {1, e}}, {}});
  const bv::BV_Atom_Sums_Type r = bv::bv_atom_sums(conf, 1);
  EXPECT_GE(r.Distortion, 0.0f);
  // Neighbouring floats near 2.1 differ by 2.4e-7, about 1.1e-7 of the distance. With four values
  // at d and three at e the exact distortion is near 3e-11, well under this bound, whereas
  // rounding a ratio close to 1 in single precision and scaling it by 1e4 leaves errors near 1e-3.
  EXPECT_LT(r.Distortion, 1.0e-9f);
}

// ---------------------------------------------------------- golden outputs

void open_listing() { ASSERT_EQ(tio::open_unit_capture(kListing), 0); }

TEST(SumsFiles, NaClWithAFileCode) {
  const auto s = bv::testing::read_structure("nacl.tvl");
  bv::BV_Atom_Config_Type conf = bv::testing::conf_of(s.atoms, s.spg.Multiplicity);
  bv::Set_BV_Table(conf);
  // The radius of 3.5 takes in the six contacts at 2.8201 and stops short of the like ions at
  // 3.988.
  neighbours(s, 3.5f);
  open_listing();
  // No pair lines are given, so the parameters come from the table set above. The file code
  // appears in the title and, with "_sum.bvs" added, names the summary file.
  bv::Calc_BVS(conf, kListing, std::nullopt, {}, "nacl_bv2");
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string listing = tio::captured_text(kListing);
  const std::string summary = bv::testing::file_text("nacl_bv2_sum.bvs");
  // The text is already held in summary, so the file can go before the comparisons and is not left
  // in the working directory when one of them fails.
  std::remove("nacl_bv2_sum.bvs");
  // The four indices agree here for a reason: both ions deviate by the same 0.0191 and have
  // charges of size 1, so neither the multiplicities nor the division by abs(q) changes anything.
  // The next test is the one that tells the formulas apart.
  EXPECT_EQ(summary, R"(  Subroutine Calc_BVS (KMW-NBZ, version: March-2005)
  Title: Summary of Bond-Valence calculations for file: nacl_bv2.tvl
   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)
    Na1       6.00  2.8201(   0)         0.000       1.000       0.981(  0)
    Cl1       6.00  2.8201(   0)         0.000      -1.000       0.981(  0)
 =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =   1.91 /100
 =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =   1.91 /100
 =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =   1.91 %
 =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=   1.91 /100
)");
  // The comparison is exact, including the empty first line and the blanks at the ends of some
  // lines. An editor that strips trailing blanks breaks this text.
  EXPECT_EQ(listing, R"(
  ------------------------------------------------
  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}
  ------------------------------------------------

 Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}
   (data read from internal table)

   Type  1: NA+1 with type  2: CL-1 d0= 2.150    B0= 0.370   => Reference: Brese and O'Keeffe, (1991), Acta Cryst. B47, 192-197 (extrapolated)
   Cation (Eff. radius): NA+1( 1.020)      Anion  (Eff. radius): CL-1( 1.670)



    -------------------------------------------------------------------
 => Bond-valence and coordination of atom: Na1  occupancy:  1.000(  0)
    -------------------------------------------------------------------

 (Na1 )-(Cl1 ) :  2.8201(   0)   0.163(  0)
 (Na1 )-(Cl1 ) :  2.8201(   0)   0.163(  0)
 (Na1 )-(Cl1 ) :  2.8201(   0)   0.163(  0)
 (Na1 )-(Cl1 ) :  2.8201(   0)   0.163(  0)
 (Na1 )-(Cl1 ) :  2.8201(   0)   0.163(  0)
 (Na1 )-(Cl1 ) :  2.8201(   0)   0.163(  0)

 Coordination number:     6      Eff.Coor. number:  6.00  for atom: Na1 
 Average distance  :  2.8201(   0)  Distortion:     0.000 xE-04
 Predicted distance:  2.8130        Single bond-valence S= 0.167
                                      Valence:    1.000
                                         Sums:    0.981(  0)
 Deviation from the Valence Sum Rule (r1,%dev):  -0.019   1.914
 {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} 
 Deviation from the Equal Valence Rule    (r2):   0.000
 {r2=<sij-<sij>>rms}


    -------------------------------------------------------------------
 => Bond-valence and coordination of atom: Cl1  occupancy:  1.000(  0)
    -------------------------------------------------------------------

 (Cl1 )-(Na1 ) :  2.8201(   0)   0.163(  0)
 (Cl1 )-(Na1 ) :  2.8201(   0)   0.163(  0)
 (Cl1 )-(Na1 ) :  2.8201(   0)   0.163(  0)
 (Cl1 )-(Na1 ) :  2.8201(   0)   0.163(  0)
 (Cl1 )-(Na1 ) :  2.8201(   0)   0.163(  0)
 (Cl1 )-(Na1 ) :  2.8201(   0)   0.163(  0)

 Coordination number:     6      Eff.Coor. number:  6.00  for atom: Cl1 
 Average distance  :  2.8201(   0)  Distortion:     0.000 xE-04
 Predicted distance:  2.8130        Single bond-valence S= 0.167
                                      Valence:   -1.000
                                         Sums:    0.981(  0)
 Deviation from the Valence Sum Rule (r1,%dev):  -0.019   1.914
 {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} 
 Deviation from the Equal Valence Rule    (r2):   0.000
 {r2=<sij-<sij>>rms}

 => Lines concerning predicted average distances and single
    bond-valence values, as well as the deviations from the
    Equal Valence Rule,  apply only to those central atoms
    having N coordination-atoms of the same chemical species. 
    (The term 'single bond-valence' refers to the valence value
    of a single bond for a regular polyhedron, so S=Valence/N)


 => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).
    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying 
    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the 
    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0

 =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =   1.91 /100
 =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =   1.91 /100
 =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =   1.91 %
 =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=   1.91 /100
)");
}

// Two anions, a cation with no anion neighbour, a label of seven characters
// and occupancies below 1, with no file code: "summary.bvs".
TEST(SumsFiles, TwoAnionsANonCoordinatedCationAndPartialSites) {
  // The values after the charge are occupancy, multiplicity and the standard deviation of the
  // occupancy: titanium is printed as 0.900( 12) in the listing below.
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Ti1", "Ti", 4.0f, 0.9f, 2, 0.012f},
                                                         {"Oxygen1", "O", -2.0f, 1.0f, 4},
                                                         {"F1", "F", -1.0f, 0.5f, 4, 0.02f},
                                                         {"Ca1", "Ca", 2.0f, 1.0f, 2}});
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  bv::Set_BV_Table(conf);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  // The lists follow the order of the atoms and name neighbours from 0. Titanium has calcium at
  // 2.9, and calcium has only titanium, a like charge, so it ends with no contact at all.
  bv::testing::set_neighbours({
      {{1, 1.95f, 0.002f}, {1, 1.95f, 0.002f}, {2, 1.90f, 0.003f}, {3, 2.9f}},
      {{0, 1.95f, 0.002f}, {0, 1.95f, 0.002f}},
      {{0, 1.90f, 0.003f}},
      {{0, 2.9f}},
  });
  open_listing();
  bv::Calc_BVS(conf, kListing);
  ASSERT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string listing = tio::captured_text(kListing);
  const std::string summary = bv::testing::file_text("summary.bvs");
  std::remove("summary.bvs");
  // Calcium has no line here but still counts in the denominators. Sites are weighted by
  // multiplicity times occupancy, 1.8 + 4 + 2 + 2 = 9.8 atoms in the cell, so GII(a) = (2.269 *
  // 1.8 + 0.750 * 4 + 0.384 * 2) / 9.8 = 0.8012. The old index divides by all four atoms:
  // sqrt(5.858 / 4) = 1.210.
  EXPECT_EQ(summary, R"(  Subroutine Calc_BVS (KMW-NBZ, version: March-2005)
  Title: Summary of Bond-Valence calculations 
   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)
    Ti1       2.50  1.9333(  14)         1.486       4.000       1.731(  6)
    Oxyg      1.80  1.9500(  14)         0.000      -2.000       1.250(  5)
    F1        0.90  1.9000(  30)         0.000      -1.000       0.616(  5)
 =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) = 121.02 /100
 =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =  80.12 /100
 =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =  33.56 %
 =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}= 109.79 /100
)");
  // Each contact is weighted by the occupancy of the neighbour, not of the central atom. Ti-F has
  // exp(-0.14/0.37) = 0.685, printed as 0.342 at the half-filled fluorine and as 0.616 seen from
  // there, where titanium has 0.9. The effective coordination of titanium is 1 + 1 + 0.5 = 2.50,
  // and S = 4 / 2.50 = 1.600, while the mean distance is the plain mean of the three contacts.
  EXPECT_EQ(listing, R"(
  ------------------------------------------------
  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}
  ------------------------------------------------

 Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}
   (data read from internal table)

   Type  1: CA+2 with type  3: F-1  d0= 1.842    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): CA+2( 1.000)      Anion  (Eff. radius): F-1 ( 1.190)

   Type  1: CA+2 with type  4: O-2  d0= 1.967    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): CA+2( 1.000)      Anion  (Eff. radius): O-2 ( 1.400)

   Type  2: TI+4 with type  3: F-1  d0= 1.760    B0= 0.370   => Reference: Brese and O'Keeffe, (1991), Acta Cryst. B47, 192-197 (extrapolated)
   Cation (Eff. radius): TI+4( 0.605)      Anion  (Eff. radius): F-1 ( 1.190)

   Type  2: TI+4 with type  4: O-2  d0= 1.815    B0= 0.370   => Reference: Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)
   Cation (Eff. radius): TI+4( 0.605)      Anion  (Eff. radius): O-2 ( 1.400)



    -------------------------------------------------------------------
 => Bond-valence and coordination of atom: Ti1  occupancy:  0.900( 12)
    -------------------------------------------------------------------

 (Ti1 )-(Oxyg) :  1.9500(  20)   0.694(  4)
 (Ti1 )-(Oxyg) :  1.9500(  20)   0.694(  4)
 (Ti1 )-(F1  ) :  1.9000(  30)   0.342(  3)

 Coordination number:     3      Eff.Coor. number:  2.50  for atom: Ti1 
 Average distance  :  1.9333(  14)  Distortion:     1.486 xE-04
 Predicted distance:  1.5861        Single bond-valence S= 1.600
                                      Valence:    4.000
                                         Sums:    1.731(  6)
 Deviation from the Valence Sum Rule (r1,%dev):  -2.269  56.723
 {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} 
 Deviation from the Equal Valence Rule    (r2):   0.166
 {r2=<sij-<sij>>rms}


    -------------------------------------------------------------------
 => Bond-valence and coordination of atom: Oxyg occupancy:  1.000(  0)
    -------------------------------------------------------------------

 (Oxyg)-(Ti1 ) :  1.9500(  20)   0.625(  3)
 (Oxyg)-(Ti1 ) :  1.9500(  20)   0.625(  3)

 Coordination number:     2      Eff.Coor. number:  1.80  for atom: Oxyg
 Average distance  :  1.9500(  14)  Distortion:     0.000 xE-04
 Predicted distance:  1.7760        Single bond-valence S= 1.111
                                      Valence:   -2.000
                                         Sums:    1.250(  5)
 Deviation from the Valence Sum Rule (r1,%dev):  -0.750  37.514
 {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} 
 Deviation from the Equal Valence Rule    (r2):   0.000
 {r2=<sij-<sij>>rms}


    -------------------------------------------------------------------
 => Bond-valence and coordination of atom: F1   occupancy:  0.500( 20)
    -------------------------------------------------------------------

 (F1  )-(Ti1 ) :  1.9000(  30)   0.616(  5)

 Coordination number:     1      Eff.Coor. number:  0.90  for atom: F1  
 Average distance  :  1.9000(  30)  Distortion:     0.000 xE-04
 Predicted distance:  1.7210        Single bond-valence S= 1.111
                                      Valence:   -1.000
                                         Sums:    0.616(  5)
 Deviation from the Valence Sum Rule (r1,%dev):  -0.384  38.353
 {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} 
 Deviation from the Equal Valence Rule    (r2):   0.000
 {r2=<sij-<sij>>rms}


    -------------------------------------------------------------------
 => Bond-valence and coordination of atom: Ca1  occupancy:  1.000(  0)
    -------------------------------------------------------------------

  => Warning!! atom: Ca1                  is non-coordinated
     Increase the tolerance factor for ionic radii

 => Lines concerning predicted average distances and single
    bond-valence values, as well as the deviations from the
    Equal Valence Rule,  apply only to those central atoms
    having N coordination-atoms of the same chemical species. 
    (The term 'single bond-valence' refers to the valence value
    of a single bond for a regular polyhedron, so S=Valence/N)


 => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).
    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying 
    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the 
    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0

 =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) = 121.02 /100
 =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =  80.12 /100
 =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =  33.56 %
 =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}= 109.79 /100
)");
}

// ---------------------------------------------------------------- failures

TEST(SumsFailures, NothingIsWrittenWhenTheTablesOrTheNeighboursDisagree) {
  struct Case {
    const char* name;
    // The value 3 stands for a neighbour table that covers the first atom only.
    int prepare;  // 0 tables of another configuration, 1 species number out of range, 2 neighbour outside
    const char* message;
  };
  const Case cases[] = {
      {"tables_of_another_configuration", 0,
       " Calc_BVS: the pair tables hold 3 species, the configuration 2: call Set_BV_Table for it"},
      {"species_number_out_of_range", 1, " Calc_BVS: the atom O1 has species number 7 outside 1..2"},
      {"neighbour_outside_the_configuration", 2,
       " Calc_BVS: neighbour 1 of atom Fe1 is atom 3, outside the configuration"},
      {"neighbour_table_of_fewer_atoms", 3, " Calc_BVS: the neighbour table holds 1 atoms, the configuration 2"},
  };
  // Each pass first builds a configuration, tables and neighbours that agree and then spoils one
  // of them, so the message can be traced to that one change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
    bv::Set_BV_Table(conf);
    bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
    // This call is made for another configuration with three species and overwrites the shared
    // pair tables, while conf keeps its two.
    if (c.prepare == 0)
      bv::Set_BV_Table(bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"Ca1", "Ca", 2.0f}, {"O1", "O", -2.0f}}));
    // Ind_Aux[0] holds the species number, counted from 1, which selects the row of the pair
    // tables. Here 7 would lie outside the two species.
    if (c.prepare == 1) conf.Atom[1].Ind_Aux[0] = 7;
    // Index 2 is the first one past the two atoms, and the message counts from 1 and so calls it
    // atom 3.
    if (c.prepare == 2) bv::testing::set_neighbours({{{2, 2.0f}}, {{0, 2.0f}}});
    if (c.prepare == 3) bv::testing::set_neighbours({{{0, 2.0f}}});
    open_listing();
    bv::Calc_BVS(conf, kListing, std::nullopt, {}, "never_bv2");
    EXPECT_TRUE(bv::BVS_Error);
    // The messages start with a blank, and trimmed() leaves it in place, so the expected texts
    // have it too.
    EXPECT_EQ(bv::BVS_Error_Text.trimmed(), c.message);
    // An empty listing and no summary file show that the checks come before the first output, so a
    // refused call leaves nothing half written.
    EXPECT_EQ(tio::captured_text(kListing), "");
    EXPECT_FALSE(tio::file_exists("never_bv2_sum.bvs"));
    // The next pass opens the same unit again.
    tio::close_unit(kListing);
  }
}

TEST(SumsFailures, AContactWithoutParametersStopsTheCall) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"He1", "He", 2.0f}, {"O1", "O", -2.0f}});
  // With a count of 0 a pair without parameters is no error yet. It becomes one in Calc_BVS, when
  // the contact at 2.0 needs the values.
  bv::Set_BV_Table(conf, 0);
  ASSERT_FALSE(bv::BVS_Error);
  bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
  open_listing();
  bv::Calc_BVS(conf, kListing, std::nullopt, {}, "never_bv2");
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Bond-Valence parameters not found for pair: HE+2-O-2");
  EXPECT_EQ(tio::captured_text(kListing), "");
  // A pair line given to the sums supplies it.
  const std::vector<std::string> lines = {"he+2 o-2 1.5"};
  // The count of 1 makes the call read the pair line. The line is in lower case and has no B0, and
  // the listing shows 0.370 for it. The call must also drop the error left by the one before, or
  // the next check would fail.
  bv::Calc_BVS(conf, kListing, 1, lines, "he_bv2");
  EXPECT_FALSE(bv::BVS_Error) << bv::BVS_Error_Text.trimmed();
  const std::string listing = tio::captured_text(kListing);
  EXPECT_NE(listing.find("   (read from external conditions)\n"), std::string::npos);
  EXPECT_NE(listing.find(" d0= 1.500    B0= 0.370   => Reference: Unknown\n"), std::string::npos);
  std::remove("he_bv2_sum.bvs");
}

TEST(SumsFailures, ABadPairLineIsReportedAndTheListingGoesOn) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
  open_listing();
  const std::vector<std::string> lines = {"FE+3 O-2"};
  // The line names a pair but gives no d0. Unlike the failures above, this sets the error flag
  // while the output is still written, so a set flag alone does not mean that the files are
  // missing.
  bv::Calc_BVS(conf, kListing, 1, lines, "bad_line_bv2");
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), "Cation-Anion D0,b parameters must be provided");
  // The value 1.759 comes from the table set before the call, which the rejected line has left in
  // force.
  EXPECT_NE(tio::captured_text(kListing).find(" d0= 1.759"), std::string::npos);
  EXPECT_TRUE(tio::file_exists("bad_line_bv2_sum.bvs"));
  std::remove("bad_line_bv2_sum.bvs");
}

TEST(SumsFailures, ASummaryFileThatCannotBeWrittenIsNamed) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
  open_listing();
  // The code is used as a path, so a directory that does not exist makes opening the summary fail.
  bv::Calc_BVS(conf, kListing, std::nullopt, {}, "no_such_directory_bv2/x");
  EXPECT_TRUE(bv::BVS_Error);
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(),
            " Calc_BVS: the summary file cannot be written: no_such_directory_bv2/x_sum.bvs");
  // The listing is complete.
  EXPECT_NE(tio::captured_text(kListing).find("GII(c)"), std::string::npos);
}

TEST(SumsFailures, AListingUnitThatIsNotOpen) {
  bv::BV_Atom_Config_Type conf = bv::testing::make_conf({{"Fe1", "Fe", 3.0f}, {"O1", "O", -2.0f}});
  bv::Set_BV_Table(conf);
  bv::testing::set_neighbours({{{1, 2.0f}}, {{0, 2.0f}}});
  // The listing unit is checked before the summary file is created, so a wrong unit number leaves
  // no file behind.
  bv::Calc_BVS(conf, 72, std::nullopt, {}, "never_bv2");
  EXPECT_EQ(bv::BVS_Error_Text.trimmed(), " Calc_BVS: the listing unit 72 is not open for writing");
  EXPECT_FALSE(tio::file_exists("never_bv2_sum.bvs"));
}

}  // namespace
