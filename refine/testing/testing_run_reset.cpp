// Linked into every test program of the refinement core (refine/CMakeLists.txt
// adds it to each): the job's run reset joins the shared listener's resets,
// so every test starts from the state a new job starts from.
#include "refine/job/job_run_reset.h"
#include "testing/test_support_resets.h"

namespace refine::testkit {
namespace {
[[maybe_unused]] const bool kRunResetListened = tavelox::test_support::register_reset(&refine::job::Reset_Run);
}  // namespace
}  // namespace refine::testkit
