// Site constraints of positions (the fixed space of the stabiliser's
// rotations) and of anisotropic displacements (the pattern of a test tensor
// summed over the stabiliser), and the betas of an isotropic B.
#include <algorithm>
#include <cmath>

#include "foundations/core_intrinsics.h"
#include "refine/codes/codes.h"

namespace refine::codes {

namespace sym = tavelox::symmetry;

namespace {

// The rotation of stabiliser entry k, or nullptr for an operator number
// outside the group's list.
const Mat3<int>* stabiliser_rotation(const sym::SpaceGroup_Type& group, std::span<const int> ops, int k) {
  if (k < 0 || static_cast<std::size_t>(k) >= ops.size()) return nullptr;
  const int op = ops[static_cast<std::size_t>(k)];
  if (op < 1 || static_cast<std::size_t>(op) > group.Ops.size()) return nullptr;
  return &group.Ops[static_cast<std::size_t>(op - 1)].Rot;
}

float codeword(int number, float multiplier, float zero_below) {
  if (std::fabs(multiplier) < zero_below) return 0.0f;
  const float s = multiplier < 0.0f ? -1.0f : 1.0f;
  return s * (std::fabs(multiplier) + static_cast<float>(10 * number));
}

}  // namespace

void Get_atompos_ctr(const Vec3<float>& x, const sym::SpaceGroup_Type& group, int& Maximum_Lcode,
                     std::array<float, 3>& codes, int n_stab, std::span<const int> stab_ops,
                     std::span<const Vec3<float>> stab_trans) {
  // The lattice translations place the operators on the atom; only their
  // rotations decide which shifts keep it there.
  (void)x;
  (void)stab_trans;
  std::array<int, 3> n{};
  std::array<float, 3> m{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Decoded_Code d = Decode_Code(codes[i]);
    n[i] = d.Number;
    m[i] = d.Multiplier;
    if (n[i] < 1 && std::fabs(m[i]) > 0.001f) n[i] = ++Maximum_Lcode;
  }
  // The allowed shifts d satisfy (R - I) d = 0 for every rotation of the
  // stabiliser. Eliminating over the columns z, y, x (in that order) makes
  // the pivots the later coordinates, so each is expressed through earlier
  // free ones: the relations come out as y = r x, z = r x or z = r y.
  const int count = std::clamp(n_stab, 0, static_cast<int>(stab_ops.size()));
  std::vector<std::array<double, 3>> rows;
  rows.reserve(static_cast<std::size_t>(count) * 3);
  for (int k = 1; k < count; ++k) {
    const Mat3<int>* r = stabiliser_rotation(group, stab_ops, k);
    if (r == nullptr) continue;
    for (std::size_t i = 0; i < 3; ++i) {
      // Columns in the order z, y, x.
      std::array<double, 3> row{};
      for (std::size_t j = 0; j < 3; ++j) row[2 - j] = (*r)[i][j] - (i == j ? 1.0 : 0.0);
      rows.push_back(row);
    }
  }
  constexpr double kZero = 1.0e-6;
  std::array<int, 3> pivot_row{-1, -1, -1};  // by column (z, y, x)
  std::size_t next = 0;
  for (std::size_t col = 0; col < 3 && next < rows.size(); ++col) {
    std::size_t best = next;
    for (std::size_t r = next; r < rows.size(); ++r)
      if (std::fabs(rows[r][col]) > std::fabs(rows[best][col])) best = r;
    if (std::fabs(rows[best][col]) < kZero) continue;
    std::swap(rows[best], rows[next]);
    const double p = rows[next][col];
    for (double& v : rows[next]) v /= p;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == next || std::fabs(rows[r][col]) < kZero) continue;
      const double f = rows[r][col];
      for (std::size_t c = 0; c < 3; ++c) rows[r][c] -= f * rows[next][c];
    }
    pivot_row[col] = static_cast<int>(next);
    ++next;
  }
  // Coordinate i is column 2 - i. Free coordinates keep their own number;
  // a pivot coordinate is 0 or -coefficient times one free coordinate.
  std::array<int, 3> nn = n;
  std::array<float, 3> mm = m;
  for (std::size_t i = 0; i < 3; ++i) {
    const int row = pivot_row[2 - i];
    if (row < 0) continue;
    const auto& e = rows[static_cast<std::size_t>(row)];
    nn[i] = 0;
    mm[i] = 0.0f;
    for (std::size_t j = 0; j < i; ++j) {  // earlier coordinates only (later columns)
      const double c = e[2 - j];
      if (std::fabs(c) < kZero) continue;
      nn[i] = n[j];
      mm[i] = static_cast<float>(-c) * m[j];
      break;
    }
  }
  for (std::size_t i = 0; i < 3; ++i) codes[i] = codeword(nn[i], mm[i], 0.001f);
}

namespace {

struct Beta_Row {
  const char* pattern;
  std::array<float, 6> q;
};

constexpr Beta_Row kGeneral{"abcdef", {1, 1, 1, 1, 1, 1}};

// The constraint pattern of the integers I1..I6 of the summed test tensor.
Beta_Row beta_pattern(const std::array<int, 6>& I) {
  const int i1 = I[0], i2 = I[1], i3 = I[2], i4 = I[3], i5 = I[4], i6 = I[5];
  const bool all_zero = i4 == 0 && i5 == 0 && i6 == 0;
  if (i1 == i2 && i1 == i3) {
    if (i4 == i5 && i5 == i6 && i4 != 0) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    if (all_zero) return {"aaa000", {1, 1, 1, 0, 0, 0}};
    if (i5 == -i4 && i6 == -i4) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (i5 == -i4 && i6 == i4) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (i5 == i4 && i6 == -i4) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    return kGeneral;
  }
  if (i1 == i2) {
    if (all_zero) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (i5 == i6 && i5 != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    if (i5 == 0 && i6 == 0 && i4 != i1 / 2) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    if (i5 == 0 && i6 == 0) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
    if (i6 == -i5) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    return kGeneral;
  }
  if (i1 == i3) {
    if (i6 == i4 && i4 != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (i6 == 0 && i4 == 0 && i5 != 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    if (all_zero) return {"aba000", {1, 1, 1, 0, 0, 0}};
    if (i6 == -i4) return {"abaded", {1, 1, 1, 1, 1, -1}};
    return kGeneral;
  }
  if (i2 == i3) {
    if (i5 == i4 && i4 != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (i5 == 0 && i4 == 0 && i6 != 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    if (all_zero) return {"abb000", {1, 1, 1, 0, 0, 0}};
    if (i5 == -i4) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    return kGeneral;
  }
  if (i4 == 0 && i5 == 0 && i6 != 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
  if (all_zero) return {"abc000", {1, 1, 1, 0, 0, 0}};
  if (i5 == 0 && i6 == 0 && i4 == i1 / 2) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
  if (i5 == 0 && i6 == 0 && i4 != i2 / 2) return {"abcd00", {1, 1, 1, 1, 0, 0}};
  if (i5 == 0 && i6 == 0) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
  if (i4 == 0 && i6 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
  if (i4 == i1 / 2 && i5 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
  if (i4 == i2 / 2 && i6 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
  if (i4 == i2 / 2 && i6 / 2 == i5) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
  if (i4 == i1 / 2 && i5 / 2 == i6) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
  return kGeneral;
}

}  // namespace

void get_atombet_ctr(std::array<float, 6>& beta, const sym::SpaceGroup_Type& group, int& Maximum_Lcode,
                     std::array<float, 6>& codes, int n_stab, std::span<const int> stab_ops) {
  std::array<int, 6> n{};
  std::array<float, 6> m{};
  float sum = 0.0f;
  for (std::size_t k = 0; k < 6; ++k) {
    // The remainder carries the sign of the codeword.
    const Decoded_Code d = Decode_Code(codes[k]);
    n[k] = d.Number;
    m[k] = d.Multiplier;
    if (n[k] < 1 && std::fabs(m[k]) > 0.01f) n[k] = ++Maximum_Lcode;
    sum += std::fabs(codes[k]);
  }
  if (sum < 0.01f) return;
  // The test tensor with distinct components, summed over the stabiliser.
  constexpr std::array<std::array<int, 3>, 3> kB0{{{17, 7, 3}, {7, 13, 5}, {3, 5, 11}}};
  std::array<std::array<long long, 3>, 3> total{};
  const int count = std::clamp(n_stab, 0, static_cast<int>(stab_ops.size()));
  for (int k = 0; k < count; ++k) {
    const Mat3<int>* r = stabiliser_rotation(group, stab_ops, k);
    if (r == nullptr) continue;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        long long s = 0;
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b) s += (*r)[i][a] * kB0[a][b] * (*r)[j][b];
        total[i][j] += s;
      }
  }
  // NINT(1000 * Beta_TOT) of an integer sum is exact.
  const std::array<int, 6> I{static_cast<int>(1000 * total[0][0]), static_cast<int>(1000 * total[1][1]),
                             static_cast<int>(1000 * total[2][2]), static_cast<int>(1000 * total[0][1]),
                             static_cast<int>(1000 * total[0][2]), static_cast<int>(1000 * total[1][2])};
  const Beta_Row row = beta_pattern(I);
  for (std::size_t k = 0; k < 6; ++k) {
    const char c = row.pattern[k];
    if (c == '0') {
      beta[k] = 0.0f;
      n[k] = 0;
      continue;
    }
    const auto j = static_cast<std::size_t>(c - 'a');
    if (j != k) {
      beta[k] = row.q[k] * beta[j];
      n[k] = n[j];
    }
  }
  for (std::size_t k = 0; k < 6; ++k) {
    if (row.pattern[k] == '0' || std::fabs(m[k]) < 0.01f) {
      codes[k] = 0.0f;
      continue;
    }
    const float s = row.q[k] < 0.0f ? -1.0f : 1.0f;
    codes[k] = s * (std::fabs(row.q[k]) + static_cast<float>(10 * n[k]));
  }
}

void Phase_Biso_To_Betas(const tavelox::cell::Cell_Type& cell, float b_iso, float b_code, std::array<float, 6>& beta,
                         std::array<float, 6>& beta_codes) {
  const Mat3<float>& o = cell.Orth_Cr_cel;
  constexpr std::array<std::array<std::size_t, 2>, 6> kIndex{{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
  for (std::size_t t = 0; t < 6; ++t) {
    const std::size_t i = kIndex[t][0], j = kIndex[t][1];
    float s = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) s += o[i][k] * o[j][k];
    beta[t] = 0.25f * b_iso * s;
  }
  if (std::fabs(b_code) > 1.0e-5f) {
    beta_codes = {b_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  } else {
    beta_codes = {};
  }
}

void Phase_Biso_To_Betas(int phase, float b_iso, float b_code, std::array<float, 6>& beta,
                         std::array<float, 6>& beta_codes) {
  if (phase < 1 || phase > job::kMaxPhases) {
    beta = {};
    beta_codes = {};
    return;
  }
  Phase_Biso_To_Betas(Phase_Areas(phase).Cell, b_iso, b_code, beta, beta_codes);
}

}  // namespace refine::codes
