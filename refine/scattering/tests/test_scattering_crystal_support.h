// Test support of the crystal structure factor: the cctbx reference
// structures of sf_crystal_reference.tsv, a job phase built from one of them
// (space group, species table, atoms, reflection arrays, multiplier), and
// central differences of a parameter moved through its items' multipliers.
#ifndef REFINE_SCATTERING_TESTS_TEST_SCATTERING_CRYSTAL_SUPPORT_H
#define REFINE_SCATTERING_TESTS_TEST_SCATTERING_CRYSTAL_SUPPORT_H

#include <array>
#include <complex>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::scattering::test {

inline const bool kCrystalResets = tavelox::test_support::register_reset([] {
  codes::Reset_Codes();
  Reset_Scattering_State();
  tavelox::textio::close_unit(7);
});

inline constexpr int kPattern = 2;
inline constexpr int kPhase = 1;

struct Ref_Atom {
  std::string label, species;
  std::array<double, 5> p{};  // x, y, z, Biso, Occ
  std::array<double, 6> beta{};
  std::array<double, 12> coef{};  // a1, b1, ..., a4, b4, c, f', f'', Z
};

struct Ref_Reflection {
  std::array<double, 3> h{};
  double s2 = 0;
  std::complex<double> fp, fm;  // cctbx F(h), F(-h)
  double mean = 0, phase = 0;
};

struct Ref_Structure {
  std::string name, group, radiation;
  std::vector<Ref_Atom> atoms;
  std::vector<Ref_Reflection> reflections;
  double mean_f2 = 0;  // mean of the Friedel means
};

inline std::vector<Ref_Structure> read_reference(const std::string& path) {
  const auto rows = tavelox::test_support::read_fixture_rows(path);
  std::vector<Ref_Structure> out;
  for (const auto& r : rows) {
    auto num = [&](std::size_t i) { return std::stod(r[i]); };
    if (r[0] == "structure") {
      out.push_back({r[1], r[2], r[3], {}, {}, 0});
    } else if (r[0] == "atom") {
      Ref_Atom a;
      a.label = r[1], a.species = r[2];
      for (std::size_t i = 0; i < 5; ++i) a.p[i] = num(3 + i);
      for (std::size_t i = 0; i < 6; ++i) a.beta[i] = num(8 + i);
      for (std::size_t i = 0; i < 12; ++i) a.coef[i] = num(14 + i);
      out.back().atoms.push_back(a);
    } else {
      Ref_Reflection f;
      for (std::size_t i = 0; i < 3; ++i) f.h[i] = num(1 + i);
      f.s2 = num(4);
      f.fp = {num(5), num(6)};
      f.fm = {num(7), num(8)};
      f.mean = num(9), f.phase = num(10);
      out.back().reflections.push_back(f);
    }
  }
  for (auto& s : out) {
    for (const auto& f : s.reflections) s.mean_f2 += f.mean;
    s.mean_f2 /= static_cast<double>(s.reflections.size());
  }
  return out;
}

inline const std::vector<Ref_Structure>& reference_structures() {
  static const std::vector<Ref_Structure> all = read_reference(std::string(TAVELOX_TEST_DATA) + "/sf_crystal_reference.tsv");
  return all;
}
inline const Ref_Structure& reference(const std::string& name) {
  for (const auto& s : reference_structures())
    if (s.name == name) return s;
  throw std::runtime_error("no reference structure " + name);
}

// Whether h is allowed by the lattice centring of the group symbol (the sum
// over the reduced operators times m holds for those reflections only).
inline bool lattice_allowed(const Ref_Structure& st, const std::array<double, 3>& h) {
  const int a = static_cast<int>(h[0]), b = static_cast<int>(h[1]), c = static_cast<int>(h[2]);
  switch (st.group[0]) {
    case 'I': return (a + b + c) % 2 == 0;
    case 'F': return ((a + b) % 2 == 0) && ((a + c) % 2 == 0);
    case 'R': return ((-a + b + c) % 3 + 3) % 3 == 0;
    case 'C': return (a + b) % 2 == 0;
    default: return true;
  }
}

struct Phase_Setup {
  int nsym = 0, cen = 1, nat = 0;
  double m = 1;
};

// The phase of the structure in pattern kPattern; cycle number bumped so
// that the per-phase gathering sees the new phase.
inline Phase_Setup set_up(const Ref_Structure& st, int reflections = 40) {
  auto& spg = codes::Phase_Areas(kPhase).Space_Group;
  tavelox::symmetry::Set_SpaceGroup(st.group, spg);
  Phase_Setup ps;
  // With the inversion off the origin its images are summed too.
  ps.nsym = spg.Centric_Code == 0 ? 2 * spg.Num_Reduced_Ops : spg.Num_Reduced_Ops;
  ps.cen = spg.Centric_Code == 2 ? 2 : 1;
  ps.m = (spg.Centric_Code == 2 ? 2 : 1) * spg.Num_Centring;
  ps.nat = static_cast<int>(st.atoms.size());
  auto& phase = job::Phase(kPhase);
  phase.Sym_Factor = static_cast<float>(ps.m);
  phase.Sym_Factor2 = static_cast<int>(ps.m * ps.m);
  phase.Nat = ps.nat;
  auto& t = job::Species_Table(kPattern);
  std::map<std::string, int> species;
  for (std::size_t i = 0; i < st.atoms.size(); ++i) {
    const Ref_Atom& a = st.atoms[i];
    if (!species.count(a.species)) {
      const int s = static_cast<int>(species.size()) + 1;
      species[a.species] = s;
      const auto si = static_cast<std::size_t>(s - 1);
      auto& rec = t.Species_Record[si];
      for (std::size_t j = 0; j < 9; ++j) rec[j] = static_cast<float>(a.coef[j]);
      rec[10] = static_cast<float>(a.coef[11]);
      t.Species_F_Prime[si] = static_cast<float>(a.coef[9]);
      t.Species_F_Double_Prime[si] = static_cast<float>(a.coef[10]);
    }
    t.Atom_Species[i] = species[a.species];
    auto& atom = job::Atom(static_cast<int>(i) + 1);
    atom.Label = a.label;
    atom.Species = a.species;
    for (std::size_t j = 0; j < 5; ++j) atom.P[j] = static_cast<float>(a.p[j]);
    bool aniso = false;
    for (std::size_t j = 0; j < 6; ++j) {
      atom.P[12 + j] = static_cast<float>(a.beta[j]);
      aniso = aniso || a.beta[j] != 0.0;
    }
    atom.N_t = aniso ? 2 : 0;
  }
  auto& arrays = job::Job().Arrays;
  const auto nr = static_cast<std::size_t>(reflections);
  arrays.ASFA.assign({nr, 3, 1}, 0, 0.0f);
  arrays.BSFA.assign({nr, 3, 1}, 0, 0.0f);
  arrays.FHASEN.assign({nr, 3, 1}, 0, 0.0f);
  job::Pattern(kPattern).Fou = 1;
  ++job::Job().Cycle.Cycle_Number;
  return ps;
}

inline float sf_float(const Phase_Setup& ps, const std::array<double, 3>& h, double s2, int k = 1) {
  float r = -1.0f;
  const std::array<float, 3> hf = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  Nuclear_SF_Crystal(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(s2), r);
  return r;
}
inline double sf_double(const Phase_Setup& ps, const std::array<double, 3>& h, double s2, std::span<double> deriv = {},
                        int k = 1) {
  double r = -1.0;
  Nuclear_SF_Crystal_dp(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, r, deriv);
  return r;
}

inline float stored_a(int k = 1) { return job::Job().Arrays.ASFA(static_cast<std::size_t>(k - 1), kPattern - 1); }
inline float stored_b(int k = 1) { return job::Job().Arrays.BSFA(static_cast<std::size_t>(k - 1), kPattern - 1); }
inline float stored_phase(int k = 1) {
  return job::Job().Arrays.FHASEN(static_cast<std::size_t>(k - 1), kPattern - 1);
}

// A refined item: atom (1-based global), item (1..64), its parameter number
// and multiplier (codes held decoded), and the power-of-two step by which
// the finite difference moves the parameter.
struct Refined {
  int atom = 1, item = 1, number = 1;
  float multiplier = 1.0f;
  float step = 1.0f / 1024.0f;
};

inline void number_items(const std::vector<Refined>& items) {
  for (const Refined& r : items) {
    auto& a = job::Atom(r.atom);
    a.N[static_cast<std::size_t>(r.item - 1)] = r.number;
    a.M[static_cast<std::size_t>(r.item - 1)] = r.multiplier;
  }
  auto& cycle = job::Job().Cycle;
  cycle.Derivative_Switch = true;
  cycle.No_Refined_Atoms_Flag[kPhase - 1] = false;
  ++cycle.Cycle_Number;
}

// Central difference of f by parameter k: every item numbered k moves by
// its multiplier times +-step (steps are powers of two, so the moves are
// exact in the single-precision items). Each evaluation is in a new cycle,
// so that per-cycle tables see the moved values.
inline double central_difference(const std::vector<Refined>& items, int k, const std::function<double()>& f) {
  float step = 0;
  std::vector<std::pair<float*, float>> moved;
  for (const Refined& r : items) {
    if (r.number != k) continue;
    step = r.step;
    moved.push_back({&job::Atom(r.atom).P[static_cast<std::size_t>(r.item - 1)], r.multiplier});
  }
  auto& cycle = job::Job().Cycle.Cycle_Number;
  std::vector<float> v0;
  for (auto& [p, m] : moved) v0.push_back(*p);
  for (std::size_t i = 0; i < moved.size(); ++i) *moved[i].first = v0[i] + moved[i].second * step;
  ++cycle;
  const double up = f();
  for (std::size_t i = 0; i < moved.size(); ++i) *moved[i].first = v0[i] - moved[i].second * step;
  ++cycle;
  const double down = f();
  for (std::size_t i = 0; i < moved.size(); ++i) *moved[i].first = v0[i];
  ++cycle;
  return (up - down) / (2.0 * static_cast<double>(step));
}

}  // namespace refine::scattering::test

#endif
