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
  const float mult[3] = {1.0f, -1.0f, 0.5f};
  for (int m = 1; m <= 3; ++m) {
    amplitude(m).Number = m;
    amplitude(m).Multiplier = mult[m - 1];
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

// The same in centred groups and with the inversion off the origin (its
// images summed as operators), where m^2 and the centric sum carry dY/dx.
class Modes_Group_Derivative_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Modes_Group_Derivative_Test, AmplitudeDerivativesEqualCentralDifferences) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = set_up(st);
  std::vector<Vector_Row> rows = kVectors;
  for (std::size_t j = 0; j < rows.size(); ++j) rows[j].atm = st.atoms[j % st.atoms.size()].label.c_str();
  set_modes(rows, kAmplitudes);
  const float mult[3] = {1.0f, -1.0f, 0.5f};
  for (int m = 1; m <= 3; ++m) {
    amplitude(m).Number = m;
    amplitude(m).Multiplier = mult[m - 1];
  }
  number_items({});
  const double step = 1.0 / 4096;
  int compared = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!lattice_allowed(st, r.h)) continue;
    SCOPED_TRACE(std::to_string(r.h[0]) + "," + std::to_string(r.h[1]) + "," + std::to_string(r.h[2]));
    std::vector<double> deriv(3, 0.0);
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
      compared += std::fabs(fd) > 1e-3 * y;
    }
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Structures, Modes_Group_Derivative_Test,
                         ::testing::Values("r3m_neutron", "i41amd_xray", "fd3m_xray"),
                         [](const auto& p) { return std::string(p.param); });

// The documented edge cases: labels compared over 6 characters (O1 against
// O11), an atom without vectors, a coordinate refined by its own number.
// In every case the amplitude derivatives equal the central differences
// less what flows through coordinates refined by their own numbers (dY/dx
// of the coordinate, measured by its own derivative, times dx/dA); the own
// derivative equals the central difference of the coordinate; an atom that
// no vector names keeps its reference position and has no dx/dA.
struct Mode_Edge_Case {
  const char* name;
  const char* atom3_label;  // the label given to atom 3 (Si1 in the reference)
  std::size_t vectors;      // the first vectors of kVectors used
  int own_atom, own_item;   // a coordinate with its own parameter number (0: none)
  bool atom3_moves;
};
void PrintTo(const Mode_Edge_Case& c, std::ostream* os) { *os << c.name; }

class Modes_Edge_Test : public ::testing::TestWithParam<Mode_Edge_Case> {};

TEST_P(Modes_Edge_Test, PositionsAndAmplitudeDerivatives) {
  const Mode_Edge_Case& c = GetParam();
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  job::Atom(3).Label = c.atom3_label;
  const std::vector<Vector_Row> rows(kVectors.begin(), kVectors.begin() + static_cast<std::ptrdiff_t>(c.vectors));
  set_modes(rows, kAmplitudes);
  for (int m = 1; m <= 3; ++m) {
    amplitude(m).Number = m;
    amplitude(m).Multiplier = 1.0f;
  }
  std::vector<Refined> own;
  if (c.own_atom != 0) own.push_back({c.own_atom, c.own_item, 4, 1.0f, 1.0f / 16384});
  number_items(own);
  // dx/dA of every atom by every mode, from the rows with an exact label.
  auto dx_da = [&](int atom, int m, std::size_t comp) {
    double d = 0;
    for (const Vector_Row& r : rows) {
      if (r.nm != m || std::string(r.atm) != std::string(job::Atom(atom).Label.trimmed())) continue;
      const float v[3] = {r.vx, r.vy, r.vz};
      d += static_cast<double>(r.coeff) * static_cast<double>(v[comp]);
    }
    return d;
  };
  const double step = 1.0 / 4096;
  for (std::size_t k = 0; k < st.reflections.size(); k += 3) {
    const Ref_Reflection& r = st.reflections[k];
    SCOPED_TRACE(k);
    std::vector<double> deriv(4, 0.0);
    const double y = modes_double(ps, r.h, r.s2, deriv);
    const auto& mp = Mode_Positions();
    for (int atom = 1; atom <= 3; ++atom)
      for (std::size_t comp = 0; comp < 3; ++comp) {
        const double x0 = static_cast<double>(job::Atom(atom).P[comp]);
        double x = x0;
        for (int m = 1; m <= 3; ++m) x += static_cast<double>(kAmplitudes[static_cast<std::size_t>(m - 1)]) * dx_da(atom, m, comp);
        EXPECT_NEAR(mp.Position[static_cast<std::size_t>(atom - 1)][comp], x, 1e-12) << atom << " " << comp;
        if (atom == 3 && !c.atom3_moves) {
          EXPECT_EQ(mp.Position[2][comp], x0) << comp;
        }
      }
    EXPECT_EQ(mp.Mode_Position_Derivs[2].empty(), !c.atom3_moves);
    for (int m = 1; m <= 3; ++m) {
      const float a0 = amplitude(m).Value;
      auto at = [&](double sgn) {
        amplitude(m).Value = static_cast<float>(a0 + sgn * step);
        ++job::Job().Cycle.Cycle_Number;
        return modes_double(ps, r.h, r.s2);
      };
      double expected = (at(1) - at(-1)) / (2 * step);
      amplitude(m).Value = a0;
      ++job::Job().Cycle.Cycle_Number;
      if (c.own_atom != 0) expected -= deriv[3] * dx_da(c.own_atom, m, static_cast<std::size_t>(c.own_item - 1));
      EXPECT_NEAR(deriv[static_cast<std::size_t>(m - 1)], expected, 1e-4 * std::max(std::fabs(expected), 1e-3 * y) + 1e-6)
          << "amplitude " << m;
    }
    if (c.own_atom != 0) {
      const double fd = central_difference(own, 4, [&] { return modes_double(ps, r.h, r.s2); });
      EXPECT_NEAR(deriv[3], fd, 1e-4 * std::max(std::fabs(fd), 1e-3 * y) + 1e-6);
    } else {
      EXPECT_EQ(deriv[3], 0.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Modes_Edge_Test,
    ::testing::Values(Mode_Edge_Case{"every_vector", "Si1", 5, 0, 0, true},
                      Mode_Edge_Case{"O1_does_not_match_O11", "O11", 5, 0, 0, false},
                      Mode_Edge_Case{"atom_without_vectors", "Si1", 4, 0, 0, false},
                      Mode_Edge_Case{"x_refined_by_its_own_number", "Si1", 5, 1, 1, true},
                      Mode_Edge_Case{"y_of_O1_refined_by_its_own_number", "Si1", 5, 2, 2, true},
                      Mode_Edge_Case{"own_number_on_an_atom_without_vectors", "Si1", 4, 3, 3, false}),
    [](const auto& p) { return std::string(p.param.name); });

// An unrefined amplitude moves the atom but has no dx/dA entry.
TEST(Modes_Table_Test, OnlyRefinedAmplitudesEnterTheDerivativeTable) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  set_modes(kVectors, kAmplitudes);
  amplitude(1).Number = 1;
  amplitude(3).Number = 2;
  amplitude(1).Multiplier = amplitude(3).Multiplier = 1.0f;
  number_items({});
  modes_double(ps, st.reflections[0].h, st.reflections[0].s2);
  const auto& mp = Mode_Positions();
  // Fe1: modes 1 (two vectors, summed into one entry) and 3; O1: mode 1 only (mode 2 is fixed).
  ASSERT_EQ(mp.Mode_Position_Derivs[0].size(), 2u);
  ASSERT_EQ(mp.Mode_Position_Derivs[1].size(), 1u);
  EXPECT_EQ(mp.Mode_Position_Derivs[1][0].Amplitude, 1);
  EXPECT_DOUBLE_EQ(mp.Mode_Position_Derivs[1][0].Dx[1], static_cast<double>(1.0f) * static_cast<double>(0.02f));
  EXPECT_NE(mp.Position[1][0], static_cast<double>(job::Atom(2).P[0]));  // moved by mode 2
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
