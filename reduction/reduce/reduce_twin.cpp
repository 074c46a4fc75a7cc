// The twin law: the "TWIN " block of the control file, its listing with the
// final domain matrices, and the domains that contribute to one reflection.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "reduction/reduce/reduce.h"

namespace reduction::reduce {

namespace {

namespace tx = tavelox::textio;

// Indexed by Law_Type - 1, so the order of the blocks must follow the TWIN_typ numbers. The lines
// go to the listing as they stand, blanks included.
const std::vector<std::vector<std::string>> kTypeTexts = {
    {
        " => Type of the twin-law:  TWIN_typ=1 ",
        "         The domains contributing to an observation have indices      ",
        "         obtained from the input (h,k,l) by multiplying the vector    ",
        "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}   ",
        "         The domains contributing to each observation are those that  ",
        "         give integer indices (hkl)n after applying the matrix P.     ",
        "         The new indices are (hkl)n.                                  ",
    },
    {
        " => Type of the twin-law:  TWIN_typ=2 ",
        "         The input indices are given w.r.t. the super-lattice. It is   ",
        "         supposed that a sub-lattice exist and the orientation of the  ",
        "         superlattice could have different orientational domains.      ",
        "         Each domain is entered as a matrix relating the superlattice  ",
        "         direct cell to the parent sub-lattice.                        ",
    },
    {
        " => Type of the twin-law:  TWIN_typ=3 ",
        "         The input indices correspond to the first domain. The orientation ",
        "         of the first domain with respect to a cartesian frame is given    ",
        "         by the user as well as for the other domains.                     ",
        "         Each domain is given by the orientation in the Cartesian frame    ",
        "         of each cell parameter a, b, c. Only the direction is needed.      ",
    },
    {
        " => Type of the twin-law:  TWIN_typ=4 ",
        "         The input indices correspond to the first domain. The orientation       ",
        "         of the n-domain (n/=1) is obtained by a rotation matrix for which       ",
        "         only the direction in the Busing-Levy cartesian frame attached to the   ",
        "         crystal and the value of the angle are given. The program calculates    ",
        "         the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to ",
        "         all equivalent reflections plus those that have a close value of        ",
        "         d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may       ",
        "         contribute to the total intensity.                                      ",
    },
};

// The product acts on a column vector from right to left: mul(a, b) applied to h does b first,
// then a. The chains of matrices in Write_Twin_Law_Info are to be read that way.
Mat3<float> mul(const Mat3<float>& a, const Mat3<float>& b) {
  Mat3<float> c{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (std::size_t k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  return c;
}

Vec3<float> mul(const Mat3<float>& a, const Vec3<float>& v) {
  Vec3<float> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return r;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Vec3<int> nint3(const Vec3<float>& h) {
  return {static_cast<int>(std::lround(h[0])), static_cast<int>(std::lround(h[1])),
          static_cast<int>(std::lround(h[2]))};
}

std::string rtrim(std::string_view v) {
  const std::size_t e = v.find_last_not_of(" \r\t");
  return e == std::string_view::npos ? std::string() : std::string(v.substr(0, e + 1));
}

std::string ltrim(std::string_view v) {
  const std::size_t b = v.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(v.substr(b));
}

// Nine numbers, row by row: the sixth, i = 5, goes to m[1][2]. The matrix is left alone unless all
// nine were read.
bool read_matrix(std::string_view text, Mat3<float>& m) {
  std::array<float, 9> v{};
  std::vector<tx::InItem> items;
  for (float& x : v) items.emplace_back(&x);
  if (tx::read_list(text, items) != 0) return false;
  for (std::size_t i = 0; i < 9; ++i) m[i / 3][i % 3] = v[i];
  return true;
}

std::string row(const Mat3<float>& m, std::size_t i) {
  return tx::fmt_f(m[i][0], 10, 5) + tx::fmt_f(m[i][1], 10, 5) + tx::fmt_f(m[i][2], 10, 5);
}

void rows(std::vector<std::string>& out, const Mat3<float>& m) {
  for (std::size_t i = 0; i < 3; ++i) out.push_back(std::string(19, ' ') + row(m, i));
}

}  // namespace

// On entry pos is the index of the line after "TWIN "; on return it is past the last line taken,
// TWIN_end included. Items are matched on their first eight characters in the given case, unlike
// the keywords of the control file, and an unknown item is skipped. The matrices are stored as
// entered; Write_Twin_Law_Info turns them into the final ones.
bool Read_Twin_Law(std::span<const std::string> lines, std::size_t& pos, std::string_view file, int first_line,
                   Twin_Law_Type& t) {
  t.N_Domains = 0;
  t.First_Line = first_line;
  const std::string block =
      " (TWIN block at line " + std::to_string(first_line) + " of file " + std::string(file) + ")";
  auto fail = [&](std::string_view what, std::size_t line_no) {
    Set_Error_Reduce(std::string(what) + " (file " + std::string(file) + ", line " + std::to_string(line_no) + ")");
    return false;
  };
  // Both ways out, TWIN_end and the end of the lines, pass through here, so a block without
  // TWIN_end is accepted but one without a type is not.
  auto finish = [&]() {
    t.Read = true;
    if (t.Law_Type == 0) {
      Set_Error_Reduce(" => The twin law has no TWIN_typ item" + block);
      return false;
    }
    return true;
  };
  // The limit is tested before the count goes up, so N_Domains - 1, the index its callers use
  // next, stays inside the fixed arrays.
  auto new_domain = [&](std::size_t line_no) {
    if (t.N_Domains >= kMaxTwinDomains)
      return fail(" => Too many domains in the TWIN law (at most " + std::to_string(kMaxTwinDomains) + ")",
                  line_no);
    ++t.N_Domains;
    return true;
  };
  while (pos < lines.size()) {
    const std::size_t line_no = pos + 1;
    std::string line = lines[pos++];
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    line = ltrim(rtrim(line));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string item = line.substr(0, 8);
    const std::string value = line.size() > 8 ? line.substr(8) : std::string();
    if (item == "TWIN_nam") {
      t.Name = value.substr(0, 80);
    } else if (item == "TWIN_typ") {
      int k = 0;
      if (tx::read_list(value, {&k}) != 0) return fail(" => Error reading the TWIN law file, item: TWIN_typ", line_no);
      if (k < 1 || k > 4) return fail(" => Illegal TWIN_typ: It should be 1, 2, 3 or 4!", line_no);
      t.Law_Type = k;
      // Domain 1 of a type-4 law is the crystal itself and has no line of its own, so the count
      // starts at 1 and the first TWIN_rot or TWIN_mat fills index 1. The count is overwritten
      // here, not added to: TWIN_typ has to stand before the domain lines.
      if (k == 4) t.N_Domains = 1;
    } else if (item == "TWIN_trf") {
      t.T_Given = true;
      if (!read_matrix(value, t.T)) return fail(" => Error reading the TWIN law file, item: TWIN_trf", line_no);
    } else if (item == "TWIN_rot") {
      if (!new_domain(line_no)) return false;
      const std::size_t d = static_cast<std::size_t>(t.N_Domains - 1);
      Vec3<float> axis{};
      float angle = 0.0f;
      if (tx::read_list(value, {&axis[0], &axis[1], &axis[2], &angle}) != 0)
        return fail(" => Error reading the TWIN law file, item: TWIN_rot", line_no);
      // Axis and angle are kept for the listing; the final matrix is built from Rotation alone.
      t.Axis[d] = axis;
      t.Angle[d] = angle;
      t.Rotation[d] = tavelox::cell::Rotation_About_Axis(axis, angle);
      // Tells Twin_Needs_Cell that this domain needs the cell, and Write_Twin_Law_Info that its
      // matrix is still to be worked out from the rotation.
      t.Matrix_Given[d] = false;
    } else if (item == "TWIN_mat") {
      if (!new_domain(line_no)) return false;
      const std::size_t d = static_cast<std::size_t>(t.N_Domains - 1);
      if (!read_matrix(value, t.Domain[d])) return fail(" => Error reading the TWIN law file, item: TWIN_mat", line_no);
      t.Matrix_Given[d] = true;
    } else if (item == "TWIN_ubm") {
      t.UB_Given = true;
      if (!read_matrix(value, t.UB)) return fail(" => Error reading the TWIN law file, item: TWIN_ubm", line_no);
    } else if (item == "TWIN_mac") {
      t.Diffractometer = rtrim(value.substr(0, 6));
    } else if (item == "TWIN_spg") {
      t.Spg_Text = rtrim(ltrim(value).substr(0, 20));
      t.Spg_Given = true;
      t.Spg_Line = static_cast<int>(line_no);
    } else if (item == "TWIN_end") {
      return finish();
    }
  }
  return finish();
}

// Type 3 needs the cell lengths and metric. Type 4 needs the cell just when some domain came as a
// rotation: with TWIN_mat lines alone the matrices already act on the indices. Index 0 is skipped
// because the crystal itself takes the identity.
bool Twin_Needs_Cell(const Twin_Law_Type& t) {
  if (t.Law_Type == 3) return true;
  if (t.Law_Type != 4) return false;
  for (int k = 1; k < std::min(t.N_Domains, kMaxTwinDomains); ++k)
    if (!t.Matrix_Given[static_cast<std::size_t>(k)]) return true;
  return false;
}

// More than a listing: it replaces Domain by the final matrices acting on (hkl), and fills
// Domain_Inv and UB_Inv, so it has to run before Twin_Domain_Contributions. Run it once for a law:
// a second pass would multiply T into UB again and, for type 3, take final matrices for input
// directions.
bool Write_Twin_Law_Info(Twin_Law_Type& t, const tavelox::cell::Cell_Type* cell, std::vector<std::string>& out) {
  if (!t.Read) return true;
  out.emplace_back("");
  out.emplace_back("    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
  out.emplace_back("    ------------------------------------------");
  out.emplace_back("");
  out.push_back(" => Name of the twin-law: " + rtrim(t.Name));
  if (t.Law_Type >= 1 && t.Law_Type <= 4) {
    for (const std::string& l : kTypeTexts[static_cast<std::size_t>(t.Law_Type - 1)]) out.push_back(l);
    if (t.Law_Type == 4) out.emplace_back(10, ' ');
  }
  // The listing below prints the same 0.001 as a number of its own, so the two have to be changed
  // together.
  tavelox::small_geometry::Set_Tolerance_Geom(0.001f);
  out.push_back(" => Epsilon for real/integer comparisons set to: " + tx::fmt_f(0.001f, 6, 3));
  out.push_back(" => Number of matrices describing the twin-law: " + tx::fmt_i(t.N_Domains, 3));
  const std::size_t n = static_cast<std::size_t>(t.N_Domains);
  if (t.Law_Type == 4) {
    // Starts at the second domain, since the first has no input to show for type 4.
    for (std::size_t k = 1; k < n; ++k) {
      out.emplace_back("");
      if (t.Matrix_Given[k]) {
        out.push_back(" => Input matrix for domain Number: " + tx::fmt_i(static_cast<long long>(k + 1), 3));
        rows(out, t.Domain[k]);
        continue;
      }
      out.push_back(" => Input axis and angle for domain Number: " + tx::fmt_i(static_cast<long long>(k + 1), 3));
      out.push_back("            [uvw]=[" + tx::fmt_f(t.Axis[k][0], 10, 5) + tx::fmt_f(t.Axis[k][1], 10, 5) +
                    tx::fmt_f(t.Axis[k][2], 10, 5) + "]   ang=" + tx::fmt_f(t.Angle[k], 10, 5));
      out.emplace_back("    Rotation matrix: ");
      rows(out, t.Rotation[k]);
    }
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      out.push_back(" => Input matrix for domain Number: " + tx::fmt_i(static_cast<long long>(k + 1), 3));
      rows(out, t.Domain[k]);
    }
  }
  if (t.UB_Given) {
    out.emplace_back("");
    out.emplace_back("");
    out.emplace_back(" => Input UB-Matrix:   ");
    rows(out, t.UB);
    if (t.T_Given) {
      out.emplace_back(" => Transformation Matrix:   ");
      rows(out, t.T);
      // Changed in place, because Reciprocal_Vector_Angles is later handed this matrix with
      // indices that refer to the transformed cell.
      t.UB = mul(t.UB, t.T);
      out.emplace_back(" => Transformed UB-Matrix:   ");
      rows(out, t.UB);
    }
    // Taken after the transformation, so that it is the inverse of the matrix finally kept.
    t.UB_Inv = tavelox::small_geometry::Inverse_3x3_sp(t.UB);
    out.emplace_back(" => Inverse of UB-Matrix:   ");
    rows(out, t.UB_Inv);
  }
  // The two cell checks must stay ahead of the loop, which uses the cell without asking. On
  // failure the listing already holds the input, but the domain matrices are still as entered.
  if (t.Law_Type == 4 && cell == nullptr && Twin_Needs_Cell(t)) {
    Set_Error_Reduce(" => Error: for TWIN_typ=4 with TWIN_rot lines, cell must be given!");
    return false;
  }
  if (t.Law_Type == 3 && cell == nullptr) {
    Set_Error_Reduce(" => Error: fow TWIN_typ=3, cell must be given!");
    return false;
  }
  out.emplace_back(" => Final direct and inverse matrices acting on (hkl): ");
  // Must be taken before the loop, since the first pass overwrites Domain[0] with its final
  // matrix.
  const Mat3<float> m1_inv = tavelox::small_geometry::Inverse_3x3_sp(t.Domain[0]);
  // Filled in the pass for domain 1 and used by the later ones, so the loop has to run upwards
  // from 0.
  Mat3<float> a1_gr{};
  for (std::size_t k = 0; k < n; ++k) {
    Mat3<float> f = t.Domain[k];
    if (t.Law_Type == 4) {
      // Domain 1 is the crystal itself. Domain k turned by R has its
      // reflection h_k at U R B h_k, on the crystal's U B h when
      // h_k = B^-1 R^T B h (B of the cell, the frame of the axis); a
      // "TWIN_mat" line gives that matrix itself.
      if (k == 0) {
        f = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      } else if (!t.Matrix_Given[k]) {
        const Mat3<float>& r = t.Rotation[k];
        // The transpose of a rotation is its inverse, which spares a numerical inversion.
        const Mat3<float> rt{{{r[0][0], r[1][0], r[2][0]}, {r[0][1], r[1][1], r[2][1]}, {r[0][2], r[1][2], r[2][2]}}};
        // Example with orthogonal axes a = 5.00, b = 5.06 and R of rows 0 -1 0, 1 0 0, 0 0 1: for
        // h = 0 2 0, B h is 0 0.3953 0, the transpose turns it to 0.3953 0 0, and the inverse of B
        // gives 1.976 0 0.
        f = mul(mul(cell->BL_Minv, rt), cell->BL_M);
      }
    } else if (t.Law_Type == 2) {
      // The inverse of the first matrix takes h to the sub-lattice, and the matrix of domain k
      // takes it on to that domain. With M1 = diag(2, 1, 1) and M2 of rows 0 1 0, -2 0 0, 0 0 1, h
      // = 2 0 0 becomes 1 0 0 and then 0 -2 0. Domain 1 comes out as the identity, within
      // rounding.
      f = mul(t.Domain[k], m1_inv);
    } else if (t.Law_Type == 3) {
      const Vec3<float>& len = cell->Cell_Lengths;
      Mat3<float> a{};
      for (std::size_t j = 0; j < 3; ++j) {
        const Vec3<float>& r = t.Domain[k][j];
        const float norm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // Row j of the input is the direction of cell edge j; it becomes column j of a, scaled to
        // the edge's length. A direction 0 0 2 for an edge of 5 gives 0 0 5. A zero direction
        // gives a zero column instead of a division by zero.
        for (std::size_t i = 0; i < 3; ++i) a[i][j] = norm > 0.0f ? r[i] / norm * len[j] : 0.0f;
      }
      if (k == 0) a1_gr = mul(a, cell->GR);
      // Read from the right: GR turns h into components along the direct axes, the matrix of
      // domain 1 turns these into a Cartesian vector, the inverse for domain k expresses that
      // vector on its own axes, and GD brings it back to indices. For domain 1 the chain collapses
      // to the identity.
      f = mul(mul(cell->GD, tavelox::small_geometry::Inverse_3x3_sp(a)), a1_gr);
    }
    t.Domain[k] = f;
    // Leads from the indices of domain k back to those of the input, the way
    // Twin_Domain_Contributions needs for its comparison of angles.
    t.Domain_Inv[k] = tavelox::small_geometry::Inverse_3x3_sp(f);
    out.push_back(" => Matrices for domain Number: " + tx::fmt_i(static_cast<long long>(k + 1), 3));
    for (std::size_t i = 0; i < 3; ++i) out.push_back(std::string(9, ' ') + row(f, i) + "     " + row(t.Domain_Inv[k], i));
  }
  t.Listed = true;
  return true;
}

// Gives two-theta, theta, chi and phi in degrees, in that order. False means that no angle reaches
// the reflection at this wavelength; the angles are then zero, as they are for a null vector,
// which returns true.
bool Reciprocal_Vector_Angles(const Mat3<float>& ub, float lambda, const Vec3<float>& v, std::array<float, 4>& angles) {
  angles = {0.0f, 0.0f, 0.0f, 0.0f};
  const Vec3<float> z = mul(ub, v);
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  // A vector this short has no usable direction, and the division below would blow up.
  if (r < 0.00001f) return true;
  const Vec3<float> u{z[0] / r, z[1] / r, z[2] / r};
  // The length r is 1/d, so lambda r / 2 is sin(theta) and may not pass 1. With lambda = 1.54 and
  // d = 2, r = 0.5 gives 0.385, theta = 22.6 and two-theta = 45.3.
  if (lambda * r / 2.0f > 1.0f) return false;
  const float theta = tavelox::maths::ArcSin_Deg_sp(lambda * r / 2.0f);
  float phi = 0.0f, chi = 0.0f;
  tavelox::maths::Polar_Angle_sp(u[1], u[0], phi, true);
  // Chi is the height of the vector above the xy plane, taken from z and the length of its
  // projection on that plane; phi, above, is its direction within the plane.
  tavelox::maths::Polar_Angle_sp(u[2], std::sqrt(u[0] * u[0] + u[1] * u[1]), chi, true);
  // Brings an angle into -180 to 180 in one step: 270 becomes -90.
  auto fold = [](float& a) {
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
  };
  fold(phi);
  fold(chi);
  // Chi from -180 up to, but not including, -160 moves up a full turn, so -170 is given as 190.
  // Measured values have to follow the same convention to match in Twin_Domain_Contributions.
  if (chi >= -180.0f && chi < -160.0f) chi += 360.0f;
  angles = {2.0f * theta, theta, chi, phi};
  return true;
}

// Mark ends as 1 for a domain that contributes, 0 for one that does not, and -1 for one that would
// contribute but is absent in the space group of the twin. Hd holds the indices in each domain
// before rounding. Expects the final matrices left by Write_Twin_Law_Info.
void Twin_Domain_Contributions(const Twin_Law_Type& t, const Vec3<float>& h, float two_theta,
                               const std::array<float, 3>& angles, const tavelox::symmetry::SpaceGroup_Type* twin_spg,
                               Twin_Marks& m) {
  // The caller uses one Twin_Marks for a whole run of reflections, so the marks and the count of
  // the previous one have to go first.
  m.Mark.fill(0);
  m.Outside_Sphere = 0;
  const int n = std::min(t.N_Domains, kMaxTwinDomains);
  // Judged on the nearest integers: 0.3 0.2 0 counts as zero, since the reflection it would be
  // written as is 0 0 0.
  auto nonzero = [](const Vec3<float>& v) {
    const Vec3<int> k = nint3(v);
    return k[0] != 0 || k[1] != 0 || k[2] != 0;
  };
  auto integral = [&](const Vec3<float>& v) { return tavelox::maths::Is_Integer_Vec(v) && nonzero(v); };
  // Here the first domain goes through its matrix like the others, and whole indices are the sole
  // test: there is no second try on the angles.
  if (t.Law_Type == 1) {
    for (int d = 0; d < n; ++d) {
      const std::size_t i = static_cast<std::size_t>(d);
      m.Hd[i] = mul(t.Domain[i], h);
      if (integral(m.Hd[i])) m.Mark[i] = 1;
    }
  } else if (n > 0) {
    m.Hd[0] = h;
    // The input indices belong to domain 1, so it counts without a test for integers; it drops out
    // just when they round to 0 0 0.
    m.Mark[0] = nonzero(h) ? 1 : 0;
    for (int d = n - 1; d >= 1; --d) {
      const std::size_t i = static_cast<std::size_t>(d);
      m.Hd[i] = mul(t.Domain[i], h);
      if (integral(m.Hd[i])) {
        m.Mark[i] = 1;
      } else if (t.UB_Given && nonzero(m.Hd[i])) {
        const Vec3<int> hi = nint3(m.Hd[i]);
        const Vec3<float> hr{static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])};
        // Indices off the integers may still bring a reflection close enough to be measured
        // together. The nearest reflection of the domain is carried back to the crystal's indices:
        // 1.976 0 0 rounds to 2 0 0, which returns as 0 2.024 0 in the example above, and its
        // angles are compared with the measured ones.
        const Vec3<float> v = mul(t.Domain_Inv[i], hr);
        std::array<float, 4> calc{};
        if (!Reciprocal_Vector_Angles(t.UB, t.Lambda, v, calc)) {
          // The domain keeps mark 0 and the others go on; the count becomes one note for each such
          // domain in Twin_Int_File_Lines.
          ++m.Outside_Sphere;
          continue;
        }
        if (!nonzero(v)) continue;
        // All four must agree. The measured angles are expected in the order of calc after
        // two-theta: the first against theta, then chi, then phi.
        if (std::fabs(two_theta - calc[0]) < kTwinAngleTolerance && std::fabs(angles[0] - calc[1]) < kTwinAngleTolerance &&
            std::fabs(angles[1] - calc[2]) < kTwinAngleTolerance && std::fabs(angles[2] - calc[3]) < kTwinAngleTolerance)
          m.Mark[i] = 1;
      }
    }
  }
  // The reflection a domain brings is the one at the nearest integers of its
  // indices: an angle match leaves hd off the integers (P 21 21 21 with
  // a = 5.00, b = 5.06: 0 2 0 meets 1.976 0 0 of the other domain, and the
  // screw test on 1.976 would call the allowed 2 0 0 absent). A domain that
  // brings no reflection has nothing to be absent.
  if (twin_spg != nullptr && twin_spg->Multiplicity > 0) {
    for (int d = 0; d < n; ++d) {
      const std::size_t i = static_cast<std::size_t>(d);
      if (m.Mark[i] != 1) continue;
      const Vec3<int> hi = nint3(m.Hd[i]);
      const Vec3<float> hr{static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])};
      if (tavelox::reflections::Is_Extinct_Hkl_R(hr, *twin_spg)) m.Mark[i] = -1;
    }
  }
}

// Sends each merged group one way: to the .int lines when some domain contributes, otherwise to
// the list of rejected reflections. Indices and angles come from the observation at g.Ini,
// intensity and sigma from the merged group.
Twin_Output Twin_Int_File_Lines(const Reduction_Settings& s, const Observation_Table& table, const Merge_Result& merge,
                                const tavelox::symmetry::SpaceGroup_Type* twin_spg) {
  Twin_Output r;
  const Twin_Law_Type& t = s.Twin_Law;
  if (s.Hkl_Type == 7) {
    r.Int_Lines = table.Int_Header;
  } else {
    std::string title = s.Title.substr(0, kMaxLineLength);
    title.resize(kMaxLineLength, ' ');
    r.Int_Lines.push_back(title);
    // This format line describes the records written with fo further down, so a change in one has
    // to be made in the other.
    r.Int_Lines.emplace_back("(3i4,2F14.4,i5,4f8.2)");
    const float lambda = table.File_Lambda_Given && s.Hkl_Type == 3 ? table.File_Lambda : s.Lambda;
    r.Int_Lines.push_back(tx::fmt_f(lambda, 9, 5) + "   0   1");
  }
  const tx::Format fc = tx::Format::parse("(3i4,2f14.4,i5)");
  const tx::Format fo = tx::Format::parse("(3i4,2f14.4,i5,4f8.2,a)");
  const tx::Format fr = tx::Format::parse("(a,3f6.2,2f10.2,a)");
  const tx::Format fd = tx::Format::parse("(a,i3,a,3f6.2,a)");
  const int n = std::min(t.N_Domains, kMaxTwinDomains);
  const std::string forbidden = " Forbidden in " + rtrim(ltrim(t.Spg_Text));
  Twin_Marks m;
  for (const Merged_Group& g : merge.Groups) {
    const Observation& o = table.Obs[static_cast<std::size_t>(g.Ini)];
    Twin_Domain_Contributions(t, o.H, o.Two_Theta, o.Angles, twin_spg, m);
    for (int k = 0; k < m.Outside_Sphere; ++k)
      r.Notes.emplace_back(" => Message Error:  => Reciprocal vector outside resolution sphere!");
    // Becomes the lowest domain number, from 1, that contributes; 0 means none does. Domains
    // marked -1 are passed over.
    int own = 0;
    for (int d = 0; d < n; ++d)
      if (m.Mark[static_cast<std::size_t>(d)] == 1) {
        own = d + 1;
        break;
      }
    if (own > 0) {
      // The other contributors go first, from the highest number down, with intensity -1 and sigma
      // 0; the line of the own domain closes the set with the measured sum. Marks 1, 0, 1 give a
      // line for domain 3 with -1, then one for domain 1 with the mean.
      for (int d = n; d > own; --d) {
        const std::size_t i = static_cast<std::size_t>(d - 1);
        if (m.Mark[i] != 1) continue;
        const Vec3<int> hd = nint3(m.Hd[i]);
        r.Int_Lines.push_back(tx::write(fc, {hd[0], hd[1], hd[2], -1.0f, 0.0f, d}));
      }
      const Vec3<int> hd = nint3(m.Hd[static_cast<std::size_t>(own - 1)]);
      const std::string dub = g.Dubious ? " <- Dubious reflection" : "";
      r.Int_Lines.push_back(tx::write(fo, {hd[0], hd[1], hd[2], g.Mean, g.Sigma, own, o.Two_Theta, o.Angles[0],
                                           o.Angles[1], o.Angles[2], dub}));
      continue;
    }
    // The heading is written with the first rejected group, so Rej_Lines stays empty when nothing
    // is rejected.
    if (r.N_Rejected == 0) {
      r.Rej_Lines.emplace_back("");
      r.Rej_Lines.emplace_back(" => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:");
      r.Rej_Lines.emplace_back("");
    }
    r.Rej_Lines.emplace_back("");
    r.Rej_Lines.push_back(tx::write(fr, {" => Reflection:", o.H[0], o.H[1], o.H[2], g.Mean, g.Sigma,
                                         " has been rejected for the present TWIN LAW"}));
    for (int d = 0; d < n; ++d) {
      const std::size_t i = static_cast<std::size_t>(d);
      // No mark is 1 in this branch, so one that is not zero is -1: the domain had a reflection,
      // but the space group forbids it.
      r.Rej_Lines.push_back(tx::write(fd, {"                Domain:", d + 1, "    -> ", m.Hd[i][0], m.Hd[i][1],
                                           m.Hd[i][2], m.Mark[i] != 0 ? forbidden : std::string()}));
    }
    ++r.N_Rejected;
    r.Rejected_Sum += static_cast<double>(g.Mean);
  }
  return r;
}

std::vector<std::string> Twin_Statistics_Lines(const Twin_Output& t) {
  // Without a rejected group the average is given as 0 rather than dividing by zero.
  const double avg = t.N_Rejected > 0 ? t.Rejected_Sum / t.N_Rejected : 0.0;
  return {" => Number of domain rejected reflections    : " + tx::fmt_i(t.N_Rejected, 10),
          " => Average intensity of domain rejected ref.: " + tx::fmt_f(avg, 10, 2)};
}

}  // namespace reduction::reduce
