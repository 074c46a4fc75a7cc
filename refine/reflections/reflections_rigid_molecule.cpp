// The refinement program's own Z-matrix molecule of a rigid group: record
// allocation, Z-matrix -> Cartesian (group frame) -> fractional, Cartesian ->
// Z-matrix with the connectivity found from distances, the listing, and the
// rebuild of a phase's Z-matrix groups once per cycle. Distances angstrom,
// angles degrees in the record (radians in the atom table). Errors of the
// reverse conversion go to Molecule_Rb_Error / Molecule_Rb_Error_Text; a group
// that cannot be placed stops the run naming the group and the atom.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/geometry.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/reflections/reflections_rigid_detail.h"

namespace refine::reflections {

namespace tio = tavelox::textio;
namespace geo = tavelox::small_geometry;
namespace gm = tavelox::geometry;
namespace mth = tavelox::maths;

namespace {

// Takes the radians of the atom table to the degrees of the molecule record in
// Build_Rigid_Group_Coordinates.
constexpr double kDegPerRad = 57.29577951308232;

Vec3<float> sub(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float norm(const Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float dot(const Vec3<float>& a, const Vec3<float>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Angle from the normalised dot product. A zero-length vector gives 0 instead of a division by
// zero, so coincident atoms go unreported here. Example: (1,0,0) and (0,2,0) have dot 0 and l = 2,
// hence 90.
float angle_deg(const Vec3<float>& u, const Vec3<float>& v) {
  const float l = norm(u) * norm(v);
  return l > 0.0f ? mth::ArcCos_Deg_sp(dot(u, v) / l) : 0.0f;
}

// Into (-180, 180]: -90 and 270 are one torsion.
float reduce_torsion(float t) { return static_cast<float>(rigid_detail::reduce_torsion(static_cast<double>(t))); }

}  // namespace

// Empties the per-atom arrays and, for n >= 1, refills them with n default entries. For n < 1 it
// returns with the arrays empty and N_Atoms as it was. The centre, orientation, tensors and flags
// are not touched in either case; Reset_Molecule_Rb clears those too.
void Allocate_Molecule_Rb(Molecule_Rb_Type& mol, int n) {
  mol.Atom_Label.clear(), mol.Atom_Type.clear(), mol.Coor.clear(), mol.Biso.clear(), mol.Occ.clear(), mol.Conn.clear();
  mol.Atom_Label.shrink_to_fit(), mol.Coor.shrink_to_fit();
  if (n < 1) return;
  mol.N_Atoms = n;
  const auto un = static_cast<std::size_t>(n);
  mol.Atom_Label.assign(un, FixedText<6>{});
  mol.Atom_Type.assign(un, FixedText<4>{});
  mol.Coor.assign(un, Vec3<float>{});
  mol.Biso.assign(un, 0.0f);
  mol.Occ.assign(un, 0.0f);
  mol.Conn.assign(un, std::array<int, 3>{});
}

void Reset_Molecule_Rb(Molecule_Rb_Type& mol, int n) {
  mol = Molecule_Rb_Type{};
  Allocate_Molecule_Rb(mol, n);
}

// Coor changes meaning in place: each entry is read as (distance, angle, torsion) and overwritten
// with x, y, z. Atoms must be taken in ascending order, because each is built on the finished
// positions of its references. Atom 1 is the origin, atom 2 lies on +x and atom 3 in the xy plane;
// Euler_Mat and XCentre are not applied yet.
void Zmatrix_to_Cartesian_Rb(Molecule_Rb_Type& mol) {
  Molecule_Rb_Type t;
  Reset_Molecule_Rb(t, mol.N_Atoms);
  t = mol;
  const int n = std::min<int>(t.N_Atoms, static_cast<int>(t.Coor.size()));
  auto& P = t.Coor;
  if (n >= 1) {
    P[0] = {0.0f, 0.0f, 0.0f};
    t.Conn[0] = {0, 0, 0};
  }
  if (n >= 2) {
    P[1] = {P[1][0], 0.0f, 0.0f};
    t.Conn[1] = {1, 0, 0};
  }
  if (n >= 3) {
    const float d = P[2][0], th = P[2][1];
    // The angle sits at whichever atom the distance is measured from. From atom 2 the reference
    // direction is -x, hence 180 - th: with atom 2 at x = 1.4, d = 1.5 and th = 120, atom 3 lands
    // at (1.4 + 0.75, 1.299, 0).
    if (t.Conn[2][0] == 1) {
      t.Conn[2] = {1, 2, 0};
      P[2] = {d * mth::Cos_Deg_sp(th), d * mth::Sin_Deg_sp(th), 0.0f};
    } else {
      t.Conn[2] = {2, 1, 0};
      P[2] = {P[1][0] + d * mth::Cos_Deg_sp(180.0f - th), d * mth::Sin_Deg_sp(180.0f - th), 0.0f};
    }
  }
  for (int k = 3; k < n; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    // References count from 1 while k counts from 0, so k is also the highest reference allowed:
    // the fourth atom (k = 3) may use 1 to 3.
    const auto& c = t.Conn[uk];
    // A reference of zero (or beyond the earlier atoms) leaves the atom as it is.
    if (c[0] < 1 || c[1] < 1 || c[2] < 1 || c[0] > k || c[1] > k || c[2] > k) continue;
    const Vec3<float> A = P[static_cast<std::size_t>(c[0] - 1)], B = P[static_cast<std::size_t>(c[1] - 1)],
                      C = P[static_cast<std::size_t>(c[2] - 1)];
    const Vec3<float> ba = sub(B, A);
    const float lba = norm(ba);
    // Normal of the plane through A, B and C; the torsion is measured about A-B from this plane.
    Vec3<float> nn = geo::Vector_Product_sp(ba, sub(C, B));
    const float ln = norm(nn);
    // Without a direction A to B or a plane there is no frame, so the entry keeps its internal
    // coordinates. Build_Rigid_Group_Coordinates tests for collinear references after the
    // conversion and stops the run, so such an entry is not written to the atom table.
    if (!(lba > 0.0f) || !(ln > 0.0f)) continue;
    const Vec3<float> e = {ba[0] / lba, ba[1] / lba, ba[2] / lba};
    nn = {nn[0] / ln, nn[1] / ln, nn[2] / ln};
    // Completes the right-handed frame: e points from A to B, and m lies in the plane of the
    // references on the side of C. Torsion 0 therefore puts the atom on the same side as C, and
    // 180 on the opposite side.
    const Vec3<float> m = geo::Vector_Product_sp(nn, e);
    const float d = P[uk][0], th = P[uk][1], tau = reduce_torsion(P[uk][2]);
    // With d = 1 and th = 90, s1 vanishes: tau = 0 gives A + m and tau = 90 gives A + nn.
    const float s1 = d * mth::Cos_Deg_sp(th), s2 = d * mth::Sin_Deg_sp(th) * mth::Cos_Deg_sp(tau),
                s3 = d * mth::Sin_Deg_sp(th) * mth::Sin_Deg_sp(tau);
    for (std::size_t q = 0; q < 3; ++q) P[uk][q] = A[q] + s1 * e[q] + s2 * m[q] + s3 * nn[q];
  }
  t.Coor_Type = "C";
  mol = t;
}

// Computes x = XCentre + Orth_Cr_cel (Euler_Mat v) for every atom. The rotation has to come first,
// since Euler_Mat acts on Cartesian vectors. Euler_Mat is used as it stands and is not rebuilt
// from Orient, so the caller must have filled it.
void Cartesian_to_Fractional_Rb(Molecule_Rb_Type& mol, const tavelox::cell::Cell_Type& cell) {
  Molecule_Rb_Type t;
  Reset_Molecule_Rb(t, mol.N_Atoms);
  t = mol;
  for (auto& v : t.Coor) {
    const Vec3<float> w = rigid_detail::mat_vec(t.Euler_Mat, v);
    const Vec3<float> o = rigid_detail::mat_vec(cell.Orth_Cr_cel, w);
    v = {t.XCentre[0] + o[0], t.XCentre[1] + o[1], t.XCentre[2] + o[2]};
  }
  t.Coor_Type = "F";
  t.Euler_Set = true;
  mol = t;
}

// Builds a table of bonded distances, then gives each atom references with lower numbers, as the
// Z-matrix placement requires. Bonded atoms are preferred; where none qualifies, plain atom
// numbers fill in so that the references stay distinct. In a chain 1-2-3-4, atom 4 gets (3, 2, 1).
void Connectivity_Rb(Molecule_Rb_Type& mol, float dmin, float dmax) {
  const int n = std::min<int>(mol.N_Atoms, static_cast<int>(mol.Coor.size()));
  if (n < 1) return;
  const auto un = static_cast<std::size_t>(n);
  std::vector<float> D(un * un, 0.0f);
  std::vector<int> IC(un * un, 0);
  auto at = [un](std::size_t i, std::size_t j) { return i * un + j; };
  for (std::size_t i = 0; i < un; ++i)
    for (std::size_t j = i + 1; j < un; ++j) {
      const float d = gm::Distance_Cart_Or_Spherical(mol.Coor[i], mol.Coor[j]);
      // A zero left in D means "not bonded" to all the searches below.
      if (d < dmin || d > dmax) continue;
      // Two atoms both labelled exactly H are not taken as bonded, however close they are.
      if (tio::trim(mol.Atom_Label[i].view()) == "H" && tio::trim(mol.Atom_Label[j].view()) == "H") continue;
      D[at(i, j)] = D[at(j, i)] = d;
      IC[at(i, j)] = IC[at(j, i)] = static_cast<int>(i) + 1;
    }
  // Lower-numbered neighbours of atom k (1-based), in ascending order.
  auto lower_neighbour = [&](int k, int skip1, int skip2) {
    // Returns the lowest-numbered bonded atom below k, not the nearest one, leaving out skip1 and
    // skip2; 0 when there is none.
    for (int s = 1; s < k; ++s)
      if (D[at(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(s - 1))] > 0.0f && s != skip1 && s != skip2)
        return s;
    return 0;
  };
  std::vector<std::array<int, 3>> nc(un, std::array<int, 3>{});
  for (int k = 2; k <= n; ++k) {
    int n1 = 0;
    float best = 0.0f;
    for (int j = 1; j < k; ++j) {
      const float d = D[at(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(j - 1))];
      // Nearest bonded earlier atom; at equal distances the lower number stays, because the
      // comparison is strict.
      if (d > 0.0f && (n1 == 0 || d < best)) n1 = j, best = d;
    }
    if (n1 == 0) n1 = 1;
    int n2 = 0, n3 = 0;
    if (k >= 3) {
      // Prefers an earlier neighbour of n1, so that the angle follows real bonds, then another
      // neighbour of k, then atom 1 or 2. No branch can return n1 itself. If atom 3 is bonded only
      // to atom 1, the first two searches give 0 and n2 becomes 2.
      n2 = lower_neighbour(n1, 0, 0);
      if (n2 == 0) n2 = lower_neighbour(k, n1, 0);
      if (n2 == 0) n2 = n1 == 1 ? 2 : 1;
    }
    if (k >= 4) {
      // The same preference for the torsion: neighbours of n2, then of n1, then of k. The final
      // scan always finds an atom, since k >= 4 leaves at least three earlier ones and only two
      // are taken. Collinearity of the three is not considered.
      n3 = lower_neighbour(n2, n1, 0);
      if (n3 == 0) n3 = lower_neighbour(n1, n2, 0);
      if (n3 == 0) n3 = lower_neighbour(k, n1, n2);
      if (n3 == 0)
        for (int s = 1; s < k && n3 == 0; ++s)
          if (s != n1 && s != n2) n3 = s;
    }
    nc[static_cast<std::size_t>(k - 1)] = {n1, n2, n3};
  }
  for (std::size_t k = 0; k < un; ++k) {
    mol.Conn[k] = nc[k];
    const auto& c = nc[k];
    const bool bad = (k == 1 && c[0] == 0) || (k == 2 && (c[0] == 0 || c[1] == 0)) ||
                     (k >= 3 && (c[0] == 0 || c[1] == 0 || c[2] == 0));
    if (bad) {
      Molecule_Rb_Error = true;
      Molecule_Rb_Error_Text = "Error in Connectivity: Some Index are zeros";
    }
  }
}

// Inverse of the placement of atoms 4 onwards: distance p-a, angle p-a-b and torsion p-a-b-c, in
// degrees.
void Zmatrix_Coordinates_Rb(Vec3<float>& out, const Vec3<float>& p, const Vec3<float>& a, const Vec3<float>& b,
                            const Vec3<float>& c) noexcept {
  const Vec3<float> pa = sub(p, a), ba = sub(b, a);
  float tau = gm::Torsion_Angle_4Points(p, a, b, c);
  // -180 and 180 are the same torsion; values within 0.001 of -180 become 180, so a trans atom
  // does not change sign through rounding. For example, -179.9995 is stored as 180.
  if (std::fabs(tau + 180.0f) < 0.001f) tau = 180.0f;
  out = {norm(pa), angle_deg(pa, ba), tau};
}

// Replaces Cartesian coordinates by internal ones and moves the rotation and centre to match, so
// that the atoms keep their places in the crystal. On an error return the coordinates of mol are
// unchanged, though its connectivity may already have been filled in. Molecule_Rb_Error is not
// cleared here, so a caller should clear it before the call.
void Cartesian_to_Zmatrix_Rb(Molecule_Rb_Type& mol, const tavelox::cell::Cell_Type& cell, float dmin, float dmax) {
  const int n = std::min<int>(mol.N_Atoms, static_cast<int>(mol.Coor.size()));
  // A connectivity already marked as set is kept, so references chosen by the caller survive; dmin
  // and dmax then have no effect.
  if (!mol.Connect_Set) {
    Connectivity_Rb(mol, dmin, dmax);
    if (Molecule_Rb_Error) {
      Molecule_Rb_Error_Text = "Error in Cartesian_to_Zmatrix: the connectivity is wrong";
      return;
    }
    mol.Connect_Set = true;
  }
  // Atoms 1 to 3 define the new frame, so fewer cannot be converted.
  if (n < 3) {
    Molecule_Rb_Error = true;
    Molecule_Rb_Error_Text = "Error in Cartesian_to_Zmatrix: fewer than three atoms";
    return;
  }
  Molecule_Rb_Type t;
  Reset_Molecule_Rb(t, mol.N_Atoms);
  t = mol;
  // Every distance and angle below is measured in X, because t.Coor is being overwritten with
  // internal coordinates.
  const std::vector<Vec3<float>> X = mol.Coor;
  t.Coor[0] = {0.0f, 0.0f, 0.0f};
  t.Conn[0] = {0, 0, 0};
  t.Coor[1] = {norm(sub(X[1], X[0])), 0.0f, 0.0f};
  t.Conn[1] = {1, 0, 0};
  // Keeps the choice of atom 1 or atom 2 as anchor and measures the angle at that atom, matching
  // the two forms in Zmatrix_to_Cartesian_Rb.
  if (t.Conn[2][0] == 1) {
    t.Conn[2] = {1, 2, 0};
    t.Coor[2] = {norm(sub(X[2], X[0])), angle_deg(sub(X[2], X[0]), sub(X[1], X[0])), 0.0f};
  } else {
    t.Conn[2] = {2, 1, 0};
    t.Coor[2] = {norm(sub(X[2], X[1])), angle_deg(sub(X[2], X[1]), sub(X[0], X[1])), 0.0f};
  }
  // New frame from atoms 1..3; the origin is atom 1's fractional position in
  // the old description, so that the new Z-matrix places every atom where
  // the Cartesian description had it.
  Vec3<float> u1 = sub(X[1], X[0]);
  const float l1 = norm(u1);
  Vec3<float> u3 = geo::Vector_Product_sp(u1, sub(X[2], X[0]));
  const float l3 = norm(u3);
  // u1 and u3 are divided by these lengths next; coincident or exactly collinear atoms would give
  // a zero divisor and no plane.
  if (!(l1 > 0.0f) || !(l3 > 0.0f)) {
    Molecule_Rb_Error = true;
    Molecule_Rb_Error_Text = "Error in Cartesian_to_Zmatrix: atoms 1, 2 and 3 are collinear";
    return;
  }
  u1 = {u1[0] / l1, u1[1] / l1, u1[2] / l1};
  u3 = {u3[0] / l3, u3[1] / l3, u3[2] / l3};
  // The order u3 x u1 makes the frame right-handed with atom 3 at positive y, which is where the
  // placement puts it.
  const Vec3<float> u2 = geo::Vector_Product_sp(u3, u1);
  // The new axes are the columns, so U takes a vector of the new group frame into the old
  // Cartesian frame.
  const Mat3<float> U = {{{u1[0], u2[0], u3[0]}, {u1[1], u2[1], u3[1]}, {u1[2], u2[2], u3[2]}}};
  // An old position is X = X1 + U v, and rotating it gives E X1 + E U v. The new matrix is
  // therefore E U in this order, and E X1, made fractional, is the shift added to the centre
  // below.
  t.Euler_Mat = rigid_detail::mat_mul(mol.Euler_Mat, U);
  gm::Get_PhiTheChi(t.Euler_Mat, t.Orient[0], t.Orient[1], t.Orient[2], "D");
  t.Euler_Set = true;
  const Vec3<float> shift = rigid_detail::mat_vec(cell.Orth_Cr_cel, rigid_detail::mat_vec(mol.Euler_Mat, X[0]));
  for (std::size_t q = 0; q < 3; ++q) t.XCentre[q] = mol.XCentre[q] + shift[q];
  for (int i = 4; i <= n; ++i) {
    const auto ui = static_cast<std::size_t>(i - 1);
    const auto& c = t.Conn[ui];
    if (c[0] < 1 || c[1] < 1 || c[2] < 1 || c[0] > n || c[1] > n || c[2] > n) {
      Molecule_Rb_Error = true;
      std::string text = "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: ";
      text += std::string(mol.Atom_Label[ui].view());
      Molecule_Rb_Error_Text = text;
      return;
    }
    Zmatrix_Coordinates_Rb(t.Coor[ui], X[ui], X[static_cast<std::size_t>(c[0] - 1)],
                           X[static_cast<std::size_t>(c[1] - 1)], X[static_cast<std::size_t>(c[2] - 1)]);
  }
  t.Coor_Type = "Z";
  mol = t;
}

// Prints the record in whatever form it currently holds; Coor_Type only selects the headings, and
// no coordinate is converted.
void Write_Molecule_Rb(const Molecule_Rb_Type& mol, int unit) {
  const std::string name(mol.Name.trimmed());
  tio::write(unit, "(/,/,A,A)", {" =>  MOLECULE of name :  ", name});
  char k = mol.Coor_Type[0];
  if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
  const char* desc = "            Type of Molecular description: UNKNOWN ";
  const char* head = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  switch (k) {
    case 'C':
      desc = "            Type of Molecular description: CARTESIAN COORDINATES";
      head = "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
      break;
    case 'F':
      desc = "            Type of Molecular description: FRACTIONAL COORDINATES";
      head = "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
      break;
    case 'S':
      desc = "            Type of Molecular description: SPHERICAL COORDINATES";
      head = "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
      break;
    case 'Z':
      desc = "            Type of Molecular description: Z-MATRIX";
      head = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
      break;
    default:
      break;
  }
  tio::write(unit, "(A)", {desc});
  tio::write(unit, "(A,I3)", {"                          Number of atoms: ", mol.N_Atoms});
  tio::write(unit, "(A,3F11.5)", {"         Fractional coordinates of centre: ", mol.XCentre[0], mol.XCentre[1],
                                  mol.XCentre[2]});
  const double r = 0.017453292519943295;
  tio::write(unit, "(A,3F11.5,A,3F9.5,A)",
             {"   Orientation POLAR angles (PHI,THE,CHI): ", mol.Orient[0], mol.Orient[1], mol.Orient[2], " (radians:",
              static_cast<double>(mol.Orient[0]) * r, static_cast<double>(mol.Orient[1]) * r,
              static_cast<double>(mol.Orient[2]) * r, ")"});
  const auto& tt = mol.T_TLS;
  const auto& ll = mol.L_TLS;
  // Each letter counts only in its own position. "TLS" prints all three tensors, while "ISO"
  // prints none, because its S stands second, where L is expected.
  if (mol.Therm_Type[0] == 'T')
    tio::write(unit, "(A,6F11.5)", {"       T-tensor (T11,T22,T33,T12,T13,T23): ", tt[0], tt[1], tt[2], tt[3], tt[4], tt[5]});
  if (mol.Therm_Type[1] == 'L')
    tio::write(unit, "(A,6F11.5)", {"       L-tensor (L11,L22,L33,L12,L13,L23): ", ll[0], ll[1], ll[2], ll[3], ll[4], ll[5]});
  if (mol.Therm_Type[2] == 'S') {
    const auto& s = mol.S_TLS;
    tio::write(unit, "(A,3F11.5)", {"       S-tensor             (S11,S12,S13): ", s[0][0], s[0][1], s[0][2]});
    tio::write(unit, "(A,3F11.5)", {"     + Refinement codes     (S21,S22,S23): ", s[1][0], s[1][1], s[1][2]});
    tio::write(unit, "(A,3F11.5)", {"                            (S31,S32,S33): ", s[2][0], s[2][1], s[2][2]});
  }
  tio::write(unit, "(T29,A)", {head});
  // Summed in double and reduced to float only for the centre. The centre is printed for Cartesian
  // and fractional records alone, as a mean of distances and angles has no meaning.
  Vec3<double> sum{};
  const int n = std::min<int>(mol.N_Atoms, static_cast<int>(mol.Coor.size()));
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const auto& c = mol.Coor[ui];
    tio::write(unit, "(T29,A,2X,A,3F12.5,3I4,2F12.5)",
               {mol.Atom_Label[ui].view(), mol.Atom_Type[ui].view(), c[0], c[1], c[2], mol.Conn[ui][0],
                mol.Conn[ui][1], mol.Conn[ui][2], mol.Biso[ui], mol.Occ[ui]});
    if (!(mol.Atom_Type[ui] == "ZE"))
      for (std::size_t q = 0; q < 3; ++q) sum[q] += static_cast<double>(c[q]);
  }
  // A Cartesian or fractional record without atoms has no centre to write.
  if ((k == 'C' || k == 'F') && mol.N_Atoms > 0) {
    const float na = static_cast<float>(mol.N_Atoms);
    tio::write(unit, "(/,/,A,3F10.5)", {"  => Geometrical centre of molecule ( " + name + " ):",
                                        static_cast<float>(sum[0]) / na, static_cast<float>(sum[1]) / na,
                                        static_cast<float>(sum[2]) / na});
  }
  tio::write(unit, "(/,A)", {"  => Euler Matrix of molecule ( " + name + " ):"});
  for (const auto& row : mol.Euler_Mat) tio::write(unit, "(T29,3F10.5)", {row[0], row[1], row[2]});
}

// One array for the whole program, indexed like Zmatrix_First by the zero-based number of the
// Z-matrix group over all phases.
std::array<Molecule_Rb_Type, kMaxRigidGroups>& Rigid_Group_Molecules() noexcept {
  static std::array<Molecule_Rb_Type, kMaxRigidGroups> m;
  return m;
}

// For each group, the atom table is read into a stored Z-matrix record, and a working copy goes
// through Cartesian to fractional, with results saved at each stage. Groups are finished one by
// one, so when a later group fails, the earlier ones have already been written back.
bool Build_Rigid_Group_Coordinates(int phase) {
  if (phase < 1 || phase > job::kMaxPhases) return false;
  auto& rg = Rigid_Group_Data();
  int g = 0;
  // Groups are numbered over all phases, so those of earlier phases are skipped. With counts 2, 1,
  // 3, phase 3 runs over g = 3 to 5.
  for (int q = 1; q < phase; ++q) g += rg.Phase_Zmatrix_Groups[static_cast<std::size_t>(q - 1)];
  const auto& cell = codes::Phase_Areas(phase).Cell;
  const bool list = job::Job().Cycle.Cycle_Number == 1;
  std::vector<std::array<int, 3>> conn;
  const int last = g + rg.Phase_Zmatrix_Groups[static_cast<std::size_t>(phase - 1)];
  for (; g < last && g < kMaxRigidGroups; ++g) {
    const int u = rg.Zmatrix_First[static_cast<std::size_t>(g)];
    const int n = rg.Zmatrix_Atoms[static_cast<std::size_t>(g)];
    std::string why;
    // The range test comes first, so zmatrix_conn is called only for atoms inside the table. An
    // empty why then means that the range was wrong.
    if (u < 1 || u + n - 1 > job::kMaxAtoms || !rigid_detail::zmatrix_conn(u, n, conn, &why)) {
      if (why.empty()) why = " => Z-matrix group outside the atom table";
      job::Write_Screen_Line(why);
      job::Stop_Warning_Message(" Wrong Z-matrix group", 1);
      return false;
    }
    Molecule_Rb_Type& R = Rigid_Group_Molecules()[static_cast<std::size_t>(g)];
    // The arrays are kept from one call to the next and renewed only when the atom count differs.
    if (!R.allocated() || static_cast<int>(R.Coor.size()) != n) Allocate_Molecule_Rb(R, n);
    R.N_Atoms = n;
    Rigid_Atom_Record& r0 = rg.Atoms[static_cast<std::size_t>(u - 1)];
    Split_Group_Label(job::Atom(u).Label.view(), r0.Code, r0.Number);
    R.Name = "RGB_" + std::string(r0.Code.view());
    R.Connect_Set = true;
    R.Coor_Type = "Z";
    R.Therm_Type = "ISO";
    const job::Atom_Record& f = job::Atom(u);
    // The placement of the whole group is kept in the slots of its first atom: 11 to 13 the
    // fractional centre, 6 theta, 7 phi and 14 chi. Orient wants phi first, hence slot 7 before
    // slot 6.
    R.XCentre = {f.P[11], f.P[12], f.P[13]};
    R.Orient = {static_cast<float>(f.P[7] * kDegPerRad), static_cast<float>(f.P[6] * kDegPerRad),
                static_cast<float>(f.P[14] * kDegPerRad)};
    // Takes the angles in radians straight from the slots, in the same phi, theta, chi order.
    R.Euler_Mat = gm::Euler_Rotation_Matrix(f.P[7], f.P[6], f.P[14]);
    R.Euler_Set = true;
    for (int i = 0; i < n; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const job::Atom_Record& a = job::Atom(u + i);
      R.Atom_Label[ui] = a.Label.view();
      R.Atom_Type[ui] = a.Species.view();
      // The internal slots hold distance, bond angle and torsion, the angles in radians. The
      // torsion is also brought into (-180, 180], so 270 is stored as -90.
      R.Coor[ui] = {a.P[job::atom_index::kIx], static_cast<float>(a.P[job::atom_index::kIy] * kDegPerRad),
                    reduce_torsion(static_cast<float>(a.P[job::atom_index::kIz] * kDegPerRad))};
      R.Biso[ui] = a.P[job::atom_index::kBiso];
      R.Occ[ui] = a.P[job::atom_index::kOcc];
      R.Conn[ui] = conn[ui];
    }
    R.Conn[0] = {0, 0, 0};
    // T is converted step by step while R, the record kept for the job, stays in Z-matrix form.
    Molecule_Rb_Type T;
    Reset_Molecule_Rb(T, n);
    T = R;
    if (list) Write_Molecule_Rb(T, kListingUnit);
    Zmatrix_to_Cartesian_Rb(T);
    // Collinear references give no plane for the torsion.
    for (int i = 4; i <= n; ++i) {
      const auto& c = conn[static_cast<std::size_t>(i - 1)];
      const Vec3<float> A = T.Coor[static_cast<std::size_t>(c[0] - 1)], B = T.Coor[static_cast<std::size_t>(c[1] - 1)],
                        C = T.Coor[static_cast<std::size_t>(c[2] - 1)];
      const Vec3<float> ba = sub(B, A), cb = sub(C, B);
      const float cr = norm(geo::Vector_Product_sp(ba, cb));
      // The cross product over the two lengths is the sine of the angle between them, so the limit
      // of 1e-5 (about 0.0006 degrees) does not depend on bond lengths. The negated comparison
      // also rejects zero lengths and NaN.
      if (!(cr > 1.0e-5f * norm(ba) * norm(cb))) {
        job::Write_Screen_Line(" => Z-matrix group " + std::string(r0.Code.trimmed()) + ", atom " +
                               std::string(job::Atom(u + i - 1).Label.trimmed()) + ": collinear references");
        job::Stop_Warning_Message(" Wrong Z-matrix group", 1);
        return false;
      }
    }
    if (list) Write_Molecule_Rb(T, kListingUnit);
    for (int i = 0; i < n; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      Rigid_Atom_Record& ra = rg.Atoms[static_cast<std::size_t>(u + i - 1)];
      // The stored Cartesian offset is rotated into the crystal's Cartesian axes, while the
      // spherical coordinates stay in the unrotated group frame. Both must be taken now, because
      // Cartesian_to_Fractional_Rb overwrites T.Coor.
      ra.Cartesian = rigid_detail::mat_vec(R.Euler_Mat, T.Coor[ui]);
      geo::XYZ_To_Spherical_sp(T.Coor[ui], ra.Spherical[0], ra.Spherical[1], ra.Spherical[2]);
    }
    Cartesian_to_Fractional_Rb(T, cell);
    for (int i = 0; i < n; ++i) {
      job::Atom_Record& a = job::Atom(u + i);
      const auto& c = T.Coor[static_cast<std::size_t>(i)];
      // Only the fractional positions are written back; the internal coordinates and group slots
      // remain the source for the next rebuild.
      a.P[job::atom_index::kX] = c[0], a.P[job::atom_index::kY] = c[1], a.P[job::atom_index::kZ] = c[2];
    }
    if (list) Write_Molecule_Rb(T, kListingUnit);
  }
  return true;
}

}  // namespace refine::reflections
