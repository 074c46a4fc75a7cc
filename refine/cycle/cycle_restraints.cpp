// The restraints of a cycle. Every restraint gathers its Jacobian row by
// refined-parameter number first (atoms or terms that share a number add
// up), so that the products between the parameters of different atoms enter
// RJAC as they must; the row is then added as one observation. Angle
// derivatives are the derivatives of the angle in degrees through the full
// metric products G*u and G*v.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_restraints.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::cycle {

namespace tx = tavelox::textio;

namespace {

// Turns linear, distance, angle and moment restraints into extra observations of the least-squares
// equations held in the job arrays. Add_Linear_Restraints and Add_Phase_Restraints compute a
// calculated value and its derivatives, collect these by parameter number in a Row, and pass the
// row with weight and difference to add_observation, which accumulates into VX and RJAC. The
// geometry routines work on plain cell and coordinate values, and their derivatives already refer
// to the atoms as stored, before any symmetry image. Both entry points also leave calculated
// values and sums in shared statistics, where the cycle listing picks up the linear ones.
constexpr double kDegPerRad = 57.29577951308232;

// One Jacobian row: at most 9 distinct parameters (three atoms), or the
// terms of a linear restraint.
struct Row {
  std::array<int, 16> p{};
  std::array<double, 16> J{};
  int n = 0;
  void add(int number, double value, int nref) {
    // A number outside 1..nref belongs to no refined parameter, so a fixed item drops out here and
    // callers need not test for it.
    if (number < 1 || number > nref) return;
    for (int k = 0; k < n; ++k)
      if (p[static_cast<std::size_t>(k)] == number) {
        // Two items driven by one parameter add their derivatives. For an atom at (x, x, z) with
        // both multipliers 1, the x parameter gets D[0] + D[1]; separate entries would break the
        // one-entry-per-parameter rule that add_observation relies on.
        J[static_cast<std::size_t>(k)] += value;
        return;
      }
    if (n == static_cast<int>(p.size())) return;
    p[static_cast<std::size_t>(n)] = number;
    J[static_cast<std::size_t>(n)] = value;
    ++n;
  }
};

int refined_count() { return job::Job().Control.Refined_Parameter_Count; }

// w*Delta*J into VX and w*J*J' into the upper triangle of RJAC.
void add_observation(const Row& r, double w, double delta) {
  auto& a = job::Job().Arrays;
  const std::size_t nv = a.VX.size(), nr = a.RJAC.extent(0), nc = a.RJAC.extent(1);
  // Parameter numbers count from 1 and the arrays from 0. Both orders of a pair are visited and
  // the test pi <= pk keeps one, so a row on parameters 7 and 3 fills (6,6), (2,2) and (2,6), each
  // once. The size tests drop entries that the arrays have no room for.
  for (int i = 0; i < r.n; ++i) {
    const auto pi = static_cast<std::size_t>(r.p[static_cast<std::size_t>(i)] - 1);
    const double Ji = r.J[static_cast<std::size_t>(i)];
    if (pi < nv) a.VX(pi) += static_cast<float>(w * delta * Ji);
    for (int k = 0; k < r.n; ++k) {
      const auto pk = static_cast<std::size_t>(r.p[static_cast<std::size_t>(k)] - 1);
      if (pi <= pk && pi < nr && pk < nc) a.RJAC(pi, pk) += static_cast<float>(w * Ji * r.J[static_cast<std::size_t>(k)]);
    }
  }
}

// The metric here has a unit diagonal, with cosines elsewhere, because the cell lengths are
// already multiplied into u. With gamma = 120 and the other cosines 0, u = (1, 1, 0) gives g =
// (0.5, 0.5, 0), and dot(u, g) = 1 is the squared length. Passing raw fractional coordinates would
// give wrong lengths.
void G_times(const Restraint_Cell& c, const std::array<double, 3>& u, std::array<double, 3>& g) {
  g[0] = u[0] + u[1] * c.cos_gamma + u[2] * c.cos_beta;
  g[1] = u[0] * c.cos_gamma + u[1] + u[2] * c.cos_alpha;
  g[2] = u[0] * c.cos_beta + u[1] * c.cos_alpha + u[2];
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void warn(const char* text, int r, const char* tail) {
  std::string l = tx::write("(A,I3,A)", {text, r, tail});
  if (l.size() > 80) l.resize(80);
  job::Write_Screen_Line(l);
}

// Position or moment items (first..first+2, 1-based) of a global atom.
bool atom_ok(int g) { return g >= 1 && g <= job::kMaxAtoms; }

// Applies the chain rule from atom items to parameters: N holds the parameter number of an item
// and M the factor between parameter and item. The argument first counts from 1, so 1 addresses
// elements 0 to 2 (position) and 6 addresses elements 5 to 7 (moment). The factor rescales all
// three derivatives, as the distance restraints need.
void add_atom(Row& r, int g, int first, const Vec3f& D, double factor, int nref) {
  const job::Atom_Record& at = job::Atom(g);
  for (int j = 0; j < 3; ++j) {
    const auto s = static_cast<std::size_t>(first - 1 + j);
    r.add(at.N[s], at.M[s] * D[static_cast<std::size_t>(j)] * factor, nref);
  }
}

Vec3f position(int g) {
  const auto& P = job::Atom(g).P;
  return {P[0], P[1], P[2]};
}

// sw sums w*delta^2 and s2 sums plain delta^2, so Mean is weighted and includes chi2, while Rms
// stays in the unit of the restraint. With no restraint counted, both are 0 instead of a division
// by zero.
void finish(Restraint_Kind_Statistics& k, double sw, double s2) {
  k.Mean = k.N > 0 ? static_cast<float>(sw / k.N) : 0.0f;
  k.Rms = k.N > 0 ? static_cast<float>(std::sqrt(s2 / k.N)) : 0.0f;
}

}  // namespace

Restraint_Cell Make_Restraint_Cell(const std::array<float, 6>& cell) noexcept {
  Restraint_Cell c;
  c.a = cell[0];
  c.b = cell[1];
  c.c = cell[2];
  c.cos_alpha = tavelox::maths::Cos_Deg_sp(cell[3]);
  c.cos_beta = tavelox::maths::Cos_Deg_sp(cell[4]);
  c.cos_gamma = tavelox::maths::Cos_Deg_sp(cell[5]);
  return c;
}

bool Restraint_Image(int code, const Vec3f& t, const Vec3f& x, Vec3f& image) noexcept {
  const int k = std::abs(code);
  if (k < 1 || k > tavelox::symmetry::kRotationTableSize) {
    image = x;
    return false;
  }
  const auto& R = tavelox::symmetry::Rotation_Table()[static_cast<std::size_t>(k - 1)];
  // The sign inverts the rotated position only; t is added afterwards and keeps its sign.
  const float s = code < 0 ? -1.0f : 1.0f;
  for (std::size_t i = 0; i < 3; ++i)
    image[i] = s * (static_cast<float>(R[i][0]) * x[0] + static_cast<float>(R[i][1]) * x[1] +
                    static_cast<float>(R[i][2]) * x[2]) +
               t[i];
  return true;
}

// Swapping the indices of R gives the transpose, which the chain rule needs for a derivative with
// respect to x when the image is s*R*x + t. The translation is constant and drops out. A code
// outside the table returns g as it came, so callers check validity through Restraint_Image first.
Vec3f Restraint_Image_Transpose(int code, const Vec3f& g) noexcept {
  const int k = std::abs(code);
  if (k < 1 || k > tavelox::symmetry::kRotationTableSize) return g;
  const auto& R = tavelox::symmetry::Rotation_Table()[static_cast<std::size_t>(k - 1)];
  const float s = code < 0 ? -1.0f : 1.0f;
  Vec3f o{};
  for (std::size_t j = 0; j < 3; ++j)
    o[j] = s * (static_cast<float>(R[0][j]) * g[0] + static_cast<float>(R[1][j]) * g[1] +
                static_cast<float>(R[2][j]) * g[2]);
  return o;
}

Distance_Result Restrained_Distance(const Restraint_Cell& cell, const Vec3f& x1, const Vec3f& x2, int code,
                                    const Vec3f& t) noexcept {
  Distance_Result r;
  Vec3f x2p{};
  r.valid = Restraint_Image(code, t, x2, x2p);
  if (!r.valid) return r;
  const std::array<double, 3> L = {cell.a, cell.b, cell.c};
  std::array<double, 3> e{}, g{};
  for (std::size_t i = 0; i < 3; ++i) e[i] = L[i] * (static_cast<double>(x1[i]) - x2p[i]);
  // e is the separation in angstroms along the cell axes, so e'Ge is d squared.
  G_times(cell, e, g);
  const double d2 = dot(e, g);
  r.d = static_cast<float>(std::sqrt(std::max(d2, 0.0)));
  // Half the derivative of d squared is d times the derivative of d, which needs no division and
  // stays finite at d = 0; the caller divides by d. For a cubic cell of 10 with x1 = 0.1 and an
  // image at 0.3 along x, e = -2, d = 2 and D1 = -20, so the true derivative is -10 angstroms per
  // unit.
  for (std::size_t i = 0; i < 3; ++i) r.D1[i] = static_cast<float>(L[i] * g[i]);
  const Vec3f back = Restraint_Image_Transpose(code, r.D1);
  for (std::size_t i = 0; i < 3; ++i) r.D2[i] = -back[i];
  return r;
}

Angle_Result Restrained_Angle(const Restraint_Cell& cell, const Vec3f& xA, const Vec3f& xB, const Vec3f& xC,
                              int code_b, const Vec3f& t_b, int code_c, const Vec3f& t_c) noexcept {
  Angle_Result r;
  Vec3f Bp{}, Cp{};
  // Both images must exist. The && stops at the first bad code, which leaves Cp at zero, so
  // nothing may be computed from it before the valid test.
  r.valid = Restraint_Image(code_b, t_b, xB, Bp) && Restraint_Image(code_c, t_c, xC, Cp);
  if (!r.valid) return r;
  const std::array<double, 3> L = {cell.a, cell.b, cell.c};
  std::array<double, 3> u{}, v{}, Gu{}, Gv{};
  for (std::size_t i = 0; i < 3; ++i) {
    u[i] = L[i] * (static_cast<double>(xA[i]) - Bp[i]);
    v[i] = L[i] * (static_cast<double>(Cp[i]) - Bp[i]);
  }
  G_times(cell, u, Gu);
  G_times(cell, v, Gv);
  const double uu = dot(u, Gu), vv = dot(v, Gv), uv = dot(u, Gv);
  // Written as a negated comparison so that a NaN from bad coordinates is also caught as
  // degenerate.
  if (!(uu > 0.0) || !(vv > 0.0)) {
    r.degenerate = true;
    return r;
  }
  const double nu = std::sqrt(uu), nv = std::sqrt(vv);
  const double cs = uv / (nu * nv);
  r.theta = tavelox::maths::ArcCos_Deg_sp(static_cast<float>(cs));
  // Rounding can carry cs slightly past 1, and fabs keeps the root real. The sine divides the
  // derivatives below, so nearly straight or folded angles are refused; theta is already set by
  // then, but valid stays true and callers must test degenerate as well.
  const double sn = std::sqrt(std::fabs(1.0 - cs * cs));
  if (sn < 1.0e-6) {
    r.degenerate = true;
    return r;
  }
  // d theta / du and d theta / dv in degrees per angstrom, then per unit of
  // each atom's fractional coordinates.
  const double K = -1.0 / (nu * nv * sn), Lu = cs / (uu * sn), Lv = cs / (vv * sn);
  Vec3f du{}, dv{}, qB{};
  for (std::size_t i = 0; i < 3; ++i) {
    // This is the derivative of acos(uv / (nu*nv)). For a right angle with arms u = (2, 0, 0) and
    // v = (0, 1, 0), cs = 0 and K = -0.5, so moving A one angstrom towards C changes the angle at
    // a rate of -28.65 degrees.
    du[i] = static_cast<float>(kDegPerRad * L[i] * (K * Gv[i] + Lu * Gu[i]));
    dv[i] = static_cast<float>(kDegPerRad * L[i] * (K * Gu[i] + Lv * Gv[i]));
    qB[i] = du[i] + dv[i];
  }
  r.DA = du;
  // The vertex enters both arms with a minus sign, hence the sum du + dv and the negation after
  // the transpose. A is used without an image, so DA needs no transpose.
  const Vec3f b = Restraint_Image_Transpose(code_b, qB);
  for (std::size_t i = 0; i < 3; ++i) r.DB[i] = -b[i];
  r.DC = Restraint_Image_Transpose(code_c, dv);
  return r;
}

void Add_Linear_Restraints(float chi2) {
  auto& j = job::Job();
  auto& run = Run_Statistics();
  // Reset before the early return, so a cycle without linear restraints does not report the sum of
  // a former one.
  run.Linear_Restraint_Sum = 0.0f;
  const int nli = std::min(j.Control.NLI, job::kMaxLinearRestraints);
  if (nli < 1) return;
  const int nref = refined_count();
  // VALX is read at element p for parameter p, while add_observation writes VX and RJAC at p - 1;
  // the two offsets must not be mixed.
  const auto& valx = j.Arrays.VALX;
  double slin = 0.0;
  for (int i = 0; i < nli; ++i) {
    job::Linear_Restraint& lr = j.Linear_Restraints[static_cast<std::size_t>(i)];
    Row row;
    double C = 0.0;
    const int nt = std::clamp(lr.N_Coef, 0, job::kMaxRestraintTerms);
    for (int t = 0; t < nt; ++t) {
      const int p = lr.Par[static_cast<std::size_t>(t)];
      const double a = lr.Coef[static_cast<std::size_t>(t)];
      // A term outside 1..n has no refined value: it adds nothing.
      if (p >= 1 && p <= nref && static_cast<std::size_t>(p) < valx.size()) C += a * valx(static_cast<std::size_t>(p));
      row.add(p, a, nref);
    }
    // The listing shows the restraint's value whether or not it applies.
    lr.Calculated = static_cast<float>(C);
    // No weight for a sigma of 0 or below (an infinite one is no restraint
    // the equations can take): told, as for the other restraints.
    if (!(lr.Sigma > 0.0f)) {
      warn(" => Warning linear restraint: ", i + 1, " not applied! (sigma <= 0)");
      continue;
    }
    // Multiplying by chi2 is part of the weight, so the stored sum contains it too. With chi2 = 4
    // and sigma = 0.1 the weight is 400.
    const double w = static_cast<double>(chi2) / (static_cast<double>(lr.Sigma) * lr.Sigma);
    const double delta = lr.Value - C;
    slin += w * delta * delta;
    add_observation(row, w, delta);
  }
  run.Linear_Restraint_Sum = static_cast<float>(slin);
}

void Add_Phase_Restraints(float chi2) {
  auto& j = job::Job();
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int nref = refined_count();
  // Distances and angles name atoms by global number, but moments are found by walking the atoms
  // of the phase, which needs the count of atoms in the phases before it.
  int atoms_before = 0;
  for (int k = 1; k <= nph; ++k) {
    const job::Phase_Control& pc = job::Phase(k);
    const auto& sym = j.Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)];
    Phase_Restraint_Statistics_Type& st = Phase_Restraint_Statistics(k);
    st.Kind = {};
    const Restraint_Cell cell = Make_Restraint_Cell(job::Microstructure(k).Phase_Cell_Table[0]);
    // Distances.
    const int nd = std::clamp(pc.Dis, 0, static_cast<int>(sym.Distances.size()));
    // Indexed by restraint number, so skipped restraints do not shift the values of later ones.
    // The vector only grows, and a skipped restraint leaves its element untouched.
    if (st.Distance_Calc.size() < static_cast<std::size_t>(nd)) st.Distance_Calc.resize(static_cast<std::size_t>(nd), 0.0f);
    double sw = 0.0, s2 = 0.0;
    for (int r = 1; r <= nd; ++r) {
      const job::Distance_Restraint& dr = sym.Distances[static_cast<std::size_t>(r - 1)];
      const int g1 = dr.Atoms[0], g2 = dr.Atoms[1];
      if (!atom_ok(g1) || !atom_ok(g2)) {
        warn(" => Warning distance constraint: ", r, " not applied!");
        continue;
      }
      if (!(dr.SIGMA > 0.0f)) {
        warn(" => Warning distance constraint: ", r, " not applied! (sigma <= 0)");
        continue;
      }
      const Distance_Result d = Restrained_Distance(cell, position(g1), position(g2), dr.ITnum, dr.T);
      if (!d.valid) {
        warn(" => Warning distance constraint: ", r, " not applied! (symmetry code not +-1..36)");
        continue;
      }
      const double w = static_cast<double>(chi2) / (static_cast<double>(dr.SIGMA) * dr.SIGMA);
      const double delta = static_cast<double>(dr.DIST) - d.d;
      // Counted before the test for coincident atoms: their mismatch enters the statistics
      // although no row can be formed.
      ++st.Kind[0].N;
      sw += w * delta * delta;
      s2 += delta * delta;
      st.Distance_Calc[static_cast<std::size_t>(r - 1)] = d.d;
      if (!(d.d > 0.0f)) {
        warn(" => Warning distance constraint: ", r, " coincident atoms, no derivatives!");
        continue;
      }
      Row row;
      // Both atoms go into one row. If g1 equals g2, an atom restrained against its own image, the
      // two derivatives merge on the shared parameters.
      add_atom(row, g1, 1, d.D1, 1.0 / d.d, nref);
      add_atom(row, g2, 1, d.D2, 1.0 / d.d, nref);
      add_observation(row, w, delta);
    }
    finish(st.Kind[0], sw, s2);
    // Angles.
    const int na = std::clamp(pc.Ang, 0, static_cast<int>(sym.Angles.size()));
    if (st.Angle_Calc.size() < static_cast<std::size_t>(na)) st.Angle_Calc.resize(static_cast<std::size_t>(na), 0.0f);
    sw = 0.0;
    s2 = 0.0;
    for (int r = 1; r <= na; ++r) {
      const job::Angle_Restraint& ar = sym.Angles[static_cast<std::size_t>(r - 1)];
      const int gA = ar.Atoms[0], gB = ar.Atoms[1], gC = ar.Atoms[2];
      if (!atom_ok(gA) || !atom_ok(gB) || !atom_ok(gC)) {
        warn(" => Warning angle constraint: ", r, " not applied!");
        continue;
      }
      if (!(ar.SIGMA > 0.0f)) {
        warn(" => Warning angle constraint: ", r, " not applied! (sigma <= 0)");
        continue;
      }
      const Angle_Result a =
          Restrained_Angle(cell, position(gA), position(gB), position(gC), ar.ITnum, ar.T1, ar.ITnum2, ar.T2);
      if (!a.valid) {
        warn(" => Warning angle constraint: ", r, " not applied! (symmetry code not +-1..36)");
        continue;
      }
      // Unlike coincident atoms in a distance, a degenerate angle is left out of the count and the
      // sums.
      if (a.degenerate) {
        warn(" => Warning angle constraint: ", r, " zero arm or collinear atoms, not applied!");
        continue;
      }
      const double w = static_cast<double>(chi2) / (static_cast<double>(ar.SIGMA) * ar.SIGMA);
      const double delta = static_cast<double>(ar.ANGLE) - a.theta;
      ++st.Kind[1].N;
      sw += w * delta * delta;
      s2 += delta * delta;
      st.Angle_Calc[static_cast<std::size_t>(r - 1)] = a.theta;
      Row row;
      add_atom(row, gA, 1, a.DA, 1.0, nref);
      add_atom(row, gB, 1, a.DB, 1.0, nref);
      add_atom(row, gC, 1, a.DC, 1.0, nref);
      add_observation(row, w, delta);
    }
    finish(st.Kind[1], sw, s2);
    // Moments.
    const int nm = std::clamp(pc.Mom, 0, static_cast<int>(sym.Moments.size()));
    sw = 0.0;
    s2 = 0.0;
    const int nat = std::clamp(pc.Nat, 0, job::kMaxAtoms - atoms_before);
    const int jb = pc.Jbt;
    // Jbt is compared with its sign, so -1, -10 and -15 take the other branch, where the first
    // moment item is itself the restrained value.
    const bool components = jb == 1 || jb == 10 || jb == 15;
    for (int ia = 1; ia <= nat && nm > 0; ++ia) {
      const int g = atoms_before + ia;
      const job::Atom_Record& at = job::Atom(g);
      if (at.N_t == 0 || at.N_t == 2) continue;
      const std::string_view label = at.Label.view();
      for (int r = 1; r <= nm; ++r) {
        const job::Moment_Restraint& mr = sym.Moments[static_cast<std::size_t>(r - 1)];
        // A restraint applies to each atom whose label starts with the species, so it may add
        // several observations, and N counts atom and restraint pairs.
        if (label.substr(0, 2) != mr.Species.view()) continue;
        if (!(mr.Sigma > 0.0f)) {
          warn(" => Warning moment constraint: ", r, " not applied! (sigma <= 0)");
          continue;
        }
        const double w = static_cast<double>(chi2) / (static_cast<double>(mr.Sigma) * mr.Sigma);
        Row row;
        double delta = 0.0;
        if (components) {
          const std::array<double, 3> M = {at.P[job::atom_index::kRx], at.P[job::atom_index::kRy],
                                           at.P[job::atom_index::kRz]};
          std::array<double, 3> GM{};
          // The components are used without cell lengths, that is, along unit vectors of the cell
          // axes. With gamma = 120 and M = (2, 0, 0), GM = (2, -1, 0) and m = 2, so the
          // derivatives are (1, -0.5, 0).
          G_times(cell, M, GM);
          const double m = std::sqrt(std::max(dot(M, GM), 0.0));
          delta = mr.Value - m;
          ++st.Kind[2].N;
          sw += w * delta * delta;
          s2 += delta * delta;
          if (!(m > 0.0)) {
            warn(" => Warning moment constraint: ", r, " zero moment, no derivatives!");
            continue;
          }
          const Vec3f D = {static_cast<float>(GM[0] / m), static_cast<float>(GM[1] / m), static_cast<float>(GM[2] / m)};
          // Item 6 is element 5, which must stay in step with the kRx to kRz indices that read the
          // components.
          add_atom(row, g, 6, D, 1.0, nref);
        } else {
          delta = mr.Value - at.P[job::atom_index::kRx];
          ++st.Kind[2].N;
          sw += w * delta * delta;
          s2 += delta * delta;
          // The item is the modulus, so its derivative is 1 and only the multiplier remains.
          row.add(at.N[job::atom_index::kRx], at.M[job::atom_index::kRx], nref);
        }
        add_observation(row, w, delta);
      }
    }
    finish(st.Kind[2], sw, s2);
    // Advances by the full Nat, even when the phase has no moment restraints, as the next phase's
    // atoms follow directly.
    atoms_before += std::max(pc.Nat, 0);
  }
}

}  // namespace refine::cycle
