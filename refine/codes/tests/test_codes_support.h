// Test support of the codeword module: the resets of the job, the codeword
// areas, the run's error state and the maths tolerance, registered with the
// shared listener, and small builders of job data.
#ifndef REFINE_CODES_TESTS_TEST_CODES_SUPPORT_H
#define REFINE_CODES_TESTS_TEST_CODES_SUPPORT_H

#include <gtest/gtest.h>

#include "foundations/maths_state.h"
#include "foundations/strings_scanner.h"
#include "refine/codes/codes.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/job/tests/test_job_support.h"
#include "spacegroups/symmetry_record.h"
#include "testing/test_support_resets.h"

namespace refine::codes::test {

inline void Reset_Codes_State() {
  Reset_Codes();
  tavelox::strings::Reset_FindFMT_State();
  tavelox::maths::Reset_Tolerance();
  tavelox::symmetry::Reset_Symmetry_State();
}

inline const bool kCodesResetRegistered = tavelox::test_support::register_reset(&Reset_Codes_State);

}  // namespace refine::codes::test

#endif
