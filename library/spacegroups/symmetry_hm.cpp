// Space-group symmetry: Hermann-Mauguin symbol analysis and the operators of
// each crystal family. Translations are built exactly, in 24ths of the cell
// edges (1/2 = 12, 1/4 = 6, 1/3 = 8, 1/6 = 4), and reduced into the cell at
// the end. Error state: Symmetry_Error.
// Reference: International Tables for Crystallography, Volume A, Part 7.
#include "spacegroups/symmetry_hm.h"

#include <algorithm>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::symmetry {

namespace {

using V3 = std::array<int, 3>;

constexpr std::string_view kAllowed = "123456ABCDMNP/- ";

bool rotation_digit(char c) { return c >= '1' && c <= '6'; }
bool plane_letter(char c) { return c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'M' || c == 'N'; }

constexpr Mat3<int> M(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  return {{{a, b, c}, {d, e, f}, {g, h, i}}};
}
constexpr Mat3<int> kIdentity = M(1, 0, 0, 0, 1, 0, 0, 0, 1);

V3 mat_vec(const Mat3<int>& r, const V3& t) {
  V3 y{};
  for (std::size_t i = 0; i < 3; ++i) y[i] = r[i][0] * t[0] + r[i][1] * t[1] + r[i][2] * t[2];
  return y;
}

// sigma times the identity with element (d, d) negated.
Mat3<int> axis_matrix(int sigma, std::size_t d) {
  Mat3<int> m{};
  for (std::size_t i = 0; i < 3; ++i) m[i][i] = sigma;
  m[d][d] = -sigma;
  return m;
}

struct Work {
  Symmetry_Directions T{};
  int nd = 0;
  int f = 1;  // acentric flag
  char lattice = 'P';
  std::array<Mat3<int>, 24> R{};
  std::array<V3, 24> t{};
  int n = 1;
};

// Operators n+1..2n := (m, t0).(operator i).
void double_by(Work& w, int count, const Mat3<int>& m, const V3& t0) {
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const auto j = static_cast<std::size_t>(count + i);
    w.R[j] = detail::mat_mul(m, w.R[k]);
    const V3 mt = mat_vec(m, w.t[k]);
    w.t[j] = {t0[0] + mt[0], t0[1] + mt[1], t0[2] + mt[2]};
  }
}

void monoclinic(Work& w, int& crystal_system, textio::FixedText<2>& lattice_symbol) {
  const auto& T = w.T;
  int u = T[0][0] != '1' ? 1 : 0;
  if (T[1][0] != '1') u = 2;
  if (T[2][0] != '1') u = 3;
  if (u == 0) {
    // "P 1 1 1" names no unique axis: it is the triclinic group P 1.
    crystal_system = 1;
    lattice_symbol[0] = 'a';
    w.n = 1;
    return;
  }
  const auto d = static_cast<std::size_t>(u - 1);
  w.n = 2;
  w.R[1] = axis_matrix(T[d][0] == '2' ? -1 : 1, d);
  V3& t = w.t[1];
  for (std::size_t e = 0; e < 3; ++e) {
    if (T[e][0] == '2' && T[e][1] == '1') t[e] = 12;
    for (std::size_t p = 0; p < 4; ++p) {
      switch (T[e][p]) {
        case 'A': t[0] = 12; break;
        case 'B': t[1] = 12; break;
        case 'C': t[2] = 12; break;
        case 'N':
          for (std::size_t k = 0; k < 3; ++k)
            if (k != e) t[k] = 12;
          break;
        default: break;
      }
    }
  }
}

void orthorhombic(Work& w) {
  const auto& T = w.T;
  w.n = 4;
  int beta = -1;
  for (std::size_t d = 0; d < 3; ++d)
    if (T[d][0] == '2') beta = 1;
  if (beta < 0) w.f = 0;
  bool dglide = false;
  for (std::size_t d = 0; d < 3; ++d) {
    w.R[d + 1] = axis_matrix(beta * (T[d][0] == '2' ? -1 : 1), d);
    V3& t = w.t[d + 1];
    if (T[d][0] == '2' && T[d][1] == '1') t[d] = 12;
    for (std::size_t p = 0; p < 4; ++p) {
      switch (T[d][p]) {
        case 'A': t[0] = 12; break;
        case 'B': t[1] = 12; break;
        case 'C': t[2] = 12; break;
        case 'N':
          for (std::size_t k = 0; k < 3; ++k)
            if (k != d) t[k] = 12;
          break;
        case 'D':
          dglide = true;
          for (std::size_t k = 0; k < 3; ++k)
            if (w.f == 1 || k != d) t[k] = 6;
          break;
        default: break;
      }
    }
  }
  auto& t2 = w.t[1];
  auto& t3 = w.t[2];
  auto& t4 = w.t[3];
  if (dglide) return;
  std::array<int, 3> det{};
  for (std::size_t d = 0; d < 3; ++d) det[d] = small_geometry::Determinant_3x3_I(w.R[d + 1]);
  const bool all_rotations = det[0] == 1 && det[1] == 1 && det[2] == 1;
  if (w.f == 1 && all_rotations) {
    const int S = t2[0] + t3[1] + t4[2];
    if (S == 0) {
    } else if (S <= 12) {
      if (t2[0] != 0) t4[0] = 12;
      if (t3[1] != 0) t2[1] = 12;
      if (t4[2] != 0) t3[2] = 12;
    } else if (S <= 24) {
      if (t2[0] == 0) { t3[2] = 12; t4[1] = 12; }
      if (t3[1] == 0) { t4[0] = 12; t2[2] = 12; }
      if (t4[2] == 0) { t2[1] = 12; t3[0] = 12; }
    } else {
      t2[1] = t3[2] = t4[0] = 12;
    }
  } else if (w.f == 1) {
    std::size_t q = 0;
    for (std::size_t d = 0; d < 3; ++d)
      if (det[d] == 1) q = d;
    // A mirror and an n-glide ("P M N 21", and as well the settings that
    // name them the other way round, "P N M 21", "P M 21 N", "P 21 N M"): the
    // origin lies on the mirror, so the extra half goes to the two-fold axis.
    std::array<char, 2> planes{};
    std::size_t np = 0;
    for (std::size_t d = 0; d < 3; ++d)
      if (d != q && np < 2) planes[np++] = T[d][0];
    const bool mn = (planes[0] == 'M' && planes[1] == 'N') || (planes[0] == 'N' && planes[1] == 'M');
    for (std::size_t k = 0; k < 3; ++k) {
      const int S = t2[k] + t3[k] + t4[k];
      if (S == 0 || S == 24) continue;
      if (mn) {
        w.t[q + 1][k] = 12;
      } else {
        for (std::size_t d = 0; d < 3; ++d)
          if (d != q) w.t[d + 1][k] = 12;
      }
    }
  } else {
    const auto fold = [](int v) { return v == 24 ? 0 : v; };
    t2[0] = fold(t3[0] + t4[0]);
    t3[1] = fold(t2[1] + t4[1]);
    t4[2] = fold(t2[2] + t3[2]);
    if (w.lattice == 'P' || w.lattice == 'F' || w.lattice == 'R') return;
    std::array<int, 3> m{};
    for (std::size_t d = 0; d < 3; ++d)
      for (std::size_t p = 0; p < 4; ++p)
        if (T[d][p] == 'M') m[d] = 1;
    const int nm = m[0] + m[1] + m[2];
    V3 s{6, 6, 6};
    bool shift = false;
    if (w.lattice == 'I') {
      shift = nm == 2;
    } else {
      const std::size_t c = static_cast<std::size_t>(w.lattice - 'A');  // A, B, C -> 0, 1, 2
      if ((nm == 1 || nm == 2) && m[c] == 0) {
        shift = true;
        s[c] = 0;
      }
    }
    if (!shift) return;
    for (std::size_t k = 1; k < 4; ++k) {
      const Mat3<int>& r = w.R[k];
      for (std::size_t i = 0; i < 3; ++i) {
        int v = w.t[k][i];
        for (std::size_t j = 0; j < 3; ++j) v += ((i == j ? 1 : 0) - r[i][j]) * s[j];
        if (v > 24) v -= 24;
        if (v < 0) v += 24;
        w.t[k][i] = v;
      }
    }
  }
}

void tetragonal(Work& w) {
  const auto& T = w.T;
  w.n = w.nd == 3 ? 8 : 4;
  w.R[1] = M(0, -1, 0, 1, 0, 0, 0, 0, 1);
  V3& t2 = w.t[1];
  const char c2 = T[0][1], c3 = T[0][2], c4 = T[0][3];
  if (T[0][0] == '-') {
    w.R[1] = M(0, 1, 0, -1, 0, 0, 0, 0, -1);
  } else {
    if (c2 == '1') t2[2] = 6;
    else if (c2 == '2') t2[2] = 12;
    else if (c2 == '3') t2[2] = 18;
    int step = (c3 == 'N') ? 3 : (c4 == 'N') ? (w.nd == 3 ? 3 : 4) : 6;
    // The steps of the translation rules; each moves forward, so this ends.
    while (step != 0) {
      switch (step) {
        case 3:
          t2[0] = 12;
          step = c4 == 'N' ? 4 : 6;
          break;
        case 4:
          step = w.nd == 1 ? 5 : 6;
          break;
        case 5:
          t2[1] = 12;
          step = c2 == '1' ? 7 : 8;
          break;
        case 6:
          if (c2 == '1' && w.f == 0) step = 7;
          else if (c2 == '1' && w.f == 1 && w.lattice == 'I') step = 5;
          else step = 8;
          break;
        case 7:
          if (w.f == 0 && w.lattice == 'I') {
            t2[0] = 6;
            if (w.nd == 1) {
              t2[0] = 18;
              t2[1] = 6;
            } else {
              t2[1] = 18;
            }
            step = 0;
          } else {
            step = 8;
          }
          break;
        default:  // 8
          if (T[1][1] == '1' || (c4 != 'N' && T[1][0] == 'N' && T[2][0] == 'M')) t2[0] = t2[1] = 12;
          step = 0;
          break;
      }
    }
  }
  // A screw axis 21 in the third direction of a C cell ("C 4 2 21", the
  // C-cell form of P 4 21 2): the fourfold axis moves by b/2.
  const bool diagonal_screw = w.f == 1 && w.nd == 3 && T[0][0] != '-' && T[1][0] == '2' && T[1][1] == ' ' &&
                              T[2][0] == '2' && T[2][1] == '1';
  if (diagonal_screw) t2[1] = 12;
  w.R[2] = M(-1, 0, 0, 0, -1, 0, 0, 0, 1);
  const V3 r2t2 = mat_vec(w.R[1], t2);
  w.t[2] = {r2t2[0] + t2[0], r2t2[1] + t2[1], r2t2[2] + t2[2]};
  if (w.lattice == 'I' && w.t[2][0] == 12 && w.t[2][1] == 12 && w.t[2][2] == 12) w.t[2][0] = 0;
  w.R[3] = detail::mat_mul(w.R[1], w.R[2]);
  const V3 r2t3 = mat_vec(w.R[1], w.t[2]);
  w.t[3] = {r2t3[0] + t2[0], r2t3[1] + t2[1], r2t3[2] + t2[2]};
  if (w.nd == 1) return;

  Mat3<int> m{};
  V3 t0{};
  if (w.f == 0) {
    m = M(-1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (T[1][0] == 'C') t0 = {0, 0, 12};
    else if (T[1][0] == 'B') t0 = {12, 12, 0};
    else if (T[1][0] == 'N') t0 = {12, 12, 12};
    if (c3 == 'N' || c4 == 'N') t0[0] += 12;
  } else if (T[1][0] == '2' && T[2][0] == '2') {
    m = M(0, 1, 0, 1, 0, 0, 0, 0, -1);
    if (T[1][1] == ' ' && w.lattice != 'I' && c2 != ' ') {
      if (c2 == '1') t0 = {0, 0, 18};
      else if (c2 == '2') t0 = {0, 0, 12};
      else if (c2 == '3') t0 = {0, 0, 6};
    }
    if (diagonal_screw) t0[1] = 12;
  } else if (T[1][0] == '2') {
    m = M(1, 0, 0, 0, -1, 0, 0, 0, -1);
    if (T[2][0] == 'C') t0 = {0, 0, 12};
    else if (T[2][0] == 'D') t0 = {0, 12, 6};
    if (T[1][1] == '1') t0[0] = t0[1] = 12;
  } else {
    m = M(-1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (T[1][0] == 'C') t0 = {0, 0, 12};
    else if (T[1][0] == 'B') t0 = {12, 12, 0};
    else if (T[1][0] == 'N') t0 = {12, 12, 12};
    // A d-glide in the second direction of an F cell ("F -4 D 2", the F-cell
    // form of I -4 2 D).
    else if (T[1][0] == 'D') t0 = {6, 6, 18};
  }
  double_by(w, 4, m, t0);
}

void hexagonal(Work& w) {
  const auto& T = w.T;
  const int N = (T[0][0] == '3' || (T[0][0] == '-' && T[0][1] == '3')) ? 3 : 6;
  int base = 0;
  if (T[0][0] == '6') {
    w.R[1] = M(1, -1, 0, 1, 0, 0, 0, 0, 1);
    if (T[0][1] >= '1' && T[0][1] <= '5') w.t[1] = {0, 0, 4 * (T[0][1] - '0')};
    for (std::size_t k = 2; k < 6; ++k) {
      w.R[k] = detail::mat_mul(w.R[1], w.R[k - 1]);
      for (std::size_t i = 0; i < 3; ++i) {
        int s = w.t[1][i];
        for (std::size_t j = 0; j < 3; ++j) {
          s += w.R[1][i][j] * w.t[k - 1][j];
          if (s > 24) s -= 24;
        }
        w.t[k][i] = s;
      }
    }
    base = 6;
    if (w.nd == 1) {
      w.n = 6;
      return;
    }
  } else {
    if (T[0][0] == '-' && T[0][1] == '3') w.f = 0;
    w.R[1] = M(0, -1, 0, 1, -1, 0, 0, 0, 1);
    w.t[1][2] = T[0][1] == '1' ? 8 : T[0][1] == '2' ? 16 : 0;
    w.R[2] = M(-1, 1, 0, -1, 0, 0, 0, 0, 1);
    w.t[2][2] = 2 * w.t[1][2] >= 24 ? 2 * w.t[1][2] - 24 : 2 * w.t[1][2];
    base = 3;
    if (T[0][1] == '6') {
      for (std::size_t k = 0; k < 3; ++k) {
        w.R[k + 3] = w.R[k];
        w.R[k + 3][2][2] = -1;
        w.t[k + 3] = {0, 0, 0};
      }
      base = 6;
      if (w.nd == 1) {
        w.n = 6;
        return;
      }
    } else if (w.nd == 1) {
      w.n = 3;
      return;
    }
    if (T[1][0] == 'C' || T[2][0] == 'C') w.t[3][2] = w.t[4][2] = w.t[5][2] = 12;
  }
  w.n = 2 * base;
  Mat3<int> m{};
  V3 t0{};
  if (T[1][0] == '1' && T[2][0] != '2') {
    m = M(0, 1, 0, 1, 0, 0, 0, 0, 1);
    if (T[2][0] == 'C') t0 = {0, 0, 12};
  } else if (T[1][0] == '1') {
    m = M(0, -1, 0, -1, 0, 0, 0, 0, -1);
    const int v = 2 * w.t[1][2];
    t0 = {0, 0, v > 24 ? v - 24 : v};
  } else if (T[1][0] != '2') {
    m = M(0, -1, 0, -1, 0, 0, 0, 0, 1);
    if (T[1][0] == 'C') t0 = {0, 0, 12};
  } else {
    m = M(0, 1, 0, 1, 0, 0, 0, 0, -1);
    t0 = {0, 0, 2 * w.t[1][2]};
    if (T[0][0] == '3' && (T[0][1] == '1' || T[0][1] == '2')) t0 = {0, 0, 0};
  }
  double_by(w, N, m, t0);
}

void cubic(Work& w) {
  const auto& T = w.T;
  w.n = w.nd == 3 ? 24 : 12;
  if (T[0][0] != '2' && T[0][0] != '4' && T[0][0] != '-') w.f = 0;
  w.R[1] = M(1, 0, 0, 0, -1, 0, 0, 0, -1);
  w.R[2] = M(-1, 0, 0, 0, 1, 0, 0, 0, -1);
  w.R[3] = M(-1, 0, 0, 0, -1, 0, 0, 0, 1);
  if (T[0][0] == 'N' || T[0][0] == 'D') {
    const int h = T[0][0] == 'N' ? 12 : 6;
    w.t[1] = {0, h, h};
    w.t[2] = {h, 0, h};
    w.t[3] = {h, h, 0};
  }
  if ((T[0][0] == 'A' || T[2][0] == 'D' || T[0][1] == '1' || T[0][1] == '3') && w.lattice != 'F') {
    w.t[1][0] = w.t[1][1] = 12;
    w.t[2][1] = w.t[2][2] = 12;
    w.t[3][2] = w.t[3][0] = 12;
  }
  const Mat3<int> P = M(0, 1, 0, 0, 0, 1, 1, 0, 0);
  const Mat3<int> P2 = M(0, 0, 1, 1, 0, 0, 0, 1, 0);
  for (std::size_t k = 0; k < 4; ++k) {
    w.R[k + 4] = detail::mat_mul(P, w.R[k]);
    w.t[k + 4] = mat_vec(P, w.t[k]);
    w.R[k + 8] = detail::mat_mul(P2, w.R[k]);
    w.t[k + 8] = mat_vec(P2, w.t[k]);
  }
  if (w.nd != 3) return;
  Mat3<int> m = M(0, 1, 0, 1, 0, 0, 0, 0, 1);
  if (T[2][0] == '2') m[2][2] = -1;
  V3 t0{};
  if (T[2][0] == 'C') t0[2] = 12;
  if (T[2][0] == 'N' || T[0][1] == '2') t0 = {12, 12, 12};
  if (T[2][0] == 'D' || T[0][1] == '1' || T[0][1] == '3') {
    t0 = {6, 6, 6};
    if (T[0][1] == '1' && w.lattice == 'P') t0 = {18, 6, 6};
    if (T[0][1] == '1' && w.lattice == 'I') t0 = {6, 18, 18};
    if (T[0][1] == '3' && w.lattice == 'P') t0 = {6, 18, 18};
  }
  double_by(w, 12, m, t0);
}

// Splits the working copy into the lattice letter and the direction table
// (step 2 of the analysis). Returns the number of directions, -1 when the
// first character is no lattice letter and 0 for a lattice letter alone;
// words receives the number of words after the letter (a fourth word is
// written over the third direction).
int split_symbol(std::string_view W, Work& w, int& lattice_code, int& words) {
  for (auto& d : w.T) d.fill(' ');
  words = 0;
  int nd = -1;
  std::size_t pos = 0;
  bool new_word = false;
  for (const char c : textio::trim_right(W)) {
    if (c == ' ') {
      new_word = true;
      continue;
    }
    if (nd < 0) {
      const std::size_t l = std::string_view("PABCFIR").find(c);
      if (l == std::string_view::npos) return -1;
      static constexpr std::array<int, 7> kCode = {1, 2, 3, 4, 7, 5, 6};
      lattice_code = kCode[l];
      w.lattice = c;
      nd = 0;
      new_word = true;
      continue;
    }
    if (new_word) {
      nd = std::min(nd + 1, 3);
      ++words;
      pos = 0;
      new_word = false;
    } else {
      pos = std::min<std::size_t>(pos + 1, 3);
    }
    w.T[static_cast<std::size_t>(nd - 1)][pos] = c;
    if (c == '/') w.f = 0;
  }
  return nd;
}

// Crystal system 1-7 of the split symbol (step 3 of the analysis).
int system_of(const Symmetry_Directions& T, int nd) {
  if (T[1][0] == '3') return 7;
  for (std::size_t p = 0; p < 4; ++p) {
    if (T[0][p] == '3') return 5;
    if (T[0][p] == '6') return 6;
    if (T[0][p] == '4') return 4;
    if (p + 1 < 4 && T[1][p + 1] == '3') return 7;
  }
  if (nd >= 2) return (T[0][0] == '1' || T[1][0] == '1') ? 2 : 3;
  return (T[0][0] == '1' || T[0][0] == '-') ? 1 : 2;
}

}  // namespace

void Check_Symmetry_Direction(const Symmetry_Directions& s) {
  Clear_Error_Symmetry();
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = s[j][k];
      if (kAllowed.find(c) == std::string_view::npos) {
        detail::set_symmetry_error(" The symbol: ", std::string_view(&c, 1), " is not allowed");
        return;
      }
      if (k == 0 && c == '5') {
        detail::set_symmetry_error(" The fivefold axis is not allowed");
        return;
      }
    }
  }
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t k = 0; k < 3; ++k) {
      const char c = s[j][k];
      if (c == ' ') continue;
      const char d = s[j][k + 1];
      bool repeated = false;
      for (std::size_t m = k + 1; m < 4; ++m) repeated = repeated || s[j][m] == c;
      if (repeated) {
        detail::set_symmetry_error(
            " The symbol: ", std::string_view(&c, 1), " has been repeated within the same symmetry direction");
        return;
      }
      if (rotation_digit(c) && plane_letter(d)) {
        detail::set_symmetry_error(" A rotation axis cannot be immediately followed by a plane",
                                    "\r", " within the same symmetry direction");
        return;
      }
      if (plane_letter(c) && rotation_digit(d)) {
        detail::set_symmetry_error(" A mirror plane cannot be immediately followed by a rotation axis",
                                    "\r", " within the same symmetry direction");
        return;
      }
    }
  }
  for (std::size_t j = 0; j < 3; ++j) {
    int planes = 0;
    for (std::size_t k = 0; k < 4; ++k) planes += plane_letter(s[j][k]) ? 1 : 0;
    if (planes > 1) {
      detail::set_symmetry_error(" There is more than one plane within the same symmetry direction");
      return;
    }
  }
  for (std::size_t j = 0; j < 3; ++j) {
    int digits = 0;
    for (std::size_t k = 0; k < 4; ++k) digits += rotation_digit(s[j][k]) ? 1 : 0;
    if (digits > 1 && static_cast<unsigned char>(s[j][0]) < static_cast<unsigned char>(s[j][1])) {
      detail::set_symmetry_error(
          " Screw axis: ", std::string_view(&s[j][0], 1), " ", std::string_view(&s[j][1], 1), " not allowed");
      return;
    }
  }
}

void Reduce_Translations_To_Cell(int n, int acentric_flag, std::span<Vec3<float>> trans, int* centric_code) noexcept {
  const std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), trans.size());
  for (std::size_t k = 0; k < count; ++k) trans[k] = maths::Reduce_To_Unit_Cell_Vec(trans[k]);
  if (centric_code != nullptr) *centric_code = 2 - acentric_flag;
}

Reduced_Operator_Set HM_Operators(std::string_view symbol) {
  Reduced_Operator_Set result;
  int& crystal_system = result.Crystal_System;
  int& centric_code = result.Centric_Code;
  int& lattice_code = result.Lattice_Code;
  int& num_ops = result.Num_Ops;
  const std::span<Vec3<float>> trans(result.Trans);
  textio::FixedText<2>& lattice_symbol = result.Bravais;
  result.Num_Generators = 0;
  num_ops = 1;
  lattice_code = 0;
  result.Rot[0] = kIdentity;
  Clear_Error_Symmetry();

  std::string W(textio::trim_left(symbol).substr(0, 20));
  upper_ascii_in_place(W);

  Work w;
  int words = 0;
  const int nd = split_symbol(W, w, lattice_code, words);
  if (nd <= 0) {
    // No lattice letter first, no character at all, or a lattice letter
    // alone: no group is named.
    lattice_code = 0;
    detail::set_symmetry_error(" Wrong space-group symbol: ", symbol);
    return result;
  }
  w.nd = nd;

  auto& T = w.T;
  int family = 0;
  const int system = system_of(T, nd);
  if (system == 2 && nd == 1) {
    // Short monoclinic symbol: b unique.
    T[1] = T[0];
    T[0].fill(' ');
    T[0][0] = '1';
    T[2][0] = '1';
  }
  static constexpr std::array<int, 8> kFamily = {0, 1, 2, 3, 4, 5, 5, 6};
  static constexpr std::string_view kFamilyLetter = " amothhc";
  family = kFamily[static_cast<std::size_t>(system)];
  crystal_system = system;
  lattice_symbol[0] = kFamilyLetter[static_cast<std::size_t>(system)];
  lattice_symbol[1] = system == 6 ? 'P' : w.lattice;

  Check_Symmetry_Direction(T);
  if (Symmetry_Error) return result;
  Set_Lattice_Centring(std::string_view(&w.lattice, 1));

  w.R[0] = kIdentity;
  switch (family) {
    case 1:
      if (T[0][0] == '-') w.f = 0;
      break;
    case 2: monoclinic(w, crystal_system, lattice_symbol); break;
    case 3: orthorhombic(w); break;
    case 4: tetragonal(w); break;
    case 5: hexagonal(w); break;
    default: cubic(w); break;
  }
  const auto n = static_cast<std::size_t>(w.n);
  for (std::size_t k = 0; k < n; ++k) {
    result.Rot[k] = w.R[k];
    for (std::size_t i = 0; i < 3; ++i) trans[k][i] = static_cast<float>(modulo(w.t[k][i], 24)) / 24.0f;
  }
  num_ops = w.n;
  Reduce_Translations_To_Cell(w.n, w.f, trans, &centric_code);
  return result;
}

void Get_Operators_From_HM_Symbol(int& crystal_system, int& centric_code, int& lattice_code, int& num_ops,
                                  std::span<Mat3<int>> rot, std::span<Vec3<float>> trans,
                                  textio::FixedText<2>& lattice_symbol, std::string_view symbol) {
  const std::size_t clear = std::min<std::size_t>(24, std::min(rot.size(), trans.size()));
  for (std::size_t k = 0; k < clear; ++k) {
    rot[k] = {};
    trans[k] = {0.0f, 0.0f, 0.0f};
  }
  if (!rot.empty()) rot[0] = kIdentity;
  const Reduced_Operator_Set r = HM_Operators(symbol);
  num_ops = 1;
  lattice_code = r.Lattice_Code;
  // The crystal system and Bravais symbol stand once the symbol was split
  // (also when a check then failed); the centric code only after a build.
  if (r.Crystal_System != 0) {
    crystal_system = r.Crystal_System;
    lattice_symbol = r.Bravais.view();
  }
  if (Symmetry_Error) return;
  const auto n = static_cast<std::size_t>(r.Num_Ops);
  if (rot.size() < n || trans.size() < n) {
    detail::set_symmetry_error(" Get_Operators_From_HM_Symbol: the operator arrays are too short for ", symbol);
    return;
  }
  std::copy(r.Rot.begin(), r.Rot.begin() + static_cast<std::ptrdiff_t>(n), rot.begin());
  std::copy(r.Trans.begin(), r.Trans.begin() + static_cast<std::ptrdiff_t>(n), trans.begin());
  num_ops = r.Num_Ops;
  centric_code = r.Centric_Code;
}

namespace detail {

bool hm_symbol_names_a_group(std::string_view symbol, std::string& why) {
  why.clear();
  std::string W(textio::trim_left(symbol).substr(0, 20));
  for (char& c : W) c = upper_ascii(c);
  Work w;
  int lattice_code = 0;
  int words = 0;
  const int nd = split_symbol(W, w, lattice_code, words);
  // A symbol the parser refuses is its own business (it names the fault).
  if (nd <= 0) return true;
  const Symmetry_Directions& T = w.T;
  const auto one = [&](std::size_t d) { return T[d][0] == '1'; };
  const auto refuse = [&](std::string_view reason) {
    why = std::string(" Not a space group: ") + std::string(reason) + " in " + std::string(textio::trim(W));
    return false;
  };
  if (words > 3) return refuse("more than three symmetry directions");
  switch (system_of(T, nd)) {
    case 2:
      if (nd == 2) return refuse("two symmetry directions (one or three are needed)");
      if (nd == 3 && static_cast<int>(!one(0)) + static_cast<int>(!one(1)) + static_cast<int>(!one(2)) > 1)
        return refuse("more than one direction other than 1");
      return true;
    case 3:
      if (nd != 3) return refuse("fewer than three symmetry directions");
      if (one(2)) return refuse("a 1 where an axis or plane is needed");
      return true;
    case 4:
    case 6:
      if (nd == 2) return refuse("two symmetry directions (one or three are needed)");
      if (one(1) || one(2)) return refuse("a 1 where an axis or plane is needed");
      return true;
    case 5:
      if (nd == 2 && one(1)) return refuse("a 1 where an axis or plane is needed");
      if (nd == 3 && one(1) == one(2)) return refuse("not exactly one 1 after the threefold axis");
      return true;
    case 7:
      if (one(0) || (nd == 3 && one(2))) return refuse("a 1 where an axis or plane is needed");
      return true;
    default:
      return true;
  }
}

}  // namespace detail

}  // namespace tavelox::symmetry
