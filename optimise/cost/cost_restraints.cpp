// Distance, angle and torsion restraint terms, full and for one moved atom.
// The calculated value of each restraint is written into its record.
#include <cmath>
#include <cstddef>

#include "crystal/geometry.h"
#include "optimise/cost/cost.h"
#include "optimise/cost/cost_internal.h"
#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::cost {

namespace {

// The fractional position of atom (1-based) under a symmetry code, or the
// origin for an atom number outside the list (the reader refuses those).
Vec3<float> image(int atom, std::string_view code) {
  const auto* atoms = Cost_Structure.Atoms;
  const auto* spg = Cost_Structure.SpG;
  if (atoms == nullptr || atom < 1 || atom > detail::atom_count(*atoms)) return {};
  const Vec3<float>& x = atoms->Atom[static_cast<std::size_t>(atom - 1)].X;
  if (code.empty() || spg == nullptr) return x;
  int n = 1;
  Vec3<float> t{};
  symmetry::Read_Symmetry_Code(code, n, t);
  if (n < 1 || n > static_cast<int>(spg->Ops.size())) n = 1;
  Vec3<float> y = spg->Ops.empty() ? x : symmetry::Apply_Symmetry_Op(spg->Ops[static_cast<std::size_t>(n - 1)], x);
  for (int k = 0; k < 3; ++k) y[static_cast<std::size_t>(k)] += t[static_cast<std::size_t>(k)];
  return y;
}

Vec3<float> position(int atom) { return image(atom, {}); }

Vec3<float> cartesian(const Vec3<float>& x) {
  const auto& m = Cost_Structure.Cell->Cr_Orth_cel;
  Vec3<float> c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
  return c;
}

float distance_of(const refcodes::Distance_Restraint_Type& r) {
  return geometry::Distance_Fractional(position(r.Atoms[0]), image(r.Atoms[1], r.Sym_Code.trimmed()),
                                       *Cost_Structure.Cell);
}

float angle_of(const refcodes::Angle_Restraint_Type& r) {
  const Vec3<float> x1 = position(r.Atoms[0]);
  const Vec3<float> x2 = image(r.Atoms[1], r.Sym_Codes[0].trimmed());
  const Vec3<float> x3 = image(r.Atoms[2], r.Sym_Codes[1].trimmed());
  const Vec3<float> u{x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]};
  const Vec3<float> v{x3[0] - x2[0], x3[1] - x2[1], x3[2] - x2[2]};
  return geometry::Angle_Vectors_Metric_R(u, v, Cost_Structure.Cell->GD);
}

// The signed torsion angle of four Cartesian points in degrees: positive when,
// seen along 2 -> 3, the bond 1-2 turns clockwise onto the bond 3-4; 0 when a
// plane normal is shorter than 1e-5. (The library's Torsion_Angle_4Points
// gives the opposite sign.) Formed with atan2, exact near 0 and 180 degrees.
float torsion_angle(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, const Vec3<float>& p4) {
  auto sub = [](const Vec3<float>& a, const Vec3<float>& b) {
    return Vec3<double>{static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
                        static_cast<double>(a[2]) - b[2]};
  };
  auto cross = [](const Vec3<double>& a, const Vec3<double>& b) {
    return Vec3<double>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](const Vec3<double>& a, const Vec3<double>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const Vec3<double> b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
  const Vec3<double> n1 = cross(b1, b2), n2 = cross(b2, b3);
  if (std::sqrt(dot(n1, n1)) < 1.0e-5 || std::sqrt(dot(n2, n2)) < 1.0e-5) return 0.0f;
  const double y = std::sqrt(dot(b2, b2)) * dot(b1, n2);
  const double x = dot(n1, n2);
  return static_cast<float>(std::atan2(y, x) * 180.0 / 3.14159265358979323846);
}

float torsion_of(const refcodes::Torsion_Restraint_Type& r) {
  return torsion_angle(cartesian(position(r.Atoms[0])), cartesian(image(r.Atoms[1], r.Sym_Codes[0].trimmed())),
                       cartesian(image(r.Atoms[2], r.Sym_Codes[1].trimmed())),
                       cartesian(image(r.Atoms[3], r.Sym_Codes[2].trimmed())));
}

template <typename Rec>
bool involves(const Rec& r, int atom) {
  for (int a : r.Atoms)
    if (a == atom) return true;
  return false;
}

// Sum of ((obs - calc) / sigma)^2; a sigma of 0 (refused by the set-up)
// contributes nothing rather than an infinity.
inline double square_term(double delta, float sigma) {
  if (sigma == 0.0f) return 0.0;
  const double q = delta / sigma;
  return q * q;
}

bool ready() { return Cost_Structure.Atoms != nullptr && Cost_Structure.Cell != nullptr; }

}  // namespace

float Angle_Difference(float obs, float calc) noexcept {
  double d = std::fmod(static_cast<double>(obs) - static_cast<double>(calc), 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return static_cast<float>(d);
}

void Distance_Restraints_Cost_Atom(int atom, float& term) {
  double c = 0.0;
  for (auto& r : refcodes::Distance_Restraints) {
    if (ready() && (atom == 0 || involves(r, atom))) r.Dcalc = distance_of(r);
    c += square_term(static_cast<double>(r.Dobs) - r.Dcalc, r.Sigma);
  }
  term = static_cast<float>(c);
}

void Angle_Restraints_Cost_Atom(int atom, float& term) {
  double c = 0.0;
  for (auto& r : refcodes::Angle_Restraints) {
    if (ready() && (atom == 0 || involves(r, atom))) r.Angcalc = angle_of(r);
    c += square_term(Angle_Difference(r.Angobs, r.Angcalc), r.Sigma);
  }
  term = static_cast<float>(c);
}

void Torsion_Restraints_Cost_Atom(int atom, float& term) {
  double c = 0.0;
  for (auto& r : refcodes::Torsion_Restraints) {
    if (ready() && (atom == 0 || involves(r, atom))) r.Angcalc = torsion_of(r);
    c += square_term(Angle_Difference(r.Angobs, r.Angcalc), r.Sigma);
  }
  term = static_cast<float>(c);
}

// Atom 0 is in no restraint's list of atoms: the incremental forms take it to
// mean every restraint.
void Distance_Restraints_Cost(float& term) { Distance_Restraints_Cost_Atom(0, term); }
void Angle_Restraints_Cost(float& term) { Angle_Restraints_Cost_Atom(0, term); }
void Torsion_Restraints_Cost(float& term) { Torsion_Restraints_Cost_Atom(0, term); }

}  // namespace tavelox::cost
