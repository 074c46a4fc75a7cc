// Z-matrix connectivity from interatomic distances: partners lie within the
// limits and are not both hydrogen; the references of an atom are always
// earlier atoms, nearest partners first, ties to the lower number, and the
// third one off the line of the first two wherever an earlier atom allows.
#include <cmath>
#include <cstddef>
#include <vector>

#include "crystal/geometry.h"
#include "molecules/molecules_internal.h"

namespace tavelox::molecules {

namespace {

// "H" after left adjustment, case-sensitive: "h", "D" and "H1" are not.
bool is_hydrogen(const textio::FixedText<4>& symbol) noexcept {
  const std::string_view s = symbol.view();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size() || s[i] != 'H') return false;
  for (std::size_t k = i + 1; k < s.size(); ++k)
    if (s[k] != ' ') return false;
  return true;
}

// Partner pairs (both ways) and their distances, atoms numbered from 1.
struct Partners {
  std::size_t n = 0;
  std::vector<unsigned char> pair;
  std::vector<float> dist;

  bool partner(int a, int b) const noexcept { return pair[idx(a) * n + idx(b)] != 0; }
  float distance(int a, int b) const noexcept { return dist[idx(a) * n + idx(b)]; }

  static std::size_t idx(int a) noexcept { return static_cast<std::size_t>(a - 1); }
};

Partners find_partners(const Molecule_Type& m, float dmin, float dmax) {
  Partners p;
  p.n = m.Atom_Coor.size();
  p.pair.assign(p.n * p.n, 0);
  p.dist.assign(p.n * p.n, 0.0f);
  for (std::size_t i = 0; i < p.n; ++i)
    for (std::size_t j = i + 1; j < p.n; ++j) {
      const float d = geometry::Distance_Cart_Or_Spherical(m.Atom_Coor[i], m.Atom_Coor[j]);
      if (dmin > d || d > dmax) continue;
      if (is_hydrogen(m.Atom_Symbol[i]) && is_hydrogen(m.Atom_Symbol[j])) continue;
      p.pair[i * p.n + j] = p.pair[j * p.n + i] = 1;
      p.dist[i * p.n + j] = p.dist[j * p.n + i] = d;
    }
  return p;
}

// Atoms that a search passes over, numbered from 1.
class Excluded {
 public:
  explicit Excluded(int n) : flag_(static_cast<std::size_t>(n) + 1, 0) {}
  void add(int a) noexcept { flag_[static_cast<std::size_t>(a)] = 1; }
  bool has(int a) const noexcept { return flag_[static_cast<std::size_t>(a)] != 0; }

 private:
  std::vector<unsigned char> flag_;
};

// Nearest partner of s among atoms 1 .. r-1 outside x, the lowest number
// among equal distances; without one, the lowest-numbered atom of 1 .. r-1
// outside x (0 when there is none).
int nearest(const Partners& p, int s, int r, const Excluded& x) {
  int best = 0;
  float best_d = 0.0f;
  for (int c = 1; c < r; ++c) {
    if (x.has(c)) continue;
    const float d = p.distance(s, c);
    if (d > 0.0f && (best == 0 || d < best_d)) {
      best = c;
      best_d = d;
    }
  }
  if (best != 0) return best;
  for (int c = 1; c < r; ++c)
    if (!x.has(c)) return c;
  return 0;
}

// Whether s has a partner numbered below both s and r outside x.
bool partner_below(const Partners& p, int s, int r, const Excluded& x) {
  for (int c = 1; c < r && c < s; ++c)
    if (!x.has(c) && p.partner(s, c)) return true;
  return false;
}

// The lowest-numbered atom of 1 .. r-1 outside x (0 when there is none).
int lowest_other(int r, const Excluded& x) {
  for (int c = 1; c < r; ++c)
    if (!x.has(c)) return c;
  return 0;
}

// The third reference of atom r by the selection rules, among the atoms
// outside x (which holds N1 and N2); 0 when every earlier atom is in x.
int third_reference(const Partners& p, int r, int n1, int n2, const Excluded& x) {
  if (partner_below(p, n2, r, x)) return nearest(p, n2, r, x);
  if (partner_below(p, n1, r, x)) return nearest(p, n1, r, x);
  if (partner_below(p, r, r, x)) return nearest(p, r, r, x);
  return lowest_other(r, x);
}

// Sine of the angle a-b-c at b, 0 when an atom sits on b.
double sine_at(const std::vector<Vec3<float>>& xyz, int a, int b, int c) {
  const Vec3<float>& pb = xyz[static_cast<std::size_t>(b - 1)];
  double u[3], v[3];
  for (std::size_t k = 0; k < 3; ++k) {
    u[k] = static_cast<double>(xyz[static_cast<std::size_t>(a - 1)][k]) - pb[k];
    v[k] = static_cast<double>(xyz[static_cast<std::size_t>(c - 1)][k]) - pb[k];
  }
  const double n0 = u[1] * v[2] - u[2] * v[1], n1 = u[2] * v[0] - u[0] * v[2], n2 = u[0] * v[1] - u[1] * v[0];
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (lu == 0.0 || lv == 0.0) return 0.0;
  return std::sqrt(n0 * n0 + n1 * n1 + n2 * n2) / (lu * lv);
}

// A third reference within one degree of the line N1-N2 fixes no plane for
// the torsion (C-C#N in acetonitrile: the chain H-C-C-N is straight), so the
// search passes over it to the next atom by the same rules.
constexpr double kInLineSine = 0.0174524;  // sin 1 degree

// N3 of atom r: the first atom by the selection rules off the line N1-N2.
// When every earlier atom lies near that line the molecule so far fixes no
// plane and the atom's torsion chooses one: then the atom farthest from the
// line, the first by the rules among equals.
int off_line_reference(const Partners& p, const std::vector<Vec3<float>>& xyz, int n, int r, int n1, int n2) {
  Excluded x(n);
  x.add(n1);
  x.add(n2);
  int fallback = 0;
  double fallback_sine = -1.0;
  for (int c = third_reference(p, r, n1, n2, x); c != 0; c = third_reference(p, r, n1, n2, x)) {
    const double s = sine_at(xyz, n1, n2, c);
    if (s >= kInLineSine) return c;
    if (s > fallback_sine) {
      fallback = c;
      fallback_sine = s;
    }
    x.add(c);
  }
  return fallback;
}

}  // namespace

void Connectivity(Molecule_Type& Molecule, std::optional<float> Dmin, std::optional<float> Dmax) {
  const float dmin = Dmin.value_or(0.6f);
  const float dmax = Dmax.value_or(3.0f);
  if (!detail::has_letter(Molecule, 'C')) {
    detail::fail("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    return;
  }
  const int n = Molecule.N_Atoms;
  if (n <= 0) return;
  if (!molecule_record::Atom_Arrays_Consistent(Molecule)) {
    detail::fail("Error in Connectivity: the atom arrays do not hold N_Atoms atoms");
    return;
  }
  Partners p = find_partners(Molecule, dmin, dmax);

  const Excluded none(n);
  bool usable = true;
  for (int r = 2; r <= n && usable; ++r) usable = partner_below(p, r, r, none);
  if (!usable) {
    // Atom 1, then the partners of atom 1, of atom 2 and so on that are not
    // yet listed; atoms without any partner follow in their old order.
    std::vector<int> order{1};
    std::vector<bool> listed(static_cast<std::size_t>(n) + 1, false);
    listed[1] = true;
    for (int c = 1; c <= n; ++c)
      for (int a = 1; a <= n; ++a)
        if (!listed[static_cast<std::size_t>(a)] && p.partner(c, a)) {
          order.push_back(a);
          listed[static_cast<std::size_t>(a)] = true;
        }
    for (int a = 2; a <= n; ++a)
      if (!listed[static_cast<std::size_t>(a)]) order.push_back(a);
    const Molecule_Type old = Molecule;
    auto reorder = [&order](auto& dst, const auto& src) {
      for (std::size_t k = 0; k < order.size(); ++k) dst[k] = src[static_cast<std::size_t>(order[k] - 1)];
    };
    reorder(Molecule.Atom_Label, old.Atom_Label);
    reorder(Molecule.Atom_Symbol, old.Atom_Symbol);
    reorder(Molecule.Atom_Species, old.Atom_Species);
    reorder(Molecule.Atom_Refs, old.Atom_Refs);
    reorder(Molecule.Atom_Coor, old.Atom_Coor);
    reorder(Molecule.Atom_Coor_Mult, old.Atom_Coor_Mult);
    reorder(Molecule.Atom_Coor_Code, old.Atom_Coor_Code);
    reorder(Molecule.Atom_Biso, old.Atom_Biso);
    reorder(Molecule.Atom_Biso_Mult, old.Atom_Biso_Mult);
    reorder(Molecule.Atom_Biso_Code, old.Atom_Biso_Code);
    reorder(Molecule.Atom_Occ, old.Atom_Occ);
    reorder(Molecule.Atom_Occ_Mult, old.Atom_Occ_Mult);
    reorder(Molecule.Atom_Occ_Code, old.Atom_Occ_Code);
    reorder(Molecule.Aux_Count, old.Aux_Count);
    reorder(Molecule.Aux_Index, old.Aux_Index);
    reorder(Molecule.Aux_Value, old.Aux_Value);
    reorder(Molecule.Conn, old.Conn);
    p = find_partners(Molecule, dmin, dmax);
  }

  std::vector<Vec3<int>> refs(static_cast<std::size_t>(n), Vec3<int>{0, 0, 0});
  for (int r = 2; r <= n; ++r) {
    const int n1 = nearest(p, r, r, none);
    int n2 = 0, n3 = 0;
    if (r >= 3) {
      Excluded x(n);
      x.add(n1);
      if (partner_below(p, n1, r, x))
        n2 = nearest(p, n1, r, x);
      else if (partner_below(p, r, r, x))
        n2 = nearest(p, r, r, x);
      else
        n2 = lowest_other(r, x);
    }
    if (r >= 4) n3 = off_line_reference(p, Molecule.Atom_Coor, n, r, n1, n2);
    refs[static_cast<std::size_t>(r - 1)] = {n1, n2, n3};
  }
  for (std::size_t k = 0; k < refs.size(); ++k) Molecule.Conn[k] = refs[k];
}

}  // namespace tavelox::molecules
