// The conversion frame and the single-step conversions between spherical,
// Z-matrix, Cartesian and fractional coordinates. Single precision throughout,
// degree trigonometry of the maths module; three-term sums left to right.
#include <cmath>
#include <cstddef>

#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "molecules/molecules_internal.h"
#include "molecules/molecules_orientation.h"

namespace tavelox::molecules {

namespace detail {

bool frame_checks(const Molecule_Type& in, char letter, std::string_view wrong_type, std::string_view no_atoms,
                  std::string_view routine) {
  if (!has_letter(in, letter)) {
    fail(wrong_type);
    return false;
  }
  if (in.N_Atoms <= 0) {
    fail(no_atoms);
    return false;
  }
  if (!molecule_record::Atom_Arrays_Consistent(in)) {
    fail("Error in ", routine, ": the atom arrays do not hold N_Atoms atoms");
    return false;
  }
  return true;
}

bool matrix_is_zero(const Mat3<float>& m) noexcept {
  for (const auto& row : m)
    for (const float v : row)
      if (v != 0.0f) return false;
  return true;
}

namespace {

// The orientation of a molecule in its crystal: the stored matrix, or the one
// of its angles, which is then stored.
void ensure_orientation(Molecule_Type& w) noexcept {
  if (w.Euler_Matrix_Set) return;
  Mat3<float> m{};
  Orientation_Matrix_From_Angles(w.TypeAngles.view(), w.Orient[0], w.Orient[1], w.Orient[2], m);
  w.Euler_Matrix = m;
  w.Euler_Matrix_Set = true;
}

}  // namespace

bool spherical_to_cartesian(const Molecule_Type& in, Molecule_Type& w) {
  if (!frame_checks(in, 'S', "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
                    "Error in Spherical_to_Cartesian: No atoms are defined", "Spherical_to_Cartesian"))
    return false;
  w = in;
  for (std::size_t i = 0; i < w.Atom_Coor.size(); ++i) {
    const float d = in.Atom_Coor[i][0], theta = in.Atom_Coor[i][1], phi = in.Atom_Coor[i][2];
    w.Atom_Coor[i] = {maths::Sin_Deg_sp(theta) * maths::Cos_Deg_sp(phi) * d,
                      maths::Sin_Deg_sp(theta) * maths::Sin_Deg_sp(phi) * d, maths::Cos_Deg_sp(theta) * d};
  }
  set_letter(w, 'C');
  return true;
}

bool cartesian_to_spherical(const Molecule_Type& in, Molecule_Type& w) {
  if (!frame_checks(in, 'C', "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
                    "Error in Cartesian_to_Spherical: No atoms are defined", "Cartesian_to_Spherical"))
    return false;
  w = in;
  for (Vec3<float>& p : w.Atom_Coor) {
    float r = 0.0f, theta = 0.0f, phi = 0.0f;
    small_geometry::XYZ_To_Spherical_sp(p, r, theta, phi, "D");
    p = {r, theta, phi};
  }
  set_letter(w, 'S');
  return true;
}

namespace {

// References whose normal |(b - a) x (c - b)| is below this share of
// |b - a| |c - b| (a sine of 0.06 degree) are in a line: the direction of
// the normal is rounding noise there.
constexpr float kInLine = 1.0e-3f;
// A bond angle of 180 degrees comes out of a single-precision arc cosine a
// few units in the last place of its cosine short of it: 179.980209 for one
// unit, 179.960434 for four. An atom whose distance from the line of its
// references is below this share of its bond length is on that line. Judged
// by the angle, not by a distance: at 179.960434 an atom 1.5 A out stands
// 1.04e-3 A off the line, one 1.91 A out 1.32e-3 A. As straight as
// references in a line, so that a molecule judged to be on its line is not
// refused for references in a line.
constexpr float kOnLine = kInLine;

// A unit vector normal to the unit vector e: the y axis made normal to e, or
// the z axis for e near y.
Vec3<float> normal_to(const Vec3<float>& e) noexcept {
  const Vec3<float> t = std::fabs(e[1]) < 0.9f ? Vec3<float>{0.0f, 1.0f, 0.0f} : Vec3<float>{0.0f, 0.0f, 1.0f};
  const float te = dot(t, e);
  const Vec3<float> v{t[0] - te * e[0], t[1] - te * e[1], t[2] - te * e[2]};
  return divided(v, norm(v));
}

}  // namespace

bool zmatrix_to_cartesian(const Molecule_Type& in, Molecule_Type& w) {
  if (!frame_checks(in, 'Z', "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
                    "Error in Zmatrix_to_Cartesian: Not atoms are defined", "Zmatrix_to_Cartesian"))
    return false;
  w = in;
  const int n = w.N_Atoms;
  std::vector<Vec3<float>>& x = w.Atom_Coor;
  x[0] = {0.0f, 0.0f, 0.0f};
  w.Conn[0] = {0, 0, 0};
  if (n >= 2) {
    x[1] = {x[1][0], 0.0f, 0.0f};
    w.Conn[1] = {1, 0, 0};
  }
  // Whether every atom placed so far lies on the line of atoms 1 and 2.
  bool linear = true;
  if (n >= 3) {
    const float d2 = x[1][0];
    const float d3 = x[2][0], theta3 = x[2][1];
    if (w.Conn[2][0] == 1) {
      w.Conn[2] = {1, 2, 0};
      x[2] = {d3 * maths::Cos_Deg_sp(theta3), d3 * maths::Sin_Deg_sp(theta3), 0.0f};
    } else {
      w.Conn[2] = {2, 1, 0};
      x[2] = {d2 + d3 * maths::Cos_Deg_sp(180.0f - theta3), d3 * maths::Sin_Deg_sp(180.0f - theta3), 0.0f};
    }
    linear = std::fabs(x[2][1]) <= kOnLine * std::fabs(d3);
  }
  for (int i = 4; i <= n; ++i) {
    const Vec3<int>& c = w.Conn[idx(i)];
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) continue;
    // A reference outside the molecule would be an index past its arrays.
    if (c[0] < 0 || c[0] > n || c[1] < 0 || c[1] > n || c[2] < 0 || c[2] > n) {
      fail("Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: ", w.Atom_Label[idx(i)].view());
      return false;
    }
    const float d = x[idx(i)][0], theta = x[idx(i)][1], phi = x[idx(i)][2];
    const Vec3<float> a = x[idx(c[0])], b = x[idx(c[1])], cc = x[idx(c[2])];
    // The torsion's sine taken directly: as the root of a difference of two
    // nearly equal numbers it lost half the digits near 0 and 180 degrees
    // (a planar chain built 4e-4 A out of its plane).
    const float co = maths::Cos_Deg_sp(theta);
    const float s = std::fabs(maths::Sin_Deg_sp(theta));
    const float l1 = d * co;
    const float l2 = d * s * maths::Cos_Deg_sp(phi);
    const float l3 = d * s * maths::Sin_Deg_sp(phi);
    const bool on_line = std::fabs(d * s) <= kOnLine * std::fabs(d);
    const Vec3<float> ba = sub(b, a);
    const float lba = norm(ba);
    if (!(lba >= kDegenerate)) {
      fail("Error in Zmatrix_to_Cartesian: coincident reference atoms for atom: ", w.Atom_Label[idx(i)].view());
      return false;
    }
    const Vec3<float> e1 = divided(ba, lba);
    const Vec3<float> cb = sub(cc, b);
    const Vec3<float> nrm = small_geometry::Vector_Product_sp(ba, cb);
    const float ln = norm(nrm);
    Vec3<float> e2{}, e3{};
    if (!(ln >= kDegenerate) || !(ln >= kInLine * lba * norm(cb))) {
      if (on_line) {
        x[idx(i)] = {a[0] + l1 * e1[0], a[1] + l1 * e1[1], a[2] + l1 * e1[2]};
        continue;
      }
      // Reference atoms in a line fix no plane. While the molecule so far is
      // that line (the methyl hydrogens after C-C#N), any plane through it
      // serves and the torsion turns the atom about the line; otherwise the
      // atom's place is not defined.
      if (!linear) {
        fail("Error in Zmatrix_to_Cartesian: reference atoms in a line for atom: ", w.Atom_Label[idx(i)].view());
        return false;
      }
      e2 = normal_to(e1);
      e3 = small_geometry::Vector_Product_sp(e1, e2);
    } else {
      e3 = divided(nrm, ln);
      e2 = small_geometry::Vector_Product_sp(e3, e1);
    }
    Vec3<float> r{};
    for (std::size_t k = 0; k < 3; ++k) r[k] = a[k] + l1 * e1[k] + l2 * e2[k] + l3 * e3[k];
    x[idx(i)] = r;
    if (!on_line) linear = false;
  }
  set_letter(w, 'C');
  return true;
}

bool fractional_to_cartesian(const Molecule_Type& in, const cell::Cell_Type& cell, Molecule_Type& w) {
  if (!frame_checks(in, 'F', "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
                    "Error in Fractional_to_Cartesian: No atoms are defined", "Fractional_to_Cartesian"))
    return false;
  if (matrix_is_zero(cell.Cr_Orth_cel)) {
    fail("Error in Fractional_to_Cartesian: the cell has not been defined");
    return false;
  }
  w = in;
  const Mat3<float>& c = cell.Cr_Orth_cel;
  if (w.In_Crystal) {
    ensure_orientation(w);
    for (Vec3<float>& x : w.Atom_Coor) x = mul_transposed(w.Euler_Matrix, mul(c, sub(x, w.XCentre)));
  } else {
    for (Vec3<float>& x : w.Atom_Coor) x = mul(c, x);
    // The standard frame of atoms 1, 2 and 3; the molecule keeps "F" until
    // the frame is built, which does not look at the letter.
    Molecule_Type oriented;
    if (!fix_orient(w, oriented, 1, 2, 3, nullptr)) return false;
    w = std::move(oriented);
  }
  set_letter(w, 'C');
  return true;
}

bool cartesian_to_fractional(const Molecule_Type& in, const cell::Cell_Type& cell, Molecule_Type& w) {
  if (!frame_checks(in, 'C', "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
                    "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable",
                    "Cartesian_to_Fractional"))
    return false;
  if (!in.In_Crystal) {
    fail("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    return false;
  }
  // A cell that was never built would put every atom on the centre.
  if (matrix_is_zero(cell.Orth_Cr_cel)) {
    fail("Error in Cartesian_to_Fractional: the cell has not been defined");
    return false;
  }
  w = in;
  ensure_orientation(w);
  for (Vec3<float>& x : w.Atom_Coor) {
    const Vec3<float> f = mul(cell.Orth_Cr_cel, mul(w.Euler_Matrix, x));
    x = {w.XCentre[0] + f[0], w.XCentre[1] + f[1], w.XCentre[2] + f[2]};
  }
  set_letter(w, 'F');
  return true;
}

}  // namespace detail

void Spherical_to_Cartesian(Molecule_Type& Molecule) { detail::convert_in_place(Molecule, detail::spherical_to_cartesian); }
void Spherical_to_Cartesian(const Molecule_Type& Molecule, Molecule_Type& Newmolecule) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Spherical to Cartesian: The optional variable was not dimensioned!",
                       detail::spherical_to_cartesian);
}

void Cartesian_to_Spherical(Molecule_Type& Molecule) { detail::convert_in_place(Molecule, detail::cartesian_to_spherical); }
void Cartesian_to_Spherical(const Molecule_Type& Molecule, Molecule_Type& Newmolecule) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Cartesian to Spherical: The optional variable was not dimensioned!",
                       detail::cartesian_to_spherical);
}

void Zmatrix_to_Cartesian(Molecule_Type& Molecule) { detail::convert_in_place(Molecule, detail::zmatrix_to_cartesian); }
void Zmatrix_to_Cartesian(const Molecule_Type& Molecule, Molecule_Type& Newmolecule) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Zmatrix to Cartesian: The optional variable was not dimensioned!",
                       detail::zmatrix_to_cartesian);
}

void Fractional_to_Cartesian(Molecule_Type& Molecule, const cell::Cell_Type& Cell) {
  detail::convert_in_place(Molecule, [&Cell](const Molecule_Type& in, Molecule_Type& w) {
    return detail::fractional_to_cartesian(in, Cell, w);
  });
}
void Fractional_to_Cartesian(const Molecule_Type& Molecule, const cell::Cell_Type& Cell, Molecule_Type& Newmolecule) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Fractional to Cartesian: The optional variable was not dimensioned!",
                       [&Cell](const Molecule_Type& in, Molecule_Type& w) {
                         return detail::fractional_to_cartesian(in, Cell, w);
                       });
}

void Cartesian_to_Fractional(Molecule_Type& Molecule, const cell::Cell_Type& Cell) {
  detail::convert_in_place(Molecule, [&Cell](const Molecule_Type& in, Molecule_Type& w) {
    return detail::cartesian_to_fractional(in, Cell, w);
  });
}
void Cartesian_to_Fractional(const Molecule_Type& Molecule, const cell::Cell_Type& Cell, Molecule_Type& Newmolecule) {
  detail::convert_into(Molecule, Newmolecule,
                       "Error in Cartesian to Fractional: The optional variable was not dimensioned!",
                       [&Cell](const Molecule_Type& in, Molecule_Type& w) {
                         return detail::cartesian_to_fractional(in, Cell, w);
                       });
}

}  // namespace tavelox::molecules
