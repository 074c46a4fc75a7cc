// Content of a phase: site multiplicities, stabiliser counts, occupancy
// factor, content mass and density of twelve structures against cctbx with
// the masses of python3-periodictable; the occupancy lines and the ATZ
// choice as a table; the faults of an empty first site and an unknown
// element; layer coordinates through a read, set-up, write and read;
// occupancies scaled by a factor other than 1 with a magnetic atom.
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "foundations/strings_scanner.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/tests/test_control_support.h"
#include "refine/job/job_dimensions.h"
#include "refine/setup/tests/test_setup_support.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::setup::test {
namespace {

namespace sym = tavelox::symmetry;

// One atom row of the fixture. The counts m and stabiliser are references for
// State().Site_Multiplicity and for the count that Site_Stabilizer_Ops returns; occ_given goes to
// add_atom unchanged and is already on the m/M scale.
struct Reference_Atom {
  std::string label, element;
  float x, y, z, occ_given;
  int m, stabiliser;
};
// A structure with its atoms and reference totals. S serves twice in the comparison, as content
// mass and as ATZ, because the two agree when the occupancy factor is 1.
struct Reference_Structure {
  std::string name, symbol;
  std::array<float, 6> cell{};
  int M = 0;
  std::vector<Reference_Atom> atoms;
  float S = 0.0f, rho = 0.0f;
};

// Reads the tab-separated fixture as a small state machine: a "structure" row opens a new entry,
// and later "atom" and "total" rows go to the entry opened last. A structure row must therefore
// come before its atoms and totals, since v.back() needs a non-empty vector.
std::vector<Reference_Structure> references() {
  std::vector<Reference_Structure> v;
  std::istringstream in(fixture("content_references.tsv"));
  for (std::string line; std::getline(in, line);) {
    // The empty test has to come first, because line[0] is examined only for a line that has
    // characters.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream s(line);
    // Splitting at each tab keeps an empty field between two tabs as an empty string, so the
    // column numbers used below stay fixed.
    for (std::string w; std::getline(s, w, '\t');) f.push_back(w);
    if (f[0] == "structure") {
      Reference_Structure r;
      r.name = f[1];
      r.symbol = f[2];
      // The cell takes columns 3 to 8, three lengths and then three angles, which leaves column 9
      // for the general multiplicity.
      for (std::size_t i = 0; i < 6; ++i) r.cell[i] = std::stof(f[3 + i]);
      r.M = std::stoi(f[9]);
      v.push_back(r);
    } else if (f[0] == "atom") {
      // The braces follow the member order of Reference_Atom and not the column order: the
      // occupancy comes from column 9, ahead of the two counts from columns 7 and 8. Column 6 is
      // not used.
      v.back().atoms.push_back({f[1], f[2], std::stof(f[3]), std::stof(f[4]), std::stof(f[5]), std::stof(f[9]),
                                std::stoi(f[7]), std::stoi(f[8])});
    } else if (f[0] == "total") {
      v.back().S = std::stof(f[1]);
      v.back().rho = std::stof(f[2]);
    }
  }
  return v;
}

TEST(Phase_Content, MultiplicitiesMassesAndDensitiesAgreeWithCctbx) {
  const auto refs = references();
  // Without this count an empty or shortened fixture would let the loop below pass with few or no
  // comparisons.
  ASSERT_EQ(refs.size(), 12u);
  for (const Reference_Structure& r : refs) {
    SCOPED_TRACE(r.name);
    // All structures are set up as phase 1, so the state of the one before has to go first.
    Reset_Setup_Test_State();
    make_phase(1, r.symbol, r.cell);
    const sym::SpaceGroup_Type& spg = codes::Phase_Areas(1).Space_Group;
    // This is an assertion that stops the test because r.M also sizes the operator arrays passed
    // to Site_Stabilizer_Ops further down.
    ASSERT_EQ(spg.Multiplicity, r.M);
    for (const auto& a : r.atoms) add_atom(1, a.label, a.element, a.x, a.y, a.z, a.occ_given);
    float S = 0.0f, atz = 0.0f;
    Write_Atom_Element_Info(1, S, atz);
    for (std::size_t i = 0; i < r.atoms.size(); ++i) {
      SCOPED_TRACE(r.atoms[i].label);
      EXPECT_EQ(State().Site_Multiplicity[i], r.atoms[i].m);
      int count = 0;
      // A site is held fixed by at most all M operators of the group, so M entries are enough for
      // any position.
      std::vector<int> ops(static_cast<std::size_t>(r.M));
      std::vector<Vec3<float>> l(static_cast<std::size_t>(r.M));
      sym::Site_Stabilizer_Ops({r.atoms[i].x, r.atoms[i].y, r.atoms[i].z}, spg, count, ops, l);
      EXPECT_EQ(count, r.atoms[i].stabiliser);
    }
    EXPECT_NEAR(State().Occupancy_Factor[0], 1.0f, 1e-5f);
    EXPECT_NEAR(S, r.S, 2e-4f * r.S);
    // ATZ is the factor squared times the content mass. The line above the masses has just
    // required a factor of 1, so the same reference r.S holds for both.
    EXPECT_NEAR(atz, r.S, 2e-4f * r.S);
    Captured c(kListingUnit);
    Write_Phase_Content(1);
    // The density is read only after Write_Phase_Content has run; the multiplicities, factor and
    // masses above were checked after Write_Atom_Element_Info alone.
    EXPECT_NEAR(State().Density[0], r.rho, 2e-4f * r.rho);
  }
}

TEST(Phase_Content, SiliconSectionAsListed) {
  make_phase(1, "F d -3 m :2", {5.431f, 5.431f, 5.431f, 90.0f, 90.0f, 90.0f});
  // The occupancy is m/M for a fully occupied site: 8 positions out of 192 give 0.0416667. The
  // factor is then 1.0000, the content 8.0000 SI and the mass 8 x 28.0855 = 224.684.
  add_atom(1, "Si", "SI", 0.125f, 0.125f, 0.125f, 8.0f / 192.0f);
  // A zero ATZ counts as not given, so the section suggests its own value and stores it.
  job::Phase(1).ATZ = 0.0f;
  Captured c(kListingUnit);
  Write_Phase_Content(1);
  // The comparison is exact: the section opens with an empty line, and the blanks at the ends of
  // several lines belong to the expected text. An editor that strips trailing blanks would break
  // this test.
  EXPECT_EQ(c.text(), R"(
 => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED 
    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION
  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)
    The given occupation factors have been obtained mutiplying m/M by     1.0000
      -> Atom: SI  ,  Chemical element: SI  Atomic Mass:    28.0855
 => The suggested value of ATZ is       224.684
    This value will be used for quantitative analysis and ouput to the VMF/NEW file
 => The chemical content of the unit cell is: 

        8.0000 SI     
 => The normalized site occupation numbers in % are: 

      100.000 Si       
 => The density (volumic mass) of the compound is:      2.329 g/cm3
)");
  EXPECT_NEAR(job::Phase(1).ATZ, 224.7f, 0.05f);
  EXPECT_EQ(State().Site_Multiplicity[0], 8);
}

struct Occupancy_Case {
  std::string name;
  std::vector<std::array<float, 4>> atoms;  // x, y, z, occupancy in units of m/M
  float given_atz;
  std::string expected_line;  // a line the section must hold ("" none of the two)
  // Chooses the final check: true requires ATZ to equal given_atz afterwards, false requires it to
  // have been replaced.
  bool atz_kept;
};
// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the bytes of the structure.
void PrintTo(const Occupancy_Case& c, std::ostream* os) { *os << c.name; }

class Occupancy_Lines : public ::testing::TestWithParam<Occupancy_Case> {};

TEST_P(Occupancy_Lines, FactorPartialLineAndAtz) {
  const Occupancy_Case& t = GetParam();
  make_phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  const float M = 48.0f;
  int i = 0;
  for (const auto& a : t.atoms) {
    const int m = sym::Get_Site_Multiplicity({a[0], a[1], a[2]}, codes::Phase_Areas(1).Space_Group);
    // Turns the table's chemical occupancy into the scale of the control file. At the origin of P
    // m -3 m m is 1, so the shared site with 0.3 and 0.7 gives 0.3/48 and 0.7/48. M is a float, so
    // the division is not an integer one.
    add_atom(1, "Fe" + std::to_string(++i), "FE", a[0], a[1], a[2], a[3] * static_cast<float>(m) / M);
  }
  job::Phase(1).ATZ = t.given_atz;
  Captured c(kListingUnit);
  Write_Phase_Content(1);
  const std::string text = c.text();
  const bool partial = text.find("    The phase contains sites partially occupied") != std::string::npos;
  const bool factor = text.find("    The given occupation factors have been obtained mutiplying m/M by") != std::string::npos;
  // An empty expected line needs its own branch, because searching for an empty string succeeds in
  // every text.
  if (t.expected_line.empty()) {
    EXPECT_FALSE(partial);
    EXPECT_FALSE(factor);
  } else {
    EXPECT_NE(text.find(t.expected_line), std::string::npos) << text;
  }
  if (t.atz_kept)
    EXPECT_FLOAT_EQ(job::Phase(1).ATZ, t.given_atz);
  else
    EXPECT_NE(job::Phase(1).ATZ, t.given_atz);
  // NaN differs from every number and would satisfy the inequality above, so it is excluded
  // separately. The case with an empty first site is the one where normalising would divide by
  // zero.
  EXPECT_FALSE(std::isnan(job::Phase(1).ATZ));
}

// The two ATZ cases bracket the limit: 1.5 is replaced while 2.0 itself is kept. In the last case
// the first occupancy is 0, so there is nothing to normalise by and the given 7.5 must survive.
// The lambda turns each name into part of a test name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Occupancy_Lines,
    ::testing::Values(
        Occupancy_Case{"OneFullSite", {{0, 0, 0, 1.0f}}, 0.0f, "mutiplying m/M by     1.0000", false},
        Occupancy_Case{"DoubleOccupancy", {{0, 0, 0, 2.0f}}, 0.0f, "mutiplying m/M by     2.0000", false},
        Occupancy_Case{"SharedSite", {{0, 0, 0, 0.3f}, {0, 0, 0, 0.7f}}, 0.0f,
                       "    The phase contains sites partially occupied", false},
        Occupancy_Case{"GivenAtzBelowTwoReplaced", {{0, 0, 0, 1.0f}}, 1.5f, "The suggested value of ATZ is", false},
        Occupancy_Case{"GivenAtzTwoKept", {{0, 0, 0, 1.0f}}, 2.0f,
                       "    The value of ATZ given in the input VMF file will be used for quantitative analysis", true},
        Occupancy_Case{"EmptyFirstSiteKeepsAtz", {{0, 0, 0, 0.0f}, {0.5f, 0.5f, 0.5f, 1.0f}}, 7.5f,
                       "has no occupancy: the occupations cannot be normalised", true}),
    [](const auto& p) { return p.param.name; });

TEST(Phase_Content, ElementSymbolsOfChargedSpeciesModelAtomsAndUnknownElements) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  add_atom(1, "O1", "O2-", 0.0f, 0.0f, 0.0f, 1.0f);
  // The species MULT names no element, and the expected listing shows FE, as in the atom's label.
  // Its mass must stay 55.847 although P[19] is 3.
  job::Atom_Record& m = add_atom(1, "Fe1", "MULT", 0.5f, 0.0f, 0.0f, 1.0f);
  m.N_t = 4;
  m.P[19] = 3.0f;  // not used for MULT
  job::Atom_Record& d = add_atom(1, "Co1", "DIPO", 0.0f, 0.5f, 0.0f, 1.0f);
  d.N_t = 4;
  // For DIPO the same entry does scale the mass: 0.5 x 58.9332 = 29.4666, the value expected in
  // the listing.
  d.P[19] = 0.5f;
  job::Atom_Record& g = add_atom(1, "Q1", "QQ", 0.0f, 0.0f, 0.5f, 1.0f);
  (void)g;
  Captured c(kListingUnit);
  float S = 0.0f, atz = 0.0f;
  Write_Atom_Element_Info(1, S, atz, true);
  const std::string text = c.text();
  EXPECT_NE(text.find("      -> Atom: O2- ,  Chemical element: O   Atomic Mass:    15.9994"), std::string::npos) << text;
  EXPECT_NE(text.find("Chemical element: FE  Atomic Mass:    55.8470"), std::string::npos) << text;
  EXPECT_NE(text.find("Chemical element: CO  Atomic Mass:    29.4666"), std::string::npos) << text;
  EXPECT_NE(text.find(" => WARNING! The chemical element QQ of atom Q1 is not in the element table"), std::string::npos)
      << text;
  // The unknown element QQ gets a warning and adds nothing to the sum, which is 15.9994 + 55.847 +
  // 29.4666 = 101.313.
  EXPECT_NEAR(S, 15.9994f + 55.847f + 0.5f * 58.9332f, 1e-3f);
}

TEST(Phase_Content, PhaseWithoutAtomsHasNoMass) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  // Both start at 1 so that the zeros expected below can only come from the call.
  float S = 1.0f, atz = 1.0f;
  Write_Atom_Element_Info(1, S, atz, true);
  EXPECT_EQ(S, 0.0f);
  EXPECT_EQ(atz, 0.0f);
}

TEST(Phase_Content, LayerCoordinatesInAngstromsBecomeFractional) {
  make_phase(1, "P 1", {4.0f, 5.0f, 20.0f, 90.0f, 90.0f, 90.0f});
  job::Phase(1).Layer_Axis = 3;
  // The layer axis is 3, so the third coordinate is a length: 5 angstroms over c = 20 gives 0.25.
  // The first coordinate, 0.1, is already fractional and must not be divided by a.
  add_atom(1, "C1", "C", 0.1f, 0.2f, 5.0f, 1.0f);
  Captured c(kListingUnit);
  Write_Phase_Content(1);
  EXPECT_FLOAT_EQ(job::Atom(1).P[2], 0.25f);
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.1f);
}

// Read, set up, write and read again: coordinates of a layered phase given
// in angstroms are fractional during the run and come back in angstroms.
class Round_Trip : public job::test::Temp_Dir_Test {};

// Stores the text as the control file of job "layer" and reads it. The error code is left for the
// caller to check.
void read_job(const std::string& text) {
  job::Job().Files.Control_Code = "layer";
  control::test::control_text(text);
  control::Read_Control_File();
}

TEST_F(Round_Trip, LayerCoordinatesComeBackAsGiven) {
  read_job(fixture("layer_phase.vmf"));
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
  ASSERT_EQ(job::Phase(1).Layer_Axis, 3);
  Captured c(kListingUnit);
  Write_Phase_Content(1);
  EXPECT_FLOAT_EQ(job::Atom(1).P[2], 0.25f);
  // Two silicon atoms in a cell of 320 cubic angstroms; 1.66058 turns atomic mass units per cubic
  // angstrom into g/cm3, giving about 0.2915.
  EXPECT_NEAR(State().Density[0], 1.66058f * 2.0f * 28.0855f / 320.0f, 1e-4f);
  control::Write_Control_File();
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
  std::ifstream in(control::Control_Output_Name());
  std::ostringstream written;
  written << in.rdbuf();
  ASSERT_FALSE(written.str().empty());
  // The written text is already held in memory here. Clearing the job makes sure that the second
  // read gets its values from that text and not from the first run.
  tavelox::test_support::run_resets();
  write_file("layer.int", "data\n");
  write_file("layer.dat", "data\n");
  read_job(written.str());
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
  // No set-up follows the second read, so this is the number as the file holds it: 5 angstroms and
  // not the fraction 0.25.
  EXPECT_FLOAT_EQ(job::Atom(1).P[2], 5.0f) << written.str();
}

// Rigid-group angles are radians during the run (and so are the limits of the
// orientation angles a least-squares job lists); the written file gives them
// in degrees again, as read.
TEST_F(Round_Trip, RigidGroupAnglesAndTheirLimitsComeBackAsGiven) {
  read_job(fixture("golden_rigid.vmf"));
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
  // Taken before Write_Atom_Table turns the angles into radians; the last loop compares the second
  // read with these values.
  const auto given = job::Atom(1).P;
  // Angles of the group's first atom: P7, P8, P15 (orientation) and P10, P11.
  ASSERT_FLOAT_EQ(given[6], 30.0f);
  // Indices count from 0, so P8 is given[7]. Index 8 is left out of these checks because P9 is a
  // distance in this fixture, not an angle.
  ASSERT_FLOAT_EQ(given[7], 45.0f);
  ASSERT_FLOAT_EQ(given[9], 109.5f);
  ASSERT_FLOAT_EQ(given[10], 120.0f);
  ASSERT_FLOAT_EQ(given[14], 60.0f);
  // One limit line on the group's theta, as the name walk leaves it.
  auto& s = job::Job().Sizes;
  if (!job::Job().Arrays.ILI.allocated()) {
    // The sizes have to be set before the allocation, which takes its dimensions from them.
    s.NPATT = 1, s.MaxPOINT = 10, s.MaxREFLX = 10, s.MaxPARAM = 10, s.MaxOVERL = 2;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  }
  auto& a = job::Job().Arrays;
  job::Job().Control.Nre = 1;
  // ILI holds a parameter number counted from 1: the 3 in row 0 points to index 2 of NAMPAR, VLIM1
  // and VLIM2. DVX is indexed by the row itself.
  a.ILI(0) = 3;
  a.NAMPAR(2) = "ThRGB_C1";
  a.VLIM1(2) = -90.0f, a.VLIM2(2) = 90.0f, a.DVX(0) = 9.0f;
  {
    Captured c(kListingUnit);
    Write_Atom_Table(1);
  }
  // The table writer leaves radians behind: 30 degrees become 0.5235988, 109.5 become 1.9111355
  // and the limit of 90 becomes 1.5707964.
  EXPECT_NEAR(job::Atom(1).P[6], 0.5235988f, 1e-6f);
  EXPECT_NEAR(job::Atom(1).P[9], 1.9111355f, 1e-6f);
  EXPECT_NEAR(a.VLIM2(2), 1.5707964f, 1e-6f);
  control::Write_Control_File();
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
  // The writer also turns the limits and the step back to degrees in memory, not just in the file,
  // so code running after it finds degrees here.
  EXPECT_NEAR(a.VLIM1(2), -90.0f, 1e-4f);
  EXPECT_NEAR(a.VLIM2(2), 90.0f, 1e-4f);
  EXPECT_NEAR(a.DVX(0), 9.0f, 1e-5f);
  std::ifstream in(control::Control_Output_Name());
  std::ostringstream written;
  written << in.rdbuf();
  ASSERT_FALSE(written.str().empty());
  tavelox::test_support::run_resets();
  write_file("layer.int", "data\n");
  write_file("layer.dat", "data\n");
  read_job(written.str());
  ASSERT_EQ(tavelox::strings::FindFMT_Error_Code, 0) << control::test::joined_messages();
  // The second read is not followed by a set-up, so degrees are compared with degrees. The
  // tolerance leaves room for the conversion to radians and back and for the digits written.
  for (int c : {6, 7, 9, 10, 14}) EXPECT_NEAR(job::Atom(1).P[static_cast<std::size_t>(c)], given[static_cast<std::size_t>(c)], 1e-3f) << c;
}

// Occupancies given as c m/M times the chemical occupancy, with a scale c
// other than 1: F is c, the content and the density are those of the
// chemical formula and ATZ is c^2 times the content mass. A magnetic atom
// (N_t 1) takes its element from characters 2 and 3 of its species. The
// expected values are worked out in Python (orbits by brute force over the
// operators of gemmi, masses of python3-periodictable, volume from the cell).
struct Scaled_Atom {
  std::string label, species;
  // Copied to N_t of the atom; 1 marks the magnetic one, whose species MMN3 then has to be
  // resolved to manganese.
  int n_t;
  float x, y, z, occ_given;
  std::string content;  // m v and the species as listed
};
struct Scaled_Case {
  std::string name, symbol;
  std::array<float, 6> cell;
  int jbt;
  std::vector<Scaled_Atom> atoms;
  // Expected occupancy factor, content mass, ATZ and density, in that order.
  float F, S, atz, rho;
};
void PrintTo(const Scaled_Case& c, std::ostream* os) { *os << c.name; }

class Scaled_Occupancies : public ::testing::TestWithParam<Scaled_Case> {};

TEST_P(Scaled_Occupancies, FactorContentAtzAndDensity) {
  const Scaled_Case& t = GetParam();
  make_phase(1, t.symbol, t.cell, t.jbt);
  // add_atom returns the stored record, so N_t can be set in the same statement.
  for (const auto& a : t.atoms) add_atom(1, a.label, a.species, a.x, a.y, a.z, a.occ_given).N_t = a.n_t;
  job::Phase(1).ATZ = 0.0f;
  Captured c(kListingUnit);
  Write_Phase_Content(1);
  const std::string text = c.text();
  EXPECT_NEAR(State().Occupancy_Factor[0], t.F, 1e-5f * t.F);
  EXPECT_NEAR(State().Content_Mass[0], t.S, 2e-4f * t.S);
  // ATZ carries the square of the factor while content mass and density are free of it: 2.5
  // squared x 226.4561 = 1415.3506, and 0.5 squared x 1206.6374 = 301.6594.
  EXPECT_NEAR(job::Phase(1).ATZ, t.atz, 2e-4f * t.atz);
  EXPECT_NEAR(State().Density[0], t.rho, 2e-4f * t.rho);
  for (const auto& a : t.atoms) EXPECT_NE(text.find(a.content), std::string::npos) << a.content << "\n" << text;
}

// Each given occupancy is F v m/M. In the cubic case La is 2.5 x 0.7 x 1/48 = 0.03645833 and O is
// 2.5 x 3/48 = 0.15625; La and Sr share the first site, so the factor comes from their sum. In P n
// m a, with M = 8, S is 0.5 x 0.95 x 4/8 = 0.2375 and is listed as 3.8. The last atom's text has
// no plus sign, because the sum ends there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scaled_Occupancies,
    ::testing::Values(Scaled_Case{"SharedFirstSiteAndMagneticAtom",
                                  "P m -3 m",
                                  {3.88f, 3.88f, 3.88f, 90.0f, 90.0f, 90.0f},
                                  10,
                                  {{"La", "LA", 0, 0.0f, 0.0f, 0.0f, 0.03645833f, "   0.7000 LA   + "},
                                   {"Sr", "SR", 0, 0.0f, 0.0f, 0.0f, 0.015625f, "   0.3000 SR   + "},
                                   {"Mn", "MMN3", 1, 0.5f, 0.5f, 0.5f, 0.05208333f, "   1.0000 MMN3 + "},
                                   {"O", "O", 0, 0.5f, 0.5f, 0.0f, 0.15625f, "   3.0000 O      "}},
                                  2.5f,
                                  226.4561f,
                                  1415.3506f,
                                  6.43797f},
                      Scaled_Case{"HalfScaleWithAPartialSite",
                                  "P n m a",
                                  {8.482f, 5.398f, 6.959f, 90.0f, 90.0f, 90.0f},
                                  0,
                                  {{"Pb", "PB", 0, 0.1878f, 0.25f, 0.1671f, 0.25f, "   4.0000 PB   + "},
                                   {"S", "S", 0, 0.0637f, 0.25f, 0.6841f, 0.2375f, "   3.8000 S    + "},
                                   {"O1", "O", 0, 0.9083f, 0.25f, 0.5953f, 0.25f, "   4.0000 O    + "},
                                   {"O2", "O", 0, 0.1937f, 0.25f, 0.5437f, 0.25f, "   4.0000 O    + "},
                                   {"O3", "O", 0, 0.0812f, 0.0272f, 0.8089f, 0.5f, "   8.0000 O      "}},
                                  0.5f,
                                  1206.6374f,
                                  301.6594f,
                                  6.28867f}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace refine::setup::test
