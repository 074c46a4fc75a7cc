// Test support of the name module: the resets of the job, the codeword
// areas, the units and the module's full list, registered with the shared
// listener, and small builders of job data.
#ifndef REFINE_NAMES_TESTS_TEST_NAMES_SUPPORT_H
#define REFINE_NAMES_TESTS_TEST_NAMES_SUPPORT_H

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/names/names.h"
#include "refine/testing/testing_job.h"
#include "testing/test_support_resets.h"

namespace refine::names::test {

inline void Reset_Names_State() {
  Reset_Names();
  codes::Reset_Codes();
  tavelox::textio::Reset_Units();
}

inline const bool kNamesResetRegistered = tavelox::test_support::register_reset(&Reset_Names_State);

// A job of nph phases and npatt patterns with MaxPARAM parameters and the
// parameter arrays allocated.
inline void small_job(int nph, int npatt, int max_param = 500) {
  testkit::Test_Job().phases(nph).patterns(npatt).max_param(max_param).build();
}

// Atom g of phase p with a label.
inline void add_atom(int g, std::string_view label) { job::Atom(g).Label = label; }

// The name a builder writes into a buffer of n characters.
template <class F>
std::string built(F&& f, std::size_t n = kNameLength) {
  std::string b(n, '#');
  f(b);
  return b;
}

// A readable test name of a table case: characters GoogleTest does not
// take become '_'.
inline std::string case_id(std::string_view id) {
  std::string out(id);
  for (char& ch : out)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return out;
}

// The name trimmed of its trailing blanks.
inline std::string trimmed(const std::string& s) { return std::string(tavelox::textio::trim_right(s)); }

}  // namespace refine::names::test

#endif
