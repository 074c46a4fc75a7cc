// Conversions to a Z-matrix: distances, bond angles and torsions of a
// Cartesian (or spherical) molecule over its connectivity, and for a molecule
// in a crystal the orientation and centre of the frame of its atoms 1, 2, 3.
// The torsion sign is that of Torsion_Angle_4Points, which Zmatrix_to_Cartesian
// undoes. Single precision, degrees.
#include <cmath>
#include <cstddef>
#include <vector>

#include "crystal/geometry.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "molecules/molecules_internal.h"
#include "molecules/molecules_orientation.h"

namespace tavelox::molecules {

namespace {

using detail::fail;

// Sums the absolute differences between m^T m and the identity over the nine entries and accepts
// up to 5.0e-5 in total, which leaves room for single-precision rounding. A NaN entry makes the
// sum NaN, the comparison false and the matrix rejected.
bool is_rotation(const Mat3<float>& m) noexcept {
  float sum = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      float g = 0.0f;
      for (std::size_t k = 0; k < 3; ++k) g += m[k][i] * m[k][j];
      sum += std::fabs(g - (i == j ? 1.0f : 0.0f));
    }
  return sum <= 5.0e-5f;
}

}  // namespace

namespace detail {

// Fills w row by row with distance, angle and torsion, while in stays untouched. cell matters only
// for a molecule in a crystal, and dmin and dmax only when the connectivity still has to be built.
bool cartesian_to_zmatrix(const Molecule_Type& in, Molecule_Type& w, const cell::Cell_Type* cell,
                          std::optional<float> dmin, std::optional<float> dmax) {
  if (!has_letter(in, 'C')) {
    fail("Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates");
    return false;
  }
  if (in.N_Atoms <= 0) {
    fail("Error in Cartesian_to_Zmatrix: Not atoms are defined");
    return false;
  }
  if (in.N_Atoms < 3) {
    fail("Error in Cartesian_to_Zmatrix: You need at least three atoms");
    return false;
  }
  if (!molecule_record::Atom_Arrays_Consistent(in)) {
    fail("Error in Cartesian_to_Zmatrix: the atom arrays do not hold N_Atoms atoms");
    return false;
  }
  // The connectivity is built on the work copy, so that neither a failed call
  // nor one with a result record changes (or reorders) the caller's molecule.
  w = in;
  if (!w.Connectivity_Set) {
    Connectivity(w, dmin, dmax);
    if (Molecules_Error) {
      fail("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return false;
    }
    // Connectivity does not mark its own result, so the flag is set here once the error state
    // shows that it succeeded.
    w.Connectivity_Set = true;
  }
  const int n = w.N_Atoms;
  // The rows of w.Atom_Coor are overwritten from here on, while later atoms still need the
  // Cartesian positions of their references, hence a copy and not a reference.
  const std::vector<Vec3<float>> x = w.Atom_Coor;  // positions in the (possibly reordered) atom order
  const auto label = [&w](int i) { return w.Atom_Label[idx(i)].view(); };

  w.Atom_Coor[0] = {0.0f, 0.0f, 0.0f};
  w.Conn[0] = {0, 0, 0};
  const Vec3<float> b12 = sub(x[1], x[0]);
  const float d12 = norm(b12);
  w.Atom_Coor[1] = {d12, 0.0f, 0.0f};
  w.Conn[1] = {1, 0, 0};
  {
    Vec3<float> a{}, b{};
    // Atom 3 can refer only to atoms 1 and 2, so its first reference decides which of them is the
    // vertex of the angle, and the row is rewritten to match. Water with O first and row (1, 2, 0)
    // has its vertex at O and gives (0.96, 104.5, 0).
    if (w.Conn[2][0] == 1) {
      w.Conn[2] = {1, 2, 0};
      a = sub(x[2], x[0]);
      b = sub(x[1], x[0]);
    } else {
      w.Conn[2] = {2, 1, 0};
      a = sub(x[2], x[1]);
      b = sub(x[0], x[1]);
    }
    const float la = norm(a), lb = norm(b);
    // lb is the distance between atoms 1 and 2 in both branches, so this test also covers the
    // division by d12 further down. Written as a negated >=, it rejects NaN too.
    if (!(la >= kDegenerate) || !(lb >= kDegenerate)) {
      fail("Error in Cartesian_to_Zmatrix: coincident atoms for atom: ", label(3));
      return false;
    }
    w.Atom_Coor[2] = {la, maths::ArcCos_Deg_sp(dot(a, b) / (la * lb)), 0.0f};
  }

  if (in.In_Crystal) {
    Mat3<float> e{};
    // A stored matrix takes precedence over the angles, which are used only when none is set.
    if (in.Euler_Matrix_Set)
      e = in.Euler_Matrix;
    else
      Orientation_Matrix_From_Angles(in.TypeAngles.view(), in.Orient[0], in.Orient[1], in.Orient[2], e);
    // Axes of the Z-matrix frame: u from atom 1 to atom 2, v normal to the plane of the three
    // atoms, and wv = v x u in that plane on the side of atom 3. Atoms at (0,0,0), (1,0,0) and
    // (0,1,0) give the coordinate axes themselves, so E F equals E.
    const Vec3<float> u = divided(b12, d12);
    const Vec3<float> pn = small_geometry::Vector_Product_sp(u, sub(x[2], x[0]));
    const float lp = norm(pn);
    if (!(lp >= kDegenerate)) {
      fail("Error in Cartesian_to_Zmatrix: the first three atoms are in a line");
      return false;
    }
    const Vec3<float> v = divided(pn, lp);
    const Vec3<float> wv = small_geometry::Vector_Product_sp(v, u);
    // E F, F having the columns u, w, v.
    const Vec3<float> eu = mul(e, u), ew = mul(e, wv), ev = mul(e, v);
    Mat3<float> ef{};
    for (std::size_t i = 0; i < 3; ++i) {
      ef[i][0] = eu[i];
      ef[i][1] = ew[i];
      ef[i][2] = ev[i];
    }
    // F is orthonormal by construction, so a failure here points to the orientation matrix E of
    // the input.
    if (!is_rotation(ef)) {
      fail("Error in Cartesian_to_Zmatrix: the orientation matrix is not a rotation");
      return false;
    }
    // Moving the origin to atom 1 needs the cell to turn the shift into a change of XCentre.
    // Without a cell the centre stays as it is, which is accepted only while the squared distance
    // of atom 1 from the origin is at most 1.0e-5: 0.003 passes, 0.004 does not.
    if (cell) {
      if (matrix_is_zero(cell->Orth_Cr_cel)) {
        fail("Error in Cartesian_to_Zmatrix: the cell has not been defined");
        return false;
      }
    } else if (x[0][0] * x[0][0] + x[0][1] * x[0][1] + x[0][2] * x[0][2] > 1.0e-5f) {
      fail("Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ");
      return false;
    }
    w.Euler_Matrix = ef;
    w.Euler_Matrix_Set = true;
    float phi = w.Orient[0], theta = w.Orient[1], chi = w.Orient[2];
    geometry::Get_PhiTheChi(ef, phi, theta, chi, "D");
    w.Orient = {phi, theta, chi};
    // The angles are of the form Rz Ry Rz: marked polar, they rebuild E F.
    w.TypeAngles = "P";
    // The shift takes e and not ef, because x[0] is still expressed in the old molecular frame.
    if (cell) {
      // The new origin is atom 1, which stands at XCentre + O E X(1).
      const Vec3<float> shift = mul(cell->Orth_Cr_cel, mul(e, x[0]));
      for (std::size_t k = 0; k < 3; ++k) w.XCentre[k] = in.XCentre[k] + shift[k];
    }
  }

  for (int i = 4; i <= n; ++i) {
    const Vec3<int> c = w.Conn[idx(i)];
    // Connectivity supplied with the molecule reaches this point unchecked. The range test must
    // come before idx, which would turn a reference of 0 into a huge unsigned index.
    if (c[0] <= 0 || c[1] <= 0 || c[2] <= 0 || c[0] > n || c[1] > n || c[2] > n) {
      fail("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: ", label(i));
      return false;
    }
    const Vec3<float> a = sub(x[idx(i)], x[idx(c[0])]);
    const Vec3<float> b = sub(x[idx(c[1])], x[idx(c[0])]);
    const float la = norm(a), lb = norm(b);
    // Also catches an atom that names itself as first reference, or the same atom as first and
    // second, since the vector is then zero.
    if (!(la >= kDegenerate) || !(lb >= kDegenerate)) {
      fail("Error in Cartesian_to_Zmatrix: coincident atoms for atom: ", label(i));
      return false;
    }
    const float angle = maths::ArcCos_Deg_sp(dot(a, b) / la / lb);
    float tau = geometry::Torsion_Angle_4Points(x[idx(i)], x[idx(c[0])], x[idx(c[1])], x[idx(c[2])]);
    // -180 and 180 are the same torsion, and values within 0.001 of -180 are stored as 180:
    // -179.9995 becomes 180, -179.99 stays.
    if (std::fabs(tau + 180.0f) <= 0.001f) tau = 180.0f;
    w.Atom_Coor[idx(i)] = {la, angle, tau};
  }
  set_letter(w, 'Z');
  return true;
}

}  // namespace detail

// On failure Molecule keeps its old contents. On success its atoms may stand in a new order if the
// connectivity had to be built.
void Cartesian_to_Zmatrix(Molecule_Type& Molecule, const cell::Cell_Type* Cell, std::optional<float> Dmin,
                          std::optional<float> Dmax) {
  detail::convert_in_place(Molecule, [&](const Molecule_Type& in, Molecule_Type& w) {
    return detail::cartesian_to_zmatrix(in, w, Cell, Dmin, Dmax);
  });
}

// Newmolecule is left empty on failure, unless it is the same object as Molecule, which is then
// converted in place and keeps its contents.
void Cartesian_to_Zmatrix(const Molecule_Type& Molecule, Molecule_Type& Newmolecule, const cell::Cell_Type* Cell,
                          std::optional<float> Dmin, std::optional<float> Dmax) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Cartesian_to_Zmatrix: The optional variable was not dimensioned!",
                       [&](const Molecule_Type& in, Molecule_Type& w) {
                         return detail::cartesian_to_zmatrix(in, w, Cell, Dmin, Dmax);
                       });
}

namespace {

// Goes through a Cartesian record c, so the limits of the second step apply here too, such as the
// minimum of three atoms. No distance limits are passed on, and a failing step is reported as (I)
// or (II).
bool spherical_to_zmatrix(const Molecule_Type& in, Molecule_Type& w, const cell::Cell_Type* cell) {
  if (!detail::frame_checks(in, 'S',
                            "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
                            "Error in Spherical_to_ZMatrix: No atoms are defined", "Spherical_to_ZMatrix"))
    return false;
  Molecule_Type c;
  if (!detail::spherical_to_cartesian(in, c) || Molecules_Error) {
    fail("Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!");
    return false;
  }
  if (!detail::cartesian_to_zmatrix(c, w, cell, std::nullopt, std::nullopt) || Molecules_Error) {
    fail("Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
    return false;
  }
  return true;
}

}  // namespace

void Spherical_to_Zmatrix(Molecule_Type& Molecule, const cell::Cell_Type* Cell) {
  detail::convert_in_place(Molecule, [Cell](const Molecule_Type& in, Molecule_Type& w) {
    return spherical_to_zmatrix(in, w, Cell);
  });
}

void Spherical_to_Zmatrix(const Molecule_Type& Molecule, Molecule_Type& Newmolecule, const cell::Cell_Type* Cell) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Spherical to ZMatrix: The optional variable was not dimensioned!",
                       [Cell](const Molecule_Type& in, Molecule_Type& w) { return spherical_to_zmatrix(in, w, Cell); });
}

}  // namespace tavelox::molecules
