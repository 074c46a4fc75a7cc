// Whether a real is within the range of int (|x| at most the largest int):
// the edges of that range in float and double, the non-finite values, and
// agreement with int_trunc wherever the answer is yes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundations/core_intrinsics.h"

namespace {

struct Fits_Case {
  const char* name;
  double value;
  bool fits;
};

TEST(CoreIntrinsics, FitsIntOverTheEdgesOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const Fits_Case cases[] = {
      {"zero", 0.0, true},
      {"minus_zero", -0.0, true},
      {"fraction", -1.5, true},
      {"largest_int", 2147483647.0, true},
      {"largest_int_and_a_half", 2147483647.5, false},
      {"past_largest", 2147483648.0, false},
      {"minus_largest", -2147483647.0, true},
      {"smallest_int", -2147483648.0, false},  // its magnitude is past the largest
      {"huge", 1e38, false},
      {"minus_huge", -1e38, false},
      {"infinity", inf, false},
      {"minus_infinity", -inf, false},
      {"nan", std::nan(""), false},
  };
  for (const Fits_Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tavelox::fits_int(c.value), c.fits);
    if (c.fits) {
      EXPECT_EQ(tavelox::int_trunc(c.value), static_cast<int>(std::trunc(c.value)));
    }
  }
  // In float, 2147483647 rounds to 2^31: the largest float that fits is
  // the one below it.
  EXPECT_FALSE(tavelox::fits_int(2147483648.0f));
  EXPECT_TRUE(tavelox::fits_int(std::nextafter(2147483648.0f, 0.0f)));
}

}  // namespace
