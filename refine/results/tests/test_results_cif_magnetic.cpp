// The magnetic CIF in P1: whole files of a collinear antiferromagnet, a
// two-vector structure and a structure given by spherical moments against
// committed fixtures (scripts/results/cif_check_magnetic.py reads them with
// gemmi and pymatgen, compares the moments with a numpy expansion and finds
// the magnetic group with spglib), and the expansion's edge cases: site
// counts, the 2048-translation cell, periodic coincidence, moments added
// across vectors, labels, the multiplier message.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/results/results_cif.h"
#include "refine/results/tests/test_results_cif_support.h"

namespace refine::results {
namespace {

using cif_test::Atom_Spec;
using cif_test::Phase_Spec;

// A magnetic phase of one set of magnetic matrices: every operator keeps
// the moment (rotation 1, phase 0), so the copies differ only by k.L.
void magnetic_phase(const Phase_Spec& p, const std::vector<std::array<float, 3>>& ks, bool negative = false) {
  job::Reset_Job();
  codes::Reset_Codes();
  cif_test::build_job({p});
  auto& jb = job::Job();
  jb.Files.Control_Code = "mag";
  auto& pc = job::Phase(1);
  pc.Jbt = 1;
  pc.Nvk = static_cast<int>(ks.size());
  pc.Nvk_Negative = negative ? 'Y' : 'N';
  for (std::size_t v = 0; v < ks.size(); ++v)
    for (std::size_t c = 0; c < 3; ++c) codes::Vector(1, static_cast<int>(v) + 1).K[c].Value = ks[v][c];
  auto& sd = jb.Phase_Areas.Symmetry[0];
  sd.Ops.assign(static_cast<std::size_t>(2 * pc.Nsym + 1), job::Operator_Entry{});
  for (auto& e : sd.Ops) e.Mag_Rot_Index.fill(1);
  // Fully occupied sites as a control file gives them: the occupancy carries
  // the site multiplicity over the general multiplicity.
  const float M = static_cast<float>(codes::Phase_Areas(1).Space_Group.Multiplicity);
  for (int i = 1; i <= pc.Nat; ++i) {
    job::Atom(i).Mag = 1;
    job::Atom(i).P[job::atom_index::kOcc] *= static_cast<float>(setup::State().Site_Multiplicity[static_cast<std::size_t>(i - 1)]) / M;
  }
}

Atom_Spec magnetic_atom(std::string label, std::string species, std::array<float, 3> x, std::array<float, 3> m,
                        int vek = 0) {
  Atom_Spec a;
  a.label = std::move(label);
  a.species = std::move(species);
  a.x = x[0], a.y = x[1], a.z = x[2];
  a.moment = {m[0], m[1], m[2], 0, 0, 0};
  a.vek = vek;
  return a;
}

// G-type antiferromagnet: Mn at 1a of P m -3 m with (0 0 3) and k = (1/2
// 1/2 1/2), and a non-magnetic O at 3d; the magnetic cell is 2a x 2a x 2a.
Phase_Spec g_type() {
  Phase_Spec p;
  p.name = "MnO G-type";
  p.symbol = "P m -3 m";
  p.cell = {4.0f, 4.0f, 4.0f, 90, 90, 90};
  p.cell_num = {1, 0, 0, 0, 0, 0};
  p.cell_sig = {0.0003f, 0, 0, 0, 0, 0};
  p.atoms = {magnetic_atom("Mn1", "Mn", {0, 0, 0}, {0, 0, 3}),
             magnetic_atom("O1", "O", {0.5f, 0, 0}, {0, 0, 0})};
  return p;
}

// Two atom lines on one site, each on its own vector: (1 0 0) with k1 =
// (1/2 0 0) and (0 1 0) with k2 = (0 1/2 0); their entries add.
Phase_Spec two_vectors() {
  Phase_Spec p;
  p.name = "two vectors";
  p.symbol = "P 1";
  p.cell = {3.0f, 3.5f, 4.0f, 90, 90, 90};
  p.atoms = {magnetic_atom("Co1", "Co", {0.1f, 0.2f, 0.3f}, {1, 0, 0}, 1),
             magnetic_atom("Co2", "Co", {0.1f, 0.2f, 0.3f}, {0, 1, 0}, 2)};
  return p;
}

class Cif_Magnetic : public job::test::Temp_Dir_Test {};

TEST_F(Cif_Magnetic, CollinearAntiferromagnetFile) {
  magnetic_phase(g_type(), {{0.5f, 0.5f, 0.5f}});
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  cif_test::expect_matches_fixture("mag1.mcif", "cif_magnetic_g_type.mcif");
  const auto st = Magnetic_P1_Expansion(1, 0);
  EXPECT_EQ(st.Multipliers, (std::array<int, 3>{2, 2, 2}));
  EXPECT_EQ(st.Translations, 8);
  // Sites = sum of multiplicities (1 + 3) times na nb nc.
  EXPECT_EQ(st.Sites.size(), 32u);
  EXPECT_EQ(st.Generated, 2 * 2 * 24 * 8);
  for (const auto& s : st.Sites) {
    if (s.Atom != 1) continue;
    const int parity = static_cast<int>(std::lround(2 * (s.X[0] + s.X[1] + s.X[2])));
    EXPECT_FLOAT_EQ(s.M[2], parity % 2 == 0 ? 3.0f : -3.0f);
  }
}

TEST_F(Cif_Magnetic, EntriesOfTwoVectorsOnOneSiteAdd) {
  magnetic_phase(two_vectors(), {{0.5f, 0, 0}, {0, 0.5f, 0}});
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  cif_test::expect_matches_fixture("mag1.mcif", "cif_magnetic_two_vectors.mcif");
  const auto st = Magnetic_P1_Expansion(1, 0);
  ASSERT_EQ(st.Sites.size(), 4u);
  for (const auto& s : st.Sites) {
    SCOPED_TRACE(s.Label);
    EXPECT_EQ(s.Atom, 1);
    const float ix = std::round(2 * s.X[0] - 0.1f), iy = std::round(2 * s.X[1] - 0.2f);
    EXPECT_NEAR(s.M[0], ix < 0.5f ? 1.0f : -1.0f, 1e-5);
    EXPECT_NEAR(s.M[1], iy < 0.5f ? 1.0f : -1.0f, 1e-5);
  }
}

// k = (1/8 1/8 1/8) in an F-centred cell: 8 x 8 x 8 x 4 = 2048 translations
// (beyond a table of 800), every one with its own phase 2 pi k.L.
TEST_F(Cif_Magnetic, TwoThousandFortyEightTranslations) {
  Phase_Spec p;
  p.name = "fcc";
  p.symbol = "F m -3 m";
  p.cell = {4.0f, 4.0f, 4.0f, 90, 90, 90};
  p.atoms = {magnetic_atom("Fe", "MFE3", {0, 0, 0}, {2, 0, 0})};
  magnetic_phase(p, {{0.125f, 0.125f, 0.125f}});
  const auto st = Magnetic_P1_Expansion(1, 0);
  EXPECT_EQ(st.Translations, 2048);
  EXPECT_EQ(st.Sites.size(), 2048u);  // 4 sites per cell times 512 cells
  double sum2 = 0.0;
  for (const auto& s : st.Sites) {
    const double kl = (s.X[0] + s.X[1] + s.X[2]) * 8.0 / 8.0;  // k.L with L = 8 x in the magnetic cell
    EXPECT_NEAR(s.M[0], 2.0 * std::cos(2.0 * M_PI * kl), 2e-4);
    sum2 += s.M[0] * s.M[0];
  }
  EXPECT_NEAR(sum2 / 2048.0, 2.0, 1e-3);  // <4 cos^2> over a full period
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  // Two lines per site, the fixed lines and the atom-type loop of MFE3 (5).
  EXPECT_EQ(cif_test::read_lines("mag1.mcif").size(), 2048u * 2u + 81u + 5u);
}

// Copies 0.0004 and 0.9996 are one site in the periodic cell (the pairwise
// test without wrapping kept both).
TEST_F(Cif_Magnetic, CopiesAcrossTheCellFaceAreOneSite) {
  Phase_Spec p;
  p.name = "triclinic";
  p.symbol = "P -1";
  p.cell = {5, 6, 7, 80, 85, 95};
  p.atoms = {magnetic_atom("Ni1", "MNI2", {0.0004f, 0, 0}, {0, 1, 0})};
  magnetic_phase(p, {});
  const auto st = Magnetic_P1_Expansion(1, 0);
  EXPECT_EQ(st.Generated, 2);
  ASSERT_EQ(st.Sites.size(), 1u);
  EXPECT_EQ(st.Sites[0].Label, "Ni1_1");
}

TEST_F(Cif_Magnetic, VectorWithoutMultiplierGetsAScreenLine) {
  Phase_Spec p = two_vectors();
  magnetic_phase(p, {{1.0f / 9.0f, 0, 0}, {0, 0.5f, 0}});
  job::test::recorder().clear();
  EXPECT_FALSE(Write_Magnetic_CIF_P1(1, 0));
  EXPECT_FALSE(tavelox::textio::file_exists("mag1.mcif"));
  ASSERT_EQ(job::test::recorder().lines().size(), 1u);
  EXPECT_NE(job::test::recorder().lines()[0].find("multiplier above 8"), std::string::npos);
}

struct Header_Case {
  std::string name;
  std::vector<std::array<float, 3>> ks;
  bool negative;
  std::vector<std::string> expected;  // the lines from "_cell_length_a" to the first line after the vector loop
};

TEST_F(Cif_Magnetic, CellAndVectorLinesOfTheEdgeCases) {
  const std::vector<Header_Case> cases = {
      {"null vector",
       {},
       false,
       {"_cell_length_a     4.0000(3)", "_cell_length_b     4.00000", "_cell_length_c     4.00000",
        "_cell_angle_alpha  90.00000", "_cell_angle_beta   90.00000", "_cell_angle_gamma  90.00000", "", "loop_",
        "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz", "GM  '0,0,0'", ""}},
      {"negative one",
       {{0.5f, 0, 0.5f}},
       true,
       {"_cell_length_a     4.0000(3)", "_cell_length_b     4.00000", "_cell_length_c     4.00000",
        "_cell_angle_alpha  90.00000", "_cell_angle_beta   90.00000", "_cell_angle_gamma  90.00000", "", ""}},
      {"half zero half",
       {{0.5f, 0, 0.5f}},
       false,
       {"_cell_length_a     8.0000(6)", "_cell_length_b     4.00000", "_cell_length_c     8.00000",
        "_cell_angle_alpha  90.00000", "_cell_angle_beta   90.00000", "_cell_angle_gamma  90.00000", "", "loop_",
        "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz", "Kv_1  '1/2,0,1/2'", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    magnetic_phase(g_type(), c.ks, c.negative);
    ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
    const auto lines = cif_test::read_lines("mag1.mcif");
    auto it = std::find(lines.begin(), lines.end(), "_cell_length_a     " + c.expected[0].substr(19));
    ASSERT_NE(it, lines.end());
    const std::vector<std::string> got(it, it + static_cast<long>(c.expected.size()));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(lines[9], "data_mag1");
  }
}

// The rows of a loop of the written file, from the line after its last
// item name to the empty line that ends it.
std::vector<std::string> loop_rows(const std::vector<std::string>& lines, const std::string& last_item) {
  std::vector<std::string> rows;
  auto it = std::find(lines.begin(), lines.end(), last_item);
  if (it == lines.end()) return rows;
  for (++it; it != lines.end() && !it->empty(); ++it) rows.push_back(*it);
  return rows;
}

// A refined moment component carries its deviation into every copy (here
// cos(2 pi k.L) = +-1, so the deviation itself); a fixed one has none.
TEST_F(Cif_Magnetic, RefinedMomentsCarryTheirDeviations) {
  magnetic_phase(g_type(), {{0.5f, 0.5f, 0.5f}});
  auto& mn = job::Atom(1);
  mn.N[job::atom_index::kRz] = 5;
  mn.C[job::atom_index::kRz] = 51.0f;
  cif_test::set_parameter(5, 3.0f, 0.04f);
  const auto st = Magnetic_P1_Expansion(1, 0);
  int mn_sites = 0;
  for (const auto& site : st.Sites) {
    SCOPED_TRACE(site.Label);
    EXPECT_FLOAT_EQ(site.Sigma_M[0], 0.0f);
    EXPECT_NEAR(site.Sigma_M[2], site.Atom == 1 ? 0.04f : 0.0f, 1e-6);
    mn_sites += site.Atom == 1;
  }
  EXPECT_EQ(mn_sites, 8);
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  const auto rows = loop_rows(cif_test::read_lines("mag1.mcif"), "_atom_site_moment_crystalaxis_z");
  ASSERT_EQ(rows.size(), 32u);
  for (const auto& r : rows) {
    if (r.rfind("Mn1", 0) != 0) continue;
    EXPECT_TRUE(r.ends_with("       3.00(4)") || r.ends_with("      -3.00(4)")) << r;
  }
}

// Spherical moments: the deviation of m goes along the moment (2 along b).
TEST_F(Cif_Magnetic, SphericalMomentDeviationFollowsTheDirection) {
  Phase_Spec p;
  p.name = "spherical";
  p.symbol = "P 1";
  p.cell = {3, 4, 5, 90, 90, 90};
  p.atoms = {magnetic_atom("Fe1", "MFE3", {0, 0, 0}, {2, 90, 90})};
  magnetic_phase(p, {});
  job::Phase(1).Jbt = -1;
  job::Atom(1).N[job::atom_index::kRmom] = 3;
  job::Atom(1).C[job::atom_index::kRmom] = 31.0f;
  cif_test::set_parameter(3, 2.0f, 0.1f);
  const auto st = Magnetic_P1_Expansion(1, 0);
  ASSERT_EQ(st.Sites.size(), 1u);
  EXPECT_NEAR(st.Sites[0].Sigma_M[0], 0.0f, 1e-4);
  EXPECT_NEAR(st.Sites[0].Sigma_M[1], 0.1f, 1e-4);
  EXPECT_NEAR(st.Sites[0].Sigma_M[2], 0.0f, 1e-4);
}

// A component that rounds to zero is written without a sign, with or
// without a deviation: -1e-7 as 0.00000, -0.2(2.2) as 0(2).
TEST_F(Cif_Magnetic, NoSignedZeroInTheMoments) {
  Phase_Spec p;
  p.name = "zeros";
  p.symbol = "P -1";
  p.cell = {5, 6, 7, 90, 90, 90};
  p.atoms = {magnetic_atom("Co1", "MCO2", {0.1f, 0.2f, 0.3f}, {1e-7f, -0.2f, 3.0f})};
  magnetic_phase(p, {{0.5f, 0, 0}});
  job::Atom(1).N[job::atom_index::kRy] = 4;
  job::Atom(1).C[job::atom_index::kRy] = 41.0f;
  cif_test::set_parameter(4, -0.2f, 2.2f);
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  const auto rows = loop_rows(cif_test::read_lines("mag1.mcif"), "_atom_site_moment_crystalaxis_z");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r);
    EXPECT_EQ(r.find("-0.00000"), std::string::npos);
    EXPECT_EQ(r.find("-0("), std::string::npos);
    EXPECT_NE(r.find("       0.00000          0(2)"), std::string::npos);
  }
}

// The sites name the element and charge of the form-factor code (listed in
// an atom-type loop with the code) and carry the chemical occupancy.
TEST_F(Cif_Magnetic, SitesNameTheElementAndTheChemicalOccupancy) {
  Phase_Spec p = g_type();
  p.atoms[0].species = "MMN2";
  magnetic_phase(p, {{0.5f, 0.5f, 0.5f}});
  job::Atom(1).P[job::atom_index::kOcc] *= 0.5f;  // half of the 1a site
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  const auto lines = cif_test::read_lines("mag1.mcif");
  const auto sites = loop_rows(lines, "_atom_site_occupancy");
  ASSERT_EQ(sites.size(), 32u);
  for (const auto& r : sites) {
    SCOPED_TRACE(r);
    if (r.rfind("Mn1", 0) == 0) {
      EXPECT_EQ(r.substr(8, 6), "  Mn2+");
      EXPECT_TRUE(r.ends_with("  0.5000"));
    } else {
      EXPECT_EQ(r.substr(8, 6), "  O   ");
      EXPECT_TRUE(r.ends_with("  1.0000"));
    }
  }
  EXPECT_EQ(loop_rows(lines, "_atom_type_description"),
            (std::vector<std::string>{"Mn2+    'magnetic form factor MMN2'"}));
}

// A six-character label over 48 sites: each row keeps the whole label and
// its own counter (Abcdef_10 is not Abcdef_1), so the site labels are
// distinct and each moment row, found by its label, is its own site's. The
// operators turn the moment by different rotations (-: time inversion), so
// the sites' moments differ.
TEST_F(Cif_Magnetic, LabelsKeepTheirWholeCounterAndStayDistinct) {
  Phase_Spec p;
  p.name = "labels";
  p.symbol = "P m -3 m";
  p.cell = {4, 4, 4, 90, 90, 90};
  p.atoms = {magnetic_atom("Abcdef", "MFE3", {0.1f, 0.2f, 0.3f}, {1, 2, 3})};
  magnetic_phase(p, {});
  auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  for (std::size_t s = 0; s < ops.size(); ++s)
    ops[s].Mag_Rot_Index[0] = (s % 2 == 0 ? 1 : -1) * static_cast<int>(1 + s % 24);
  const auto st = Magnetic_P1_Expansion(1, 0);
  ASSERT_EQ(st.Sites.size(), 48u);
  EXPECT_EQ(st.Sites[0].Label, "Abcdef_1");
  EXPECT_EQ(st.Sites[8].Label, "Abcdef_9");
  EXPECT_EQ(st.Sites[9].Label, "Abcdef_10");
  EXPECT_EQ(st.Sites[47].Label, "Abcdef_48");
  std::vector<std::array<float, 3>> moments;
  for (const auto& site : st.Sites)
    if (std::find(moments.begin(), moments.end(), site.M) == moments.end()) moments.push_back(site.M);
  EXPECT_GT(moments.size(), 8u);

  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  const auto lines = cif_test::read_lines("mag1.mcif");
  const auto site_rows = loop_rows(lines, "_atom_site_occupancy");
  const auto moment_rows = loop_rows(lines, "_atom_site_moment_crystalaxis_z");
  ASSERT_EQ(site_rows.size(), 48u);
  ASSERT_EQ(moment_rows.size(), 48u);
  std::vector<std::string> labels;
  for (const auto& row : site_rows) labels.push_back(row.substr(0, row.find(' ')));
  std::vector<std::string> distinct = labels;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // The moment of each site row's label, read from the moment loop.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(labels[i], st.Sites[i].Label);
    int found = 0;
    for (const auto& row : moment_rows) {
      std::istringstream in(row);
      std::string label;
      std::array<float, 3> m{};
      in >> label >> m[0] >> m[1] >> m[2];
      if (label != labels[i]) continue;
      ++found;
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(m[c], st.Sites[i].M[c], 1e-4f);
    }
    EXPECT_EQ(found, 1);
  }
}

// Spherical moments (Jbt -1): m = 2, phi = 90, theta = 90 is 2 along b of an
// orthogonal cell, in crystal components (multiplied by the lengths of the
// Cartesian-to-crystal matrix, as the viewer files take them).
TEST_F(Cif_Magnetic, SphericalMomentsOfJbtMinusOne) {
  Phase_Spec p;
  p.name = "spherical";
  p.symbol = "P 1";
  p.cell = {3, 4, 5, 90, 90, 90};
  p.atoms = {magnetic_atom("Fe1", "Fe", {0, 0, 0}, {2, 90, 90})};
  magnetic_phase(p, {});
  job::Phase(1).Jbt = -1;
  ASSERT_TRUE(Write_Magnetic_CIF_P1(1, 0));
  cif_test::expect_matches_fixture("mag1.mcif", "cif_magnetic_spherical.mcif");
  const auto st = Magnetic_P1_Expansion(1, 0);
  ASSERT_EQ(st.Sites.size(), 1u);
  EXPECT_NEAR(st.Sites[0].M[0], 0.0f, 1e-5);
  EXPECT_NEAR(st.Sites[0].M[1], 2.0f, 1e-5);
  EXPECT_NEAR(st.Sites[0].M[2], 0.0f, 1e-5);
}

// Spherical moments in oblique cells: the Cartesian moment (m, phi, theta)
// of the phase's orthonormal frame (c along z, b in the yz plane) written
// as components along the unit cell axes. Expected values solve
// m_cart = sum u_i a_i/|a_i| with numpy; each has the length m.
TEST_F(Cif_Magnetic, SphericalMomentsOfObliqueCellsAlongTheUnitAxes) {
  struct Case {
    const char* name;
    std::array<float, 6> cell;
    std::array<float, 3> spherical;  // m, phi, theta
    std::array<float, 3> along_axes;
  };
  const std::vector<Case> cases = {
      {"hexagonal x", {5, 5, 8, 90, 90, 120}, {2, 0, 90}, {2.30940f, 1.15470f, 0.0f}},
      {"hexagonal oblique", {5, 5, 8, 90, 90, 120}, {3, 30, 60}, {2.59808f, 2.59808f, 1.5f}},
      {"monoclinic", {6, 7, 8, 90, 110, 90}, {2.5f, 45, 30}, {0.94061f, 0.88388f, 2.48677f}},
      {"triclinic", {5.1f, 6.3f, 7.2f, 81, 95, 103}, {1.8f, 200, 120}, {-1.50556f, -0.86593f, -0.89576f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Phase_Spec p;
    p.name = "spherical oblique";
    p.symbol = "P 1";
    p.cell = c.cell;
    p.atoms = {magnetic_atom("Fe1", "Fe", {0, 0, 0}, c.spherical)};
    magnetic_phase(p, {});
    job::Phase(1).Jbt = -1;
    const auto st = Magnetic_P1_Expansion(1, 0);
    ASSERT_EQ(st.Sites.size(), 1u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(st.Sites[0].M[k], c.along_axes[k], 2e-4) << k;
  }
}

// Moments by the description: basis functions (a coefficient marked
// imaginary multiplies its term by i; the phase 2 pi MagPh), the
// operator's magnetic matrix and phase, and the time-reversal sign of the
// inverted copies.
TEST_F(Cif_Magnetic, MomentsOfBasisFunctionsMatricesAndInversion) {
  struct Site {
    std::array<float, 3> x, m;
  };
  auto check = [](const std::vector<Site>& want) {
    const auto st = Magnetic_P1_Expansion(1, 0);
    ASSERT_EQ(st.Sites.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
      for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(st.Sites[i].X[c], want[i].x[c], 1e-5) << i << " " << c;
        EXPECT_NEAR(st.Sites[i].M[c], want[i].m[c], 1e-5) << i << " " << c;
      }
  };
  {
    SCOPED_TRACE("basis functions");
    Phase_Spec p;
    p.name = "basis";
    p.symbol = "P 1";
    p.cell = {4, 5, 6, 90, 90, 90};
    p.atoms = {magnetic_atom("Mn1", "Mn", {0.1f, 0.2f, 0.3f}, {2, 3, 0}),
               magnetic_atom("Mn2", "Mn", {0.5f, 0.5f, 0.5f}, {5, 5, 0})};
    p.atoms[0].n_t = 1;
    p.atoms[0].magph = 0.25f;
    p.atoms[1].n_t = 2;  // skipped by the basis-function description
    magnetic_phase(p, {});
    auto& pc = job::Phase(1);
    pc.Isy = -2;
    pc.N_Bas = 2;
    pc.MagMat = 1;
    pc.Ci_Real_Imag[1] = 1;
    auto& areas = job::Job().Phase_Areas;
    areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
    areas.Bas_Imag = areas.Bas_Real;
    areas.Bas_Real[0] = {1, 0, 0};
    areas.Bas_Real[1] = {0, 1, 0};
    areas.Bas_Imag[1] = {0, 0, 1};
    // S = 2 (1,0,0) + 3 i ((0,1,0) + i (0,0,1)) = (2, 0, -3) + i (0, 3, 0); at phi = pi/2 M = Im S.
    check({{{0.1f, 0.2f, 0.3f}, {0, 3, 0}}});
    job::Atom(1).P[11] = 0.0f;
    check({{{0.1f, 0.2f, 0.3f}, {2, 0, -3}}});
  }
  {
    SCOPED_TRACE("magnetic matrix and operator phase");
    Phase_Spec p;
    p.name = "matrix";
    p.symbol = "P 2";
    p.cell = {4, 5, 6, 90, 100, 90};
    p.atoms = {magnetic_atom("Fe1", "Fe", {0.1f, 0.2f, 0.3f}, {1, 2, 3})};
    magnetic_phase(p, {});
    auto& e = job::Job().Phase_Areas.Symmetry[0].Ops[1];
    e.Mag_Rot_Index[0] = -2;  // minus (-x,-y,z)
    e.Mag_Phase[0] = 0.5f;
    check({{{0.1f, 0.2f, 0.3f}, {1, 2, 3}}, {{0.9f, 0.2f, 0.7f}, {-1, -2, 3}}});
  }
  for (int rev : {1, -1}) {
    SCOPED_TRACE("time reversal of the inversion " + std::to_string(rev));
    Phase_Spec p;
    p.name = "inversion";
    p.symbol = "P -1";
    p.cell = {4, 5, 6, 80, 100, 90};
    p.atoms = {magnetic_atom("Fe1", "Fe", {0.1f, 0.2f, 0.3f}, {0, 0, 1})};
    magnetic_phase(p, {});
    job::Job().Phase_Areas.Symmetry[0].Ops[1].Time_Rev = rev;
    check({{{0.1f, 0.2f, 0.3f}, {0, 0, 1}}, {{0.9f, 0.8f, 0.7f}, {0, 0, static_cast<float>(rev)}}});
  }
}

// Sites = sum of the site multiplicities (the library's count of distinct
// images, centring included) times na nb nc, over groups of every lattice
// letter and atoms on special and general positions.
TEST_F(Cif_Magnetic, SiteCountIsMultiplicityTimesSupercell) {
  struct Case {
    std::string symbol;
    std::array<float, 6> cell;
    std::vector<std::array<float, 3>> atoms;
    std::array<float, 3> k;
    int cells;
  };
  const std::vector<Case> cases = {
      {"P m -3 m", {4, 4, 4, 90, 90, 90}, {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.1f, 0.2f, 0.3f}}, {0.5f, 0, 0}, 2},
      {"F m -3 m", {8, 8, 8, 90, 90, 90}, {{0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0.1f, 0.1f, 0.3f}}, {0, 0, 1}, 1},
      {"I 4/m m m", {4, 4, 9, 90, 90, 90}, {{0, 0, 0}, {0, 0.5f, 0.25f}, {0.2f, 0.3f, 0.1f}}, {0, 0, 0.5f}, 2},
      {"R -3 m", {5, 5, 14, 90, 90, 120}, {{0, 0, 0}, {0, 0, 0.25f}, {0.1f, 0.25f, 0.05f}}, {0.5f, 0, 0}, 2},
      {"P 63/m m c", {3, 3, 5, 90, 90, 120}, {{1.0f / 3, 2.0f / 3, 0.25f}, {0.1f, 0.3f, 0.2f}}, {1.0f / 3, 1.0f / 3, 0}, 9},
      {"C 1 2/c 1", {9, 6, 5, 90, 105, 90}, {{0, 0.1f, 0.25f}, {0.1f, 0.2f, 0.3f}}, {0, 0.25f, 0.5f}, 8},
      {"P 21 21 21", {5, 6, 7, 90, 90, 90}, {{0.1f, 0.2f, 0.3f}}, {0.5f, 0.5f, 0.5f}, 8},
      {"A m m 2", {5, 6, 7, 90, 90, 90}, {{0, 0, 0.1f}, {0.2f, 0.3f, 0.4f}}, {0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    Phase_Spec p;
    p.name = "count";
    p.symbol = c.symbol;
    p.cell = c.cell;
    for (std::size_t i = 0; i < c.atoms.size(); ++i)
      p.atoms.push_back(magnetic_atom("X" + std::to_string(i + 1), "Fe", c.atoms[i], {1, 0, 0}));
    magnetic_phase(p, {c.k});
    int sum = 0;
    for (const auto& a : c.atoms)
      sum += tavelox::symmetry::Get_Site_Multiplicity({a[0], a[1], a[2]}, codes::Phase_Areas(1).Space_Group);
    const auto st = Magnetic_P1_Expansion(1, 0);
    EXPECT_EQ(st.Multipliers[0] * st.Multipliers[1] * st.Multipliers[2], c.cells);
    EXPECT_EQ(static_cast<int>(st.Sites.size()), sum * c.cells);
  }
}

// The grid hash accepts and rejects as the pairwise test does (with the
// periodic wrap): atoms near special positions and near cell faces, whose
// copies fall within, on and just beyond the 0.001 limit and across cell
// borders of the hash, against an O(n^2) merge of a plain expansion.
TEST_F(Cif_Magnetic, GridHashMatchesThePairwiseTest) {
  Phase_Spec p;
  p.name = "near special";
  p.symbol = "P m -3 m";
  p.cell = {4, 4, 4, 90, 90, 90};
  p.atoms = {magnetic_atom("A1", "Fe", {0.0003f, 0.0001f, 0.0f}, {0, 0, 1}),
             magnetic_atom("A2", "Fe", {0.4998f, 0.5f, 0.0003f}, {0, 0, 1}),
             magnetic_atom("A3", "Fe", {0.2502f, 0.2496f, 0.0f}, {0, 0, 1}),
             magnetic_atom("A4", "Fe", {0.1f, 0.0004f, 0.9999f}, {0, 0, 1}),
             magnetic_atom("A5", "Fe", {0.33f, 0.33f, 0.3305f}, {0, 0, 1})};
  magnetic_phase(p, {{0.5f, 0, 0}});
  const auto st = Magnetic_P1_Expansion(1, 0);
  // The plain expansion in the writer's order: per operator the copy and its
  // inverse, then the same at the translation along a.
  const auto& spg = codes::Phase_Areas(1).Space_Group;
  std::vector<std::array<float, 3>> all;
  for (const auto& a : p.atoms)
    for (int s = 0; s < job::Phase(1).Nsym; ++s)
      for (int l = 0; l < 2; ++l)
        for (int sign : {1, -1}) {
          std::array<float, 3> x{};
          const auto& op = spg.Ops[static_cast<std::size_t>(s)];
          for (std::size_t c = 0; c < 3; ++c)
            x[c] = static_cast<float>(sign) * (static_cast<float>(op.Rot[c][0]) * a.x + static_cast<float>(op.Rot[c][1]) * a.y +
                                               static_cast<float>(op.Rot[c][2]) * a.z + op.Trans[c]);
          x[0] = (x[0] + static_cast<float>(l)) / 2.0f;
          for (float& v : x) v = (v + 10.0f) - std::floor(v + 10.0f);
          all.push_back(x);
        }
  std::vector<std::array<float, 3>> kept;
  for (const auto& x : all) {
    bool seen = false;
    for (const auto& y : kept) {
      float d = 0;
      for (std::size_t c = 0; c < 3; ++c) {
        const float e = std::fabs(x[c] - y[c]);
        d += std::min(e, 1.0f - e);
      }
      seen = seen || d <= 0.001f;
    }
    if (!seen) kept.push_back(x);
  }
  ASSERT_EQ(st.Sites.size(), kept.size());
  std::size_t matched = 0;
  for (const auto& s : st.Sites)
    for (const auto& y : kept)
      if (std::fabs(s.X[0] - y[0]) + std::fabs(s.X[1] - y[1]) + std::fabs(s.X[2] - y[2]) < 1e-6f) {
        ++matched;
        break;
      }
  EXPECT_EQ(matched, kept.size());
}

}  // namespace
}  // namespace refine::results
