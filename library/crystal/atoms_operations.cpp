// Atoms module: expansion of an asymmetric unit to the cell, merging of density
// peaks with atoms, the atoms-in-cell table and the orbit list. Fractional
// coordinates are reduced as (x+10)-floor(x+10); images are compared modulo
// lattice translations. Error state: Atoms_Error when a table is too small.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/geometry_internal.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_sites.h"

namespace tavelox::atoms {

namespace {

// Operators of the record a routine may use: Multiplicity, bounded by the size of Ops.
int usable_ops(const symmetry::SpaceGroup_Type& spg) noexcept {
  return std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Ops.size()));
}

using textio::put_f;

// Counted atoms that are really in the array; a negative or too large count is cut back.
std::size_t list_size(const Atom_List_Type& list) noexcept {
  return std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0)));
}

// Operators used by the expansion and the table: all of them for the
// conventional cell, else the reduced set (with its inversion-centre copies).
int operators_used(const symmetry::SpaceGroup_Type& spg, bool conventional) noexcept {
  // With 4 reduced operators the primitive choice gives 8 if their inversion products follow them
  // in Ops, else 4. The clamp keeps the later indexing of Ops within its size.
  const int r = spg.Num_Reduced_Ops;
  int n = conventional ? spg.Multiplicity : (geometry::detail::inversion_products_follow(spg) ? 2 * r : r);
  return std::clamp(n, 0, static_cast<int>(spg.Ops.size()));
}

// The position operator j gives for x, brought into the cell. There is no check on j: callers stay
// below a count already limited to the size of Ops. Their loops start at 1 and enter the atom
// itself as the first position, so operator 0 has to be the identity.
Vec3<float> image(const symmetry::SpaceGroup_Type& spg, int j, const Vec3<float>& x) noexcept {
  return maths::Reduce_To_Unit_Cell_Vec(symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(j)], x));
}

// Difference a - b brought to the lattice translation nearest to zero, so that
// 0.99999 and 0.0 are 0.00001 apart and not 0.99999.
Vec3<float> wrapped_difference(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  Vec3<float> d{};
  for (int i = 0; i < 3; ++i) {
    d[i] = a[i] - b[i];
    // Taking off the nearest whole number leaves a value between -0.5 and 0.5. For 0.95 and 0.05
    // the difference 0.9 becomes -0.1, the short way across the cell face.
    d[i] -= std::round(d[i]);
  }
  return d;
}

// Within Maths_Tolerance per component, plus the rounding of single-precision
// coordinates near 1: 0.99999f lies 1.4e-8 below 0.99999, and a position typed
// on a cell face as 0.99999 must still meet its image at 0.0.
bool within_site_tolerance(const Vec3<float>& d) noexcept {
  const float tol = maths::Maths_Tolerance + 1.0e-6f;
  return std::fabs(d[0]) <= tol && std::fabs(d[1]) <= tol && std::fabs(d[2]) <= tol;
}

bool same_site(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return within_site_tolerance(wrapped_difference(a, b));
}

// The same modulo the group's centring translations as well.
bool same_site_centred(const Vec3<float>& a, const Vec3<float>& b, const symmetry::SpaceGroup_Type& spg) noexcept {
  const Vec3<float> d = wrapped_difference(a, b);
  if (within_site_tolerance(d)) return true;
  const std::size_t nc = std::min(spg.Centring_Vectors.size(), static_cast<std::size_t>(std::max(spg.Num_Centring, 0)));
  // Entry 0 is passed over, as the untranslated case was settled just above. With a centring
  // vector (0.5, 0.5, 0), the sites (0.1, 0.1, 0) and (0.6, 0.6, 0) differ by half a cell in two
  // components; taking the vector off and wrapping again leaves zero, so they are the same site.
  for (std::size_t k = 1; k < nc; ++k) {
    const Vec3<float>& c = spg.Centring_Vectors[k];
    if (within_site_tolerance(wrapped_difference(d, c))) return true;
  }
  // A record that names its lattice without listing the centring vectors.
  return symmetry::Test_Lattice_Translation(d, spg.Lattice_Type.view());
}

// Trailing blanks are cut before the number is added, so that "Fe1" padded to its field width
// gives "Fe1_2". Same_Bond_Pair relies on the "_" to find the atom's own name again.
std::string numbered_label(std::string_view label, int k) {
  std::string s(textio::trim_right(label));
  s += '_';
  s += std::to_string(k);
  return s;
}

void write_line(int unit, std::string_view line) { textio::write_record(unit, line); }

// Matrix times column vector; with Cr_Orth_cel it turns fractional coordinates, or a difference of
// them, into orthogonal ones.
Vec3<float> cartesian(const Mat3<float>& c, const Vec3<float>& x) noexcept {
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i) r[i] = c[i][0] * x[0] + c[i][1] * x[1] + c[i][2] * x[2];
  return r;
}

// A peak record of the merged list, numbered by its position there (1-based).
void make_peak(Atom_Type& rec, int position, const std::array<float, 4>& peak, const symmetry::SpaceGroup_Type& spg) {
  // The label counts places in the merged list, not peaks, so the record placed third is "Pk_3"
  // whatever its peak number. The fourth value of the peak goes into Occ. Fields not named here
  // keep what rec already held, so it should be a fresh record.
  const Vec3<float> x{peak[0], peak[1], peak[2]};
  rec.Lab = "Pk_" + std::to_string(position);
  rec.Chem_Symb = "**";
  rec.X = x;
  rec.Occ = peak[3];
  rec.Active = true;
  rec.Mult = symmetry::Get_Site_Multiplicity(x, spg);
}

}  // namespace

// Lists the distinct images of the active atoms and adds up the occupancy of those that coincide.
// The result is cleared first, so atoms and cell_atoms must be different objects. If the expanded
// list is too long or cannot be stored, cell_atoms stays empty.
void Expand_Atoms_To_Cell(const symmetry::SpaceGroup_Type& spg, const Atom_List_Type& atoms, Atom_List_Type& cell_atoms,
                          bool conventional) {
  cell_atoms = Atom_List_Type{};
  const int n_ops = operators_used(spg, conventional);
  std::vector<Atom_Type> work;
  std::vector<Vec3<float>> positions;
  std::vector<std::size_t> holder;  // work slot of each position of the current atom
  const std::size_t n = list_size(atoms);
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& a = atoms.Atom[i];
    if (!a.Active) continue;
    const Vec3<float> x = maths::Reduce_To_Unit_Cell_Vec(a.X);
    // The search restarts for each atom, so images are compared with those of the same atom alone.
    // Two different atoms sharing a site stay separate records.
    positions.assign(1, x);
    // Taken before the push, the size of work is the index the new record will get. Indices are
    // kept rather than pointers because work may move its storage as it grows.
    holder.assign(1, work.size());
    work.push_back(a);
    work.back().X = x;
    for (int j = 1; j < n_ops; ++j) {
      const Vec3<float> y = image(spg, j, x);
      bool found = false;
      for (std::size_t p = 0; p < positions.size(); ++p) {
        if (same_site(y, positions[p])) {
          // On a special position several operators give the same point and their shares add up.
          // If four operators, the identity among them, leave the atom in place, an Occ of 0.25
          // ends as 0.25 + 3 x 0.25 = 1.
          work[holder[p]].Occ += a.Occ;
          found = true;
          break;
        }
      }
      if (found) continue;
      positions.push_back(y);
      holder.push_back(work.size());
      work.push_back(a);
      Atom_Type& r = work.back();
      // The number is taken after the position was added, so the first new image is "_2". The
      // atom's own record keeps its label and Mult.
      r.Lab = numbered_label(a.Lab, static_cast<int>(positions.size()));
      r.X = y;
      r.Active = true;
      r.Mult = 1;
    }
  }
  int status = 0;
  // The limit plus one is enough to make the allocation refuse, and it keeps the conversion to int
  // in range however long work has grown.
  Allocate_Atom_List(static_cast<int>(std::min<std::size_t>(work.size(), kMax_Atom_List + 1ULL)), cell_atoms, &status);
  if (status != 0) return;
  std::copy(work.begin(), work.end(), cell_atoms.Atom.begin());
}

// Merges atoms and peaks in three groups: atoms with a peak nearby, atoms without one, then the
// peaks no atom has taken. As result is cleared first, it must not be the list passed as atoms.
void Peak_List_To_Atoms(const cell::Cell_Type& cell, const Atom_List_Type& atoms, int n_peaks,
                        std::span<const std::array<float, 4>> peaks, const symmetry::SpaceGroup_Type& spg,
                        Atom_List_Type& result) {
  result = Atom_List_Type{};
  const std::size_t n = list_size(atoms);
  const std::size_t m = std::min(peaks.size(), static_cast<std::size_t>(std::max(n_peaks, 0)));
  const int n_ops = usable_ops(spg);
  std::vector<std::size_t> idx(n, 0);  // 1-based peak number, 0 for none
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3<float> x = maths::Reduce_To_Unit_Cell_Vec(atoms.Atom[i].X);
    for (std::size_t k = 0; k < m; ++k) {
      const Vec3<float> pk{peaks[k][0], peaks[k][1], peaks[k][2]};
      for (int j = 0; j < n_ops; ++j) {
        // The nearest lattice image: a peak just across a cell face is still
        // near the atom.
        const Vec3<float> d = cartesian(cell.Cr_Orth_cel, wrapped_difference(image(spg, j, pk), x));
        // The distance is measured after conversion to orthogonal axes, because fractional
        // differences are not lengths in an oblique cell. The break ends the operator loop alone,
        // so later peaks are still tried and the last one within range is kept: if peaks 2 and 5
        // both lie near, idx holds 5.
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= 0.25f) {
          idx[i] = k + 1;
          break;
        }
      }
    }
  }
  // Marking peaks, instead of counting matched atoms, counts a peak shared by two atoms once. With
  // 3 atoms and 5 peaks of which 2 are taken, 3 peaks stay free and the result has 3 + 3 = 6
  // records.
  std::vector<bool> used(m, false);
  for (const std::size_t k : idx)
    if (k != 0) used[k - 1] = true;
  const std::size_t free_peaks = static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
  const std::size_t count = n >= 1 ? n + free_peaks : m;
  int status = 0;
  Allocate_Atom_List(static_cast<int>(std::min<std::size_t>(count, kMax_Atom_List + 1ULL)), result, &status);
  if (status != 0) return;
  std::size_t c = 0;
  if (n < 1) {
    for (std::size_t k = 0; k < m; ++k, ++c) make_peak(result.Atom[c], static_cast<int>(c + 1), peaks[k], spg);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (idx[i] == 0) continue;
    result.Atom[c] = atoms.Atom[i];
    // The chemical symbol of a matched atom is replaced by its peak number. The index advances in
    // this statement, after the record was copied, so both lines work on the same record.
    result.Atom[c++].Chem_Symb = textio::fmt_i(static_cast<long long>(idx[i]), 2);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (idx[i] == 0) result.Atom[c++] = atoms.Atom[i];
  for (std::size_t k = 0; k < m; ++k) {
    if (used[k]) continue;
    // The number given is c + 1, so the peak labels continue from the atoms placed before them.
    make_peak(result.Atom[c], static_cast<int>(c + 1), peaks[k], spg);
    ++c;
  }
}

// Fills a table that must already have its storage and sets Mult of each listed atom in the
// caller's list. Printing does not change what is stored.
void Fill_Atoms_In_Cell(int unit, bool print, bool conventional, const symmetry::SpaceGroup_Type& spg,
                        Atom_List_Type& atoms, Atoms_In_Cell_Type& table) {
  if (print) {
    write_line(unit, "");
    if (conventional) {
      write_line(unit, "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
      write_line(unit, "     =============================================== ");
    } else {
      write_line(unit, "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
      write_line(unit, "     =========================================== ");
    }
    write_line(unit, "");
  }
  // The shortest of the four arrays written below sets the limit.
  const std::size_t room = std::min({table.Lab.size(), table.XYZ.size(), table.Charge.size(), table.Moment.size()});
  const int n_ops = operators_used(spg, conventional);
  std::size_t c = 0;
  bool overflow = false;
  std::vector<Vec3<float>> positions;
  std::string line;
  // A full table does not stop the work: further positions are still printed and counted, so Mult
  // stays right, and the lack of room is reported once at the end.
  const auto store = [&](const Atom_Type& a, const Vec3<float>& x, int k) {
    const std::string lab = numbered_label(a.Lab, k);
    if (c < room) {
      table.Lab[c] = lab;
      table.XYZ[c] = x;
      table.Charge[c] = a.Charge;
      table.Moment[c] = a.Moment;
      ++c;
    } else {
      overflow = true;
    }
    if (!print) return;
    line.assign(7, ' ');
    line += textio::padded(lab, 20).substr(0, 5);
    line += "  ";
    for (int i = 0; i < 3; ++i) put_f(line, x[i], 10, 5);
    line += "   M = ";
    put_f(line, a.Moment, 6, 3);
    line += " Q = ";
    put_f(line, a.Charge, 6, 3);
    write_line(unit, line);
  };
  const std::size_t n = list_size(atoms);
  for (std::size_t i = 0; i < n; ++i) {
    Atom_Type& a = atoms.Atom[i];
    const Vec3<float> x = a.X;
    // The first position is kept as given, without reduction to the cell, while the images are
    // reduced. The comparison works modulo lattice translations, so the two can still be matched.
    positions.assign(1, x);
    if (print) {
      write_line(unit, "");
      write_line(unit, " => Equivalent positions of atom: " + std::string(a.Lab.view().substr(0, 5)));
    }
    store(a, x, 1);
    for (int j = 1; j < n_ops; ++j) {
      const Vec3<float> y = image(spg, j, x);
      // Images that differ by a centring translation count as one position here, unlike in
      // Set_Atom_Orbit_List.
      const bool seen = std::any_of(positions.begin(), positions.end(),
                                    [&](const Vec3<float>& p) { return same_site_centred(p, y, spg); });
      if (seen) continue;
      positions.push_back(y);
      store(a, y, static_cast<int>(positions.size()));
    }
    a.Mult = static_cast<int>(positions.size());
  }
  if (print) {
    write_line(unit, "");
    write_line(unit, "");
  }
  // This counts stored rows; on overflow it equals the room, and those rows stay valid.
  table.Num_Atoms = static_cast<int>(c);
  if (overflow)
    set_error(Atoms_Error, Atoms_Error_Text,
              "Fill_Atoms_In_Cell: the table has no room for all the positions (allocate it larger)");
}

// Builds one orbit per atom, at the same index as in atoms, inactive ones included. A unit turns
// printing on; without one nothing is written.
void Set_Atom_Orbit_List(const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type& cell, const Atom_List_Type& atoms,
                         Atom_Orbit_List_Type& orbits, std::optional<int> unit) {
  orbits = Atom_Orbit_List_Type{};
  const std::size_t n = list_size(atoms);
  // The array gets its final size before the loop, so the reference to the current orbit stays
  // valid throughout.
  orbits.Atom.assign(n, Atom_Orbit_Type{});
  orbits.Num_Atoms = static_cast<int>(n);
  const bool print = unit.has_value();
  const int u = unit.value_or(textio::kStdOut);
  if (print) {
    write_line(u, "");
    write_line(u, "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
    write_line(u, "     =============================================== ");
    write_line(u, "");
  }
  const int n_ops = usable_ops(spg);
  std::string line;
  const auto print_position = [&](std::string_view lab, const Vec3<float>& x) {
    line.assign(7, ' ');
    line += textio::padded(lab, 20);
    line += "  ";
    for (int i = 0; i < 3; ++i) put_f(line, x[i], 10, 5);
    line += "  ";
    const Vec3<float> xc = cartesian(cell.Cr_Orth_cel, x);
    for (int i = 0; i < 3; ++i) put_f(line, xc[i], 10, 5);
    write_line(u, line);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& a = atoms.Atom[i];
    Atom_Orbit_Type& orb = orbits.Atom[i];
    orb.Chem_Symb = a.Chem_Symb;
    const Vec3<float> x = maths::Reduce_To_Unit_Cell_Vec(a.X);
    orb.X.assign(1, x);
    orb.Lab.assign(1, textio::FixedText<20>(numbered_label(a.Lab, 1)));
    if (print) {
      write_line(u, "");
      write_line(u, " => Equivalent positions of atom: " + a.Lab.str());
      write_line(u, "                                    x         y         z          Xc        Yc        Zc");
      print_position(orb.Lab[0], x);
    }
    for (int j = 1; j < n_ops; ++j) {
      const Vec3<float> y = image(spg, j, x);
      const bool seen = std::any_of(orb.X.begin(), orb.X.end(), [&](const Vec3<float>& p) {
        const Vec3<float> d = wrapped_difference(p, y);
        // The test is on the sum of the three differences, not on each one: 0.001, 0.0005 and 0
        // give 0.0015 and count as the same point, while 0.001 in all three gives 0.003 and does
        // not.
        return std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 0.002f;
      });
      if (seen) continue;
      orb.X.push_back(y);
      // X grows first, so its size is the number of the new position. X and Lab must grow
      // together, as they are matched by index.
      orb.Lab.emplace_back(numbered_label(a.Lab, static_cast<int>(orb.X.size())));
      if (print) print_position(orb.Lab.back(), y);
    }
    orb.Mult = static_cast<int>(orb.X.size());
  }
  if (print) {
    write_line(u, "");
    write_line(u, "");
  }
}

}  // namespace tavelox::atoms
