// Test support of the rigid-body structure factor: the cctbx references of
// rigid_sf_reference.tsv (atom lines as the control file gives them, TLS
// values, F(h) and F(-h)), a job phase built from one of them, and central
// differences of a parameter through set-up and structure factor.
#ifndef REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_RIGID_SUPPORT_H
#define REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_RIGID_SUPPORT_H

#include <array>
#include <complex>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::reflections::test {

// The module as at program start, except that the orientation file counts as
// written: tests that want it clear the mark (and name a directory for it).
inline void reset_rigid_state() {
  // The reset comes first, so it cannot undo the mark set after it.
  Reset_Rigid_Body_State();
  Rigid_Group_Data().Orientation_Written = true;
}
// An inline variable is initialised once for the whole program, so the reset is registered once
// however many test sources include this header. Tests that loop over several structures call the
// function themselves between them.
inline const bool kRigidResetRegistered = tavelox::test_support::register_reset(&reset_rigid_state);

inline constexpr int kRigidPattern = 1;
inline constexpr int kRigidPhase = 1;

// One atom line: kind is copied to Mag, nt to N_t and p to the first 18 parameters. coef holds
// four Gaussian pairs, the constant, f', f'' and Z, in that order. frac is the independently
// computed position that the set-up has to reproduce.
struct Rigid_Ref_Atom {
  std::string label, species;
  int kind = 0, nt = 0;
  std::array<double, 18> p{};
  std::array<double, 12> coef{};
  std::array<double, 3> frac{};
};
// fp and fm are F(h) and F(-h), phase is in radians. mean is the intensity the powder-type calls
// are compared with, while the single-crystal test uses the squared modulus of fp instead.
struct Rigid_Ref_Reflection {
  std::array<double, 3> h{};
  double s2 = 0;
  std::complex<double> fp, fm;
  double mean = 0, phase = 0;
};
// tls runs T11, T22, T33, T12, T13, T23, the same six for L, then S11, S22, S33, S12, S13, S23,
// S21, S31, S32, matching the consecutive phase slots it is copied to.
struct Rigid_Ref_Structure {
  std::string name, group, radiation;
  std::array<double, 6> cell{};
  std::vector<Rigid_Ref_Atom> atoms;
  std::array<double, 21> tls{};
  std::vector<Rigid_Ref_Reflection> reflections;
};

// The table is parsed on first use and kept until the program ends, so references to its
// structures stay valid across tests.
inline const std::vector<Rigid_Ref_Structure>& rigid_references() {
  static const std::vector<Rigid_Ref_Structure> all = [] {
    const auto rows = tavelox::test_support::read_fixture_rows(kData + "/rigid_sf_reference.tsv");
    std::vector<Rigid_Ref_Structure> out;
    for (const auto& r : rows) {
      auto num = [&](std::size_t i) { return std::stod(r[i]); };
      // A structure row has to precede its atom, tls and reflection rows, because those are added
      // to the last structure read.
      if (r[0] == "structure") {
        Rigid_Ref_Structure s;
        s.name = r[1], s.group = r[2], s.radiation = r[3];
        for (std::size_t i = 0; i < 6; ++i) s.cell[i] = num(4 + i);
        out.push_back(s);
      } else if (r[0] == "atom") {
        Rigid_Ref_Atom a;
        a.label = r[1], a.species = r[2];
        a.kind = std::stoi(r[3]), a.nt = std::stoi(r[4]);
        // Columns 5 to 22 are the parameters, 23 to 34 the coefficients and 35 to 37 the expected
        // position.
        for (std::size_t i = 0; i < 18; ++i) a.p[i] = num(5 + i);
        for (std::size_t i = 0; i < 12; ++i) a.coef[i] = num(23 + i);
        for (std::size_t i = 0; i < 3; ++i) a.frac[i] = num(35 + i);
        out.back().atoms.push_back(a);
      } else if (r[0] == "tls") {
        for (std::size_t i = 0; i < 21; ++i) out.back().tls[i] = num(1 + i);
      } else {
        // Any tag other than the three above is read as a reflection.
        Rigid_Ref_Reflection f;
        for (std::size_t i = 0; i < 3; ++i) f.h[i] = num(1 + i);
        f.s2 = num(4);
        f.fp = {num(5), num(6)};
        f.fm = {num(7), num(8)};
        f.mean = num(9), f.phase = num(10);
        out.back().reflections.push_back(f);
      }
    }
    return out;
  }();
  return all;
}
inline const Rigid_Ref_Structure& rigid_reference(const std::string& name) {
  for (const auto& s : rigid_references())
    if (s.name == name) return s;
  throw std::runtime_error("no reference structure " + name);
}

// The symmetry and atom counts handed unchanged to each structure-factor call; a test that adds an
// atom has to raise na here as well as Nat of the phase.
struct Rigid_Phase {
  int ns = 0, cen = 1, na = 0;
  double m = 1;
};

// The phase of the structure in pattern 1 (cell with x along a, as the
// refinement builds it); the first `count` atoms of the reference (all: -1).
inline Rigid_Phase set_up_rigid(const Rigid_Ref_Structure& st, int count = -1, int reflections = 40) {
  auto& pa = codes::Phase_Areas(kRigidPhase);
  tavelox::symmetry::Set_SpaceGroup(st.group, pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({static_cast<float>(st.cell[0]), static_cast<float>(st.cell[1]),
                                static_cast<float>(st.cell[2])},
                               {static_cast<float>(st.cell[3]), static_cast<float>(st.cell[4]),
                                static_cast<float>(st.cell[5])},
                               pa.Cell, "A");
  Rigid_Phase ps;
  const auto& spg = pa.Space_Group;
  // With two reduced operators and one centring, Centric_Code 2 gives ns = 2, cen = 2, m = 2 and a
  // squared factor of 4; Centric_Code 0 gives ns = 4, cen = 1, m = 1.
  ps.ns = spg.Centric_Code == 0 ? 2 * spg.Num_Reduced_Ops : spg.Num_Reduced_Ops;
  ps.cen = spg.Centric_Code == 2 ? 2 : 1;
  ps.m = (spg.Centric_Code == 2 ? 2 : 1) * spg.Num_Centring;
  // A count given by the caller must not exceed the atoms of the reference, since the loop below
  // indexes them without a check.
  ps.na = count < 0 ? static_cast<int>(st.atoms.size()) : count;
  auto& phase = job::Phase(kRigidPhase);
  phase.Sym_Factor = static_cast<float>(ps.m);
  phase.Sym_Factor2 = static_cast<int>(ps.m * ps.m);
  phase.Nat = ps.na;
  phase.Jbt = 4;
  job::Job().Control.Nph = 1;
  auto& t = job::Species_Table(kRigidPattern);
  std::map<std::string, int> species;
  for (int i = 0; i < ps.na; ++i) {
    const Rigid_Ref_Atom& a = st.atoms[static_cast<std::size_t>(i)];
    if (!species.count(a.species)) {
      // Species are numbered from 1 in order of first appearance, as index 0 means no scattering
      // factor: C, O, C become 1, 2, 1. The number is taken before the insertion, which enlarges
      // the map.
      const int s = static_cast<int>(species.size()) + 1;
      species[a.species] = s;
      const auto si = static_cast<std::size_t>(s - 1);
      for (std::size_t j = 0; j < 9; ++j) t.Species_Record[si][j] = static_cast<float>(a.coef[j]);
      // Z goes to element 10, not 9; element 9 is left untouched, and f' and f'' have tables of
      // their own.
      t.Species_Record[si][10] = static_cast<float>(a.coef[11]);
      t.Species_F_Prime[si] = static_cast<float>(a.coef[9]);
      t.Species_F_Double_Prime[si] = static_cast<float>(a.coef[10]);
    }
    t.Atom_Species[static_cast<std::size_t>(i)] = species[a.species];
    auto& atom = job::Atom(i + 1);
    atom.Label = a.label;
    atom.Species = a.species;
    // Narrowing to float here limits the agreement even of the double-precision routine with the
    // reference.
    for (std::size_t j = 0; j < 18; ++j) atom.P[j] = static_cast<float>(a.p[j]);
    atom.Mag = a.kind;
    atom.N_t = a.nt;
  }
  for (int q = 0; q < 21; ++q) job::Job().Phase_Parameters.slot(kRigidPhase, kRigidPattern, kTlsSlotBase + 1 + q).Value =
      static_cast<float>(st.tls[static_cast<std::size_t>(q)]);
  auto& arrays = job::Job().Arrays;
  const auto nr = static_cast<std::size_t>(reflections);
  arrays.ASFA.assign({nr, 1, 1}, 0, 0.0f);
  arrays.BSFA.assign({nr, 1, 1}, 0, 0.0f);
  arrays.FHASEN.assign({nr, 1, 1}, 0, 0.0f);
  job::Pattern(kRigidPattern).Fou = 1;
  job::Phase_Pattern(kRigidPhase, kRigidPattern).Jtyp = st.radiation == "neutron" ? 1 : 0;
  // A new cycle number makes the next call set the phase up afresh. Values a test changes before
  // that first call are therefore still picked up.
  ++job::Job().Cycle.Cycle_Number;
  return ps;
}

inline float rigid_float(const Rigid_Phase& ps, const std::array<double, 3>& h, double s2, int k = 1) {
  // The result is a squared magnitude, so a negative start value exposes a call that left it
  // unwritten.
  float r = -1.0f;
  const std::array<float, 3> hf = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  // The cycle number is not advanced here: repeated calls share one set-up, and a test that alters
  // parameters in between must advance it.
  Nuclear_SF_Rigid_Body(kRigidPattern, k, kRigidPhase, ps.ns, ps.na, 0, ps.cen, hf, static_cast<float>(s2), r);
  return r;
}
inline float rigid_sa(const Rigid_Phase& ps, const std::array<double, 3>& h, double s2, int k = 1) {
  float r = -1.0f;
  const std::array<float, 3> hf = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  Nuclear_SF_Rigid_Body_SA(kRigidPattern, k, kRigidPhase, ps.ns, ps.na, 0, ps.cen, hf, static_cast<float>(s2), r);
  return r;
}
inline double rigid_double(const Rigid_Phase& ps, const std::array<double, 3>& h, double s2,
                           std::span<double> deriv = {}, int k = 1) {
  double r = -1.0;
  // The derivative of parameter n lands in element n - 1, so a non-empty span must reach the
  // highest number in use.
  Nuclear_SF_Rigid_Body_dp(kRigidPattern, k, kRigidPhase, ps.ns, ps.na, 0, ps.cen, h, s2, r, deriv);
  return r;
}
// k is the 1-based reflection number given to the preceding call, stored at index k - 1.
inline float rigid_stored_a(int k = 1) { return job::Job().Arrays.ASFA(static_cast<std::size_t>(k - 1), 0); }
inline float rigid_stored_b(int k = 1) { return job::Job().Arrays.BSFA(static_cast<std::size_t>(k - 1), 0); }

// An item refined: atom (global) and slot, or a TLS slot (atom 0, slot = the
// phase slot); its number, multiplier and power-of-two step.
struct Rigid_Item {
  int atom = 0, slot = 0, number = 1;
  float multiplier = 1.0f;
  float step = 1.0f / 1024.0f;
};

inline float& rigid_value(const Rigid_Item& r) {
  if (r.atom == 0) return job::Job().Phase_Parameters.slot(kRigidPhase, kRigidPattern, r.slot).Value;
  // Slots count from 1, so slot 4 is P[3].
  return job::Atom(r.atom).P[static_cast<std::size_t>(r.slot - 1)];
}

// Numbers from an earlier call are not cleared; only the listed items are overwritten.
inline void number_rigid_items(const std::vector<Rigid_Item>& items) {
  for (const Rigid_Item& r : items) {
    if (r.atom == 0) {
      auto& s = job::Job().Phase_Parameters.slot(kRigidPhase, kRigidPattern, r.slot);
      s.Number = r.number;
      s.Multiplier = r.multiplier;
    } else {
      auto& a = job::Atom(r.atom);
      a.N[static_cast<std::size_t>(r.slot - 1)] = r.number;
      a.M[static_cast<std::size_t>(r.slot - 1)] = r.multiplier;
    }
  }
  auto& cycle = job::Job().Cycle;
  cycle.Derivative_Switch = true;
  cycle.No_Refined_Atoms_Flag[kRigidPhase - 1] = false;
  // The new cycle makes the set-up run again with the numbering and derivative switch in place.
  ++cycle.Cycle_Number;
}

// Central difference by parameter k: every item numbered k moves by its
// multiplier times +-step; each evaluation in a new cycle so that the set-up
// runs on the moved values (it rewrites the positions and S22 each time).
inline double rigid_central_difference(const std::vector<Rigid_Item>& items, int k, const std::function<double()>& f) {
  float step = 0;
  std::vector<std::pair<float*, float>> moved;
  for (const Rigid_Item& r : items) {
    if (r.number != k) continue;
    // Items sharing a number must share a step, as the last one read serves for all. At least one
    // item must carry k, or the divisor at the end is zero.
    step = r.step;
    moved.push_back({&rigid_value(r), r.multiplier});
  }
  auto& cycle = job::Job().Cycle.Cycle_Number;
  std::vector<float> v0;
  // The starting values are kept so that both moves begin from them and the final restore is
  // exact, free of rounding from adding and subtracting steps.
  for (auto& [p, m] : moved) v0.push_back(*p);
  // For multiplier -2 and step 1/65536 the value first moves by -2/65536, then by +2/65536.
  // Dividing by 2/65536 leaves the factor -2 in the quotient, as in the analytic derivative by the
  // parameter.
  for (std::size_t i = 0; i < moved.size(); ++i) *moved[i].first = v0[i] + moved[i].second * step;
  ++cycle;
  const double up = f();
  for (std::size_t i = 0; i < moved.size(); ++i) *moved[i].first = v0[i] - moved[i].second * step;
  ++cycle;
  const double down = f();
  for (std::size_t i = 0; i < moved.size(); ++i) *moved[i].first = v0[i];
  // Without this, a later call would reuse the set-up made from the downward-shifted values.
  ++cycle;
  return (up - down) / (2.0 * static_cast<double>(step));
}

}  // namespace refine::reflections::test

#endif
