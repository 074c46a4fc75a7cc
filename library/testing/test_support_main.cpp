// The main of every test program: GoogleTest with a listener that runs the
// registered module resets before each test.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_support_resets.h"

namespace tavelox::test_support {

namespace {

std::vector<Reset_Routine>& registry() {
  static std::vector<Reset_Routine> routines;
  return routines;
}

class Reset_Listener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { run_resets(); }
};

}  // namespace

bool register_reset(Reset_Routine routine) {
  auto& r = registry();
  if (routine != nullptr && std::find(r.begin(), r.end(), routine) == r.end()) r.push_back(routine);
  return true;
}

void run_resets() {
  for (const Reset_Routine routine : registry()) routine();
}

}  // namespace tavelox::test_support

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new tavelox::test_support::Reset_Listener);
  return RUN_ALL_TESTS();
}
