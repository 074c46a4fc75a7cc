// The symmetry-mode structure factor: with every amplitude 0 it is the
// crystal structure factor at the reference positions; with amplitudes it is
// the crystal structure factor at x0 + sum A Coeff V formed with numpy
// (modes_positions.tsv); the amplitude derivatives equal central differences
// with multipliers 1, -1 and 0.5; label matching, a coordinate refined by its
// own number and an atom without vectors; the per-cycle rebuild.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

inline const bool kModeResets = tavelox::test_support::register_reset([] { Reset_Mode_State(); });

struct Vector_Row {
  int nm;
  const char* atm;
  const char* irrep;
  float coeff, vx, vy, vz;
};
// The vectors of scripts/scattering/modes_positions.py.
const std::vector<Vector_Row> kVectors = {
    {1, "Fe1", "GM1+", 0.5f, 0.02f, -0.01f, 0.03f},  {1, "O1", "GM1+", 1.0f, -0.015f, 0.02f, 0.01f},
    {2, "O1", "GM2-", 0.7071f, 0.01f, 0.01f, -0.02f}, {3, "Fe1", "GM2-", -0.3f, 0.0f, 0.025f, 0.01f},
    {3, "Si1", "GM2-", 0.25f, 0.03f, 0.0f, -0.01f},
};
const std::vector<float> kAmplitudes = {0.8f, -0.45f, 1.2f};

job::Parameter_Slot& amplitude(int m) { return job::Job().Phase_Parameters.slot(kPhase, 1, job::kDefaultSpRefBase + m); }

void set_modes(const std::vector<Vector_Row>& rows, const std::vector<float>& amps) {
  auto& table = job::Job().Phase_Areas.Vector_Modes;
  table.create(static_cast<int>(rows.size()), 1);
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 6;
  pc.N_vector_modes = static_cast<int>(rows.size());
  pc.N_amp = static_cast<int>(amps.size());
  for (std::size_t j = 0; j < rows.size(); ++j) {
    auto& r = table.at(static_cast<int>(j) + 1, kPhase);
    r.Nm = rows[j].nm;
    r.Atm = rows[j].atm;
    r.Irrep = rows[j].irrep;
    r.Coeff = rows[j].coeff, r.Vx = rows[j].vx, r.Vy = rows[j].vy, r.Vz = rows[j].vz;
  }
  for (std::size_t m = 0; m < amps.size(); ++m) amplitude(static_cast<int>(m) + 1).Value = amps[m];
  ++job::Job().Cycle.Cycle_Number;
}

double modes_double(const Phase_Setup& ps, const std::array<double, 3>& h, double s2, std::span<double> deriv = {}) {
  double r = -1.0;
  Nuclear_SF_Symmetry_Modes_dp(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, r, deriv);
  return r;
}
float modes_float(const Phase_Setup& ps, const std::array<double, 3>& h, double s2) {
  float r = -1.0f;
  const std::array<float, 3> hf = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  Nuclear_SF_Symmetry_Modes(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(s2), r);
  return r;
}

class Modes_Zero_Test : public ::testing::TestWithParam<std::string> {};

// Every amplitude 0: the crystal structure factor, stored parts and phase alike.
TEST_P(Modes_Zero_Test, ZeroAmplitudesGiveTheCrystalStructureFactor) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = set_up(st);
  std::vector<Vector_Row> rows = kVectors;
  // The labels of this structure's atoms.
  for (std::size_t j = 0; j < rows.size(); ++j) rows[j].atm = st.atoms[j % st.atoms.size()].label.c_str();
  set_modes(rows, {0.0f, 0.0f, 0.0f});
  for (const Ref_Reflection& r : st.reflections) {
    if (!lattice_allowed(st, r.h)) continue;
    const float yc = sf_float(ps, r.h, r.s2);
    const float ac = stored_a(), bc = stored_b(), pc = stored_phase();
    EXPECT_EQ(modes_float(ps, r.h, r.s2), yc);
    EXPECT_EQ(stored_a(), ac);
    EXPECT_EQ(stored_b(), bc);
    EXPECT_EQ(stored_phase(), pc);
    EXPECT_EQ(modes_double(ps, r.h, r.s2), sf_double(ps, r.h, r.s2));
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, Modes_Zero_Test, ::testing::Values("p21c_xray", "p212121_neutron", "fd3m_xray"),
                         [](const auto& p) { return std::string(p.param); });

// With amplitudes: the crystal structure factor at the numpy positions.
TEST(Modes_Positions_Test, AmplitudesGiveTheCrystalStructureFactorAtNumpyPositions) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  set_modes(kVectors, kAmplitudes);
  const auto rows = tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/modes_positions.tsv");
  ASSERT_EQ(rows.size(), st.atoms.size());
  std::vector<double> modes;
  for (const Ref_Reflection& r : st.reflections) modes.push_back(modes_double(ps, r.h, r.s2));
  const auto& mp = Mode_Positions();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i][0], st.atoms[i].label);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(mp.Position[i][c], std::stod(rows[i][1 + c]), 2e-7) << rows[i][0];
      job::Atom(static_cast<int>(i) + 1).P[c] = static_cast<float>(std::stod(rows[i][1 + c]));
    }
  }
  ++job::Job().Cycle.Cycle_Number;
  for (std::size_t j = 0; j < st.reflections.size(); ++j) {
    const Ref_Reflection& r = st.reflections[j];
    SCOPED_TRACE(j);
    const double y = sf_double(ps, r.h, r.s2);
    EXPECT_NEAR(modes[j], y, 2e-5 * std::max(y, 1e-3 * st.mean_f2));
  }
}

// Amplitude derivatives against central differences; multipliers 1, -1 and
// 0.5, Biso of atom 2 beside them.
TEST(Modes_Derivative_Test, AmplitudeDerivativesEqualCentralDifferences) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  set_modes(kVectors, kAmplitudes);
  job::Job().Control.Codes_Decoded = true;
  const float mult[3] = {1.0f, -1.0f, 0.5f};
  for (int m = 1; m <= 3; ++m) {
    amplitude(m).Number = m;
    amplitude(m).Code = mult[m - 1];
  }
  number_items({{2, 4, 4, 1.0f}});
  const double step = 1.0 / 4096;
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(std::to_string(r.h[0]) + "," + std::to_string(r.h[1]) + "," + std::to_string(r.h[2]));
    std::vector<double> deriv(4, 0.0);
    const double y = modes_double(ps, r.h, r.s2, deriv);
    for (int m = 1; m <= 3; ++m) {
      const float a0 = amplitude(m).Value;
      auto at = [&](double sgn) {
        amplitude(m).Value = static_cast<float>(a0 + sgn * mult[m - 1] * step);
        ++job::Job().Cycle.Cycle_Number;
        return modes_double(ps, r.h, r.s2);
      };
      const double fd = (at(1) - at(-1)) / (2 * step);
      amplitude(m).Value = a0;
      ++job::Job().Cycle.Cycle_Number;
      EXPECT_NEAR(deriv[static_cast<std::size_t>(m - 1)], fd, 1e-4 * std::max(std::fabs(fd), 1e-3 * y) + 1e-6)
          << "amplitude " << m;
    }
    EXPECT_NE(deriv[3], 0.0);
  }
  // The float routine adds the same to DERIV.
  const Ref_Reflection& r = st.reflections[4];
  std::vector<double> dd(4, 0.0);
  modes_double(ps, r.h, r.s2, dd);
  auto& deriv = job::Job().Arrays.DERIV;
  deriv.assign({4, 1, 1}, 0, 0.0f);
  modes_float(ps, r.h, r.s2);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(deriv(i), dd[i], 2e-3 * std::fabs(dd[i]) + 1e-4) << i;
}

// Labels match over 6 characters: vectors of O1 do not move O11.
TEST(Modes_Edge_Test, LabelOfAnotherAtomThatBeginsWithItDoesNotMatch) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  job::Atom(3).Label = "O11";
  set_modes(kVectors, kAmplitudes);
  modes_double(ps, st.reflections[0].h, st.reflections[0].s2);
  const auto& mp = Mode_Positions();
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(mp.Position[2][c], static_cast<double>(job::Atom(3).P[c]));
  EXPECT_TRUE(mp.Mode_Position_Derivs[2].empty());
  // O1 itself moves by modes 1 and 2.
  EXPECT_NE(mp.Position[1][0], static_cast<double>(job::Atom(2).P[0]));
}

// An atom without vectors keeps its reference position and takes no
// amplitude derivative; an unrefined amplitude has no derivative entry.
TEST(Modes_Edge_Test, AtomWithoutVectorsKeepsItsPosition) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  set_modes({kVectors.begin(), kVectors.begin() + 4}, kAmplitudes);
  amplitude(1).Number = 1;
  amplitude(3).Number = 2;
  job::Job().Control.Codes_Decoded = true;
  amplitude(1).Code = amplitude(3).Code = 1.0f;
  number_items({});
  modes_double(ps, st.reflections[0].h, st.reflections[0].s2);
  const auto& mp = Mode_Positions();
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(mp.Position[2][c], static_cast<double>(job::Atom(3).P[c]));
  EXPECT_TRUE(mp.Mode_Position_Derivs[2].empty());
  // Fe1: modes 1 and 3 (refined); O1: mode 1 only (mode 2 is fixed).
  ASSERT_EQ(mp.Mode_Position_Derivs[0].size(), 2u);
  ASSERT_EQ(mp.Mode_Position_Derivs[1].size(), 1u);
  EXPECT_EQ(mp.Mode_Position_Derivs[1][0].Amplitude, 1);
  EXPECT_DOUBLE_EQ(mp.Mode_Position_Derivs[1][0].Dx[1], static_cast<double>(1.0f) * static_cast<double>(0.02f));
}

// A coordinate with its own parameter number takes the crystal derivative,
// and the amplitudes receive nothing through it: their derivatives drop by
// exactly dY/dx times dx/dA.
TEST(Modes_Edge_Test, CoordinateRefinedByItsOwnNumberCarriesNoAmplitudeDerivative) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  set_modes(kVectors, kAmplitudes);
  job::Job().Control.Codes_Decoded = true;
  for (int m = 1; m <= 3; ++m) {
    amplitude(m).Number = m;
    amplitude(m).Code = 1.0f;
  }
  const Ref_Reflection& r = st.reflections[6];
  number_items({});
  std::vector<double> free_x(4, 0.0), own_x(4, 0.0);
  modes_double(ps, r.h, r.s2, free_x);
  number_items({{1, 1, 4, 1.0f}});  // x of Fe1 refined as parameter 4
  modes_double(ps, r.h, r.s2, own_x);
  ASSERT_NE(own_x[3], 0.0);
  // Fe1's x moves by 0.5 * 0.02 per unit of A1 and 0 by A3; O1 is untouched.
  EXPECT_NEAR(own_x[0], free_x[0] - own_x[3] * 0.5 * static_cast<double>(0.02f), 1e-9 * std::fabs(free_x[0]) + 1e-9);
  EXPECT_NEAR(own_x[1], free_x[1], 1e-12 * std::fabs(free_x[1]) + 1e-12);
  EXPECT_NEAR(own_x[2], free_x[2], 1e-9 * std::fabs(free_x[2]) + 1e-9);
  // The coordinate's own derivative is that of the crystal sum at the mode position.
  const double step = 1.0 / 16384;
  auto at = [&](double d) {
    job::Atom(1).P[0] = static_cast<float>(static_cast<double>(job::Atom(1).P[0]) + d);
    ++job::Job().Cycle.Cycle_Number;
    const double y = modes_double(ps, r.h, r.s2);
    job::Atom(1).P[0] = static_cast<float>(static_cast<double>(job::Atom(1).P[0]) - d);
    return y;
  };
  const double fd = (at(step) - at(-step)) / (2 * step);
  EXPECT_NEAR(own_x[3], fd, 1e-4 * std::fabs(fd) + 1e-6);
}

// Mode numbers outside 1..N_amp move nothing; the positions are reused
// within a cycle until the ready flags are cleared.
TEST(Modes_Edge_Test, UnknownModeNumbersAndRebuildWithinACycle) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  set_modes({{0, "Fe1", "GM1+", 1.0f, 0.1f, 0.1f, 0.1f}, {4, "Fe1", "GM1+", 1.0f, 0.1f, 0.1f, 0.1f},
             {-2, "Fe1", "GM1+", 1.0f, 0.1f, 0.1f, 0.1f}},
            kAmplitudes);
  const Ref_Reflection& r = st.reflections[3];
  EXPECT_EQ(modes_double(ps, r.h, r.s2), sf_double(ps, r.h, r.s2));
  set_modes({kVectors[0]}, kAmplitudes);
  const double y1 = modes_double(ps, r.h, r.s2);
  amplitude(1).Value = 0.0f;
  EXPECT_EQ(modes_double(ps, r.h, r.s2), y1);  // same cycle: positions kept
  Clear_Mode_Ready_Flags();
  EXPECT_EQ(modes_double(ps, r.h, r.s2), sf_double(ps, r.h, r.s2));
}

}  // namespace
}  // namespace refine::scattering::test
