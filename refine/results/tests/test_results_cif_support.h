// Test support of the CIF writers: the resets they need, a small job built
// from plain descriptions of phases and atoms (space group from its symbol,
// cell, atoms with refined numbers, the species table of each pattern), the
// text of a written file and the comparison with a committed fixture (set
// TAVELOX_CIF_FIXTURE_OUT to a folder to have the written files copied
// there for regeneration).
#ifndef REFINE_RESULTS_TESTS_TEST_RESULTS_CIF_SUPPORT_H
#define REFINE_RESULTS_TESTS_TEST_RESULTS_CIF_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/results/results_cif.h"
#include "refine/results/tests/test_results_files_support.h"
#include "refine/setup/setup.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_sites.h"
#include "testing/test_support_resets.h"

namespace refine::results::cif_test {

inline void Reset_Cif_State() {
  Reset_Cif_Writers();
  setup::Reset_Setup();
}
inline const bool kCifResetRegistered = tavelox::test_support::register_reset(&Reset_Cif_State);

struct Atom_Spec {
  std::string label, species;
  float x = 0, y = 0, z = 0, biso = 0, occ = 1;
  int n_t = 0;
  std::array<float, 6> beta{};
  // Parameter numbers with their deviations (0: fixed): x, y, z, Biso, Occ, betas.
  std::array<int, 11> num{};
  std::array<float, 11> sig{};
  int species_index = 0;  // in every pattern's table
  std::array<float, 6> moment{};  // Rx Ry Rz Ix Iy Iz (or the spherical six)
  float magph = 0;
  int mag = 0, vek = 0;
  std::string remark;
};

struct Phase_Spec {
  std::string name, symbol;
  std::array<float, 6> cell{};
  std::array<int, 6> cell_num{};  // parameter numbers of a..gamma
  std::array<float, 6> cell_sig{};
  int laue = 0, jbt = 0, jtyp = 0, nrefl = 0, dis = 0, ang = 0;
  std::vector<Atom_Spec> atoms;
};

struct Species_Spec {
  std::string name;
  std::array<float, 9> cm{};
  float fp = 0, fpp = 0;
};

// The parameters numbered by the specs hold these values and deviations.
inline void set_parameter(int number, float value, float sigma) {
  auto& a = job::Job().Arrays;
  if (number <= 0 || static_cast<std::size_t>(number) >= a.VALX.size()) return;
  a.VALX(static_cast<std::size_t>(number)) = value;
  a.SVALX(static_cast<std::size_t>(number)) = sigma;
}

// A job of the given phases over npatt patterns (atom offsets in order).
inline void build_job(const std::vector<Phase_Spec>& phases, int npatt = 1, const std::vector<Species_Spec>& species = {}) {
  auto& jb = job::Job();
  files_test::allocate_arrays(20, 20, npatt);
  jb.Sizes.MaxPARAM = 50;
  jb.Control.Nph = static_cast<int>(phases.size());
  int off = 0;
  for (std::size_t q = 0; q < phases.size(); ++q) {
    const Phase_Spec& ps = phases[q];
    const int k = static_cast<int>(q) + 1;
    auto& pc = job::Phase(k);
    auto& ca = codes::Phase_Areas(k);
    pc.Nat = static_cast<int>(ps.atoms.size());
    pc.Jbt = ps.jbt;
    pc.Laue = ps.laue;
    pc.Dis = ps.dis;
    pc.Ang = ps.ang;
    pc.Spg_Symbol = ps.symbol;
    ca.Phase_Name_Line = ps.name;
    tavelox::symmetry::Set_SpaceGroup(ps.symbol, ca.Space_Group);
    pc.Nsym = ca.Space_Group.Num_Reduced_Ops;
    pc.Cen = ca.Space_Group.Centric_Code == 2 ? 2 : 1;
    tavelox::cell::Set_Unit_Cell({ps.cell[0], ps.cell[1], ps.cell[2]}, {ps.cell[3], ps.cell[4], ps.cell[5]}, ca.Cell);
    // As the control-file reader leaves them: the direct cell in the cell
    // table, the reciprocal metric A..F in the cell slots; the cycles leave
    // the direct values and deviations at the refined numbers.
    const auto& gr = ca.Cell.GR;
    const std::array<float, 6> metric = {gr[0][0], gr[1][1], gr[2][2], 2 * gr[1][2], 2 * gr[0][2], 2 * gr[0][1]};
    for (int p = 1; p <= npatt; ++p) {
      job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(p - 1)] = ps.cell;
      for (int i = 0; i < 6; ++i) {
        auto& s = jb.Phase_Parameters.slot(k, p, 6 + i);
        s.Value = metric[static_cast<std::size_t>(i)];
        s.Number = ps.cell_num[static_cast<std::size_t>(i)];
        set_parameter(s.Number, ps.cell[static_cast<std::size_t>(i)], ps.cell_sig[static_cast<std::size_t>(i)]);
      }
      job::Phase_Pattern(k, p).Jtyp = ps.jtyp;
      job::Phase_Pattern(k, p).Nrefl = ps.nrefl;
    }
    setup::State().Occupancy_Factor[q] = 1.0f;
    for (std::size_t i = 0; i < ps.atoms.size(); ++i) {
      const Atom_Spec& as = ps.atoms[i];
      const int g = off + static_cast<int>(i) + 1;
      auto& a = job::Atom(g);
      a.Label = as.label;
      a.Species = as.species;
      a.Remark = as.remark;
      a.N_t = as.n_t;
      a.Mag = as.mag;
      a.Vek = as.vek;
      const float vals[5] = {as.x, as.y, as.z, as.biso, as.occ};
      for (std::size_t s = 0; s < 5; ++s) a.P[s] = vals[s];
      for (std::size_t s = 0; s < 6; ++s) a.P[12 + s] = as.beta[s];
      for (std::size_t s = 0; s < 6; ++s) a.P[5 + s] = as.moment[s];
      a.P[11] = as.magph;
      for (std::size_t s = 0; s < 11; ++s) {
        const std::size_t slot = s < 5 ? s : 12 + (s - 5);
        a.N[slot] = as.num[s];
        set_parameter(as.num[s], a.P[slot], as.sig[s]);
      }
      setup::State().Site_Multiplicity[static_cast<std::size_t>(g - 1)] =
          tavelox::symmetry::Get_Site_Multiplicity({as.x, as.y, as.z}, ca.Space_Group);
      for (int p = 1; p <= npatt; ++p)
        job::Species_Table(p).Atom_Species[static_cast<std::size_t>(g - 1)] = as.species_index;
    }
    off += pc.Nat;
  }
  for (int p = 1; p <= npatt; ++p) {
    auto& st = job::Species_Table(p);
    st.Species_Count = static_cast<int>(species.size());
    for (std::size_t u = 0; u < species.size(); ++u) {
      st.Species_Name[u] = species[u].name;
      for (std::size_t c = 0; c < 9; ++c) st.Species_Record[u][c] = species[u].cm[c];
      st.Species_F_Prime[u] = species[u].fp;
      st.Species_F_Double_Prime[u] = species[u].fpp;
    }
  }
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> read_lines(const std::string& path) { return files_test::split_lines(read_text(path)); }

inline std::string fixture_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// The written file equals the committed fixture, line by line (lines that
// begin with skip_prefix, such as a date line, are not compared).
inline void expect_matches_fixture(const std::string& written, const std::string& fixture,
                                   const std::string& skip_prefix = "#   Date:") {
  if (const char* out = std::getenv("TAVELOX_CIF_FIXTURE_OUT")) {
    std::filesystem::copy_file(written, std::string(out) + "/" + fixture,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const auto got = read_lines(written);
  const auto want = read_lines(fixture_path(fixture));
  ASSERT_FALSE(want.empty()) << "missing fixture " << fixture;
  ASSERT_EQ(got.size(), want.size()) << fixture;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!skip_prefix.empty() && want[i].rfind(skip_prefix, 0) == 0) continue;
    ASSERT_EQ(got[i], want[i]) << fixture << " line " << i + 1;
  }
}

// The lines from the first that begins with from up to (not including) the
// first later one equal to to (an empty to: up to the end).
inline std::vector<std::string> lines_between(const std::vector<std::string>& lines, const std::string& from,
                                              const std::string& to) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (!in && l.rfind(from, 0) == 0) in = true;
    else if (in && !to.empty() && l == to) break;
    if (in) out.push_back(l);
  }
  return out;
}

}  // namespace refine::results::cif_test

#endif
