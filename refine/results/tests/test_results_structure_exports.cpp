// The exports of phase 1 and of a phase: the SHELX-type instruction file for
// P21/c, C2/c, R-3m (hexagonal), I41/amd and an explicit centring (goldens
// read back by the crystallographic toolbox's SHELX reader to the phase's
// labels, sites, occupancies, U and group: scripts/results/
// structure_exports_reference.py, results in structure_ins_reader.tsv), its
// edge cases (title, LATT, SYMM, SFAC places, UNIT, occupancy scale); the
// density-map template (mixed site, empty first site, synthesis and file
// names); the charge-flipping and map-analysis inputs (operator block equal
// to the toolbox's operator list, composition); the structure-drawing file
// (both layouts, DUPL tables); Replace_Substring.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/tests/test_results_structure_support.h"
#include "spacegroups/symmetry_optext.h"
#include "testing/test_support_fixture_table.h"

namespace refine::results {
namespace {

using structure_test::Atom_Def;
using structure_test::lines_of;
using structure_test::read_text;
using structure_test::set_phase;

// Species k (1-based) of pattern n named s, and atom g of that species.
void set_species(int n, const std::vector<std::pair<const char*, int>>& atom_species,
                 const std::vector<const char*>& names) {
  auto& t = job::Species_Table(n);
  t.Species_Count = static_cast<int>(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) t.Species_Name[k] = names[k];
  for (std::size_t g = 0; g < atom_species.size(); ++g) t.Atom_Species[g] = atom_species[g].second;
}

class Export_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    auto& jd = job::Job();
    jd.Files.Control_Code = "job";
    jd.Files.Title = "Iron oxide export test";
    jd.Sizes.NPATT = 1;
    job::Pattern(1).Lambda1 = 1.5406f;
  }
};

// ---------------------------------------------------------------------------
// The instruction file.
// ---------------------------------------------------------------------------
struct Ins_Case {
  const char* name;
  const char* symbol;     // the group built
  const char* typed;      // the symbol as typed in the control file
  std::array<float, 3> abc, ang;
  std::vector<Atom_Def> atoms;
  std::vector<int> species;  // per atom, in the pattern's table
};
void PrintTo(const Ins_Case& c, std::ostream* os) { *os << c.name; }

const std::array<float, 6> kBetas = {0.004f, 0.006f, 0.003f, 0.0005f, -0.0004f, 0.0002f};

std::vector<Ins_Case> ins_cases() {
  Atom_Def o_aniso{"O2", "O", 0.31f, 0.12f, 0.44f, 0.6f, 1.0f, "", 2};
  std::copy(kBetas.begin(), kBetas.end(), o_aniso.b.begin());
  return {
      {"P21c", "P 1 21/c 1", "P 21/c", {5.1f, 6.2f, 7.3f}, {90, 101.25f, 90},
       {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.78957f, 1.0f}, {"O1", "O", 0.0f, 0.0f, 0.0f, 1.2f, 0.5f}, o_aniso},
       {2, 1, 1}},
      {"C2c", "C 1 2/c 1", "C 2/c", {9.8f, 8.9f, 5.3f}, {90, 105.0f, 90},
       {{"Si1", "SI", 0.0f, 0.3f, 0.25f, 0.5f, 0.5f}, {"O1", "O", 0.12f, 0.08f, 0.14f, 0.9f, 1.0f},
        {"Na1", "NA", 0.25f, 0.25f, 0.0f, 1.5f, 0.5f}},
       {3, 1, 4}},
      {"R-3mHex", "R -3 m", "R -3 m", {4.9f, 4.9f, 13.6f}, {90, 90, 120},
       {{"Al1", "AL", 0.0f, 0.0f, 0.35f, 0.4f, 2.0f / 12.0f}, {"O1", "O", 0.31f, 0.0f, 0.25f, 0.5f, 1.0f}},
       {5, 1}},
      {"I41amd", "I 41/a m d", "I 41/a m d", {6.6f, 6.6f, 6.0f}, {90, 90, 90},
       {{"Zr1", "ZR", 0.0f, 0.75f, 0.125f, 0.3f, 4.0f / 32.0f}, {"O1", "O", 0.0f, 0.066f, 0.195f, 0.5f, 16.0f / 32.0f}},
       {6, 1}},
      // A centring named by no letter: the group as typed with an X.
      {"ExplicitCentring", "C 1 2/m 1", "X 2/m", {8.0f, 5.0f, 6.0f}, {90, 100.0f, 90},
       {{"K1", "K", 0.1f, 0.0f, 0.3f, 1.0f, 0.5f}, {"O1", "O", 0.2f, 0.25f, 0.4f, 0.8f, 1.0f}},
       {7, 1}},
  };
}

class Ins_Golden_Test : public Export_Test, public ::testing::WithParamInterface<Ins_Case> {};

TEST_P(Ins_Golden_Test, ReadsBackToThePhase) {
  const Ins_Case& c = GetParam();
  set_phase(1, c.name, c.symbol, c.abc, c.ang, c.atoms);
  job::Phase(1).Spg_Symbol = c.typed;
  std::vector<std::pair<const char*, int>> sp;
  for (std::size_t i = 0; i < c.atoms.size(); ++i) sp.push_back({c.atoms[i].label, c.species[i]});
  set_species(1, sp, {"O", "FE", "SI", "NA", "AL", "ZR", "K"});
  Write_Shelx_Ins(1);
  const std::string text = read_text("job.ins");
  structure_test::expect_golden(text, std::string("structure_ins_") + c.name + ".ins");
  const auto l = lines_of(text);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "END  ");
  EXPECT_EQ(l[l.size() - 2], "HKLF 3");
  // What the toolbox's reader made of the golden: the phase's sites,
  // true occupancies and U, and the group.
  const auto rows = tavelox::test_support::read_fixture_rows(structure_test::data_path("structure_ins_reader.tsv"));
  int seen = 0;
  for (const auto& r : rows) {
    if (r[0] != c.name) continue;
    if (r[1] == "group") {
      EXPECT_EQ(r[2], "equal") << r[3];
      continue;
    }
    const auto it = std::find_if(c.atoms.begin(), c.atoms.end(), [&](const Atom_Def& a) { return r[1] == a.label; });
    ASSERT_NE(it, c.atoms.end()) << r[1];
    ++seen;
    EXPECT_NEAR(std::stod(r[2]), it->x, 1e-5);
    EXPECT_NEAR(std::stod(r[3]), it->y, 1e-5);
    EXPECT_NEAR(std::stod(r[4]), it->z, 1e-5);
    // The true occupancy of the site (1 for every fixture atom).
    EXPECT_NEAR(std::stod(r[5]), 1.0, 1e-4) << r[1];
    if (it->n_t == 2) {
      // U11 of the reader against beta11 / (2 pi^2 a*^2) formed by the script.
      EXPECT_NEAR(std::stod(r[6]), std::stod(r[7]), 2e-5) << r[1];
    } else {
      EXPECT_NEAR(std::stod(r[6]), it->biso / 78.95683, 2e-5) << r[1];
    }
  }
  EXPECT_EQ(seen, static_cast<int>(c.atoms.size()));
}
INSTANTIATE_TEST_SUITE_P(Groups, Ins_Golden_Test, ::testing::ValuesIn(ins_cases()),
                         [](const ::testing::TestParamInfo<Ins_Case>& i) {
                           std::string n = i.param.name;
                           std::replace(n.begin(), n.end(), '-', 'm');
                           return n;
                         });

// The anisotropic record: U11 U22 = on the first line, U33 U23 U13 U12 on
// the continuation. Expected values: cctbx adptbx.beta_as_u_cif of the
// fixture's betas in the cell of case P21c, put in that order.
TEST_F(Export_Test, InsAnisotropicRecordInTheInstructionOrder) {
  const Ins_Case c = ins_cases()[0];
  ASSERT_STREQ(c.name, "P21c");
  set_phase(1, c.name, c.symbol, c.abc, c.ang, c.atoms);
  job::Phase(1).Spg_Symbol = c.typed;
  set_species(1, {{"Fe1", 2}, {"O1", 1}, {"O2", 1}}, {"O", "FE"});
  Write_Shelx_Ins(1);
  const auto l = lines_of(read_text("job.ins"));
  const auto at = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("O2 ", 0) == 0; });
  ASSERT_NE(at, l.end());
  ASSERT_NE(at + 1, l.end());
  std::istringstream first(*at), second(*(at + 1));
  std::string label, eq;
  int species = 0;
  std::array<double, 4> site{};
  std::array<double, 6> u{};
  first >> label >> species >> site[0] >> site[1] >> site[2] >> site[3] >> u[0] >> u[1] >> eq;
  second >> u[2] >> u[3] >> u[4] >> u[5];
  ASSERT_FALSE(first.fail() || second.fail()) << *at << "\n" << *(at + 1);
  EXPECT_EQ(eq, "=");
  const std::array<double, 6> want = {0.0050701, 0.0116844, 0.0077909, 0.0004498, -0.0007257, 0.0007856};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(u[k], want[k], 1e-5) << k;
}

TEST_F(Export_Test, InsTitleLatticeAndSymmetryLines) {
  struct Case {
    const char* title;
    const char* symbol;
    int cen;
    const char* titl, *latt;
    int symm;
  };
  for (const Case& c : {Case{"COMM name", "P -1", 2, "TITL  name", "LATT   1", 0},
                        Case{"plain", "I 2 2 2", 1, "TITL plain", "LATT  -2", 3},
                        Case{"p1", "P 1", 1, "TITL p1", "LATT  -1", 0}}) {
    SCOPED_TRACE(c.symbol);
    job::Job().Files.Title = c.title;
    set_phase(1, "x", c.symbol, {5, 6, 7}, {90, 90, 90}, {});
    job::Phase(1).Cen = c.cen;
    Write_Shelx_Ins(1);
    const auto l = lines_of(read_text("job.ins"));
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], c.titl);
    EXPECT_EQ(l[3], c.latt);
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("SYMM"); }), c.symm);
    // No atoms: SFAC alone, UNIT without numbers.
    EXPECT_NE(std::find(l.begin(), l.end(), "SFAC"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "UNIT "), l.end());
  }
}

TEST_F(Export_Test, InsSpeciesPlacesUnitsAndOccupancyScale) {
  // Atom 1 empty: the scale comes from atom 2 (half occupied on a general
  // position: s = 2). Species numbers 5 and 2 of the pattern take SFAC
  // places 1 and 2. UNIT is rounded to the nearest integer.
  set_phase(1, "x", "P 1 21/c 1", {5, 6, 7}, {90, 100, 90},
            {{"Va1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 0.0f},
             {"Fe2", "FE", 0.2f, 0.3f, 0.4f, 0.5f, 0.5f},
             {"O1", "O", 0.0f, 0.0f, 0.0f, 0.5f, 0.5f / 2.0f},
             {"O2", "O", 0.3f, 0.1f, 0.2f, 0.5f, 0.49999f}});
  set_species(1, {{"Va1", 5}, {"Fe2", 5}, {"O1", -2}, {"O2", 2}}, {"X", "O", "X", "X", "FE"});
  Write_Shelx_Ins(1);
  const auto l = lines_of(read_text("job.ins"));
  EXPECT_NE(std::find(l.begin(), l.end(), "SFAC  FE  O"), l.end());
  // Cen 2 x 1 x Nsym 2: FE 4 x (0 + 0.5) = 2; O 4 x (0.25 + 0.49999) = 2.99996, 3 (not 2).
  EXPECT_NE(std::find(l.begin(), l.end(), "UNIT    2   3"), l.end());
  auto atom = [&](const char* label) {
    for (const auto& s : l)
      if (s.starts_with(label)) return s;
    return std::string();
  };
  EXPECT_EQ(atom("Va1"), "Va1     1      0.10000     0.20000     0.30000    10.00000     0.00633");
  EXPECT_EQ(atom("Fe2").substr(0, 58), "Fe2     1      0.20000     0.30000     0.40000    11.00000");
  EXPECT_EQ(atom("O1 ").substr(0, 58), "O1      2      0.00000     0.00000     0.00000    10.50000");
}

TEST_F(Export_Test, InsWavelengthOfAnIntegratedPhase) {
  set_phase(1, "x", "P 1", {5, 6, 7}, {90, 90, 90}, {});
  job::Phase_Pattern(1, 1).Irf = -4;
  job::Phase_Pattern(1, 1).Lambda = 0.7107f;
  Write_Shelx_Ins(1);
  EXPECT_EQ(lines_of(read_text("job.ins"))[1].substr(0, 13), "CELL   0.7107");
}

// ---------------------------------------------------------------------------
// The density-map template.
// ---------------------------------------------------------------------------
TEST_F(Export_Test, FourierTemplateGoldenWithMixedSite) {
  job::Job().Files.Title = "COMM mixed site";
  set_phase(1, "x", "P 1 21/c 1", {5.1f, 6.2f, 7.3f}, {90, 101.25f, 90},
            {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 0.7f}, {"Co1", "CO", 0.1f, 0.2f, 0.3f, 0.5f, 0.3f},
             {"O1", "O", 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}});
  job::Pattern(1).Fou = -4;
  Write_Fourier_Template(1);
  structure_test::expect_golden(read_text("job.inp"), "structure_template_mixed.inp");
}

TEST_F(Export_Test, FourierTemplateCases) {
  struct Case {
    const char* name;
    int jbt, fou;
    float occ1;
    const char* synthesis;
    const char* form;  // "" when no Form line
    const char* first_occ;
  };
  for (const Case& c : {Case{"FobsA", 0, 3, 0.5f, "Fourier Fobs ", "Form    h k l   A  B  fo ", "   1.00000"},
                        Case{"Patterson", 2, 5, 0.5f, "Fourier Patt FOSQ", "", "   1.00000"},
                        Case{"EmptyFirstSite", 0, 6, 0.0f, "Fourier Fobs ", "", "   0.00000"}}) {
    SCOPED_TRACE(c.name);
    set_phase(1, "x", "P 1 21/c 1", {5, 6, 7}, {90, 100, 90},
              {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, c.occ1}, {"O1", "O", 0.3f, 0.2f, 0.1f, 0.5f, 1.0f}}, c.jbt);
    job::Pattern(1).Fou = c.fou;
    ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
    Write_Fourier_Template(1);
    // An empty first site leaves the occupancies as they are, with a listing line.
    const bool noted = tavelox::textio::captured_text(7).find("first site is empty") != std::string::npos;
    EXPECT_EQ(noted, c.occ1 == 0.0f);
    tavelox::textio::close_unit(7);
    const auto l = lines_of(read_text("job.inp"));
    EXPECT_NE(std::find(l.begin(), l.end(), c.synthesis), l.end());
    const bool form = std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("Form"); });
    EXPECT_EQ(form, *c.form != 0);
    if (*c.form) {
      EXPECT_NE(std::find(l.begin(), l.end(), c.form), l.end());
    }
    const auto atom = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("Atom  Fe1"); });
    ASSERT_NE(atom, l.end());
    EXPECT_EQ(atom->substr(42), c.first_occ);
    EXPECT_NE(std::find(l.begin(), l.end(), "Scan   5"), l.end());
  }
}

TEST_F(Export_Test, FourierTemplateOfPatternThreeAndNoAtoms) {
  auto& jd = job::Job();
  jd.Sizes.NPATT = 3;
  job::Open_Run_File(job::kOptionPerPatternNaming, 0, 0);
  set_phase(1, "x", "P 1", {5, 6, 7}, {90, 90, 90}, {});
  job::Pattern(3).Fou = 3;
  Write_Fourier_Template(3);
  const auto l = lines_of(read_text("job_3.inp"));
  EXPECT_NE(std::find(l.begin(), l.end(), "File  fou job_3.fou"), l.end());
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("Atom"); }), 0);
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.find("asymmetric") != std::string::npos; }), 0);
  EXPECT_NE(std::find(l.begin(), l.end(), "Scan   5"), l.end());
}

// ---------------------------------------------------------------------------
// Charge flipping and map analysis.
// ---------------------------------------------------------------------------
TEST_F(Export_Test, SuperflipAndEdmaGoldens) {
  set_phase(1, "x", "P 1 21/c 1", {5.1f, 6.2f, 7.3f}, {90, 101.25f, 90},
            {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}, {"O1", "O", 0.2f, 0.3f, 0.4f, 0.5f, 1.0f},
             {"O2", "O", 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}});
  set_species(1, {{"Fe1", 2}, {"O1", 1}, {"O2", 1}}, {"O", "FE"});
  Write_Superflip_Input(1);
  Write_EDMA_Input(1);
  structure_test::expect_golden(read_text("job.spf"), "structure_flip.spf");
  structure_test::expect_golden(read_text("edma.input"), "structure_flip_edma.input");
}

// An operator's text with its translation taken into [0, 1).
std::string canonical_text(const tavelox::Mat3<int>& R, tavelox::Vec3<float> T) {
  for (float& t : T) {
    t -= std::floor(t);
    if (t > 0.9999f) t = 0.0f;
  }
  return tavelox::symmetry::Symmetry_Op_Text_I(R, T);
}

// The operator block of each group against the toolbox's operator list.
TEST_F(Export_Test, OperatorBlockEqualsTheToolboxList) {
  const auto rows = tavelox::test_support::read_fixture_rows(structure_test::data_path("structure_group_operators.tsv"));
  std::map<std::string, std::set<std::string>> want;
  for (const auto& r : rows) want[r[0]].insert(r[1]);
  ASSERT_GE(want.size(), 4u);
  for (const auto& [symbol, ops] : want) {
    SCOPED_TRACE(symbol);
    set_phase(1, "x", symbol.c_str(), {6, 7, 8}, {90, 90, 90}, {});
    Write_Superflip_Input(1);
    const auto l = lines_of(read_text("job.spf"));
    const auto b = std::find(l.begin(), l.end(), "symmetry"), e = std::find(l.begin(), l.end(), "endsymmetry");
    ASSERT_NE(b, l.end());
    ASSERT_NE(e, l.end());
    std::set<std::string> got;
    for (auto it = b + 1; it != e; ++it) {
      EXPECT_GE(it->size(), 48u);
      // Back to x,y,z form, then to the canonical text of its matrix.
      std::string t = *it, u;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ' ' && !u.empty() && u.back() != ',') {
          u += ',';
          ++i;
        } else if (t[i] != ' ') {
          u += t[i];
        }
      }
      while (!u.empty() && u.back() == ',') u.pop_back();
      tavelox::Mat3<int> R{};
      tavelox::Vec3<float> T{};
      tavelox::symmetry::Read_Symmetry_Op(u, 1, R, &T);
      got.insert(canonical_text(R, T));
    }
    std::set<std::string> canonical;
    for (const auto& o : ops) {
      tavelox::Mat3<int> R{};
      tavelox::Vec3<float> T{};
      tavelox::symmetry::Read_Symmetry_Op(o, 1, R, &T);
      canonical.insert(canonical_text(R, T));
    }
    EXPECT_EQ(got, canonical);
  }
}

TEST_F(Export_Test, CompositionCases) {
  // Without atoms the commented example; zero occupancies give zero counts.
  set_phase(1, "x", "P -1", {5, 6, 7}, {90, 90, 90}, {});
  Write_EDMA_Input(1);
  auto l = lines_of(read_text("edma.input"));
  EXPECT_NE(std::find(l.begin(), l.end(), "#composition C62 H46 N14 (cell content !)"), l.end());
  set_phase(1, "x", "P -1", {5, 6, 7}, {90, 90, 90}, {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 0.0f}});
  set_species(1, {{"Fe1", 1}}, {"FE"});
  Write_EDMA_Input(1);
  l = lines_of(read_text("edma.input"));
  EXPECT_NE(std::find(l.begin(), l.end(), "composition   Fe0"), l.end());
}

TEST(Replace_Substring_Cases, CommaByTwoBlanksAndSelfContainingReplacement) {
  std::string t = "-x+1/2,y,-z";
  t.resize(48, ' ');
  Replace_Substring(t, ",", "  ");
  EXPECT_EQ(t, std::string("-x+1/2  y  -z") + std::string(35, ' '));
  // A replacement holding the replaced text ends.
  std::string s = "a,b";
  Replace_Substring(s, ",", ",,");
  EXPECT_EQ(s, "a,,");
  // Past the non-blank length nothing is replaced.
  std::string b = "ab   ";
  Replace_Substring(b, " ", "_");
  EXPECT_EQ(b, "ab   ");
}

// ---------------------------------------------------------------------------
// The structure-drawing file.
// ---------------------------------------------------------------------------
struct Sch_Case {
  const char* name;
  const char* symbol;
  int jvi;
  std::vector<Atom_Def> atoms;
};
void PrintTo(const Sch_Case& c, std::ostream* os) { *os << c.name; }
class Sch_Test : public Export_Test, public ::testing::WithParamInterface<Sch_Case> {};
TEST_P(Sch_Test, Golden) {
  const Sch_Case& c = GetParam();
  set_phase(1, "drawing test phase", c.symbol, {5.5f, 6.5f, 7.5f}, {90, 90, 90}, c.atoms);
  job::Phase(1).Jvi = c.jvi;
  Write_Structure_Drawing_File(1);
  structure_test::expect_golden(read_text("job1.sch"), std::string("structure_drawing_") + c.name + ".sch");
}
INSTANTIATE_TEST_SUITE_P(
    Layouts, Sch_Test,
    ::testing::Values(Sch_Case{"I_centrosymmetric", "I m m m", 1, {{"Fe123", "FE", 0.1f, 0.2f, 0.3f}}},
                      Sch_Case{"F_lattice", "F 2 2 2", 1, {{"O1", "O", 0.25f, 0.25f, 0.25f}}},
                      Sch_Case{"P_no_atoms", "P 21 21 21", 1, {}},
                      Sch_Case{"Layout2_labels", "R -3 c", 2,
                               {{"O1", "O", 0.3f, 0, 0.25f}, {"Cu", "CU", 0, 0, 0}, {"Fe12x", "FE", 0.5f, 0.5f, 0.5f}}}),
    [](const ::testing::TestParamInfo<Sch_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::results
