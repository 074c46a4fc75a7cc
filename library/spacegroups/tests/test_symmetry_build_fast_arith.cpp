// The small arithmetic the builds take in line against the general forms it
// stands for: the wrap modulo 24 against the floor modulo, the conversion of
// a translation to 24ths against nint and the floor modulo of 24 x, and the
// kinds, negations and packed (and signed) columns the table of numbered rotations keeps
// against those worked out from each rotation (every rotation of every
// table entry's group).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_build_detail.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {

TEST(SymmetryBuildFastArith, WrapModulo24IsTheFloorModulo) {
  std::vector<int> values;
  for (int s = -2000; s <= 2000; ++s) values.push_back(s);
  const int lo = std::numeric_limits<int>::min();
  const int hi = std::numeric_limits<int>::max();
  for (const int s : {lo, lo + 1, lo + 23, lo + 24, lo + 25, hi, hi - 1, hi - 23, hi - 24, hi - 25}) values.push_back(s);
  for (const int s : values) {
    SCOPED_TRACE(s);
    EXPECT_EQ(modulo_24(s), modulo(s, 24));
  }
}

// modulo(nint(24 x), 24), whole cells taken off first for |x| from 10^6 on;
// 0 for NaN and infinities.
int reference_24ths(float x) {
  if (!std::isfinite(x)) return 0;
  if (std::fabs(x) >= 1.0e6f) x = std::fmod(x, 1.0f);
  return modulo(nint(24.0f * x), 24);
}

TEST(SymmetryBuildFastArith, TranslationsIn24thsAsNintOfTheFloorModulo) {
  std::vector<float> values;
  for (int k = -200; k <= 200; ++k) {
    values.push_back(static_cast<float>(k) / 24.0f);
    values.push_back(static_cast<float>(k) / 12.0f);
    values.push_back(static_cast<float>(k) / 48.0f);  // halves of a 24th: rounded away from zero
    values.push_back(std::nextafter(static_cast<float>(k) / 48.0f, 1.0e9f));
    values.push_back(std::nextafter(static_cast<float>(k) / 48.0f, -1.0e9f));
    values.push_back(static_cast<float>(k) / 7.0f);
  }
  for (const float x : {0.49999997f / 24.0f, -0.49999997f / 24.0f, 1.0e5f + 0.3f, -1.0e5f - 0.7f, 9.9999e5f, -9.9999e5f,
                        1.0e6f, -1.0e6f, 1.0e6f + 0.5f, 3.0e7f, -3.0e7f, 1.0e30f, -1.0e30f,
                        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
    values.push_back(x);
  for (const float x : values) {
    SCOPED_TRACE(x);
    EXPECT_EQ(to_24ths(x), reference_24ths(x));
    const Trans24 t = to_24ths(Vec3<float>{x, -x, 0.5f * x});
    EXPECT_EQ(t[0], reference_24ths(x));
    EXPECT_EQ(t[1], reference_24ths(-x));
    EXPECT_EQ(t[2], reference_24ths(0.5f * x));
  }
}

TEST(SymmetryBuildFastArith, KeptKindsNegationsAndColumnsOfEveryTableRotation) {
  spgtables::Ensure_SpaceGroup_Table();
  Numbered_Rotations& rt = numbered_rotations();
  SpaceGroup_Type spg;
  int checked = 0;
  for (const auto& e : spgtables::SpaceGroup_Info_Table) {
    Set_SpaceGroup(e.Hall.trimmed(), spg, "HAL");
    ASSERT_FALSE(Symmetry_Error) << e.Hall.trimmed();
    for (int i = 0; i < spg.Multiplicity; ++i) {
      const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(i)].Rot;
      const int n = rt.index_if_small(r);
      if (n < 0) continue;  // a full table numbers nothing more
      SCOPED_TRACE(std::string(e.Hall.trimmed()) + " operator " + std::to_string(i + 1));
      ++checked;
      EXPECT_EQ(rt.order_type(n), Rotation_Order_Type(r));
      EXPECT_EQ(rt.negated(n), rt.index(negated(r)));
      const std::array<std::uint64_t, 3>& c = rt.columns(n);
      const std::array<std::uint64_t, 6>& sc = rt.signed_columns(n);
      for (std::size_t col = 0; col < 3; ++col) {
        for (std::size_t row = 0; row < 3; ++row)
          EXPECT_EQ(static_cast<int>((c[col] >> (16 * row)) & 0xFFFFu), r[row][col] + 4);
        // Signed sums: r[0][col] 2^36 + r[1][col] 2^18 + r[2][col] (and with 2^30, 2^15).
        const auto sum = [&](int bits) {
          return static_cast<std::int64_t>(r[0][col]) * (std::int64_t{1} << (2 * bits)) +
                 static_cast<std::int64_t>(r[1][col]) * (std::int64_t{1} << bits) + r[2][col];
        };
        EXPECT_EQ(static_cast<std::int64_t>(sc[col]), sum(18));
        EXPECT_EQ(static_cast<std::int64_t>(sc[3 + col]), sum(15));
      }
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tavelox::symmetry
