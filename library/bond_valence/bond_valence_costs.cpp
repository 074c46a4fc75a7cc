// Cost functions of the optimiser: the weighted deviation of the bond-valence
// sums from the formal charges (percent) with a repulsion or a Coulomb sum over
// like-charged neighbours, one pass over the neighbour table, no allocation.
// Evaluated in double: a like-charged pair 0.01 A apart gives (2.4/0.01)^18 ~
// 1e43, beyond a float. Errors: BVS_Error / BVS_Error_Text.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bond_valence/bond_valence.h"
#include "bond_valence/bond_valence_internal.h"
#include "crystal/geometry.h"

namespace tavelox::bond_valence {

namespace {

// The shortest distance the neighbour searches store; a table built by other
// means may hold 0, which would divide by zero.
constexpr double kMinDistance = 0.001;
// exp(600) ~ 4e260: a sum of many such terms still fits a double.
constexpr double kMaxExponent = 600.0;

double pow18(double x) noexcept {
  const double x2 = x * x;
  const double x6 = x2 * x2 * x2;
  return x6 * x6 * x6;
}

enum class LikeTerm { Repulsion, Coulomb };

struct CostSums {
  double a = 0.0;     // sum |dV| w
  double b = 0.0;     // sum dV^2 w
  double like = 0.0;  // repulsion or Coulomb sum
  bool ok = true;
};

CostSums cost_pass(BV_Atom_Config_Type& Conf, LikeTerm term, bool skip_marked, const char* routine) {
  CostSums r;
  if (!detail::configuration_ok(Conf, routine) || !detail::neighbour_table_ok(Conf, routine)) {
    r.ok = false;
    return r;
  }
  const geometry::Coordination_Info_Type& ci = geometry::Coordination_Info;
  const BV_Pair_Tables_Type& pt = BV_Pair_Tables;
  const double c = 1.0 + static_cast<double>(detail::tolerance_fraction(Conf.Tol));
  const double like_factor = term == LikeTerm::Repulsion ? 0.8 : 1.0;
  bool missing = false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(Conf.Natoms); ++i) {
    atoms::Atom_Type& ai = Conf.Atom[i];
    if (skip_marked && ai.Var_Free[4] > 0.01f) continue;
    const double qi = ai.Charge;
    const int si = detail::charge_sign(ai.Charge);
    const auto a = static_cast<std::size_t>(ai.Ind_Aux[0] - 1);
    const double ri = Conf.Radius[a];
    double s = 0.0;
    double w = 0.0;
    const auto count = static_cast<std::size_t>(ci.Neighbour_Count[i]);
    for (std::size_t k = 0; k < count; ++k) {
      const atoms::Atom_Type& aj = Conf.Atom[static_cast<std::size_t>(ci.Neighbour_Atom(i, k))];
      const auto b = static_cast<std::size_t>(aj.Ind_Aux[0] - 1);
      const double rj = Conf.Radius[b];
      const double d = std::max(static_cast<double>(ci.Neighbour_Distance(i, k)), kMinDistance);
      if (detail::charge_sign(aj.Charge) == si) {
        const double p = pow18(like_factor * (ri + rj) / d);
        r.like += term == LikeTerm::Repulsion ? p : qi * static_cast<double>(aj.Charge) / d + p;
        continue;
      }
      if (d > (ri + rj) * c) continue;
      const double d0 = pt.BV_d0(a, b);
      const double b0 = pt.BV_B0(a, b);
      if (!(d0 > 0.0) || !(b0 > 0.0)) {
        // Reported once per call; the pair adds nothing rather than a
        // made-up valence.
        if (!missing) detail::missing_pair_error(Conf, static_cast<int>(a), static_cast<int>(b));
        missing = true;
        continue;
      }
      const double o = aj.Var_Free[0];
      s += o * std::exp(std::min((d0 - d) / b0, kMaxExponent));
      w += o;
    }
    ai.Var_Free[2] = static_cast<float>(w);
    const double delta = s - std::fabs(qi);
    const double wi = static_cast<double>(ai.Mult) * static_cast<double>(ai.Var_Free[0]);
    r.a += std::fabs(delta) * wi;
    r.b += delta * delta * wi;
  }
  if (!(Conf.N_Atoms_UCell > 0.0f)) {
    set_error(BVS_Error, BVS_Error_Text, " ", routine, ": the number of atoms in the unit cell (N_Atoms_UCell) is not above 0");
    r.ok = false;
  }
  return r;
}

}  // namespace

void BVS_Discrepancy_Cost(BV_Atom_Config_Type& Conf, double& Cost, double* Repulsion_Sum, bool Rms_Form) {
  const CostSums r = cost_pass(Conf, LikeTerm::Repulsion, true, "BVS_Discrepancy_Cost");
  if (!r.ok) {
    Cost = 0.0;
    if (Repulsion_Sum != nullptr) *Repulsion_Sum = 0.0;
    return;
  }
  const double n = Conf.N_Atoms_UCell;
  if (Repulsion_Sum != nullptr) *Repulsion_Sum = r.like;
  Cost = Rms_Form ? 100.0 * std::sqrt(r.b / n) : 100.0 * r.a / n;
}

void BVS_Coulomb_Cost(BV_Atom_Config_Type& Conf, double& Cost, double& Coulomb_Sum) {
  const CostSums r = cost_pass(Conf, LikeTerm::Coulomb, false, "BVS_Coulomb_Cost");
  if (!r.ok) {
    Cost = 0.0;
    Coulomb_Sum = 0.0;
    return;
  }
  Coulomb_Sum = r.like;
  Cost = 100.0 * r.a / static_cast<double>(Conf.N_Atoms_UCell);
}

}  // namespace tavelox::bond_valence
