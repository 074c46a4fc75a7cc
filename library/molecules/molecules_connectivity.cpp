// Z-matrix connectivity from interatomic distances: partners lie within the
// limits and are not both hydrogen; the references of an atom are always
// earlier atoms, nearest partners first, ties to the lower number.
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

// Nearest partner of s among atoms 1 .. r-1 outside {x1, x2} (0 = no atom),
// the lowest number among equal distances; without one, the lowest-numbered
// atom of 1 .. r-1 outside the set.
int nearest(const Partners& p, int s, int r, int x1, int x2) {
  int best = 0;
  float best_d = 0.0f;
  for (int c = 1; c < r; ++c) {
    if (c == x1 || c == x2) continue;
    const float d = p.distance(s, c);
    if (d > 0.0f && (best == 0 || d < best_d)) {
      best = c;
      best_d = d;
    }
  }
  if (best != 0) return best;
  for (int c = 1; c < r; ++c)
    if (c != x1 && c != x2) return c;
  return 0;
}

// Whether s has a partner numbered below both s and r outside {x1, x2}.
bool partner_below(const Partners& p, int s, int r, int x1, int x2) {
  for (int c = 1; c < r && c < s; ++c)
    if (c != x1 && c != x2 && p.partner(s, c)) return true;
  return false;
}

// The lowest-numbered atom of 1 .. r-1 outside {x1, x2}.
int lowest_other(int r, int x1, int x2) {
  for (int c = 1; c < r; ++c)
    if (c != x1 && c != x2) return c;
  return 0;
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

  bool usable = true;
  for (int r = 2; r <= n && usable; ++r) usable = partner_below(p, r, r, 0, 0);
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
    const int n1 = nearest(p, r, r, 0, 0);
    int n2 = 0, n3 = 0;
    if (r >= 3) {
      if (partner_below(p, n1, r, n1, 0))
        n2 = nearest(p, n1, r, n1, 0);
      else if (partner_below(p, r, r, n1, 0))
        n2 = nearest(p, r, r, n1, 0);
      else
        n2 = lowest_other(r, n1, 0);
    }
    if (r >= 4) {
      if (partner_below(p, n2, r, n1, 0))
        n3 = nearest(p, n2, r, n1, n2);
      else if (partner_below(p, n1, r, n2, 0))
        n3 = nearest(p, n1, r, n1, n2);
      else if (partner_below(p, r, r, n1, n2))
        n3 = nearest(p, r, r, n1, n2);
      else
        n3 = lowest_other(r, n1, n2);
    }
    refs[static_cast<std::size_t>(r - 1)] = {n1, n2, n3};
  }
  for (std::size_t k = 0; k < refs.size(); ++k) Molecule.Conn[k] = refs[k];
}

}  // namespace tavelox::molecules
