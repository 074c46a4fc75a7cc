// Reference atoms of a molecule: reordering so that the origin, x-axis and
// xy-plane atoms come first (Fix_Reference), and the standard frame of those
// atoms (Fix_Orient_Cartesian), a proper rotation. Single precision.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "foundations/small_geometry_vectors.h"
#include "molecules/molecules_internal.h"

namespace tavelox::molecules {

namespace {

using detail::fail;

// Calls f on each of the seventeen per-atom vectors.
template <typename F>
void for_each_atom_array(Molecule_Type& m, F&& f) {
  f(m.Atom_Label);
  f(m.Atom_Symbol);
  f(m.Atom_Species);
  f(m.Atom_Refs);
  f(m.Atom_Coor);
  f(m.Atom_Coor_Mult);
  f(m.Atom_Coor_Code);
  f(m.Atom_Biso);
  f(m.Atom_Biso_Mult);
  f(m.Atom_Biso_Code);
  f(m.Atom_Occ);
  f(m.Atom_Occ_Mult);
  f(m.Atom_Occ_Code);
  f(m.Aux_Count);
  f(m.Aux_Index);
  f(m.Aux_Value);
  f(m.Conn);
}

// Atom p moves to position k (p > k), atoms k .. p-1 one place up; the
// connectivity, when set, is renumbered so that each entry names the same atom.
void move_atom(Molecule_Type& w, int k, int p) {
  for_each_atom_array(w, [k, p](auto& v) {
    std::rotate(v.begin() + (k - 1), v.begin() + (p - 1), v.begin() + p);
  });
  if (!w.Connectivity_Set) return;
  for (Vec3<int>& c : w.Conn)
    for (int& e : c) {
      if (e == p)
        e = k;
      else if (e >= k && e < p)
        e = e + 1;
    }
}

// Checks and moves of Fix_Reference into w; in is not changed.
bool fix_reference(const Molecule_Type& in, Molecule_Type& w, bool to_result, int no, int nx, int nxy) {
  Clear_Error_Molecules();
  if (no == nx) {
    fail("The atom defining origin and X axis is the same");
    return false;
  }
  if (no == nxy || nx == nxy) {
    fail("The atom defining the Plane XY is equal to the origin or that define the X axis");
    return false;
  }
  // A number that would move an atom must name one; a number standing at its
  // own place (the defaults on a small molecule) moves nothing.
  const int n = in.N_Atoms;
  const int numbers[3] = {no, nx, nxy};
  for (int k = 0; k < 3; ++k) {
    const int v = numbers[k];
    if (v < 1 || (v > n && v != k + 1)) {
      fail("The atom number ", v, " defining the reference frame is not in the molecule of ", n < 0 ? 0 : n,
           " atoms");
      return false;
    }
  }
  if (n > 0 && !molecule_record::Atom_Arrays_Consistent(in)) {
    fail("Error in Fix_Reference: the atom arrays do not hold N_Atoms atoms");
    return false;
  }
  if (to_result && n <= 0) {
    fail("Error in Fix_Reference: The optional variable was not dimensioned!");
    return false;
  }
  w = in;
  if (no != 1) {
    move_atom(w, 1, no);
    if (nx < no) nx = nx + 1;
    if (nxy < no) nxy = nxy + 1;
  }
  if (nx != 2) {
    move_atom(w, 2, nx);
    if (nxy < nx) nxy = nxy + 1;
  }
  if (nxy != 3) move_atom(w, 3, nxy);
  return true;
}

}  // namespace

namespace detail {

bool fix_orient(const Molecule_Type& in, Molecule_Type& w, int no, int nx, int nxy, Mat3<float>* matrix) {
  if (!fix_reference(in, w, true, no, nx, nxy)) return false;
  std::vector<Vec3<float>>& p = w.Atom_Coor;
  const std::size_t n = p.size();
  for (std::size_t j = 1; j < n; ++j) p[j] = sub(p[j], p[0]);
  p[0] = {0.0f, 0.0f, 0.0f};
  // One atom: the frame is the identity. Two atoms: e1 along the bond, the
  // other axes completed from the coordinate axis least along it.
  Vec3<float> e1{1.0f, 0.0f, 0.0f}, e2{0.0f, 1.0f, 0.0f}, e3{0.0f, 0.0f, 1.0f};
  if (n >= 2) {
    const float l = norm(p[1]);
    if (!(l >= kDegenerate)) {
      fail("Error in Fix_Orient_Cartesian: the atoms defining origin and X axis are at the same place");
      return false;
    }
    e1 = divided(p[1], l);
    Vec3<float> t{};
    if (n >= 3) {
      t = small_geometry::Vector_Product_sp(e1, p[2]);
    } else {
      std::size_t k = 0;
      for (std::size_t i = 1; i < 3; ++i)
        if (std::fabs(e1[i]) < std::fabs(e1[k])) k = i;
      Vec3<float> axis{0.0f, 0.0f, 0.0f};
      axis[k] = 1.0f;
      t = small_geometry::Vector_Product_sp(e1, axis);
    }
    const float lt = norm(t);
    if (!(lt >= kDegenerate)) {
      fail("Error in Fix_Orient_Cartesian: the atom defining the Plane XY is in line with the origin and the X axis");
      return false;
    }
    e3 = divided(t, lt);
    e2 = small_geometry::Vector_Product_sp(e3, e1);
  }
  if (matrix) {
    for (std::size_t i = 0; i < 3; ++i) {
      (*matrix)[i][0] = e1[i];
      (*matrix)[i][1] = e2[i];
      (*matrix)[i][2] = e3[i];
    }
  }
  for (std::size_t j = 1; j < n; ++j) p[j] = {dot(e1, p[j]), dot(e2, p[j]), dot(e3, p[j])};
  return true;
}

}  // namespace detail

void Fix_Reference(Molecule_Type& Molecule, std::optional<int> NO, std::optional<int> NX, std::optional<int> NXY) {
  Molecule_Type w;
  if (fix_reference(Molecule, w, false, NO.value_or(1), NX.value_or(2), NXY.value_or(3))) Molecule = std::move(w);
}

void Fix_Reference(const Molecule_Type& Molecule, Molecule_Type& Newmolecule, std::optional<int> NO,
                   std::optional<int> NX, std::optional<int> NXY) {
  if (&Molecule == &Newmolecule) {
    Fix_Reference(Newmolecule, NO, NX, NXY);
    return;
  }
  Newmolecule = {};
  Molecule_Type w;
  if (fix_reference(Molecule, w, true, NO.value_or(1), NX.value_or(2), NXY.value_or(3)))
    Newmolecule = std::move(w);
}

void Fix_Orient_Cartesian(Molecule_Type& Molecule, std::optional<int> NO, std::optional<int> NX,
                          std::optional<int> NXY, Mat3<float>* Matrix) {
  Molecule_Type w;
  if (detail::fix_orient(Molecule, w, NO.value_or(1), NX.value_or(2), NXY.value_or(3), Matrix))
    Molecule = std::move(w);
}

void Fix_Orient_Cartesian(const Molecule_Type& Molecule, Molecule_Type& Newmolecule, std::optional<int> NO,
                          std::optional<int> NX, std::optional<int> NXY, Mat3<float>* Matrix) {
  if (&Molecule == &Newmolecule) {
    Fix_Orient_Cartesian(Newmolecule, NO, NX, NXY, Matrix);
    return;
  }
  Newmolecule = {};
  Molecule_Type w;
  if (detail::fix_orient(Molecule, w, NO.value_or(1), NX.value_or(2), NXY.value_or(3), Matrix))
    Newmolecule = std::move(w);
}

}  // namespace tavelox::molecules
