// The combined cost of the annealing: configuration to atoms, full or
// incremental refresh of the structure factors, restraints and neighbour
// lists, the terms of the twelve slots and their weighted sum.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "optimise/cost/cost.h"
#include "optimise/cost/cost_internal.h"
#include "optimise/refcodes/refcodes.h"
#include "structure_factors/sfac.h"
#include "structure_factors/sfac_internal.h"

namespace tavelox::cost {

namespace {

// Which atoms each parameter moves: a position code refreshes the atom's
// phase terms, an occupancy, Biso or U code its thermal terms. Built once per
// set-up; the scratch lists have fixed room so that no call allocates.
constexpr int kMax_Incremental_Atoms = 2;

// A link ties a refinable parameter to an atom. With thermal false a position code matched; with
// thermal true an occupancy, Biso or U code did.
struct Link {
  int atom;  // 1-based
  bool thermal;
};

// The state that evaluations hand on to each other. Set_Cost_Structure and Combined_Cost must run
// on the same thread, because this record is thread-local: with an empty link_start the parameter
// loop has a negative bound and reads nothing.
struct Cost_Work {
  // False until the first full evaluation after a set-up. An incremental step only refreshes parts
  // of earlier results, so it is not allowed before that.
  bool primed = false;
  // Offsets into links: parameter i (0-based) owns the entries from link_start[i] up to, but not
  // including, link_start[i + 1]. With two, zero and one links the offsets are 0, 2, 2, 3.
  std::vector<int> link_start;  // (Refinable_Count + 1)
  std::vector<Link> links;
  // The first n_touched entries of touched, moved and heated are valid and share one index. An
  // atom can be both moved and heated.
  int n_touched = 0;
  std::array<int, kMax_Incremental_Atoms> touched{};
  std::array<bool, kMax_Incremental_Atoms> moved{};
  std::array<bool, kMax_Incremental_Atoms> heated{};
  std::array<int, kMax_Incremental_Atoms> co_list{};
  std::array<int, kMax_Incremental_Atoms> th_list{};
};

thread_local Cost_Work work;

// Links are first gathered per parameter, then flattened into one array with offsets, so that
// touch walks a contiguous range without allocating. It must run again whenever the codes of the
// atoms or the number of parameters change.
void build_links(const atoms::Atom_List_Type& atoms) {
  const int n = std::max(0, std::min(refcodes::Refinable_Count, static_cast<int>(refcodes::Param_Value.size())));
  std::vector<std::vector<Link>> per(static_cast<std::size_t>(n));
  auto add = [&](int code, int atom, bool thermal) {
    // Codes count from 1. A code of 0 or less, or one beyond the parameter count, gets no link.
    if (code < 1 || code > n) return;
    auto& v = per[static_cast<std::size_t>(code - 1)];
    // One parameter may drive several coordinates of the same atom, as x and y on a diagonal; that
    // gives a single link. The same atom with the other thermal flag is kept as a second link.
    for (const auto& l : v)
      if (l.atom == atom && l.thermal == thermal) return;
    v.push_back({atom, thermal});
  };
  for (int j = 0; j < detail::atom_count(atoms); ++j) {
    const auto& a = atoms.Atom[static_cast<std::size_t>(j)];
    for (int c : a.X_Code) add(c, j + 1, false);
    add(a.Occ_Code, j + 1, true);
    add(a.Biso_Code, j + 1, true);
    for (int c : a.U_Code) add(c, j + 1, true);
  }
  work.link_start.assign(static_cast<std::size_t>(n) + 1, 0);
  work.links.clear();
  for (int i = 0; i < n; ++i) {
    work.link_start[static_cast<std::size_t>(i)] = static_cast<int>(work.links.size());
    for (const auto& l : per[static_cast<std::size_t>(i)]) work.links.push_back(l);
  }
  // The closing offset lets the last parameter be read like the others, through link_start[i + 1].
  work.link_start[static_cast<std::size_t>(n)] = static_cast<int>(work.links.size());
}

// Adds the atoms that parameter i (0-based) moves; false when more atoms
// change than an incremental step refreshes.
bool touch(int i) {
  // Requires i + 1 to be a valid index of link_start; Combined_Cost bounds its loop by the size of
  // that array.
  for (int k = work.link_start[static_cast<std::size_t>(i)]; k < work.link_start[static_cast<std::size_t>(i) + 1]; ++k) {
    const Link& l = work.links[static_cast<std::size_t>(k)];
    int slot = -1;
    for (int t = 0; t < work.n_touched; ++t)
      if (work.touched[static_cast<std::size_t>(t)] == l.atom) slot = t;
    if (slot < 0) {
      // A third distinct atom ends the collection. The list then holds only part of the change,
      // which does no harm because the caller falls back to a full evaluation.
      if (work.n_touched == kMax_Incremental_Atoms) return false;
      slot = work.n_touched++;
      work.touched[static_cast<std::size_t>(slot)] = l.atom;
      work.moved[static_cast<std::size_t>(slot)] = false;
      work.heated[static_cast<std::size_t>(slot)] = false;
    }
    (l.thermal ? work.heated : work.moved)[static_cast<std::size_t>(slot)] = true;
  }
  return true;
}

// Slots 0, 1 and 7 compare structure factors directly, and 10 and 11 go through the profile. A new
// slot that reads Fc must be added here, or its term would be formed from values that were not
// refreshed.
bool sf_slot_active() {
  const auto& a = Cost_Settings.Cost_Active;
  return a[0] != 0 || a[1] != 0 || a[7] != 0 || a[10] != 0 || a[11] != 0;
}

// Slots 5, 6, 8 and 9 depend on the neighbour lists, which are left alone when none of these is
// active.
bool neighbour_slot_active() {
  const auto& a = Cost_Settings.Cost_Active;
  return a[5] != 0 || a[6] != 0 || a[8] != 0 || a[9] != 0;
}

// The phases of one atom under every operator of one reflection, then their
// cosines and sines: a loop over the operators that vectorises, each term
// formed exactly as the structure-factor module forms it (same phase, same
// cosine and sine, no FMA), so that the sums below equal those of a full
// evaluation bit for bit.
__attribute__((target_clones("avx2", "default"))) void operator_terms(const Vec3<int>* hr, const float* htr, int p,
                                                                      float x, float y, float z, float* c,
                                                                      float* s) noexcept {
  // The cosines and sines go to c and s unsummed; the caller adds them up in double, in operator
  // order.
  for (int k = 0; k < p; ++k) {
    const float arg = static_cast<float>(hr[k][0]) * x + static_cast<float>(hr[k][1]) * y +
                      static_cast<float>(hr[k][2]) * z + htr[k];
    const auto phi = static_cast<float>(static_cast<double>(arg) * structure_factors::detail::kTwoPi);
    structure_factors::detail::cos_sin(phi, c[k], s[k]);
  }
}

// Room of the stack arrays for one reflection's operators. A structure with more reduced operators
// is turned away before anything is written.
constexpr int kMax_Reduced_Ops = 192;

// The cheap way of the incremental step for isotropic atoms: their cosine and
// sine sums (moved atoms) and occupancy-temperature factors (heated atoms) are
// refreshed in the module's tables, then every reflection is summed once.
// False (nothing done) when the tables do not fit the structure or an atom is
// anisotropic; the caller then goes through Modify_SF_Tables.
bool refresh_tables_in_place() {
  auto& cs = Cost_Structure;
  auto& d = structure_factors::Sfac_Data();
  const atoms::Atom_List_Type& atm = *cs.Atoms;
  const reflections::Reflection_List_Type& reflex = *cs.Reflections;
  const int n = detail::atom_count(atm);
  const int m = std::clamp(reflex.NRef, 0, static_cast<int>(reflex.Ref.size()));
  const int p = structure_factors::detail::operator_count(*cs.SpG);
  // The tables are indexed by atom, reflection and operator counts, so all three must equal those
  // of the present structure, or the offsets below would hit the wrong entries.
  if (!d.List_Tables_Ready || d.N != n || d.M != m || d.P != p || p > kMax_Reduced_Ops) return false;
  // All atoms are checked before the first is refreshed. A refusal halfway would leave the tables
  // partly updated for the fallback route.
  for (int t = 0; t < work.n_touched; ++t) {
    const int j = work.touched[static_cast<std::size_t>(t)] - 1;
    if (j < 0 || j >= n || structure_factors::detail::is_aniso(atm.Atom[static_cast<std::size_t>(j)])) return false;
  }
  // An empty radiation setting counts as X-rays here; otherwise only the first letter matters, in
  // either case.
  const char rad = Cost_Settings.Radiation.empty() ? 'X' : Cost_Settings.Radiation[0];
  if (rad != 'N' && rad != 'n' && rad != 'X' && rad != 'x' && rad != 'E' && rad != 'e') return false;
  const int code = cs.SpG->Centric_Code;
  std::array<float, kMax_Reduced_Ops> c{}, s{};
  for (int t = 0; t < work.n_touched; ++t) {
    const auto u = static_cast<std::size_t>(t);
    const auto j = static_cast<std::size_t>(work.touched[u] - 1);
    const atoms::Atom_Type& a = atm.Atom[j];
    if (work.moved[u]) {
      for (int r = 0; r < m; ++r) {
        // HR and HTR hold p operators per reflection, one reflection after the other, so
        // reflection r starts at r * p.
        const std::size_t o = static_cast<std::size_t>(r) * static_cast<std::size_t>(p);
        operator_terms(d.HR.data() + o, d.HTR.data() + o, p, a.X[0], a.X[1], a.X[2], c.data(), s.data());
        // The sums run in double and are rounded to float once, on storing; summing in float could
        // change the last bits against a full evaluation.
        double sc = 0.0, ss = 0.0;
        for (int k = 0; k < p; ++k) {
          sc += static_cast<double>(c[static_cast<std::size_t>(k)]);
          ss += static_cast<double>(s[static_cast<std::size_t>(k)]);
        }
        // Aj, Bj and Occ_DW_Table hold n atoms per reflection. With n = 10, atom index 4 of
        // reflection index 3 sits at 3 * 10 + 4 = 34.
        const std::size_t e = static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + j;
        d.Aj[e] = static_cast<float>(sc);
        // For centric code 2 the sine sum is stored as exactly zero, not as the rounding residue
        // of the operator loop.
        d.Bj[e] = code == 2 ? 0.0f : static_cast<float>(ss);
      }
    }
    if (work.heated[u]) {
      for (int r = 0; r < m; ++r) {
        const float sr = reflex.Ref[static_cast<std::size_t>(r)].S;
        // Occupancy times the isotropic temperature factor: Occ 0.5, Biso 1.0 and S 0.5 give 0.5 *
        // exp(-0.25), about 0.389. Positions do not enter, so a purely moved atom skips this.
        d.Occ_DW_Table[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + j] =
            a.Occ * std::exp(-a.Biso * (sr * sr));
      }
    }
  }
  // The summation comes after the loop over the atoms, so two touched atoms cost one pass over the
  // reflections instead of two.
  if (rad == 'N' || rad == 'n') {
    structure_factors::Sum_SF_List_Neutron(*cs.Reflections, atm, code);
  } else {
    structure_factors::Sum_SF_List_Xray(*cs.Reflections, atm, code);
  }
  return true;
}

// Needs the atoms already updated from the parameters. The function shares its name with the
// module's namespace; a name before :: is looked up among namespaces and types only, so the
// qualified calls inside still reach the module.
void structure_factors(bool incremental) {
  auto& cs = Cost_Structure;
  const auto& s = Cost_Settings;
  if (!incremental) {
    structure_factors::Compute_SF_Of_List(*cs.Atoms, *cs.SpG, *cs.Reflections, s.Radiation, s.Wavelength);
    return;
  }
  if (refresh_tables_in_place()) return;
  // The fallback route sorts the touched atoms into a position list and a thermal list; an atom
  // that is both moved and heated goes into both.
  int nco = 0, nth = 0;
  for (int t = 0; t < work.n_touched; ++t) {
    const auto u = static_cast<std::size_t>(t);
    if (work.moved[u]) work.co_list[static_cast<std::size_t>(nco++)] = work.touched[u];
    if (work.heated[u]) work.th_list[static_cast<std::size_t>(nth++)] = work.touched[u];
  }
  if (nco > 0) {
    structure_factors::Modify_SF_Tables(*cs.Reflections, *cs.Atoms, *cs.SpG, work.co_list, nco, "CO", s.Radiation);
  }
  if (nth > 0) {
    structure_factors::Modify_SF_Tables(*cs.Reflections, *cs.Atoms, *cs.SpG, work.th_list, nth, "TH", s.Radiation);
  }
}

void neighbours(bool incremental) {
  auto& cs = Cost_Structure;
  const auto& s = Cost_Settings;
  if (!incremental) {
    geometry::Coordination_Within_Cutoff(s.Max_Coordination, s.Max_Distance, *cs.Cell, *cs.SpG, *cs.Atoms);
    return;
  }
  // Only moved atoms need new neighbours, since occupancy and temperature factors change no
  // distance. The stored atom numbers count from 1 and the geometry call is given the index from
  // 0, hence the minus one.
  for (int t = 0; t < work.n_touched; ++t) {
    if (!work.moved[static_cast<std::size_t>(t)]) continue;
    geometry::Coordination_Of_Atom_Cutoff(work.touched[static_cast<std::size_t>(t)] - 1, s.Max_Coordination,
                                          s.Max_Distance, *cs.Cell, *cs.SpG, *cs.Atoms);
  }
}

// Calculated coordination numbers of the configuration's atoms from the
// current neighbour lists, by the bond rule of the bond-valence sums:
// neighbours of opposite charge within (r_i + r_j)(1 + f), each counted with
// its occupation weight Var_Free(1).
void coordination_numbers() {
  auto& conf = Bond_Valence_Config;
  const auto& ci = geometry::Coordination_Info;
  // Tol is a percentage: 25 becomes 0.25, while a value of 0.001 or less selects the default of
  // 0.2. With radii 1.0 and 1.5 the default limit is 2.5 * 1.2 = 3.0.
  const float tol = conf.Tol <= 0.001f ? 0.2f : conf.Tol / 100.0f;
  const int n = std::min({conf.Natoms, static_cast<int>(conf.Atom.size()), ci.Atom_Count,
                          static_cast<int>(ci.Neighbour_Count.size())});
  // Ind_Aux[0] is a 1-based index into the radius table. An index outside the table gives radius
  // 0, so the partner's radius alone sets the limit.
  auto radius = [&](const atoms::Atom_Type& a) {
    const int k = a.Ind_Aux[0] - 1;
    return k >= 0 && k < static_cast<int>(conf.Radius.size()) ? conf.Radius[static_cast<std::size_t>(k)] : 0.0f;
  };
  for (int i = 0; i < n; ++i) {
    auto& ai = conf.Atom[static_cast<std::size_t>(i)];
    double c = 0.0;
    // The count is clipped to the columns of the table, so a larger count cannot read past the
    // row.
    const int nn = std::min(ci.Neighbour_Count[static_cast<std::size_t>(i)], static_cast<int>(ci.Neighbour_Atom.cols()));
    for (int k = 0; k < nn; ++k) {
      const int j = ci.Neighbour_Atom(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
      if (j < 0 || j >= static_cast<int>(conf.Atom.size())) continue;
      const auto& aj = conf.Atom[static_cast<std::size_t>(j)];
      // Only a negative product means opposite charges; like charges and neutral atoms are passed
      // over.
      if (ai.Charge * aj.Charge >= 0.0f) continue;
      const float d = ci.Neighbour_Distance(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
      if (d <= (radius(ai) + radius(aj)) * (1.0f + tol)) c += aj.Var_Free[0];
    }
    // Var_Free[2] takes the calculated number, which Coordination_Cost compares with the wanted
    // one in Var_Free[3].
    ai.Var_Free[2] = static_cast<float>(c);
  }
}

// Brings the calculated sum to the observed one: 500 observed against 250 calculated gives 2. A
// sum of 1e-7 or less, as when all Fc vanish, gives 1 instead of a division by nearly zero.
float scale_of(double s) {
  return s > 1.0e-7 ? static_cast<float>(Observation_Data.Sum_Observed / s) : 1.0f;
}

// Expresses a sum of deviations as a percentage of the observed sum: 5 against 200 gives 2.5.
// Without observations the term is 0.
float relative(double sum) {
  const float so = Observation_Data.Sum_Observed;
  return so != 0.0f ? static_cast<float>(100.0 * sum / so) : 0.0f;
}

void set_cost_error(std::string text) {
  Cost_Settings.Cost_Error = true;
  Cost_Settings.Cost_Error_Text = std::move(text);
}

// Stops at the first restraint whose sigma is zero, infinite or not a number, and reports it
// counted from 1.
template <typename Rec>
bool sigmas_ok(const std::vector<Rec>& list, const char* kind) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].Sigma == 0.0f || !std::isfinite(list[i].Sigma)) {
      set_cost_error(std::string(" => ") + kind + " restraint " + std::to_string(i + 1) +
                     " has a sigma of 0: it cannot weight its term");
      return false;
    }
  }
  return true;
}

}  // namespace

// Two passes, because the scale needs the whole calculated sum first. Fo is set against Fc
// squared, so it must hold intensities here. With Fc squared 40 and 60, Fo 90 and 110 and an
// observed sum of 200, the scale is 2, the deviations are 10 each and the term is 10.
void F2_Cost(const reflections::Reflection_List_Type& reflex, float& term) {
  const int n = std::min(reflex.NRef, static_cast<int>(reflex.Ref.size()));
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double f = reflex.Ref[static_cast<std::size_t>(i)].Fc;
    s += f * f;
  }
  Scale_Factor = scale_of(s);
  double c = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto& r = reflex.Ref[static_cast<std::size_t>(i)];
    c += std::fabs(static_cast<double>(r.Fo) - static_cast<double>(Scale_Factor) * r.Fc * r.Fc);
  }
  term = relative(c);
}

// Same scheme as F2_Cost, but linear in Fc, so Fo must hold amplitudes. It overwrites the shared
// Scale_Factor.
void F_Cost(const reflections::Reflection_List_Type& reflex, float& term) {
  const int n = std::min(reflex.NRef, static_cast<int>(reflex.Ref.size()));
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += std::fabs(reflex.Ref[static_cast<std::size_t>(i)].Fc);
  Scale_Factor = scale_of(s);
  double c = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto& r = reflex.Ref[static_cast<std::size_t>(i)];
    c += std::fabs(static_cast<double>(r.Fo) - static_cast<double>(Scale_Factor) * r.Fc);
  }
  term = relative(c);
}

// For overlapping reflections: only the sum of Fc over a group is compared with Gobs. Fc of 3 and
// 4 at scale 2 give 14, so a Gobs of 15 contributes 1. The scale is formed from the whole list,
// grouped or not.
void FoFc_Powder_Cost(const reflections::Reflection_List_Type& reflex, float& term) {
  const int n = std::min(reflex.NRef, static_cast<int>(reflex.Ref.size()));
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += std::fabs(reflex.Ref[static_cast<std::size_t>(i)].Fc);
  Scale_Factor = scale_of(s);
  double c = 0.0;
  const auto& g = Observed_Groups;
  for (int k = 0; k < g.Num_Groups && k < static_cast<int>(g.Group.size()); ++k) {
    const auto& grp = g.Group[static_cast<std::size_t>(k)];
    double gc = 0.0;
    for (int m = 0; m < grp.Num_Refl && m < static_cast<int>(grp.Refl_Index.size()); ++m) {
      const int r = grp.Refl_Index[static_cast<std::size_t>(m)];
      // Refl_Index counts from 1; an index outside the list adds nothing to its group.
      if (r >= 1 && r <= n) gc += reflex.Ref[static_cast<std::size_t>(r - 1)].Fc;
    }
    c += std::fabs(static_cast<double>(grp.Gobs) - Scale_Factor * gc);
  }
  term = relative(c);
}

void Coordination_Cost(float& term) {
  const auto& conf = Bond_Valence_Config;
  double c = 0.0;
  for (int i = 0; i < conf.Natoms && i < static_cast<int>(conf.Atom.size()); ++i) {
    const auto& a = conf.Atom[static_cast<std::size_t>(i)];
    // A wanted coordination number below 0.001 means that none is set, and the atom is left out.
    if (a.Var_Free[3] < 0.001f) continue;
    c += std::fabs(a.Var_Free[3] - a.Var_Free[2]);
  }
  term = static_cast<float>(Cost_Settings.Coordination_Norm * c);
}

void Anti_Bump_Cost(const atoms::Atom_List_Type& atoms, float& term) {
  const auto& ab = Anti_Bump_Relations;
  const auto& conf = Bond_Valence_Config;
  const auto& ci = geometry::Coordination_Info;
  const int n = std::min({conf.Natoms, static_cast<int>(conf.Atom.size()), ci.Atom_Count,
                          static_cast<int>(ci.Neighbour_Count.size())});
  const int na = detail::atom_count(atoms);
  double c = 0.0;
  for (int i = 0; i < n; ++i) {
    const std::string_view si = conf.Atom[static_cast<std::size_t>(i)].Chem_Symb.view();
    const int nn = std::min(ci.Neighbour_Count[static_cast<std::size_t>(i)], static_cast<int>(ci.Neighbour_Atom.cols()));
    for (int k = 0; k < nn; ++k) {
      const int j = ci.Neighbour_Atom(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
      if (j < 0 || j >= na) continue;
      const std::string_view sj = atoms.Atom[static_cast<std::size_t>(j)].Chem_Symb.view();
      // The distance is kept at 0.001 or more, so coinciding atoms give a huge but finite ratio
      // instead of a division by zero.
      const double d = std::max(ci.Neighbour_Distance(static_cast<std::size_t>(i), static_cast<std::size_t>(k)), 1.0e-3f);
      for (int r = 0; r < ab.Num_Anti_Bump; ++r) {
        const auto u = static_cast<std::size_t>(r);
        const std::string_view s1 = ab.Anti_Bump_Species1[u];
        const std::string_view s2 = ab.Anti_Bump_Species2[u];
        // The relation A-B holds for the pairs A-B (either way round) only.
        if ((si == s1 && sj == s2) || (si == s2 && sj == s1)) {
          // The term grows smoothly as the pair closes in: Dmin 3.0 at distance 2.0 with power 2
          // gives 2.25. There is no cut at Dmin; with a positive power, listed pairs further apart
          // still add a value below 1.
          c += std::pow(static_cast<double>(ab.Anti_Bump_Dmin[u]) / d, ab.Anti_Bump_Power[u]);
        }
      }
    }
  }
  term = static_cast<float>(c);
}

// Must succeed before Combined_Cost is used. It checks only what the active slots need and returns
// false at the first failure, with the text in Cost_Settings. Activating another slot later would
// bypass its checks.
bool Set_Cost_Structure(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
                        atoms::Atom_List_Type& atoms, reflections::Reflection_List_Type& reflex) {
  auto& s = Cost_Settings;
  s.Cost_Error = false;
  s.Cost_Error_Text.clear();
  // Only the addresses are kept, so the four objects must outlive the evaluations. Combined_Cost
  // changes the atoms through them.
  Cost_Structure = {&cell, &spg, &atoms, &reflex};
  // Clearing comes before build_links, which fills this record, and resets primed so that the
  // first evaluation is a full one.
  work = {};
  Cost_Counters = {};
  Scale_Factor = 1.0f;
  build_links(atoms);
  const auto& a = s.Cost_Active;
  // The negated comparison also rejects a sum that is not a number, which a test for <= 0 would
  // let through.
  if ((a[0] != 0 || a[1] != 0 || a[7] != 0) && !(Observation_Data.Sum_Observed > 0.0f)) {
    set_cost_error(" => The sum of the observations is 0: the structure-factor costs cannot be normalised");
    return false;
  }
  if (a[2] != 0 && !sigmas_ok(refcodes::Distance_Restraints, "Distance")) return false;
  if (a[3] != 0 && !sigmas_ok(refcodes::Angle_Restraints, "Angle")) return false;
  if (a[4] != 0 && !sigmas_ok(refcodes::Torsion_Restraints, "Torsion")) return false;
  const bool profile = a[10] != 0 || a[11] != 0;
  if (profile) {
    const auto& pd = Profile_Data;
    if (!(pd.Sum_Profile_Observed > 0.0f)) {
      set_cost_error(" => The sum of the observed profile is 0: the profile cost cannot be scaled");
      return false;
    }
    // Every point in use takes reflections of this list only: contributions
    // beyond it would be dropped from the calculated profile unseen.
    const auto np = std::min(static_cast<std::size_t>(std::max(0, pd.Num_Profile_Points)), pd.Profile_Points.size());
    for (std::size_t i = 0; i < np; ++i) {
      const auto& p = pd.Profile_Points[i];
      if (p.Num_Contrib > 0 && p.Last_Ref > reflex.NRef) {
        set_cost_error(" => Profile point " + std::to_string(i + 1) + " takes reflection " +
                       std::to_string(p.Last_Ref) + ", beyond the " + std::to_string(reflex.NRef) +
                       " reflections of the list");
        return false;
      }
    }
    // The weighted form needs more points than parameters: 50 points with 50 parameters are
    // refused, 51 are accepted.
    if (pd.Profile_Weighting && pd.Num_Profile_Points - refcodes::Refinable_Count <= 0) {
      set_cost_error(" => Profile points (" + std::to_string(pd.Num_Profile_Points) + ") not more than parameters (" +
                     std::to_string(refcodes::Refinable_Count) + "): the weighted profile cost has no degrees of freedom");
      return false;
    }
  }
  if (sf_slot_active()) {
    if (reflex.NRef <= 0) {
      set_cost_error(" => No reflection to compute structure factors for");
      return false;
    }
    // The tables are prepared before the first computation, and that computation is skipped if
    // preparation fails. One check below then reports an error from either step.
    structure_factors::Prepare_SF_Tables(reflex, atoms, spg, s.Radiation, s.Wavelength);
    if (!structure_factors::Sfac_Error) {
      structure_factors::Compute_SF_Of_List(atoms, spg, reflex, s.Radiation, s.Wavelength);
    }
    if (structure_factors::Sfac_Error) {
      set_cost_error(" => Error in Structure factor calculations: " +
                     std::string(structure_factors::Sfac_Error_Text.trimmed()));
      return false;
    }
    if (profile) {
      // Trial sum of contribution times Fc squared with the starting structure. If nothing
      // positive comes out, there is no calculated profile to scale.
      double b = 0.0;
      for (const auto& p : Profile_Data.Profile_Points) {
        for (int j = 0; j < p.Num_Contrib; ++j) {
          const int r = p.First_Ref + j;
          if (r >= 1 && r <= reflex.NRef) {
            const double f = reflex.Ref[static_cast<std::size_t>(r - 1)].Fc;
            b += p.Contrib[static_cast<std::size_t>(j)] * f * f;
          }
        }
      }
      if (!(b > 0.0)) {
        set_cost_error(" => Every contribution to the profile is 0: the profile cost cannot be scaled");
        return false;
      }
    }
  }
  return true;
}

// Stores the configuration, finds which atoms it changes, updates them, refreshes the dependent
// tables and then adds up the weighted terms. The order matters, since each stage reads what the
// one before it wrote. Without a structure the cost is 0.
void Combined_Cost(std::span<const float> config, float& cost) {
  auto& cs = Cost_Structure;
  auto& s = Cost_Settings;
  cost = 0.0f;
  if (cs.Atoms == nullptr || cs.Cell == nullptr || cs.SpG == nullptr || cs.Reflections == nullptr) return;
  const int n = std::min({refcodes::Refinable_Count, static_cast<int>(config.size()),
                          static_cast<int>(refcodes::Param_Value.size()), static_cast<int>(refcodes::Param_Shift.size()),
                          static_cast<int>(work.link_start.size()) - 1});
  work.n_touched = 0;
  bool fits = true;
  float largest = -1.0f;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // The shift is taken against the values of the previous call, which are overwritten just
    // below. Successive calls therefore chain, and a move that is undone appears as another shift.
    const float shift = config[u] - refcodes::Param_Value[u];
    refcodes::Param_Shift[u] = shift;
    refcodes::Param_Value[u] = config[u];
    if (shift != 0.0f) {
      // Once one parameter does not fit, touch is no longer called, but the loop goes on: the
      // remaining values and shifts must still be stored.
      if (fits) fits = touch(i);
      if (std::fabs(shift) > largest) {
        largest = std::fabs(shift);
        const int k = work.link_start[u];
        // Changed_Atom follows the largest shift and names the first atom linked to that
        // parameter. On equal shifts the earlier parameter wins; one without links leaves the atom
        // as it was.
        if (k < work.link_start[u + 1]) Changed_Atom = work.links[static_cast<std::size_t>(k)].atom;
      }
    }
  }
  // Every change, however small, refreshes what depends on it; up to two
  // atoms (a rejected move's restore and the next move) go the cheap way.
  const bool incremental = work.primed && fits && work.n_touched >= 1;
  // The atoms must take the new values before any refresh below, because structure factors and
  // neighbour lists are formed from the atom records.
  refcodes::Update_Atoms_From_Vector(*cs.Atoms, "V");
  if (incremental) {
    ++Cost_Counters.Incremental;
  } else {
    // The full way also serves a call in which no linked parameter changed, as n_touched is then
    // 0.
    ++Cost_Counters.Full;
    work.primed = true;
  }

  const auto& a = s.Cost_Active;
  const auto& w = s.Cost_Weight;
  auto& v = s.Cost_Value;
  if (sf_slot_active()) structure_factors(incremental);
  // A full evaluation always rebuilds the neighbour lists; an incremental one does so only if a
  // touched atom changed position.
  bool moved_any = !incremental;
  for (int t = 0; t < work.n_touched; ++t) moved_any = moved_any || work.moved[static_cast<std::size_t>(t)];
  if (neighbour_slot_active() && moved_any) neighbours(incremental);

  double total = 0.0;
  const auto& reflex = *cs.Reflections;
  auto restraint = [&](int slot, void (*full)(float&), void (*one)(int, float&)) {
    const auto u = static_cast<std::size_t>(slot);
    if (!incremental) {
      full(v[u]);
    } else {
      // The per-atom form is handed the slot with its value from the last evaluation still in it,
      // once per touched atom. Cost_Value must therefore not be cleared between calls.
      for (int t = 0; t < work.n_touched; ++t) one(work.touched[static_cast<std::size_t>(t)], v[u]);
    }
    total += static_cast<double>(w[u]) * v[u];
  };
  // Slots 0, 1 and 7 each set Scale_Factor in turn, so after the call it belongs to the last
  // active one among them, unless a later term changes it.
  if (a[0] != 0) {
    F2_Cost(reflex, v[0]);
    total += static_cast<double>(w[0]) * v[0];
  }
  if (a[1] != 0) {
    F_Cost(reflex, v[1]);
    total += static_cast<double>(w[1]) * v[1];
  }
  if (a[2] != 0) restraint(2, Distance_Restraints_Cost, Distance_Restraints_Cost_Atom);
  if (a[3] != 0) restraint(3, Angle_Restraints_Cost, Angle_Restraints_Cost_Atom);
  if (a[4] != 0) restraint(4, Torsion_Restraints_Cost, Torsion_Restraints_Cost_Atom);
  if (a[5] != 0) {
    double c = 0.0;
    bond_valence::BVS_Discrepancy_Cost(Bond_Valence_Config, c);
    v[5] = static_cast<float>(c);
    total += static_cast<double>(w[5]) * v[5];
  }
  if (a[6] != 0) {
    double bv = 0.0, coulomb = 0.0;
    bond_valence::BVS_Coulomb_Cost(Bond_Valence_Config, bv, coulomb);
    v[6] = static_cast<float>(coulomb);
    // With slot 5 active the bond valence is already in the total (and in
    // its slot, with the exclusions of slot 5): the Coulomb term only.
    if (a[5] == 0) {
      // The bond-valence part is recorded in slot 5 and weighted with that slot's weight, although
      // slot 5 itself is off.
      v[5] = static_cast<float>(bv);
      total += static_cast<double>(w[5]) * v[5];
    }
    total += static_cast<double>(w[6]) * v[6];
  }
  if (a[7] != 0) {
    FoFc_Powder_Cost(reflex, v[7]);
    total += static_cast<double>(w[7]) * v[7];
  }
  if (a[8] != 0) {
    // The numbers are counted here only when neither bond-valence term has run. Otherwise
    // Var_Free[2] is used as it stands after those calls, so slot 8 has to come after slots 5 and
    // 6.
    if (a[5] == 0 && a[6] == 0) coordination_numbers();
    Coordination_Cost(v[8]);
    total += static_cast<double>(w[8]) * v[8];
  }
  if (a[9] != 0) {
    Anti_Bump_Cost(*cs.Atoms, v[9]);
    total += static_cast<double>(w[9]) * v[9];
  }
  if (a[10] != 0) {
    Profile_Cost(reflex, v[10]);
    total += static_cast<double>(w[10]) * v[10];
  }
  if (a[11] != 0) {
    Profile_Cost(reflex, v[11]);
    total += static_cast<double>(w[11]) * v[11];
  }
  cost = static_cast<float>(total);
}

// Returns settings, data and working state to their defaults. Set_Cost_Structure has to be called
// again afterwards, since the links and the structure record are gone too.
void Reset_Cost() {
  Cost_Settings = {};
  Anti_Bump_Relations = {};
  Bond_Valence_Config = {};
  Observation_Data = {};
  Observed_Groups = {};
  Profile_Data = {};
  Cost_Structure = {};
  Scale_Factor = 1.0f;
  Changed_Atom = 0;
  Cost_Counters = {};
  work = {};
}

}  // namespace tavelox::cost
