// Index sorts (order among equal keys, ordering, degenerate sizes, error
// state), the counting-sort pass, the text sort, eigenvalue ordering and the
// exchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "foundations/maths_sort.h"
#include "foundations/tests/test_maths_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::maths;

template <typename T>
std::vector<int> sorted_index(const std::vector<T>& v) {
  std::vector<int> index(v.size(), -99);
  SORT(std::span<const T>(v), static_cast<int>(v.size()), std::span<int>(index));
  return index;
}

// A permutation of 1..n along which the values do not decrease.
template <typename T>
void expect_ordering(const std::vector<T>& v, const std::vector<int>& index) {
  ASSERT_EQ(index.size(), v.size());
  std::vector<int> seen(v.size(), 0);
  for (int k : index) {
    ASSERT_GE(k, 1);
    ASSERT_LE(k, static_cast<int>(v.size()));
    ++seen[static_cast<std::size_t>(k - 1)];
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int c) { return c == 1; }));
  for (std::size_t i = 1; i < index.size(); ++i) {
    const T a = v[static_cast<std::size_t>(index[i - 1] - 1)];
    const T b = v[static_cast<std::size_t>(index[i] - 1)];
    ASSERT_FALSE(a > b) << "at position " << i;
  }
}

struct SortRef {
  std::vector<int> keys;
  std::vector<int> index;
};
#include "data/maths/sort_ref.inc"

// Long lists with many repeated keys go through the copied (value, position)
// form; the permutation, order among equal keys included, must still be the
// steps' own.
TEST(SortIndex, RepeatedKeysMatchTheStepsLiterally) {
  for (const auto& ref : kSortRefs) {
    SCOPED_TRACE("n = " + std::to_string(ref.keys.size()));
    EXPECT_EQ(sorted_index(ref.keys), ref.index);
    const std::vector<float> real(ref.keys.begin(), ref.keys.end());
    EXPECT_EQ(sorted_index(real), ref.index);
  }
}

struct EqualKeyCase {
  int n;
  std::vector<int> expected;
};

// The order among equal keys is part of the contract: callers visit records in it.
TEST(SortIndex, EqualKeysKeepTheOrderOfTheSortsSteps) {
  const std::vector<EqualKeyCase> cases = {
      {1, {1}},
      {7, {1, 2, 3, 4, 5, 6, 7}},
      {8, {6, 4, 7, 1, 5, 2, 3, 8}},
      {10, {7, 5, 9, 8, 1, 6, 2, 4, 3, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    EXPECT_EQ(sorted_index(std::vector<int>(static_cast<std::size_t>(c.n), 42)), c.expected);
    EXPECT_EQ(sorted_index(std::vector<float>(static_cast<std::size_t>(c.n), -1.5f)), c.expected);
  }
  EXPECT_EQ(sorted_index(std::vector<int>{3, 1, 2}), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(sorted_index(std::vector<float>{3.f, 1.f, 2.f}), (std::vector<int>{2, 3, 1}));
}

TEST(SortIndex, OrdersRandomAndAdversarialInputs) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> small(-20, 20);
  std::uniform_int_distribution<int> wide(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  const std::size_t n = 50000;
  std::vector<std::vector<int>> inputs(6, std::vector<int>(n));
  for (std::size_t i = 0; i < n; ++i) {
    inputs[0][i] = small(rng);                           // many equal keys
    inputs[1][i] = wide(rng);                            // extremes of int
    inputs[2][i] = static_cast<int>(i);                  // ordered
    inputs[3][i] = static_cast<int>(n - i);              // reversed
    inputs[4][i] = static_cast<int>(std::min(i, n - i));  // organ pipe
    inputs[5][i] = static_cast<int>(i % 2);              // two values
  }
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE("input " + std::to_string(c));
    Maths_Error = true;
    const auto index = sorted_index(inputs[c]);
    EXPECT_FALSE(Maths_Error);
    EXPECT_TRUE(Maths_Error_Text.blank());
    expect_ordering(inputs[c], index);
    std::vector<float> real(inputs[c].begin(), inputs[c].end());
    expect_ordering(real, sorted_index(real));
  }
}

TEST(SortIndex, RealKeysSignsZerosAndNaN) {
  const std::vector<float> v = {2.5f, -1.0f, 0.0f, -3.25f, 7.0f, -0.0f, 1e-30f, -1e30f, 0.5f};
  const auto index = sorted_index(v);
  expect_ordering(v, index);
  EXPECT_EQ(index.front(), 8);
  // -0.0 and 0.0 are equal keys: with seven or fewer values they keep their order.
  EXPECT_EQ(sorted_index(std::vector<float>{0.0f, -0.0f}), (std::vector<int>{1, 2}));
  EXPECT_EQ(sorted_index(std::vector<float>{-0.0f, 0.0f}), (std::vector<int>{1, 2}));
  // Not-a-number keys have no order, but the sort must stay inside its arrays
  // and still return a permutation.
  std::vector<float> with_nan(1000);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (std::size_t i = 0; i < with_nan.size(); ++i) {
    with_nan[i] = i % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : d(rng);
  }
  const auto nan_index = sorted_index(with_nan);
  std::vector<int> perm = nan_index;
  std::sort(perm.begin(), perm.end());
  std::vector<int> ident(with_nan.size());
  std::iota(ident.begin(), ident.end(), 1);
  EXPECT_EQ(perm, ident);
}

TEST(SortIndex, DegenerateSizes) {
  const std::vector<int> v = {5, 4, 3};
  std::vector<int> index = {-7, -8, -9};
  for (int n : {0, -3}) {
    Maths_Error = true;
    SORT_I(v, n, index);
    EXPECT_FALSE(Maths_Error);
    EXPECT_EQ(index, (std::vector<int>{-7, -8, -9}));
  }
  // Only the first n values take part; the array may be longer.
  SORT_I(v, 2, index);
  EXPECT_EQ(index, (std::vector<int>{2, 1, -9}));
  // More values asked for than the arrays hold: an error, nothing written.
  std::vector<int> short_index(2, 0);
  SORT_I(v, 3, short_index);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(short_index, (std::vector<int>{0, 0}));
  SORT_R(std::vector<float>{1.f}, 2, index);
  EXPECT_TRUE(Maths_Error);
}

TEST(SortIndexByKey, StableCountingPass) {
  const std::vector<int> keys = {3, 1, 3, 2};
  std::vector<int> out(4, 0);
  Sort_Index_By_Key(keys, 4, std::vector<int>{1, 2, 3, 4}, out);
  EXPECT_EQ(out, (std::vector<int>{2, 4, 1, 3}));
  Sort_Index_By_Key(keys, 4, std::vector<int>{3, 2, 1, 4}, out);
  EXPECT_EQ(out, (std::vector<int>{2, 4, 3, 1}));
  // Only the listed indices are ordered, but the key range is the whole vector's.
  std::vector<int> two(2, 0);
  Sort_Index_By_Key(std::vector<int>{-50, 9, 4, 100}, 2, std::vector<int>{2, 3}, two);
  EXPECT_EQ(two, (std::vector<int>{3, 2}));
}

TEST(SortIndexByKey, PassesLeastSignificantFirstOrderByAllKeys) {
  std::mt19937 rng(99);
  const std::size_t n = 3000;
  std::vector<int> major(n), minor(n);
  for (std::size_t i = 0; i < n; ++i) {
    major[i] = static_cast<int>(rng() % 17) - 8;
    // A sparse key with a range far beyond the list takes the comparison path.
    minor[i] = static_cast<int>(rng() % 5) * 400000000 - 900000000;
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 1);
  std::vector<int> pass1(n), pass2(n);
  Sort_Index_By_Key(minor, static_cast<int>(n), order, pass1);
  Sort_Index_By_Key(major, static_cast<int>(n), pass1, pass2);
  std::vector<int> expected = order;
  std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
    const auto ia = static_cast<std::size_t>(a - 1), ib = static_cast<std::size_t>(b - 1);
    return std::pair(major[ia], minor[ia]) < std::pair(major[ib], minor[ib]);
  });
  EXPECT_EQ(pass2, expected);
}

TEST(SortIndexByKey, IndexOutsideTheKeysLeavesTheOutputAlone) {
  std::vector<int> out = {0, 0};
  Sort_Index_By_Key(std::vector<int>{1, 2}, 2, std::vector<int>{1, 3}, out);
  EXPECT_EQ(out, (std::vector<int>{0, 0}));
}

TEST(SortEigenvalues, DescendingWithTheirVectors) {
  std::vector<float> d = {1.f, 3.f, 2.f};
  Matrix<float> v(3, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) v(i, j) = static_cast<float>(10 * (j + 1) + i);
  const Matrix<float> v0 = v;
  Sort_Eigenvalues(d, v, 3, 1);
  EXPECT_EQ(d, (std::vector<float>{3.f, 2.f, 1.f}));
  const std::size_t from[3] = {1, 2, 0};  // columns 2, 3, 1
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(v(i, j), v0(i, from[j]));

  std::vector<float> e = {5.f, 5.f};
  Matrix<float> w(2, 2);
  w(0, 0) = 1.f;
  w(0, 1) = 2.f;
  w(1, 0) = 3.f;
  w(1, 1) = 4.f;
  Sort_Eigenvalues(e, w, 2, 1);  // the last of equal values wins: a swap
  EXPECT_EQ(w(0, 0), 2.f);
  EXPECT_EQ(w(1, 1), 3.f);

  std::vector<float> f = {1.f, 3.f, 2.f};
  Matrix<float> u = v0;
  Sort_Eigenvalues(f, u, 3, 0);
  EXPECT_EQ(f, (std::vector<float>{3.f, 2.f, 1.f}));
  EXPECT_EQ(u, v0);
}

TEST(TextSort, OrdersBlankPaddedTexts) {
  std::vector<std::string> t = {"c ", "a ", "b ", "a "};
  Order_Text_Array(t);
  EXPECT_EQ(t, (std::vector<std::string>{"a ", "a ", "b ", "c "}));

  std::vector<std::string> none;
  Order_Text_Array(none);
  std::vector<std::string> one = {"zz"};
  Order_Text_Array(one);
  EXPECT_EQ(one[0], "zz");

  // Trailing blanks never matter; character codes order the rest.
  std::vector<std::string> mixed = {"Fe3+", "O2- ", "Fe2+", "B   ", "a   ", "Fe  "};
  Order_Text_Array(mixed);
  EXPECT_EQ(mixed, (std::vector<std::string>{"B   ", "Fe  ", "Fe2+", "Fe3+", "O2- ", "a   "}));
}

TEST(TextSort, LongOrderedListsDoNotExhaustTheStack) {
  // The first text is the pivot, so ordered input is the worst case.
  std::vector<std::string> t;
  for (int i = 0; i < 3000; ++i) {
    std::string s = "S" + std::to_string(100000 + i);
    t.push_back(s);
  }
  std::vector<std::string> expected = t;
  std::reverse(t.begin(), t.begin() + 1000);
  Order_Text_Array(t);
  EXPECT_EQ(t, expected);
}

TEST(TextSort, PartitionStep) {
  std::vector<std::string> t = {"c", "a", "b", "a"};
  int split = 0;
  Partition_Text_Array(t, split);
  EXPECT_EQ(split, 4);
  EXPECT_EQ(t, (std::vector<std::string>{"a", "a", "b", "c"}));
  std::vector<std::string> one = {"x"};
  Partition_Text_Array(one, split);
  EXPECT_EQ(split, 2);
}

TEST(Exchange, ScalarsArraysAndMasks) {
  double a = 1.5, b = -2.0;
  Exchange(a, b);
  EXPECT_EQ(a, -2.0);
  EXPECT_EQ(b, 1.5);
  float r = 1.f, s = 2.f;
  Exchange_R(r, s);
  EXPECT_EQ(r, 2.f);

  std::vector<int> u = {1, 2, 3}, w = {4, 5, 6};
  Exchange(std::span<int>(u), std::span<int>(w));
  EXPECT_EQ(u, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(w, (std::vector<int>{1, 2, 3}));

  Matrix<float> m1(2, 3, 1.f), m2(2, 3, 2.f);
  m1(1, 2) = 9.f;
  Exchange(m1, m2);
  EXPECT_EQ(m2(1, 2), 9.f);
  EXPECT_EQ(m1(1, 2), 2.f);

  const std::array<bool, 3> none = {false, false, false};
  Masked_Exchange_I_Vector(u, w, none);
  EXPECT_EQ(u, (std::vector<int>{4, 5, 6}));
  const std::array<bool, 3> middle = {false, true, false};
  Masked_Exchange_I_Vector(u, w, middle);
  EXPECT_EQ(u, (std::vector<int>{4, 2, 6}));
  EXPECT_EQ(w, (std::vector<int>{1, 5, 3}));

  int i = 1, j = 2;
  Masked_Exchange_I(i, j, false);
  EXPECT_EQ(i, 1);
  Masked_Exchange_I(i, j, true);
  EXPECT_EQ(i, 2);

  Matrix<int> p(2, 2, 0), q(2, 2, 1);
  const std::array<bool, 4> diag = {true, false, false, true};
  Masked_Exchange_I_Matrix(p, q, diag);
  EXPECT_EQ(p(0, 0), 1);
  EXPECT_EQ(p(0, 1), 0);
  EXPECT_EQ(q(1, 1), 0);
  EXPECT_EQ(q(1, 0), 1);
}

}  // namespace
