// Test support of the reflections module: the resets of every state the
// module reads (job, codes, corrections, units, its own), and a fixture that
// allocates a small reflection table.
#ifndef REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_SUPPORT_H
#define REFINE_REFLECTIONS_TESTS_TEST_REFLECTIONS_SUPPORT_H

#include <string>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/data/data_corrections.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/reflections/reflections.h"
#include "testing/test_support_resets.h"

namespace refine::reflections::test {

inline void Reset_Reflection_State() {
  codes::Reset_Codes();
  data::Reset_Corrections();
  Reset_Reflections();
  tavelox::textio::Reset_Units();
}
inline const bool kReflectionsResetRegistered = tavelox::test_support::register_reset(&Reset_Reflection_State);

inline const std::string kData = TAVELOX_TEST_DATA;

// A job with a reflection table of `rows` rows and `patterns` columns.
inline void allocate_table(int rows, int patterns, int points = 100, int params = 50) {
  job::Job_Data& j = job::Job();
  j.Sizes.MaxREFLX = rows;
  j.Sizes.NPATT = patterns;
  j.Sizes.MaxPOINT = points;
  j.Sizes.MaxPARAM = params;
  j.Sizes.MaxOVERL = 10;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
}

class Table_Test : public ::testing::Test {
 protected:
  void SetUp() override { allocate_table(400, 2); }
};

}  // namespace refine::reflections::test

#endif
