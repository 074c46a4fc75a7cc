// Atoms module: site-symmetry constraints of a symmetric second-rank tensor
// (components 11,22,33,12,13,23). A test tensor with distinct prime entries is
// summed over the site's rotations R.T.R^t; coincidences among the sums give
// the ties. No error state. The last call's working values stay readable.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/atoms.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_sites.h"

namespace tavelox::atoms {

namespace {

// Finds which components of a symmetric tensor a site's rotations tie together or force to zero.
// The entry point collects the site's operators, sums the rotated test tensor in exact integers
// and passes six scaled sums to the classification tree. The rule that comes back holds one letter
// and one multiplier per component, which are then applied to the caller's values and refinement
// codes. Each call also refills the thread-local Aniso_Symmetry_Last.
struct Rule_Result {
  int rule = 0;
  // Components with the same letter are tied and '0' marks a component fixed at zero. The
  // defaults, returned with rule 0 when no pattern fits, impose no constraint.
  const char* letters = "abcdef";
  Tensor6 mult{1, 1, 1, 1, 1, 1};
};

Rule_Result rule(int number, const char* letters, Tensor6 mult) { return {number, letters, mult}; }

// The classification tree on the integer keys of the symmetrised tensor.
Rule_Result classify(long long A, long long B, long long C, long long D, long long E, long long F) {
  if (A == B) {
    if (A == C) {
      // The zero test has to come before the equality tests: three zeros also satisfy D == E == F
      // and would be taken for rule 2, leaving the components free.
      if (D == 0 && E == 0 && F == 0) return rule(1, "aaa000", {1, 1, 1, 0, 0, 0});
      // A threefold axis along [111] permutes the axes cyclically, so the diagonal sums are all
      // 17+13+11 = 41 and the off-diagonal ones 7+3+5 = 15.
      if (D == E && D == F) return rule(2, "aaaddd", {1, 1, 1, 1, 1, 1});
      if (D == -E) {
        if (D == -F) return rule(3, "aaaddd", {1, 1, 1, 1, -1, -1});
        if (D == F) return rule(3, "aaaddd", {1, 1, 1, 1, -1, 1});
        return {};
      }
      if (D == E && D == -F) return rule(4, "aaaddd", {1, 1, 1, 1, 1, -1});
      return {};
    }
    if (D == 0 && E == 0 && F == 0) return rule(5, "aac000", {1, 1, 1, 0, 0, 0});
    // Must precede rule 7, whose condition also covers this case. A threefold axis along z in
    // hexagonal axes sums to 46, 46, 33, 23, 0, 0, so the 12 component is half of 11.
    if (E == 0 && F == 0 && D == A / 2) return rule(6, "aaca00", {1, 1, 1, 0.5f, 0, 0});
    if (E == 0 && F == 0) return rule(7, "aacd00", {1, 1, 1, 1, 0, 0});
    if (E == F) return rule(8, "aacdee", {1, 1, 1, 1, 1, 1});
    if (-E == F) return rule(9, "aacdee", {1, 1, 1, 1, 1, -1});
    return {};
  }
  if (A == C) {
    if (D == 0 && F == 0 && E == 0) return rule(10, "aba000", {1, 1, 1, 0, 0, 0});
    if (D == 0 && F == 0) return rule(11, "aba0e0", {1, 1, 1, 0, 1, 0});
    if (D == F) return rule(12, "abaded", {1, 1, 1, 1, 1, 1});
    if (D == -F) return rule(13, "abaded", {1, 1, 1, 1, 1, -1});
    return {};
  }
  if (B == C) {
    if (D == 0 && E == 0 && F == 0) return rule(14, "abb000", {1, 1, 1, 0, 0, 0});
    if (D == 0 && E == 0) return rule(15, "abb00f", {1, 1, 1, 0, 0, 1});
    if (D == E) return rule(16, "abbddf", {1, 1, 1, 1, 1, 1});
    if (-D == E) return rule(17, "abbddf", {1, 1, 1, 1, -1, 1});
    return {};
  }
  if (D == 0 && E == 0 && F == 0) return rule(18, "abc000", {1, 1, 1, 0, 0, 0});
  if (D == 0 && E == 0) return rule(19, "abc00f", {1, 1, 1, 0, 0, 1});
  // The half-value ties are tested before rule 22 for the same reason. A twofold axis along z
  // gives 34, 26, 22, 14, 0, 0; 14 is neither 17 nor 13, so it falls through to rule 22.
  if (E == 0 && F == 0 && D == A / 2) return rule(20, "abca00", {1, 1, 1, 0.5f, 0, 0});
  if (E == 0 && F == 0 && D == B / 2) return rule(21, "abcb00", {1, 1, 1, 0.5f, 0, 0});
  if (E == 0 && F == 0) return rule(22, "abcd00", {1, 1, 1, 1, 0, 0});
  if (D == 0 && F == 0) return rule(23, "abc0e0", {1, 1, 1, 0, 1, 0});
  if (D == A / 2 && E == 0) return rule(24, "abca0f", {1, 1, 1, 0.5f, 0, 1});
  if (D == B / 2 && F == 0) return rule(25, "abcbe0", {1, 1, 1, 0.5f, 1, 0});
  if (D == B / 2 && E == F / 2) return rule(26, "abcbff", {1, 1, 1, 0.5f, 0.5f, 1});
  if (D == A / 2 && F == E / 2) return rule(27, "abcaee", {1, 1, 1, 0.5f, 1, 0.5f});
  return rule(28, "abcdef", {1, 1, 1, 1, 1, 1});
}

constexpr Mat3<long long> kTestTensor = {{{17, 7, 3}, {7, 13, 5}, {3, 5, 11}}};

}  // namespace

void Get_Aniso_Symmetry_Codes(const Vec3<float>& x, Tensor6& values, const symmetry::SpaceGroup_Type& spg, int& counter,
                              std::array<int, 6>& codes, Tensor6& multipliers, std::optional<int> n_ops,
                              std::optional<std::span<const int>> ops, std::optional<int> unit) {
  for (int i = 0; i < 6; ++i) {
    // The incoming multipliers select which uncoded components get a new number, so this must run
    // before they are overwritten below. Numbers later replaced by a tie are not returned to the
    // counter.
    if (codes[i] < 1 && std::fabs(multipliers[i]) > 0.01f) codes[i] = ++counter;
  }

  Aniso_Symmetry_State& last = Aniso_Symmetry_Last;
  last.Ops.clear();
  if (n_ops && ops) {
    const std::size_t k = std::min(ops->size(), static_cast<std::size_t>(std::max(*n_ops, 0)));
    last.Ops.assign(ops->begin(), ops->begin() + static_cast<std::ptrdiff_t>(k));
  } else {
    int count = 0;
    // A site stabiliser has at most 48 operators (m-3m).
    std::array<int, 48> found{};
    std::array<Vec3<float>, 48> trans{};
    symmetry::Site_Stabilizer_Ops(x, spg, count, found, trans);
    last.Ops.assign(found.begin(), found.begin() + count);
  }

  // The first operator counts as the identity; the sums are exact integers.
  Mat3<long long> tot = kTestTensor;
  // Starts at 1 because tot already holds the identity's term. An empty or one-entry list
  // therefore leaves the bare test tensor, which ends in rule 28 with all components free.
  for (std::size_t k = 1; k < last.Ops.size(); ++k) {
    const int number = last.Ops[k];
    if (number < 1 || number > static_cast<int>(spg.Ops.size())) continue;
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(number - 1)].Rot;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        long long s = 0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) s += r[i][a] * kTestTensor[a][b] * r[j][b];
        tot[i][j] += s;
      }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) last.Tensor_Tot[i][j] = static_cast<float>(tot[i][j]);

  // The factor 1000 makes every key even, so the halves taken in classify are exact; an unscaled
  // 17 / 2 would truncate to 8.
  const long long A = 1000 * tot[0][0], B = 1000 * tot[1][1], C = 1000 * tot[2][2];
  const long long D = 1000 * tot[0][1], E = 1000 * tot[0][2], F = 1000 * tot[1][2];
  const Rule_Result res = classify(A, B, C, D, E, F);
  last.Rule = res.rule;
  last.Codes = res.letters;
  multipliers = res.mult;

  const std::string_view letters = res.letters;
  for (int i = 0; i < 6; ++i) {
    if (letters[i] == '0') {
      values[i] = 0.0f;
      codes[i] = 0;
    }
  }
  for (int i = 0; i < 6; ++i) {
    if (letters[i] == '0') continue;
    // The reference is the first component with this letter and multiplier 1. It may come later in
    // the order: in rule 26 component 13 takes half of 23. References are skipped themselves, so
    // the value read is still the caller's.
    int ref = -1;
    for (int j = 0; j < 6; ++j)
      if (letters[j] == letters[i] && multipliers[j] == 1.0f) {
        ref = j;
        break;
      }
    if (ref < 0 || ref == i) continue;
    values[i] = multipliers[i] * values[ref];
    codes[i] = codes[ref];
  }
  for (int i = 0; i < 6; ++i)
    if (std::fabs(multipliers[i]) < 0.01f || letters[i] == '0') codes[i] = 0;

  if (!unit) return;
  std::string line = "     Codes on TensVal       :  ";
  for (int i = 0; i < 6; ++i) textio::put_i(line, codes[i], 5);
  textio::write_record(*unit, line);
  line = "     Codes and multipliers:  ";
  for (int i = 0; i < 6; ++i) {
    line += letters[i];
    line += ' ';
  }
  for (int i = 0; i < 6; ++i) textio::put_f(line, multipliers[i], 7, 3);
  textio::write_record(*unit, line);
  textio::write_record(*unit, "     Tensor_TOT matrix:  ");
  for (int i = 0; i < 3; ++i) {
    line.assign(22, ' ');
    for (int j = 0; j < 3; ++j) textio::put_f(line, last.Tensor_Tot[i][j], 12, 4);
    textio::write_record(*unit, line);
  }
}

}  // namespace tavelox::atoms
