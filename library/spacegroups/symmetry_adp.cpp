// Space-group symmetry: relations among the six displacement components under
// rotations. For each rotation the rows of M - I (M: beta -> W.beta.W^T in the
// component basis) are stacked and brought to reduced echelon form in integers.
#include "spacegroups/symmetry_adp.h"

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

namespace {

using Row = std::array<std::int64_t, 6>;

// Index pairs of the six components.
constexpr std::array<std::array<int, 2>, 6> kPairs = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

// Rows of M - I: component (i, j) of W.beta.W^T = sum_kl W_ik W_jl beta_kl,
// beta_kl and beta_lk being one unknown for k != l.
void append_rows(const Mat3<int>& w, std::vector<Row>& rows) {
  for (int r = 0; r < 6; ++r) {
    const int i = kPairs[static_cast<std::size_t>(r)][0];
    const int j = kPairs[static_cast<std::size_t>(r)][1];
    Row row{};
    for (int c = 0; c < 6; ++c) {
      const int k = kPairs[static_cast<std::size_t>(c)][0];
      const int l = kPairs[static_cast<std::size_t>(c)][1];
      const auto wi = w[static_cast<std::size_t>(i)];
      const auto wj = w[static_cast<std::size_t>(j)];
      std::int64_t v = static_cast<std::int64_t>(wi[static_cast<std::size_t>(k)]) * wj[static_cast<std::size_t>(l)];
      if (k != l) v += static_cast<std::int64_t>(wi[static_cast<std::size_t>(l)]) * wj[static_cast<std::size_t>(k)];
      if (r == c) v -= 1;
      row[static_cast<std::size_t>(c)] = v;
    }
    rows.push_back(row);
  }
}

void normalise(Row& row) {
  std::int64_t g = 0;
  for (const std::int64_t v : row) g = std::gcd(g, v < 0 ? -v : v);
  if (g > 1) {
    for (std::int64_t& v : row) v /= g;
  }
}

}  // namespace

void Get_Beta_Relations(std::span<const Mat3<int>> rotations, std::array<int, 6>& code,
                        std::array<float, 6>& multiplier) {
  Clear_Error_Symmetry();
  code.fill(-1);
  multiplier.fill(0.0f);
  std::vector<Row> rows;
  for (const Mat3<int>& w : rotations) {
    // Entries of a crystallographic rotation are small; larger ones would only
    // be garbage and could overflow the products below.
    for (const auto& r : w) {
      for (const int e : r) {
        if (e < -16 || e > 16) {
          detail::set_symmetry_error("Symmetry relations in B Factors are wrong! ");
          return;
        }
      }
    }
    append_rows(w, rows);
  }
  // Pivots are taken from the last component backwards, so that the free
  // components are the first ones of each related set (b11 before b22 before b12).
  std::array<int, 6> pivot_row{-1, -1, -1, -1, -1, -1};
  std::size_t next = 0;
  for (int c = 5; c >= 0; --c) {
    const auto uc = static_cast<std::size_t>(c);
    std::size_t p = next;
    while (p < rows.size() && rows[p][uc] == 0) ++p;
    if (p == rows.size()) continue;
    std::swap(rows[p], rows[next]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == next || rows[r][uc] == 0) continue;
      const std::int64_t a = rows[next][uc];
      const std::int64_t b = rows[r][uc];
      for (std::size_t k = 0; k < 6; ++k) rows[r][k] = rows[r][k] * a - rows[next][k] * b;
      normalise(rows[r]);
    }
    pivot_row[uc] = static_cast<int>(next);
    ++next;
  }
  for (std::size_t c = 0; c < 6; ++c) {
    if (pivot_row[c] < 0) {
      code[c] = static_cast<int>(c) + 1;
      multiplier[c] = 1.0f;
    }
  }
  for (std::size_t c = 0; c < 6; ++c) {
    if (pivot_row[c] < 0) continue;
    const Row& row = rows[static_cast<std::size_t>(pivot_row[c])];
    int other = -1;
    int others = 0;
    for (std::size_t k = 0; k < 6; ++k) {
      if (k != c && row[k] != 0) {
        other = static_cast<int>(k);
        ++others;
      }
    }
    if (others == 0) {
      code[c] = static_cast<int>(c) + 1;
      multiplier[c] = 0.0f;
    } else if (others == 1) {
      code[c] = other + 1;
      multiplier[c] = static_cast<float>(-static_cast<double>(row[static_cast<std::size_t>(other)]) /
                                         static_cast<double>(row[c]));
    }
  }
  for (const int c : code) {
    if (c < 0) {
      detail::set_symmetry_error("Symmetry relations in B Factors are wrong! ");
      return;
    }
  }
}

void Get_Beta_Relations(const Mat3<int>& w, std::array<int, 6>& code, std::array<float, 6>& multiplier) {
  Get_Beta_Relations(std::span<const Mat3<int>>(&w, 1), code, multiplier);
}

void Get_Beta_Relations_Str(std::string_view op_text, std::array<int, 6>& code, std::array<float, 6>& multiplier) {
  Mat3<int> w{};
  Read_Symmetry_Op(op_text, 1, w, nullptr);
  Get_Beta_Relations(w, code, multiplier);
}

}  // namespace tavelox::symmetry
