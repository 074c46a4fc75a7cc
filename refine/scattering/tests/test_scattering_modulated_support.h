// Test support of the modulated structure factor: the cctbx references of
// modulated_reference.tsv (supercell sums) and a job phase built from one of
// them (group, propagation vectors, deformation sets, cell, species, atoms
// with their waves).
#ifndef REFINE_SCATTERING_TESTS_TEST_SCATTERING_MODULATED_SUPPORT_H
#define REFINE_SCATTERING_TESTS_TEST_SCATTERING_MODULATED_SUPPORT_H

#include <array>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {

// Loads reference structures from a fixture table and writes one of them into the global job state
// that the structure factor routines read. The table is parsed once into nested records, a lookup
// by name hands out one structure, and the set-up copies its group, vectors, deformation sets,
// cell, species and atoms into phase kPhase and pattern kPattern. Vectors, sets, operators and
// atoms are numbered from 1 in the job and stored from 0 here. A test that edits the job
// afterwards has to raise the cycle number itself.
inline void set_vectors(const std::vector<std::array<float, 3>>& v, char marker = 'N') {
  auto& pc = job::Phase(kPhase);
  pc.Nvk = static_cast<int>(v.size());
  pc.Nvk_Negative = marker;
  for (std::size_t j = 0; j < v.size(); ++j)
    for (std::size_t c = 0; c < 3; ++c) codes::Vector(kPhase, static_cast<int>(j) + 1).K[c].Value = v[j][c];
}

// ---------------------------------------------------------------------------
// The cctbx references.
// ---------------------------------------------------------------------------
struct Mod_Wave {
  std::array<double, 7> p{};  // C(3), S(3), phi
  int set = 0, vector = 0;
};
// p holds x, y, z, Biso and occupancy. coef holds four pairs a, b of a exp(-b s^2), then the
// constant, f', f'' and one more number that goes to place 10 of the species record.
struct Mod_Atom {
  std::string label, species;
  std::array<double, 5> p{};
  std::array<double, 6> beta{};
  std::array<double, 12> coef{};
  std::vector<Mod_Wave> waves;
};
// fp and fm are F(h) and F(-h) without the multiplier; mean is the intensity the tests compare
// with, the average of the two squared moduli.
struct Mod_Reflection {
  std::array<double, 3> h{};
  double s2 = 0, mean = 0;
  std::complex<double> fp, fm;
};
struct Mod_Structure {
  std::string name, group, radiation;
  int cen = 1;
  std::array<double, 6> cell{};
  std::vector<std::array<double, 3>> vectors;
  std::vector<std::array<double, 4>> sets;  // operator, set, entry, phase
  std::vector<Mod_Atom> atoms;
  std::vector<Mod_Reflection> reflections;
  double mean_f2 = 0;
};

// Rows belong to the last structure row read, and a wave row to the last atom row, so the order of
// the table matters: a structure has to come before its other rows.
inline const std::vector<Mod_Structure>& mod_references() {
  static const std::vector<Mod_Structure> all = [] {
    std::vector<Mod_Structure> out;
    for (const auto& r : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) +
                                                                   "/modulated_reference.tsv")) {
      auto num = [&](std::size_t i) { return std::stod(r[i]); };
      if (r[0] == "structure") {
        Mod_Structure s;
        s.name = r[1], s.group = r[2], s.cen = std::stoi(r[3]), s.radiation = r[4];
        for (std::size_t i = 0; i < 6; ++i) s.cell[i] = num(5 + i);
        out.push_back(s);
      } else if (r[0] == "vector") {
        out.back().vectors.push_back({num(1), num(2), num(3)});
      } else if (r[0] == "set") {
        out.back().sets.push_back({num(1), num(2), num(3), num(4)});
      } else if (r[0] == "atom") {
        Mod_Atom a;
        a.label = r[1], a.species = r[2];
        for (std::size_t i = 0; i < 5; ++i) a.p[i] = num(3 + i);
        for (std::size_t i = 0; i < 6; ++i) a.beta[i] = num(8 + i);
        for (std::size_t i = 0; i < 12; ++i) a.coef[i] = num(14 + i);
        out.back().atoms.push_back(a);
      } else if (r[0] == "wave") {
        Mod_Wave w;
        for (std::size_t i = 0; i < 7; ++i) w.p[i] = num(1 + i);
        w.set = std::stoi(r[8]), w.vector = std::stoi(r[9]);
        out.back().atoms.back().waves.push_back(w);
      } else {
        // Any tag not matched above is read as a reflection.
        Mod_Reflection f;
        for (std::size_t i = 0; i < 3; ++i) f.h[i] = num(1 + i);
        f.s2 = num(4);
        f.fp = {num(5), num(6)};
        f.fm = {num(7), num(8)};
        f.mean = num(9);
        out.back().reflections.push_back(f);
      }
    }
    // The mean intensity sets the tolerances for weak reflections. It needs at least one
    // reflection per structure, or the division is 0 / 0.
    for (auto& s : out) {
      for (const auto& f : s.reflections) s.mean_f2 += f.mean;
      s.mean_f2 /= static_cast<double>(s.reflections.size());
    }
    return out;
  }();
  return all;
}
inline const Mod_Structure& mod_reference(const std::string& name) {
  for (const auto& s : mod_references())
    if (s.name == name) return s;
  throw std::runtime_error("no modulated reference " + name);
}

// The modulated phase of a reference: group, vectors, deformation sets,
// cell, species and atoms with their waves.
inline Phase_Setup set_up_modulated(const Mod_Structure& st) {
  auto& spg = codes::Phase_Areas(kPhase).Space_Group;
  tavelox::symmetry::Set_SpaceGroup(st.group, spg);
  Phase_Setup ps;
  ps.nsym = spg.Num_Reduced_Ops;
  ps.cen = st.cen;
  ps.nat = static_cast<int>(st.atoms.size());
  auto& pc = job::Phase(kPhase);
  pc.Jbt = 15;
  pc.Nat = ps.nat;
  std::vector<std::array<float, 3>> v;
  for (const auto& k : st.vectors) v.push_back({static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2])});
  set_vectors(v);
  auto& sd = job::Job().Phase_Areas.Symmetry[kPhase - 1];
  // Fresh operator entries clear the deformation sets of an earlier set-up; only the pairs of
  // operator and set listed in the reference are filled again.
  sd.Ops.assign(static_cast<std::size_t>(ps.nsym), job::Operator_Entry{});
  for (const auto& s : st.sets) {
    auto& e = sd.Ops[static_cast<std::size_t>(s[0]) - 1];
    e.Dep_Rot_Index[static_cast<std::size_t>(s[1]) - 1] = static_cast<int>(s[2]);
    e.Dep_Phase[static_cast<std::size_t>(s[1]) - 1] = static_cast<float>(s[3]);
  }
  pc.DepMat = 2;
  auto& cells = job::Microstructure(kPhase).Phase_Cell_Table[kPattern - 1];
  for (std::size_t i = 0; i < 6; ++i) cells[i] = static_cast<float>(st.cell[i]);
  auto& t = job::Species_Table(kPattern);
  for (std::size_t i = 0; i < st.atoms.size(); ++i) {
    const Mod_Atom& a = st.atoms[i];
    const auto si = i;  // one row per atom
    auto& rec = t.Species_Record[si];
    rec = {};
    // Places 0 to 8 take the pairs and the constant. Place 9 stays 0, since f' goes to its own
    // array below.
    for (std::size_t j = 0; j < 9; ++j) rec[j] = static_cast<float>(a.coef[j]);
    rec[10] = static_cast<float>(a.coef[11]);
    t.Species_F_Prime[si] = static_cast<float>(a.coef[9]);
    t.Species_F_Double_Prime[si] = static_cast<float>(a.coef[10]);
    t.Atom_Species[i] = static_cast<int>(i) + 1;
    auto& atom = job::Atom(static_cast<int>(i) + 1);
    atom.Label = a.label;
    atom.Species = a.species;
    for (std::size_t j = 0; j < 5; ++j) atom.P[j] = static_cast<float>(a.p[j]);
    // One nonzero beta is enough to mark the atom anisotropic, which is N_t 2.
    bool aniso = false;
    for (std::size_t j = 0; j < 6; ++j) {
      atom.P[12 + j] = static_cast<float>(a.beta[j]);
      aniso = aniso || a.beta[j] != 0.0;
    }
    atom.N_t = aniso ? 2 : 0;
    atom.Nki = static_cast<int>(a.waves.size());
    for (std::size_t j = 0; j < a.waves.size(); ++j) {
      // Seven items per wave from item 19 on: the phase of the second wave (j = 1, q = 6) is
      // P[31], item 32.
      for (std::size_t q = 0; q < 7; ++q) atom.P[18 + 7 * j + q] = static_cast<float>(a.waves[j].p[q]);
      atom.Dep[j] = a.waves[j].set;
      atom.Dvek[j] = a.waves[j].vector;
    }
  }
  auto& arrays = job::Job().Arrays;
  arrays.ASFA.assign({4, 3, 1}, 0, 0.0f);
  arrays.BSFA.assign({4, 3, 1}, 0, 0.0f);
  arrays.FHASEN.assign({4, 3, 1}, 0, 0.0f);
  job::Pattern(kPattern).Fou = 1;
  // A new cycle number makes the routines take up the changed atoms instead of values kept from
  // the cycle before.
  ++job::Job().Cycle.Cycle_Number;
  return ps;
}

}  // namespace refine::scattering::test

#endif
