// The rigid-body structure factor against cctbx's direct summation (free
// atoms with betas, groups of kinds 1, 2, 4 and 5 with its TLS displacements,
// monoclinic and hexagonal cells, X-rays with f', f'' and neutrons), the
// positions of every group atom against the script's own placement, the
// global-search twin, the per-cycle set-up, and every derivative against
// central differences taken through set-up and structure factor.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/reflections/tests/test_reflections_rigid_support.h"
#include "refine/scattering/scattering.h"

namespace refine::reflections::test {
namespace {

class Rigid_Reference : public ::testing::TestWithParam<std::string> {};

TEST_P(Rigid_Reference, PositionsOfEveryGroupAtomAsPlacedIndependently) {
  const auto& st = rigid_reference(GetParam());
  const Rigid_Phase ps = set_up_rigid(st);
  rigid_float(ps, st.reflections[0].h, st.reflections[0].s2);
  for (std::size_t i = 0; i < st.atoms.size(); ++i) {
    SCOPED_TRACE(st.atoms[i].label);
    for (std::size_t q = 0; q < 3; ++q) EXPECT_NEAR(job::Atom(static_cast<int>(i) + 1).P[q], st.atoms[i].frac[q], 2e-6);
  }
}

TEST_P(Rigid_Reference, StructureFactorsEqualDirectSummation) {
  const auto& st = rigid_reference(GetParam());
  const Rigid_Phase ps = set_up_rigid(st);
  for (std::size_t k = 0; k < st.reflections.size(); ++k) {
    const auto& f = st.reflections[k];
    SCOPED_TRACE(std::to_string(static_cast<int>(f.h[0])) + " " + std::to_string(static_cast<int>(f.h[1])) + " " +
                 std::to_string(static_cast<int>(f.h[2])));
    const double scale = std::max(1.0, f.mean);
    const double i_d = rigid_double(ps, f.h, f.s2);
    EXPECT_NEAR(i_d, f.mean, 1e-5 * scale);  // the inputs are single precision
    const float i_f = rigid_float(ps, f.h, f.s2);
    EXPECT_NEAR(i_f, f.mean, 1e-4 * scale);
    const double fs = std::sqrt(scale);
    EXPECT_NEAR(rigid_stored_a(), f.fp.real(), 1e-4 * fs);
    EXPECT_NEAR(rigid_stored_b(), f.fp.imag(), 1e-4 * fs);
    if (std::abs(f.fp) > 1e-2) {
      const double d = std::remainder(job::Job().Arrays.FHASEN(0, 0) - f.phase, 6.283185307179586);
      EXPECT_NEAR(d, 0.0, 1e-3);
    }
  }
}

TEST_P(Rigid_Reference, SingleCrystalTermIsTheSquareOfFOfH) {
  const auto& st = rigid_reference(GetParam());
  const Rigid_Phase ps = set_up_rigid(st);
  job::Microstructure(kRigidPhase).Irf[kRigidPattern - 1] = 4;
  job::Microstructure(kRigidPhase).Intensity_Data_Type[kRigidPattern - 1] = 0;
  for (const auto& f : st.reflections) {
    const double want = std::norm(f.fp);
    EXPECT_NEAR(rigid_double(ps, f.h, f.s2), want, 1e-5 * std::max(1.0, want));
  }
}

INSTANTIATE_TEST_SUITE_P(Cctbx, Rigid_Reference, ::testing::Values("p21c_xray", "p63_xray", "p63_neutron"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The global-search form equals the full one where both apply: no TLS
// displacements (the tensors zero) and a satellite without its own chi.
TEST(Rigid_Global_Search, EqualsTheFullRoutineWithoutTls) {
  for (const char* name : {"p21c_xray", "p63_xray"}) {
    SCOPED_TRACE(name);
    reset_rigid_state();
    const auto& st = rigid_reference(name);
    const Rigid_Phase ps = set_up_rigid(st);
    for (int q = 1; q <= 21; ++q) job::Job().Phase_Parameters.slot(kRigidPhase, kRigidPattern, kTlsSlotBase + q).Value = 0;
    job::Atom(10).P[14] = 0.0f;  // SA1's chi
    for (const auto& f : st.reflections) {
      ++job::Job().Cycle.Cycle_Number;
      const float full = rigid_float(ps, f.h, f.s2);
      ++job::Job().Cycle.Cycle_Number;
      const float sa = rigid_sa(ps, f.h, f.s2);
      EXPECT_NEAR(sa, full, 2e-5 * std::max(1.0f, full));
    }
  }
}

TEST(Rigid_Global_Search, CentricPhaseAndStoredStructureFactor) {
  const auto& st = rigid_reference("p21c_xray");
  const Rigid_Phase ps = set_up_rigid(st, 6);
  const auto& f = st.reflections[3];
  const float i0 = rigid_sa(ps, f.h, f.s2);
  const float a = rigid_stored_a(), b = rigid_stored_b();
  EXPECT_NEAR(i0, static_cast<float>(ps.m * ps.m) / static_cast<float>(ps.m * ps.m) * (a * a + b * b), 1e-4f * i0);
  // Irf 3: the stored part (divided by c_p) is added and the arrays keep it.
  job::Microstructure(kRigidPhase).Irf[kRigidPattern - 1] = 3;
  const float i1 = rigid_sa(ps, f.h, f.s2);
  EXPECT_EQ(rigid_stored_a(), a);
  EXPECT_EQ(rigid_stored_b(), b);
  EXPECT_GT(i1, i0);
}

// Two calls in one cycle set the phase up once; the next cycle again.
TEST(Rigid_Cycle, OneSetUpPerPhaseAndCycleSharedByBothRoutines) {
  const auto& st = rigid_reference("p63_xray");
  const Rigid_Phase ps = set_up_rigid(st, 6);
  const auto& f = st.reflections[4];
  const float i1 = rigid_float(ps, f.h, f.s2);
  job::Atom(3).P[6] += 0.25f;  // RB1's theta
  EXPECT_EQ(rigid_float(ps, f.h, f.s2), i1);
  EXPECT_EQ(rigid_sa(ps, f.h, f.s2), rigid_sa(ps, f.h, f.s2));
  ++job::Job().Cycle.Cycle_Number;
  const float sa = rigid_sa(ps, f.h, f.s2);
  EXPECT_NE(sa, i1);
  EXPECT_NEAR(rigid_float(ps, f.h, f.s2), sa, 1e-5f * sa);  // the SA set-up placed the group this cycle
  ++job::Job().Cycle.Cycle_Number;
  EXPECT_NEAR(rigid_float(ps, f.h, f.s2), sa, 1e-5f * sa);
}

// When the search's set-up meets the phase first in a cycle, the full routine
// reuses it and keeps the TLS tensors of the last full set-up.
TEST(Rigid_Cycle, FullRoutineAfterTheSearchSetUpKeepsTheTlsTensors) {
  const auto& st = rigid_reference("p63_xray");
  const Rigid_Phase ps = set_up_rigid(st);
  job::Atom(10).P[14] = 0.0f;  // SA1's chi (the search places satellites without it)
  const auto& f = st.reflections[5];
  const float full = rigid_float(ps, f.h, f.s2);
  ++job::Job().Cycle.Cycle_Number;
  rigid_sa(ps, f.h, f.s2);
  EXPECT_NEAR(rigid_float(ps, f.h, f.s2), full, 1e-5f * full);
}

// ---------------------------------------------------------------------------
// Derivatives against central differences through set-up and structure factor.
// ---------------------------------------------------------------------------
struct Derivative_Row {
  const char* name;
  Rigid_Item item;
};

std::vector<Derivative_Row> derivative_rows() {
  const float s = 1.0f / 65536.0f, t = 1.0f / 262144.0f, b = 1.0f / 1048576.0f;
  std::vector<Derivative_Row> rows = {
      {"free_x", {1, 1, 1, 1.0f, s}},          {"free_y", {1, 2, 2, 1.0f, s}},
      {"free_z_multiplier_minus_two", {1, 3, 3, -2.0f, s}},
      {"free_B", {2, 4, 4, 1.0f, s}},          {"free_occ", {2, 5, 5, 1.0f, s}},
      {"beta11", {1, 13, 6, 1.0f, b}},         {"beta22", {1, 14, 7, 1.0f, b}},
      {"beta33", {1, 15, 8, 1.0f, b}},         {"beta12", {1, 16, 9, 1.0f, b}},
      {"beta13", {1, 17, 10, 1.0f, b}},        {"beta23_multiplier_half", {1, 18, 11, 0.5f, b}},
      {"group_B", {4, 4, 12, 1.0f, s}},        {"group_occ", {5, 5, 13, 1.0f, s}},
      {"origin_x", {3, 12, 14, 1.0f, s}},      {"origin_y", {3, 13, 15, 1.0f, s}},
      {"origin_z", {3, 14, 16, 1.0f, s}},      {"theta", {3, 7, 17, 1.0f, s}},
      {"phi", {3, 8, 18, 1.0f, s}},            {"chi", {3, 15, 19, 1.0f, s}},
      {"spherical_r", {4, 9, 20, 1.0f, s}},    {"spherical_theta", {4, 10, 21, 1.0f, s}},
      {"spherical_phi_multiplier_minus_one", {4, 11, 22, -1.0f, s}},
      {"tls_theta", {7, 7, 23, 1.0f, s}},      {"tls_phi", {7, 8, 24, 1.0f, s}},
      {"tls_chi", {7, 15, 25, 1.0f, s}},       {"tls_origin_z", {7, 14, 26, 1.0f, s}},
      {"tls_cartesian_x", {8, 9, 27, 1.0f, s}}, {"tls_cartesian_z", {9, 11, 28, 1.0f, s}},
      {"satellite_cylinder_rho", {10, 9, 29, 1.0f, s}}, {"satellite_cylinder_phi", {11, 10, 30, 1.0f, s}},
      {"satellite_chi", {10, 15, 31, 1.0f, s}}, {"satellite_own_theta_overwritten", {10, 7, 32, 1.0f, s}},
      {"zmatrix_origin_x", {12, 12, 33, 1.0f, s}}, {"zmatrix_theta", {12, 7, 34, 1.0f, s}},
      {"zmatrix_phi", {12, 8, 35, 1.0f, s}},   {"zmatrix_chi", {12, 15, 36, 1.0f, s}},
      {"zmatrix_distance", {13, 9, 37, 1.0f, s}}, {"zmatrix_bond_angle", {14, 10, 38, 1.0f, s}},
      {"zmatrix_torsion", {16, 11, 39, 1.0f, s}}, {"zmatrix_torsion_270", {17, 11, 40, 1.0f, s}},
      {"group_x_overwritten", {5, 1, 41, 1.0f, s}},
  };
  const char* names[21] = {"T11", "T22", "T33", "T12", "T13", "T23", "L11", "L22", "L33", "L12", "L13",
                           "L23", "S11", "S22", "S33", "S12", "S13", "S23", "S21", "S31", "S32"};
  for (int q = 0; q < 21; ++q) {
    if (q == 13) continue;  // S22 is not free
    rows.push_back({names[q], {0, kTlsSlotBase + 1 + q, 42 + q, 1.0f, t}});
  }
  return rows;
}

TEST(Rigid_Derivatives, EveryParameterKindEqualsCentralDifferences) {
  const auto rows = derivative_rows();
  std::vector<Rigid_Item> items;
  for (const auto& r : rows) items.push_back(r.item);
  for (const char* name : {"p21c_xray", "p63_xray"}) {
    reset_rigid_state();
    const auto& st = rigid_reference(name);
    const Rigid_Phase ps = set_up_rigid(st);
    number_rigid_items(items);
    for (int k : {3, 10}) {
      const auto& f = st.reflections[static_cast<std::size_t>(k)];
      std::vector<double> deriv(80, 0.0);
      ++job::Job().Cycle.Cycle_Number;
      const double i2 = rigid_double(ps, f.h, f.s2, deriv);
      for (const auto& r : rows) {
        SCOPED_TRACE(std::string(name) + " reflection " + std::to_string(k) + " " + r.name);
        std::vector<double> scratch(80, 0.0);
        const double fd = rigid_central_difference(items, r.item.number,
                                                   [&] { return rigid_double(ps, f.h, f.s2, scratch); });
        const double got = deriv[static_cast<std::size_t>(r.item.number - 1)];
        EXPECT_NEAR(got, fd, 2e-5 * std::max({std::fabs(fd), 1e-3 * i2, 1e-6}));
      }
    }
  }
}

TEST(Rigid_Derivatives, OverwrittenItemsGetNoneAndSinglePrecisionAgrees) {
  const auto rows = derivative_rows();
  std::vector<Rigid_Item> items;
  for (const auto& r : rows) items.push_back(r.item);
  const auto& st = rigid_reference("p63_xray");
  const Rigid_Phase ps = set_up_rigid(st);
  job::Job().Sizes.MaxPARAM = 80;
  auto& deriv_array = job::Job().Arrays.DERIV;
  deriv_array.assign({80, 1, 1}, 0, 0.0f);
  number_rigid_items(items);
  const auto& f = st.reflections[6];
  std::vector<double> deriv(80, 0.0);
  rigid_double(ps, f.h, f.s2, deriv);
  EXPECT_EQ(deriv[31], 0.0);  // a satellite's own theta is rewritten by the set-up
  EXPECT_EQ(deriv[40], 0.0);  // so are the coordinates of a kind-1 group atom
  ++job::Job().Cycle.Cycle_Number;
  float i2 = 0.0f;
  const std::array<float, 3> h = {static_cast<float>(f.h[0]), static_cast<float>(f.h[1]), static_cast<float>(f.h[2])};
  Nuclear_SF_Rigid_Body(kRigidPattern, 1, kRigidPhase, ps.ns, ps.na, 0, ps.cen, h, static_cast<float>(f.s2), i2);
  double largest = 0.0;
  for (double d : deriv) largest = std::max(largest, std::fabs(d));
  for (std::size_t k = 0; k < 62; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_NEAR(deriv_array(k), deriv[k], 2e-3 * std::max(std::fabs(deriv[k]), 1e-3 * largest));
  }
}

// A zero occupancy still gives its derivative; a fixed phase leaves DERIV alone.
TEST(Rigid_Derivatives, ZeroOccupancyAndFixedPhase) {
  const auto& st = rigid_reference("p21c_xray");
  const Rigid_Phase ps = set_up_rigid(st, 6);
  std::vector<Rigid_Item> items = {{2, 5, 1, 1.0f, 1.0f / 1024.0f}, {3, 7, 2, 1.0f, 1.0f / 1024.0f}};
  number_rigid_items(items);
  job::Atom(2).P[4] = 0.0f;
  const auto& f = st.reflections[2];
  std::vector<double> deriv(4, 0.0);
  rigid_double(ps, f.h, f.s2, deriv);
  std::vector<double> scratch(4, 0.0);
  const double fd = rigid_central_difference(items, 1, [&] { return rigid_double(ps, f.h, f.s2, scratch); });
  EXPECT_NE(deriv[0], 0.0);
  EXPECT_NEAR(deriv[0], fd, 1e-6 * std::fabs(fd));
  job::Phase(kRigidPhase).Structure_Fixed = true;
  ++job::Job().Cycle.Cycle_Number;
  std::vector<double> none(4, 0.0);
  rigid_double(ps, f.h, f.s2, none);
  EXPECT_EQ(none, std::vector<double>(4, 0.0));
}

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

// One atom at a general position of P 1 (one operator, m = 1): I2 = |f + i f''|^2
// occ^2 exp(-2 B s2), with f by the radiation's rule.
struct Factor_Case {
  const char* name;
  int species_index;  // 0: no scattering factor
  int jtyp;
  int nsc;
  double expected_f;  // f (f' included) at the case's s2
  double fpp;
};
void PrintTo(const Factor_Case& c, std::ostream* os) { *os << c.name; }

class Rigid_Scattering_Factor : public ::testing::TestWithParam<Factor_Case> {};

TEST_P(Rigid_Scattering_Factor, OneAtomGivesTheFactorSquared) {
  const Factor_Case& c = GetParam();
  auto& pa = codes::Phase_Areas(kRigidPhase);
  tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({5, 6, 7}, {90, 90, 90}, pa.Cell, "A");
  auto& phase = job::Phase(kRigidPhase);
  phase.Sym_Factor = 1.0f, phase.Sym_Factor2 = 1, phase.Jbt = 4;
  auto& t = job::Species_Table(kRigidPattern);
  // Carbon: four Gaussians, c, f', f'', Z = 6; a two-point table for Nsc < 0.
  t.Species_Record[0] = {2.31f, 20.8439f, 1.02f, 10.2075f, 1.5886f, 0.5687f, 0.865f, 51.6512f, 0.2156f, 0.0f, 6.0f};
  t.Species_F_Prime[0] = 0.0181f;
  t.Species_F_Double_Prime[0] = 0.0091f;
  if (c.nsc < 0) {
    t.Species_Table_Points[0] = 2;
    t.Species_Abscissa[0][0] = 0.0f, t.Species_Abscissa[0][1] = 2000.0f;
    t.Species_Record[0][0] = 6.0f, t.Species_Record[0][1] = 2.0f;  // f = 6 - 4 s
  }
  job::Pattern(kRigidPattern).Nsc = c.nsc;
  job::Phase_Pattern(kRigidPhase, kRigidPattern).Jtyp = c.jtyp;
  t.Atom_Species[0] = c.species_index;
  auto& a = job::Atom(1);
  a.Label = "Cx";
  a.Species = "C";
  a.P = {};
  a.P[0] = 0.13f, a.P[1] = 0.27f, a.P[2] = 0.71f, a.P[3] = 0.8f, a.P[4] = 0.9f;
  ++job::Job().Cycle.Cycle_Number;
  const double s2 = 0.0625;  // s = 0.25
  double i2 = 0.0;
  Nuclear_SF_Rigid_Body_dp(kRigidPattern, 1, kRigidPhase, 1, 1, 0, 1, {1, 2, 3}, s2, i2, {});
  const double w = 0.9 * std::exp(-0.8 * s2);
  EXPECT_NEAR(i2, w * w * (c.expected_f * c.expected_f + c.fpp * c.fpp), 1e-6 * i2);
  float i2f = 0.0f;
  Nuclear_SF_Rigid_Body_SA(kRigidPattern, 1, kRigidPhase, 1, 1, 0, 1, {1, 2, 3}, static_cast<float>(s2), i2f);
  EXPECT_NEAR(i2f, i2, 1e-5 * i2);
}

double carbon_xray(double s2) {
  const double a[4] = {2.31, 1.02, 1.5886, 0.865}, b[4] = {20.8439, 10.2075, 0.5687, 51.6512};
  double f = 0.2156;
  for (int j = 0; j < 4; ++j) f += a[j] * std::exp(-b[j] * s2);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Radiations, Rigid_Scattering_Factor,
    ::testing::Values(Factor_Case{"NoScatteringFactor", 0, 0, 0, 1.0, 0.0},
                      Factor_Case{"Xray", 1, 0, 0, carbon_xray(0.0625) + 0.0181, 0.0091},
                      // Mott-Bethe: 0.023934 (Z - f_x)/s^2 with f_x including f'.
                      Factor_Case{"Electrons", 1, 4, 0, 0.023934 * (6.0 - carbon_xray(0.0625) - 0.0181) / 0.0625, 0.0091},
                      // Tabulated at 2000 s = 500: 6 - 4 * 0.25 = 5, plus f'.
                      Factor_Case{"Tabulated", 1, 0, -1, 5.0 + 0.0181, 0.0091}),
    [](const ::testing::TestParamInfo<Factor_Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace refine::reflections::test

namespace refine::reflections::test {
namespace {

// A phase of free atoms only (one of them an extended object) gives the
// crystal structure factor, value and derivatives (objects' items included).
TEST(Rigid_Free_Atoms, EqualTheCrystalStructureFactorWithAnObject) {
  tavelox::textio::open_unit_capture(7);
  const auto& st = rigid_reference("p21c_xray");
  Rigid_Phase ps = set_up_rigid(st, 2);
  auto& a = job::Atom(3);
  a = job::Atom_Record{};
  a.Label = "Sp";
  a.Species = "SPHS";
  a.P[0] = 0.31f, a.P[1] = 0.17f, a.P[2] = 0.66f, a.P[3] = 0.4f, a.P[4] = 1.0f, a.P[18] = 2.5f, a.P[19] = 1.5f;
  a.N_t = 2;
  job::Species_Table(kRigidPattern).Atom_Species[2] = -1;
  ps.na = 3;
  job::Phase(kRigidPhase).Nat = 3;
  const std::vector<Rigid_Item> items = {{1, 1, 1}, {1, 13, 2}, {2, 4, 3}, {2, 5, 4}, {3, 19, 5}, {3, 20, 6},
                                         {3, 2, 7, -1.5f}, {1, 16, 8, 2.0f}};
  number_rigid_items(items);
  for (const auto& f : st.reflections) {
    SCOPED_TRACE(std::to_string(f.h[0]) + " " + std::to_string(f.h[1]) + " " + std::to_string(f.h[2]));
    std::vector<double> d_rigid(8, 0.0), d_crystal(8, 0.0);
    ++job::Job().Cycle.Cycle_Number;
    const double i_rigid = rigid_double(ps, f.h, f.s2, d_rigid);
    double i_crystal = 0.0;
    scattering::Nuclear_SF_Crystal_dp(kRigidPattern, 1, kRigidPhase, ps.ns, 3, 0, ps.cen, f.h, f.s2, i_crystal, d_crystal);
    EXPECT_NEAR(i_rigid, i_crystal, 1e-9 * std::max(1.0, i_crystal));
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(d_rigid[k], d_crystal[k], 1e-8 * std::max(1.0, std::fabs(d_crystal[k]))) << k + 1;
  }
}

}  // namespace
}  // namespace refine::reflections::test
