// A thread's own work area: made zeroed at its thread's first use, kept
// between uses, and never shared with another thread (each thread that
// asks gets its own; one that does not ask has none).
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "foundations/core_thread_scratch.h"

namespace {

struct Area {
  std::array<int, 4096> values;  // no initialiser: the scratch value-initialises it
  int uses = 0;
};

thread_local tavelox::Thread_Scratch<Area> t_area;

TEST(CoreThreadScratch, EachThreadHasItsOwnAreaMadeZeroedAtFirstUse) {
  Area& mine = t_area.get();
  mine.values[7] = 11;
  ++mine.uses;
  EXPECT_EQ(&t_area.get(), &mine);
  EXPECT_TRUE(t_area.made());

  bool made_before = true, zeroed = false;
  const Area* theirs = nullptr;
  int their_uses = -1;
  std::thread other([&] {
    made_before = t_area.made();
    Area& a = t_area.get();
    zeroed = a.values[7] == 0 && a.values[4095] == 0 && a.uses == 0;
    a.uses = 5;
    theirs = &a;
    their_uses = t_area.get().uses;
  });
  other.join();
  EXPECT_FALSE(made_before);
  EXPECT_TRUE(zeroed);
  EXPECT_NE(theirs, &mine);
  EXPECT_EQ(their_uses, 5);
  EXPECT_EQ(mine.values[7], 11);  // the other thread's writes stay in its own area
}

}  // namespace
