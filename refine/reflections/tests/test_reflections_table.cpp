// The packed reflection code (worked examples, every phase, the index
// extremes), the phase blocks of a column and the ordering of a block
// against std::stable_sort on random blocks with ties.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"

namespace refine::reflections {
namespace {

using test::Table_Test;

// Checks the integer code of a reflection, the offsets of the row blocks, the sorting of rows and
// the renewal of the angle factor. For sorting, fill_block() gives each row values derived from
// its starting place, Sort_Pattern_Reflections() moves the rows, and expect_block() derives the
// same values from the expected permutation, so an array left behind shows as a mismatch. Block
// offsets count from 0 while rows count from 1, hence the + 1 wherever one becomes the other.
TEST(ReflectionCode, ExamplesOfTheTable) {
  // Phase 9, (1, -2, 3), component 1.
  EXPECT_EQ(Reflection_Code(9, 1, 1, -2, 3), -((1 << 27) + (1 << 24) + 129 * 65536 + 126 * 256 + 131));
  // 000 + k of phase 3 carries 8421504 in its low three bytes.
  EXPECT_EQ(Reflection_Code(3, 2, 0, 0, 0), 3 * (1 << 27) + 2 * (1 << 24) + 8421504);
  // Phase 16 shares its magnitude with phase 8 and differs in sign alone, so this is the largest
  // phase field on the negative side.
  EXPECT_EQ(Decode_Reflection_Code(Reflection_Code(16, 1, 0, 0, 0)).Phase, 16);
}

TEST(ReflectionCode, RoundTripOverPhasesWavesAndIndexExtremes) {
  // Each index takes one byte with 128 added, so -128 becomes 0 and 127 becomes 255. These ends
  // would reveal a borrow or carry into the neighbouring byte.
  const int idx[] = {-127, -128, -1, 0, 1, 126, 127};
  for (int p : {1, 2, 7, 8, 9, 15, 16})
    for (int w : {1, 2})
      for (int h : idx)
        for (int k : idx)
          for (int l : idx) {
            SCOPED_TRACE(testing::Message() << "phase " << p << " w " << w << " hkl " << h << " " << k << " " << l);
            const Decoded_Reflection d = Decode_Reflection_Code(Reflection_Code(p, w, h, k, l));
            // The extra parentheses keep the commas inside the braces from being read as
            // separators of macro arguments.
            EXPECT_EQ(d, (Decoded_Reflection{p, w, {h, k, l}}));
          }
}

// Phases 9 to 16 reuse the codes of 1 to 8 with the sign turned. Phase 8 is still positive: its
// field is 8 * 2^27 = 2^30, which fits a 32-bit int.
TEST(ReflectionCode, SignMarksTheUpperPhases) {
  for (int p = 1; p <= 16; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Reflection_Code(p, 1, 0, 0, 0) < 0, p > 8);
  }
}

TEST_F(Table_Test, PhaseBlocksFollowEachOther) {
  Nrefl(1, 2) = 10;
  Nrefl(2, 2) = 7;
  Nrefl(3, 2) = 5;
  // An offset is the sum of the rows of the earlier phases in the same column: 0, then 10, then 10
  // + 7 = 17. A phase's own count does not enter.
  EXPECT_EQ(Phase_Block_Offset(1, 2), 0);
  EXPECT_EQ(Phase_Block_Offset(2, 2), 10);
  EXPECT_EQ(Phase_Block_Offset(3, 2), 17);
  EXPECT_EQ(Phase_Block_Offset(2, 1), 0);  // the other column is independent
}

// Blocks stack downwards from the last row: phase 1 holds rows 19901 to 20000 and phase 2 rows
// 19851 to 19900. The 30000 rows of phase 3 would push the offset below 0, and it is expected to
// stop there. No table is allocated, as just the counts are used.
TEST(IntegratedBlocks, FillTheColumnFromItsEnd) {
  job::Job().Sizes.MaxREFLX = 20000;
  Nrefl_Int(1, 3) = 100;
  Nrefl_Int(2, 3) = 50;
  EXPECT_EQ(Integrated_Block_Offset(1, 3) + 1, 19901);
  EXPECT_EQ(Integrated_Block_Offset(2, 3) + 1, 19851);
  Nrefl_Int(3, 3) = 30000;
  EXPECT_EQ(Integrated_Block_Offset(3, 3), 0);
}

// Rows filled with keys and a distinct tag in every moved array.
void fill_block(int n, int o, const std::vector<float>& keys) {
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int row = o + static_cast<int>(i) + 1;
    const std::size_t r = Row_Index(row, n);
    const int tag = static_cast<int>(i) + 1;
    REFS(row, 2, n) = keys[i];
    // Item 2 is left out because it holds the sort key. The others encode row and item, so tag 3
    // has 34 in item 4. These values and the later halves and quarters are exact in float, which
    // allows comparison with ==.
    for (int item : {1, 3, 4, 5, 6}) REFS(row, item, n) = static_cast<float>(tag * 10 + item);
    a.IREFS(r) = tag;
    a.MLT(r) = tag + 1;
    a.IHKL(r) = tag + 2;
    a.ICOD(r) = tag + 3;
    a.SPEC_REF(r) = tag % 2 == 0 ? -1 : 0;
    for (auto* f : {&a.GAM, &a.FF, &a.CORR, &a.ASFA, &a.BSFA, &a.HALFL, &a.HALFG, &a.CCI, &a.GGI, &a.SL_I, &a.DL_I,
                    &a.ALFI, &a.BETI, &a.FHASEN})
      (*f)(r) = static_cast<float>(tag) + 0.5f;
    // The kept angle factor has its own accessors, yet it must travel with its row like the other
    // arrays.
    Keep_Angle_Factor(row, n, static_cast<float>(tag) + 0.25f);
  }
}

// perm[i] is the starting index, from 0, of the row that should now stand at place i; its tag is
// therefore perm[i] + 1.
void expect_block(int n, int o, const std::vector<float>& keys, const std::vector<int>& perm) {
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < perm.size(); ++i) {
    const int row = o + static_cast<int>(i) + 1;
    const std::size_t r = Row_Index(row, n);
    const int tag = perm[i] + 1;
    SCOPED_TRACE(testing::Message() << "row " << row);
    // A wrong key means the order itself is wrong, so the helper returns here instead of reporting
    // every array of the remaining rows.
    ASSERT_EQ(REFS(row, 2, n), keys[static_cast<std::size_t>(perm[i])]);
    for (int item : {1, 3, 4, 5, 6}) EXPECT_EQ(REFS(row, item, n), static_cast<float>(tag * 10 + item));
    EXPECT_EQ(a.IREFS(r), tag);
    EXPECT_EQ(a.MLT(r), tag + 1);
    EXPECT_EQ(a.IHKL(r), tag + 2);
    EXPECT_EQ(a.ICOD(r), tag + 3);
    EXPECT_EQ(a.SPEC_REF(r), tag % 2 == 0 ? -1 : 0);
    for (auto* f : {&a.GAM, &a.FF, &a.CORR, &a.ASFA, &a.BSFA, &a.HALFL, &a.HALFG, &a.CCI, &a.GGI, &a.SL_I, &a.DL_I,
                    &a.ALFI, &a.BETI, &a.FHASEN})
      EXPECT_EQ((*f)(r), static_cast<float>(tag) + 0.5f);
    EXPECT_EQ(Kept_Angle_Factor(row, n), static_cast<float>(tag) + 0.25f);
  }
}

// Sorts indices instead of keys, so that equal keys show their original order. Keys 30, 10, 20
// give 1, 2, 0.
std::vector<int> stable_permutation(const std::vector<float>& keys) {
  std::vector<int> perm(keys.size());
  std::iota(perm.begin(), perm.end(), 0);
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
  return perm;
}

TEST_F(Table_Test, OrderingOfTheExampleBlockCarriesEveryArray) {
  const std::vector<float> keys = {30.0f, 10.0f, 20.0f};
  Nrefl(1, 1) = 3;
  fill_block(1, 0, keys);
  // The last argument is the phase whose block is sorted; 1000 takes the column as one block.
  Sort_Pattern_Reflections(1, 400, 1);
  expect_block(1, 0, keys, {1, 2, 0});
}

TEST_F(Table_Test, OrderingMatchesStableSortOnRandomBlocksWithTies) {
  // The fixed seed and the plain remainders below give the same blocks on each run and platform.
  std::mt19937 rng(12345);
  job::Job().Control.Nph = 2;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    // Each count is 0 to 119, so a block may be empty and both together, at most 238 rows, fit the
    // 400 of the table.
    const int n1 = static_cast<int>(rng() % 120), n2 = static_cast<int>(rng() % 120);
    Nrefl(1, 2) = n1;
    Nrefl(2, 2) = n2;
    std::vector<float> k1(static_cast<std::size_t>(n1)), k2(static_cast<std::size_t>(n2));
    for (auto& k : k1) k = static_cast<float>(rng() % 15);  // many ties
    for (auto& k : k2) k = static_cast<float>(rng() % 15) * 0.5f;
    fill_block(2, 0, k1);
    fill_block(2, n1, k2);
    const int code = trial % 3 == 0 ? 1000 : 2;
    Sort_Pattern_Reflections(2, 400, code);
    if (code == 2) {
      expect_block(2, n1, k2, stable_permutation(k2));
      // Phase 1's rows are untouched.
      std::vector<int> id(k1.size());
      std::iota(id.begin(), id.end(), 0);
      expect_block(2, 0, k1, id);
    } else {
      // The whole column as one block, phases interleaved.
      std::vector<float> all = k1;
      all.insert(all.end(), k2.begin(), k2.end());
      // The rows are filled again because the two blocks had tags that both began at 1, and the
      // sort above has already moved them. Now each row of the column has a tag of its own.
      fill_block(2, 0, all);
      Sort_Pattern_Reflections(2, 400, 1000);
      expect_block(2, 0, all, stable_permutation(all));
    }
  }
}

TEST_F(Table_Test, EmptyAndSingleBlocksAndNoCapacityLeaveTheTable) {
  const std::vector<float> keys = {3.0f, 1.0f};
  for (int rows : {0, 1}) {
    SCOPED_TRACE(rows);
    Nrefl(1, 1) = rows;
    // Two rows are filled although the block counts none or one. Their keys are out of order, so a
    // sort reaching past the block would swap them.
    fill_block(1, 0, keys);
    Sort_Pattern_Reflections(1, 400, 1);
    expect_block(1, 0, keys, {0, 1});
  }
  Nrefl(1, 1) = 2;
  // The block now has two rows in need of ordering, and the capacity of 0 is what must hold the
  // sort back.
  Sort_Pattern_Reflections(1, 0, 1);
  expect_block(1, 0, keys, {0, 1});
}

// The intensity factor of a row follows the angle: with X-rays on a flat
// plate (Cthm 0.8) REFS item 3 = c (1 + 0.8 cos^2 2t) / (2 sin^2 t cos t)
// at whatever angle the row was last worked out; a row without a kept
// factor (read with its own) is left alone.
TEST_F(Table_Test, AngleFactorIsWorkedOutAgainAtTheCurrentAngle) {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Ilo = 0;
  pc.Job = 0;
  pc.Cthm = 0.8f;
  auto lp = [](double two_theta) {
    const double t = 0.5 * two_theta * M_PI / 180.0, s = std::sin(t), c = std::cos(t), c2 = std::cos(2.0 * t);
    return (1.0 + 0.8 * c2 * c2) / (2.0 * s * s * c);
  };
  auto update = [](int row, double two_theta) {
    const double t = 0.5 * two_theta * M_PI / 180.0;
    Re_Angle_Factor(row, 1, 1, 0.0f, static_cast<float>(std::sin(t)), static_cast<float>(std::cos(t)),
                    static_cast<float>(two_theta), 1);
  };
  const double c = 6.0;  // multiplicity and the rest of the row's constant
  REFS(1, 3, 1) = static_cast<float>(c * lp(40.0));
  // The constant 6 is stored nowhere by itself and follows only from item 3 divided by the kept
  // factor, so both have to be set at the same angle.
  Keep_Angle_Factor(1, 1, static_cast<float>(lp(40.0)));
  REFS(2, 3, 1) = 17.0f;  // no kept factor
  // Small steps are followed by a jump and a return: item 3 goes from about 40.1 at 40 degrees to
  // 9.6 at 120 and back, which shows that each update starts from the last angle and that errors
  // do not build up.
  for (const double tt : {40.0, 40.08, 39.9, 120.0, 40.0}) {
    SCOPED_TRACE(tt);
    update(1, tt);
    update(2, tt);
    EXPECT_NEAR(REFS(1, 3, 1), c * lp(tt), 2e-6 * c * lp(tt));
    EXPECT_NEAR(Kept_Angle_Factor(1, 1), lp(tt), 2e-6 * lp(tt));
    EXPECT_EQ(REFS(2, 3, 1), 17.0f);
  }
}

}  // namespace
}  // namespace refine::reflections
