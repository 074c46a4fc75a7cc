// The CIF structure report: whole files of a table of small jobs against
// committed fixtures (each fixture parsed with gemmi and iotbx by
// scripts/results/cif_check_report.py, which reads back every phase's cell,
// operators, sites, occupancies and U), the atom rows of the edge cases, the
// metric Ueq against cctbx, block names and type symbols.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/job/job_run_files.h"
#include "refine/results/results_cif.h"
#include "refine/results/tests/test_results_cif_support.h"
#include "spacegroups/symmetry_build.h"

namespace refine::results {
namespace {

using cif_test::Atom_Spec;
using cif_test::Phase_Spec;
using cif_test::Species_Spec;

const std::vector<Species_Spec> kSpecies = {
    {"FE3+", {11.1764f, 4.6147f, 7.3863f, 0.3005f, 3.3948f, 11.6729f, 0.0724f, 38.5566f, 0.9707f}, -1.179f, 3.204f},
    {"O", {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f}, 0.047f, 0.032f},
};

// Monoclinic P 21/c at beta = 110: an anisotropic Fe (refined betas), an
// isotropic O with a refined negative x, an atom at the centre (m 2 of 4)
// with Occ 0.5, an object atom of species QUAD.
Phase_Spec monoclinic() {
  Phase_Spec p;
  p.name = "Fe oxide monoclinic";
  p.symbol = "P 21/c";
  p.cell = {5.1f, 6.2f, 7.3f, 90.0f, 110.0f, 90.0f};
  p.cell_num = {1, 2, 3, 0, 4, 0};
  p.cell_sig = {0.0012f, 0.0015f, 0.0021f, 0, 0.013f, 0};
  p.laue = 2;
  p.nrefl = 123;
  p.dis = 2;
  p.ang = 1;
  Atom_Spec fe;
  fe.label = "Fe1";
  fe.species = "FE3+";
  fe.x = 0.1012f, fe.y = 0.2034f, fe.z = 0.3056f;
  fe.n_t = 2;
  fe.beta = {0.0081f, 0.0052f, 0.0043f, 0.0004f, 0.0021f, -0.0003f};
  fe.num = {5, 6, 7, 0, 0, 8, 9, 10, 11, 12, 13};
  fe.sig = {0.0003f, 0.0004f, 0.0002f, 0, 0, 0.0004f, 0.0003f, 0.0002f, 0.0002f, 0.0001f, 0.0002f};
  fe.species_index = 1;
  Atom_Spec o1;
  o1.label = "O1";
  o1.species = "O";
  o1.x = -0.1234f, o1.y = 0.25f, o1.z = 0.4321f;
  o1.biso = 0.7895684f;
  o1.num = {14, 0, 15, 16, 0};
  o1.sig = {0.0005f, 0, 0.0007f, 0.05f, 0};
  o1.species_index = 2;
  Atom_Spec o2;
  o2.label = "O2";
  o2.species = "O";
  o2.x = 0.0f, o2.y = 0.0f, o2.z = 0.0f;
  o2.biso = 0.5f;
  o2.occ = 0.5f;
  o2.species_index = 2;
  Atom_Spec q;
  q.label = "O1q";
  q.species = "QUAD";
  q.x = 0.3f, q.y = 0.35f, q.z = 0.4f;
  q.biso = 1.0f;
  return p.atoms = {fe, o1, o2, q}, p;
}

Phase_Spec hexagonal() {
  Phase_Spec p;
  p.name = "hexagonal";
  p.symbol = "P 63/m m c";
  p.cell = {3.21f, 3.21f, 5.21f, 90.0f, 90.0f, 120.0f};
  p.cell_num = {1, 2, 3, 0, 0, 0};  // b carries a number of its own: still written as a
  p.cell_sig = {0.0004f, 0.0009f, 0.0006f, 0, 0, 0};
  p.laue = 12;
  p.jtyp = 1;
  Atom_Spec mg;
  mg.label = "Mg";
  mg.species = "MG";
  mg.x = 1.0f / 3.0f, mg.y = 2.0f / 3.0f, mg.z = 0.25f;
  mg.biso = 0.6f;
  mg.occ = 1.0f / 12.0f;  // 2c of 24 in P63/mmc, with occupancy factor 1
  return p.atoms = {mg}, p;
}

Phase_Spec nt_cases() {
  Phase_Spec p;
  p.name = "Fe oxide monoclinic";  // same name as the first phase of the two-phase job
  p.symbol = "P 21/c";
  p.cell = {5.2f, 6.1f, 7.0f, 90.0f, 100.0f, 90.0f};
  p.laue = 2;
  Atom_Spec a5;
  a5.label = "Fe5";
  a5.species = "FE3+";
  a5.x = 0.11f, a5.y = 0.22f, a5.z = 0.33f;
  a5.n_t = 5;
  a5.beta = {0.004f, 0.004f, 0.004f, 0, 0, 0};
  a5.species_index = 1;
  Atom_Spec a7 = a5;
  a7.label = "Fe7";
  a7.n_t = 7;
  a7.x = 0.41f;
  return p.atoms = {a5, a7}, p;
}

struct Report_Case {
  std::string name;
  std::vector<Phase_Spec> phases;
  int jtyp = 0, ilo = 0, uni = 0, cry = 0, npatt = 1;
  bool integrated = false;
};
void PrintTo(const Report_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Report_Case> report_cases() {
  std::vector<Report_Case> v;
  v.push_back({"monoclinic_xray_tube", {monoclinic()}});
  v.push_back({"two_phases_one_name", {monoclinic(), nt_cases()}});
  v.push_back({"hexagonal_neutron", {hexagonal()}, 1});
  v.push_back({"synchrotron", {monoclinic()}, 0, 3});
  v.push_back({"time_of_flight", {hexagonal()}, 1, 0, 1});
  v.push_back({"crystal_form", {monoclinic()}, 0, 0, 0, 1});
  v.push_back({"electrons", {monoclinic()}, 4});
  v.push_back({"no_phases", {}});
  v.push_back({"second_pattern", {monoclinic()}, 1, 0, 0, 0, 2});
  return v;
}

class Cif_Report_Files : public job::test::Temp_Dir_Test, public ::testing::WithParamInterface<Report_Case> {};

void prepare(const Report_Case& c) {
  auto& jb = job::Job();
  cif_test::build_job(c.phases, c.npatt, kSpecies);
  jb.Files.Title = "COMM Test job of the CIF writers";
  jb.Control.Cry = c.cry;
  jb.Control.Refined_Parameter_Count = 16;
  for (int p = 1; p <= c.npatt; ++p) {
    auto& pc = job::Pattern(p);
    pc.Ilo = c.ilo;
    pc.Uni = c.uni;
    pc.Lambda1 = 1.54056f + 0.1f * static_cast<float>(p - 1);
    pc.Thmin = 10.0f;
    pc.Step = 0.02f;
    pc.Thmax = 120.0f;
    jb.Sizes.NPTS[static_cast<std::size_t>(p - 1)] = 5501;
    // The bank of the control file; without a resolution file (Res 0) its
    // table holds none.
    pc.TwoThetaBank = 145.0f;
    job::Resolution(p).TwoThetaBank = 0.0f;
    job::Global_Slot(p, 1).Value = 0.05f;
    auto& st = cycle::Pattern_Statistics(p);
    st.All.Rp = 12.3456f + static_cast<float>(p);
    st.All.Rwp = 15.5f;
    st.All.Rexp = 8.25f;
    st.All.Rp_Conv = 20.1f;
    st.All.Rwp_Conv = 22.2f;
    st.All.Rexp_Conv = 11.3f;
    st.All.Chi2 = 3.53f;
    st.Bragg.Chi2 = 3.61f;
    for (std::size_t k = 0; k < c.phases.size(); ++k) {
      job::Phase_Pattern(static_cast<int>(k) + 1, p).Jtyp = c.phases[k].jtyp != 0 ? c.phases[k].jtyp : c.jtyp;
      Phase_Agreement_Tables().R_Bragg[k][static_cast<std::size_t>(p - 1)] = 4.56f + static_cast<float>(k);
      cycle::Phase_Volume_Data(static_cast<int>(k) + 1, p) = {217.23f, 0.0009f, 0.0f};
    }
  }
}

TEST_P(Cif_Report_Files, MatchFixtureParsedByReferenceReaders) {
  const Report_Case& c = GetParam();
  prepare(c);
  const int pattern = c.npatt;
  ASSERT_TRUE(Write_Cif_Structure_Report("report.cif", static_cast<int>(c.phases.size()), pattern));
  cif_test::expect_matches_fixture("report.cif", "cif_report_" + c.name + ".cif");
}

INSTANTIATE_TEST_SUITE_P(Table, Cif_Report_Files, ::testing::ValuesIn(report_cases()),
                         [](const auto& i) { return i.param.name; });

class Cif_Report : public job::test::Temp_Dir_Test {};

// Rows of the atom-site loop, checked by hand: two blanks before a
// non-negative value, one before a negative one; Uiso 0.01 from Biso
// 0.7895684; occupancy 1.0 for Occ 0.5 at m 2 of M 4; a fixed coordinate
// without parentheses; type symbols Fe3+ and (QUAD, label O1q) O.
TEST_F(Cif_Report, AtomSiteRowsOfTheEdgeCases) {
  prepare({"rows", {monoclinic()}});
  ASSERT_TRUE(Write_Cif_Structure_Report("rows.cif", 1, 1));
  const auto lines = cif_test::read_lines("rows.cif");
  const auto rows = cif_test::lines_between(lines, " Fe1 ", " ");
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1], " O1 -0.1234(5)  0.25000  0.4321(7)  0.0100(6)  1.00000 Uiso O     ");
  EXPECT_EQ(rows[2], " O2  0.00000  0.00000  0.00000  0.00633  1.00000 Uiso O     ");
  EXPECT_EQ(rows[3], " O1q  0.30000  0.35000  0.40000  0.01267  1.00000 Uiso O     ");
    // A deviation of 0.0002 in single precision is just below 2 in the fourth decimal.
  EXPECT_EQ(rows[0].substr(0, 40), " Fe1  0.1012(3)  0.2034(4)  0.30560(20) ");
  EXPECT_EQ(rows[0].substr(rows[0].size() - 12), " Uani Fe3+  ");
  const auto aniso = cif_test::lines_between(lines, "    _atom_site_aniso_type_symbol", " ");
  ASSERT_EQ(aniso.size(), 2u);
  EXPECT_EQ(aniso[1].substr(0, 5), " Fe1 ");
  EXPECT_EQ(aniso[1].substr(aniso[1].size() - 8), "  Fe3+  ");
}

// Ueq of the monoclinic Fe: the metric form (cctbx u_star_as_u_iso,
// scripts/results/cif_check_report.py), not the trace of U, which differs
// at beta = 110.
TEST_F(Cif_Report, UeqFromTheMetricAgreesWithCctbx) {
  prepare({"ueq", {monoclinic()}});
  const auto u = Cif_Anisotropic_U(1, 1, 1);
  constexpr double kCctbxUeq = 0.009899682;
  const double trace = (u.U[0] + u.U[1] + u.U[2]) / 3.0;
  EXPECT_NEAR(u.Ueq, kCctbxUeq, 2e-6);
  EXPECT_GT(std::abs(trace - kCctbxUeq), 2e-5);  // trace/3 = 0.009933966
  EXPECT_GT(u.Sigma_Ueq, 0.0f);
}

// The second phase repeats the first's name and species: its block is named
// with "_2" and its atom-type loop is left out (no loop without rows).
TEST_F(Cif_Report, RepeatedNameAndSpeciesOfTwoPhases) {
  prepare({"two", {monoclinic(), nt_cases()}});
  ASSERT_TRUE(Write_Cif_Structure_Report("two.cif", 2, 1));
  const auto lines = cif_test::read_lines("two.cif");
  std::vector<std::string> blocks, loops;
  for (const auto& l : lines) {
    if (l.rfind("data_", 0) == 0) blocks.push_back(l);
    if (l.rfind("    _atom_type_symbol", 0) == 0) loops.push_back(l);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"data_Fe_oxide_monoclinic", "data_Fe_oxide_monoclinic_2"}));
  EXPECT_EQ(loops.size(), 1u);
  // N_t 5: Uani in the site loop, no anisotropic loop; N_t 7: "?" keeps the row full.
  EXPECT_TRUE(cif_test::lines_between(lines, "data_Fe_oxide_monoclinic_2", "").size() > 0);
  const auto second = cif_test::lines_between(lines, "data_Fe_oxide_monoclinic_2", "");
  int aniso = 0;
  bool q_row = false;
  for (const auto& l : second) {
    if (l.rfind("    _atom_site_aniso_label", 0) == 0) ++aniso;
    if (l.rfind(" Fe7 ", 0) == 0) q_row = l.find(" ? ") != std::string::npos && l.find(" . ") != std::string::npos;
  }
  EXPECT_EQ(aniso, 0);
  EXPECT_TRUE(q_row);
}

TEST_F(Cif_Report, FileThatCannotBeCreatedIsTheJobsFailure) {
  prepare({"bad", {monoclinic()}});
  job::test::recorder().clear();
  EXPECT_FALSE(Write_Cif_Structure_Report("no_such_dir/x.cif", 1, 1));
  // The job's first failed file: the stop says it.
  EXPECT_NE(job::Take_Result_File_Failure().find("no_such_dir/x.cif"), std::string::npos);
}

// A symmetry-mode phase (Jbt 6): a coordinate's deviation is the root sum
// of (Coeff V sigma_A)^2 over the refined amplitudes of the atom's entries;
// the occupancy and its deviation are divided by m/M only: the factor f that
// makes the first site count as full is no part of a chemical occupancy.
TEST_F(Cif_Report, ModeDeviationsAndChemicalOccupancy) {
  Phase_Spec p = monoclinic();
  p.jbt = 6;
  p.atoms[1].num[4] = 17;
  p.atoms[1].sig[4] = 0.02f;
  prepare({"modes", {p}});
  auto& vm = job::Job().Phase_Areas.Vector_Modes;
  vm.create(3, 1);
  vm.at(1, 1) = {1, "Fe1", "GM1+", 0.5f, 1.0f, 0.0f, 2.0f};
  vm.at(2, 1) = {2, "Fe1", "GM1+", 2.0f, 0.5f, 0.0f, 0.0f};
  vm.at(3, 1) = {3, "Fe1", "GM2+", 9.0f, 9.0f, 9.0f, 9.0f};  // amplitude not refined
  auto& jb = job::Job();
  jb.Phase_Parameters.slot(1, 1, job::kDefaultSpRefBase + 1).Number = 20;
  jb.Phase_Parameters.slot(1, 1, job::kDefaultSpRefBase + 2).Number = 21;
  cif_test::set_parameter(20, 0.3f, 0.01f);
  cif_test::set_parameter(21, 0.1f, 0.02f);
  setup::State().Occupancy_Factor[0] = 0.5f;
  ASSERT_TRUE(Write_Cif_Structure_Report("modes.cif", 1, 1));
  const auto rows = cif_test::lines_between(cif_test::read_lines("modes.cif"), " Fe1 ", " ");
  ASSERT_GE(rows.size(), 2u);
  // sigma x = sqrt((0.5 0.01)^2 + (2 0.5 0.02)^2) = 0.0206; y none; z 0.5 2 0.01 = 0.01.
  EXPECT_EQ(rows[0].substr(0, 34), " Fe1  0.10(2)  0.20340  0.306(10) ");
  // Occupancy 1 / (4/4) = 1 with 0.02, whatever f is.
  EXPECT_NE(rows[1].find("  1.000(20) Uiso"), std::string::npos) << rows[1];
}

// The cell slots hold the reciprocal metric (as the control-file reader
// leaves them): unrefined lengths and the angles come from the phase's cell
// table, never 1/a^2 or 0.
TEST_F(Cif_Report, CellOfTheTableNotOfTheMetricSlots) {
  Phase_Spec p = hexagonal();
  p.cell_num = {1, 1, 0, 0, 0, 0};
  p.cell_sig = {0.0004f, 0.0004f, 0, 0, 0, 0};
  prepare({"cell", {p}});
  ASSERT_GT(job::Phase_Slot(1, 1, 8).Value, 0.0f);
  ASSERT_LT(job::Phase_Slot(1, 1, 8).Value, 0.1f);  // c*^2, not c
  ASSERT_TRUE(Write_Cif_Structure_Report("cell.cif", 1, 1));
  auto lines = cif_test::lines_between(cif_test::read_lines("cell.cif"), "_cell_length_a", "");
  ASSERT_GE(lines.size(), 6u);
  lines.resize(6);
  const std::vector<std::string> want = {
      "_cell_length_a                       3.2100(4)", "_cell_length_b                       3.2100(4)",
      "_cell_length_c                       5.21000",   "_cell_angle_alpha                    90.00000",
      "_cell_angle_beta                     90.00000",  "_cell_angle_gamma                    120.00000"};
  EXPECT_EQ(lines, want);
}

// beta12 tied to beta11 by the code 60.50 (as the site symmetry of a
// hexagonal axis asks): its deviation is half that of the parameter, and so
// is U12's against U11 (a* = b*). With a = 3.21, 2 pi^2 a*^2 = 2.5541:
// U11 = 0.01 / 2.5541 = 0.003915 (0.0004 / 2.5541 = 0.000157), U12 =
// 0.005 / 2.5541 = 0.001958 (0.000078).
TEST_F(Cif_Report, TiedItemTakesItsOwnDeviation) {
  Phase_Spec p = hexagonal();
  p.atoms[0].n_t = 2;
  p.atoms[0].beta = {0.01f, 0.01f, 0.002f, 0.005f, 0, 0};
  p.atoms[0].num = {0, 0, 0, 0, 0, 6, 6, 7, 6, 0, 0};
  p.atoms[0].sig = {0, 0, 0, 0, 0, 0.0004f, 0.0004f, 0.0001f, 0.0004f, 0, 0};
  prepare({"tied", {p}});
  auto& a = job::Atom(1);
  const std::size_t b = job::atom_index::kBeta11;
  a.C[b] = 61.0f, a.C[b + 1] = 61.0f, a.C[b + 2] = 71.0f, a.C[b + 3] = 60.5f;
  a.M[b] = 1.0f, a.M[b + 1] = 1.0f, a.M[b + 2] = 1.0f, a.M[b + 3] = 0.5f;
  ASSERT_TRUE(Write_Cif_Structure_Report("tied.cif", 1, 1));
  const auto rows = cif_test::lines_between(cif_test::read_lines("tied.cif"), "    _atom_site_aniso_type_symbol", " ");
  ASSERT_EQ(rows.size(), 2u);
  // U33 = 0.002 / (2 pi^2 c*^2) = 0.002 / 0.72717 = 0.00275 (0.0001: 0.000138).
  EXPECT_EQ(rows[1].rfind(" Mg  0.00392(16)  0.00392(16)  0.00275(14)  0.00196(8) ", 0), 0u) << rows[1];
}

// A magnetic phase whose operators the control file gives (Isy -1, Cen 2):
// its group record knows only x,y,z; the block names the control file's
// symbol, lists the inverted operators that Cen 2 implies, and writes the
// element and charge of the form-factor code.
TEST_F(Cif_Report, MagneticPhaseGivenByOperators) {
  Phase_Spec p;
  p.name = "magnetic by operators";
  p.symbol = "P -1";
  p.cell = {5.12f, 5.73f, 6.24f, 90, 97.5f, 90};
  p.laue = 1;
  p.jbt = 1;
  Atom_Spec mn;
  mn.label = "Mn1";
  mn.species = "MMN2";
  mn.x = 0.125f, mn.y = 0.25f, mn.z = 0.375f;
  mn.biso = 0.4f;
  mn.occ = 0.9f;
  p.atoms = {mn};
  prepare({"magnetic", {p}});
  auto& ca = codes::Phase_Areas(1);
  const std::vector<std::string> ops = {"x,y,z"};
  tavelox::symmetry::Set_SpaceGroup("P -1", ca.Space_Group, ops, 1, "FIX");
  job::Phase(1).Isy = -1;
  job::Phase(1).Cen = 2;
  setup::State().Site_Multiplicity[0] = ca.Space_Group.Multiplicity;
  ASSERT_TRUE(Write_Cif_Structure_Report("magnetic.cif", 1, 1));
  const auto lines = cif_test::read_lines("magnetic.cif");
  const auto ops_written = cif_test::lines_between(lines, "    _symmetry_equiv_pos_as_xyz", " ");
  EXPECT_EQ(ops_written, (std::vector<std::string>{"    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'",
                                                    "'x,y,z'", "'-x,-y,-z'"}));
  const auto hm = cif_test::lines_between(lines, "_symmetry_space_group_name_H-M", "");
  ASSERT_FALSE(hm.empty());
  EXPECT_EQ(hm[0], "_symmetry_space_group_name_H-M       'P -1'");
  const auto row = cif_test::lines_between(lines, " Mn1 ", "");
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row[0], " Mn1  0.12500  0.25000  0.37500  0.00507  0.90000 Uiso Mn2+  ");
}

// Form-factor codes: M or J, the element, one digit of the charge.
TEST(Cif_Magnetic_Element, CodesNameElementAndCharge) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MMN2", "Mn2+"}, {"MFE3", "Fe3+"}, {"MFE0", "Fe"}, {"MV3", "V3+"},   {"MNI2", "Ni2+"}, {"JHO3", "Ho3+"},
      {"MXX1", "MXX1"}, {"FE3+", "FE3+"}, {"MN", "MN"},   {"MG", "MG"},     {"QUAD", "QUAD"}, {" MCO2 ", "Co2+"}};
  for (const auto& [code, want] : cases) EXPECT_EQ(Cif_Magnetic_Element(code), want) << code;
}

// The refinement's reflection count is the number generated for the phase
// in the pattern. A Ka1/Ka2 doublet stores each reflection twice (the second
// wavelength's copy with code 2, left out where it falls past the range), so
// the rows of the phase's block overcount it; one wavelength stores each once.
TEST_F(Cif_Report, ReflectionCountIsTheGeneratedOne) {
  struct Case {
    std::string name;
    std::vector<int> codes1, codes2;  // wavelength codes of the rows of phases 1 and 2
    std::string count1, count2;       // the reflections of each: its rows of code 1
  };
  const std::vector<Case> cases = {
      {"doublet", {1, 2, 1, 2, 1}, {1, 2, 1, 2}, "3", "2"},
      {"one_wavelength", {1, 1, 1}, {1, 1}, "3", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare({c.name, {monoclinic(), hexagonal()}});
    if (c.name == "doublet") job::Pattern(1).Lambda2 = 1.54439f;
    files_test::Refl r;
    int j = 0;
    for (const auto& [phase, codes] : {std::pair{1, &c.codes1}, std::pair{2, &c.codes2}}) {
      job::Phase_Pattern(phase, 1).Nrefl = static_cast<int>(codes->size());
      for (std::size_t q = 0; q < codes->size(); ++q) {
        r.phase = phase, r.code = (*codes)[q], r.h = static_cast<int>(q / 2) + 1;
        r.pos = 20.0f + static_cast<float>(++j);
        files_test::set_reflection(1, j, r);
      }
    }
    ASSERT_TRUE(Write_Cif_Structure_Report("count.cif", 2, 1));
    std::vector<std::string> counts;
    for (const auto& l : cif_test::read_lines("count.cif")) {
      std::istringstream words(l);
      std::string item, value;
      if (words >> item >> value && item == "_refine_ls_number_reflns") counts.push_back(value);
    }
    EXPECT_EQ(counts, (std::vector<std::string>{c.count1, c.count2}));
  }
}

// Out-of-range counts and indices of a damaged job are held to the tables:
// no write past an array, a file still comes out.
TEST_F(Cif_Report, DamagedCountsStayInsideTheTables) {
  prepare({"damaged", {monoclinic(), nt_cases()}});
  job::Phase(1).Nat = 5000;
  job::Phase(2).Nat = -3;
  job::Species_Table(1).Atom_Species[0] = 99;
  job::Species_Table(1).Atom_Species[1] = -4;
  job::Atom(2).N[0] = 1 << 30;
  job::Atom(3).N_t = -8;
  setup::State().Site_Multiplicity[2] = 0;
  EXPECT_TRUE(Write_Cif_Structure_Report("damaged.cif", 40, 1));
  EXPECT_TRUE(Write_Powder_Profile_CIF("damaged_prof.cif", 1));
  job::Phase(1).Nat = 5000;
  job::Phase(1).Nsym = 1000;
  job::Phase(1).Jbt = 1;
  EXPECT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  EXPECT_FALSE(Write_Magnetic_CIF_P1(17, 0));
  EXPECT_FALSE(Write_Powder_Profile_CIF("x.cif", 81));
  EXPECT_FALSE(Write_Cif_Structure_Report("x.cif", 1, 0));
  EXPECT_FALSE(Write_Magnetic_CIF_P1(1, -5));
}

// An expansion past 10^7 atoms (830 atoms, 192 operators, 2048 translations)
// is refused with a screen line instead of exhausting the memory.
TEST_F(Cif_Report, HugeMagneticExpansionIsRefused) {
  Phase_Spec p;
  p.name = "huge";
  p.symbol = "F m -3 m";
  p.cell = {8, 8, 8, 90, 90, 90};
  prepare({"huge", {p}});
  auto& pc = job::Phase(1);
  pc.Nat = job::kMaxAtoms;
  pc.Nsym = 192;
  pc.Jbt = 1;
  pc.Nvk = 1;
  for (auto& k : codes::Vector(1, 1).K) k.Value = 0.125f;
  job::test::recorder().clear();
  EXPECT_FALSE(Write_Magnetic_CIF_P1(1, 0));
  ASSERT_FALSE(job::test::recorder().lines().empty());
  EXPECT_NE(job::test::recorder().lines().back().find("more than 10000000"), std::string::npos);
}

struct Name_Case {
  std::string label, input;
  std::vector<std::string> used;
  std::string expected;
};

TEST(Cif_Block_Names, BlanksRepeatsAndLength) {
  const std::string long90(90, 'x');
  const std::vector<Name_Case> cases = {
      {"inner blanks", "Fe oxide  phase", {}, "Fe_oxide__phase"},
      {"trailing blanks trimmed", "abc      ", {}, "abc"},
      {"empty takes fallback", "   ", {}, "block"},
      {"repeat numbered", "abc", {"abc"}, "abc_2"},
      {"repeat ignores case", "ABC", {"abc", "abc_2"}, "ABC_3"},
      {"global reserved", "GLOBAL", {"global"}, "GLOBAL_2"},
      {"cut to 75", long90, {}, std::string(75, 'x')},
      {"cut with number", long90, {std::string(75, 'x')}, std::string(73, 'x') + "_2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto used = c.used;
    EXPECT_EQ(Cif_Block_Name(c.input, used), c.expected);
    EXPECT_EQ(used.back(), c.expected);
  }
}

TEST(Cif_Type_Symbols, SpeciesObjectsAndMagneticCodes) {
  struct Case {
    std::string label, species;
    int jbt, n_t;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Fe1", "FE3+", 0, 0, "Fe3+  "}, {"O1", "QUAD", 0, 0, "O     "}, {"Mn2", "DIPO", 0, 0, "Mn    "},
      {"Cu1", "MSC0", 10, 1, "Sc    "}, {"Cu1", "MCU2", -10, 3, "Cu    "}, {"Cu1", "MCU2", 10, 2, "McU2  "},
      {"o", "o", 0, 0, "O     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + "/" + c.species);
    job::Reset_Job();
    job::Phase(1).Jbt = c.jbt;
    job::Atom(1).Label = c.label;
    job::Atom(1).Species = c.species;
    job::Atom(1).N_t = c.n_t;
    EXPECT_EQ(Cif_Type_Symbol(1, 1), c.expected);
  }
}

}  // namespace
}  // namespace refine::results
