// The worker pool: the count read from the environment's text, every task
// run once for any thread count, reductions in task order the same bit for
// bit, exceptions carried to the caller, nested loops, real concurrency.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundations/maths_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

namespace th = tavelox::maths;

class Threads_Pool : public ::testing::Test {
 protected:
  void SetUp() override { th::Set_Thread_Count(0); }
  void TearDown() override { th::Set_Thread_Count(0); }
};

struct Parse_Case {
  const char* text;
  int expected;
};

TEST_F(Threads_Pool, ParsesTheVariablesText) {
  const Parse_Case cases[] = {
      {"4", 4},     {" 8 ", 8},  {"\t2", 2}, {"1", 1},     {"0", 0},     {"-2", 0},       {"+3", 0},
      {"abc", 0},   {"3x", 0},   {"3 4", 0}, {"", 0},      {"  ", 0},    {"99999999", 0}, {"256", 256},
      {"1000", 1000}, {"07", 7}, {"1.5", 0},
  };
  for (const Parse_Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(th::Parse_Thread_Count(c.text), c.expected);
  }
  EXPECT_EQ(th::Parse_Thread_Count(nullptr), 0);
}

TEST_F(Threads_Pool, CountIsSetAndReturnsToTheMachine) {
  const int machine = th::Thread_Count();
  EXPECT_GE(machine, 1);
  th::Set_Thread_Count(3);
  EXPECT_EQ(th::Thread_Count(), 3);
  th::Set_Thread_Count(100000);
  EXPECT_EQ(th::Thread_Count(), th::kMaxThreads);
  th::Set_Thread_Count(-4);
  EXPECT_EQ(th::Thread_Count(), machine);
  th::Set_Thread_Count(0);
  EXPECT_EQ(th::Thread_Count(), machine);
}

#if defined(__linux__)
TEST_F(Threads_Pool, ProcessorsAreThoseTheThreadMayRunOn) {
  // A process held to fewer processors than the machine has (a batch
  // system's cpuset, taskset) counts those it has. Run on a thread of its
  // own, whose mask the test narrows, the others' left as they are.
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(th::Processors_Available(), CPU_COUNT(&all));
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) allowed.push_back(c);
  std::vector<std::pair<int, int>> seen;  // (processors set, processors counted)
  std::thread narrowed([&] {
    for (std::size_t take : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      if (take > allowed.size()) break;
      cpu_set_t some;
      CPU_ZERO(&some);
      for (std::size_t k = 0; k < take; ++k) CPU_SET(allowed[k], &some);
      if (sched_setaffinity(0, sizeof some, &some) != 0) break;
      seen.emplace_back(static_cast<int>(take), th::Processors_Available());
    }
  });
  narrowed.join();
  ASSERT_FALSE(seen.empty());
  for (const auto& [set, counted] : seen) EXPECT_EQ(counted, set);
}
#endif

TEST_F(Threads_Pool, TaskCountCoversEveryItem) {
  struct Case {
    std::size_t count, grain;
    int tasks;
  };
  const Case cases[] = {{0, 4, 0}, {1, 4, 1}, {4, 4, 1}, {5, 4, 2}, {1000, 64, 16}, {1024, 64, 16}, {7, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " grain " + std::to_string(c.grain));
    EXPECT_EQ(th::Task_Count(c.count, c.grain), c.tasks);
  }
}

TEST_F(Threads_Pool, EveryTaskRunsOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 8, 15}) {
    for (int tasks : {0, 1, 2, 7, 100, 1000}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + " tasks " + std::to_string(tasks));
      th::Set_Thread_Count(threads);
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(tasks));
      th::Parallel_For(tasks, [&](int t) { runs[static_cast<std::size_t>(t)].fetch_add(1); });
      for (int t = 0; t < tasks; ++t) ASSERT_EQ(runs[static_cast<std::size_t>(t)].load(), 1) << "task " << t;
    }
  }
}

// The kept loop as Parallel_For: every task once, whatever the count of
// threads and tasks (beyond kMaxKeptTasks too), loop after loop (a task's
// claim from an earlier loop must not count); exceptions and nested loops
// are in the tests of either loop below.
TEST_F(Threads_Pool, KeptLoopRunsEveryTaskOnceLoopAfterLoop) {
  for (int threads : {1, 2, 3, 8, 15}) {
    for (int tasks : {0, 1, 2, 7, 100, th::kMaxKeptTasks + 300}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + " tasks " + std::to_string(tasks));
      th::Set_Thread_Count(threads);
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(tasks));
      for (int loop = 1; loop <= 3; ++loop) {
        th::Parallel_For_Kept(tasks, [&](int t) { runs[static_cast<std::size_t>(t)].fetch_add(1); });
        for (int t = 0; t < tasks; ++t) ASSERT_EQ(runs[static_cast<std::size_t>(t)].load(), loop) << "task " << t;
      }
      // A started loop handed out the same way, the caller busy until Join.
      for (int loop = 4; loop <= 5; ++loop) {
        th::Parallel_Loop started(tasks, [&](int t) { runs[static_cast<std::size_t>(t)].fetch_add(1); }, 0, true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        started.Join();
        for (int t = 0; t < tasks; ++t) ASSERT_EQ(runs[static_cast<std::size_t>(t)].load(), loop) << "task " << t;
      }
    }
  }
}

// One task a thread, each task waiting (at most ten seconds) until all have
// started: no thread can take another's task, so task 0 runs on the caller
// and task t on worker t - 1, the same thread in every loop.
TEST_F(Threads_Pool, KeptLoopPutsEachTaskOnItsOwnThreadEveryTime) {
  constexpr int kThreads = 4;
  th::Set_Thread_Count(kThreads);
  std::vector<std::thread::id> first(kThreads);
  for (int loop = 0; loop < 3; ++loop) {
    SCOPED_TRACE("loop " + std::to_string(loop));
    std::vector<std::thread::id> ids(kThreads);
    std::atomic<int> started{0};
    bool all_met = true;
    std::mutex m;
    th::Parallel_For_Kept(kThreads, [&](int t) {
      ids[static_cast<std::size_t>(t)] = std::this_thread::get_id();
      started.fetch_add(1);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() < kThreads && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (started.load() < kThreads) {
        std::lock_guard<std::mutex> lk(m);
        all_met = false;
      }
    });
    ASSERT_TRUE(all_met);
    EXPECT_EQ(ids[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), static_cast<std::size_t>(kThreads));
    if (loop == 0) first = ids;
    EXPECT_EQ(ids, first);
  }
}

// Partial sums of an ill-conditioned series per task, reduced in task order:
// the same bits as the plain loop over the same pieces for every count.
TEST_F(Threads_Pool, OrderedReductionIsTheSameBitForBit) {
  constexpr int kTasks = 64, kPerTask = 997;
  auto term = [](int i) { return std::sin(0.37 * i) * std::pow(10.0, (i % 17) - 8); };
  std::vector<double> serial_parts(kTasks, 0.0);
  for (int t = 0; t < kTasks; ++t)
    for (int i = 0; i < kPerTask; ++i) serial_parts[static_cast<std::size_t>(t)] += term(t * kPerTask + i);
  double serial = 0.0;
  for (double p : serial_parts) serial += p;
  for (int threads : {1, 2, 4, 8, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    th::Set_Thread_Count(threads);
    std::vector<double> parts(kTasks, 0.0);
    th::Parallel_For(kTasks, [&](int t) {
      double s = 0.0;
      for (int i = 0; i < kPerTask; ++i) s += term(t * kPerTask + i);
      parts[static_cast<std::size_t>(t)] = s;
    });
    double total = 0.0;
    for (double p : parts) total += p;
    EXPECT_EQ(std::memcmp(&total, &serial, sizeof total), 0) << total << " vs " << serial;
  }
}

// Parallel_For, or the kept loop.
void loop_of(bool kept, int tasks, const std::function<void(int)>& task) {
  if (kept)
    th::Parallel_For_Kept(tasks, task);
  else
    th::Parallel_For(tasks, task);
}

TEST_F(Threads_Pool, ExceptionReachesTheCallerAndThePoolGoesOn) {
  for (bool kept : {false, true})
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(kept ? "kept" : "shared") + " loop, threads " + std::to_string(threads));
      th::Set_Thread_Count(threads);
      std::atomic<int> ran{0};
      EXPECT_THROW(loop_of(kept, 50,
                           [&](int t) {
                             ran.fetch_add(1);
                             if (t == 5) throw std::runtime_error("task 5");
                           }),
                   std::runtime_error);
      EXPECT_GE(ran.load(), kept ? 1 : 6);
      std::atomic<int> after{0};
      loop_of(kept, 20, [&](int) { after.fetch_add(1); });
      EXPECT_EQ(after.load(), 20);
    }
}

TEST_F(Threads_Pool, NestedLoopRunsInTheCallingThread) {
  th::Set_Thread_Count(4);
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept loops" : "shared loops");
    std::vector<std::atomic<int>> inner(16 * 8);
    std::atomic<int> nested_elsewhere{0};
    loop_of(kept, 16, [&](int t) {
      const std::thread::id me = std::this_thread::get_id();
      loop_of(kept, 8, [&](int u) {
        if (std::this_thread::get_id() != me) nested_elsewhere.fetch_add(1);
        inner[static_cast<std::size_t>(t * 8 + u)].fetch_add(1);
      });
    });
    EXPECT_EQ(nested_elsewhere.load(), 0);
    for (std::size_t k = 0; k < inner.size(); ++k) EXPECT_EQ(inner[k].load(), 1) << k;
  }
}

// With two threads or more two tasks run at once: the first task waits
// (at most ten seconds) until a task has started on a second thread.
TEST_F(Threads_Pool, TasksRunAtOnceOnSeveralThreads) {
  th::Set_Thread_Count(4);
  std::atomic<int> started{0};
  std::mutex m;
  std::set<std::thread::id> ids;
  bool met = false;
  th::Parallel_For(8, [&](int t) {
    started.fetch_add(1);
    {
      std::lock_guard<std::mutex> lk(m);
      ids.insert(std::this_thread::get_id());
    }
    if (t == 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (;;) {
        {
          std::lock_guard<std::mutex> lk(m);
          if (ids.size() >= 2) {
            met = true;
            break;
          }
        }
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::yield();
      }
    }
  });
  EXPECT_TRUE(met);
}

TEST_F(Threads_Pool, OneThreadRunsTasksInOrderOnTheCaller) {
  th::Set_Thread_Count(1);
  std::vector<int> order;
  const std::thread::id me = std::this_thread::get_id();
  bool elsewhere = false;
  th::Parallel_For(10, [&](int t) {
    order.push_back(t);
    elsewhere |= std::this_thread::get_id() != me;
  });
  EXPECT_FALSE(elsewhere);
  ASSERT_EQ(order.size(), 10u);
  for (int t = 0; t < 10; ++t) EXPECT_EQ(order[static_cast<std::size_t>(t)], t);
  EXPECT_FALSE(th::In_Worker());
}

// A started loop runs on the workers while the caller works: every task
// once for any thread count; with several threads a task starts before
// Join (within ten seconds); a loop the caller starts meanwhile runs in
// order on its own thread; a task's exception reaches Join.
TEST_F(Threads_Pool, StartedLoopRunsWhileTheCallerWorks) {
  for (int threads : {1, 2, 4, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    th::Set_Thread_Count(threads);
    std::vector<std::atomic<int>> hits(40);
    std::atomic<int> started{0};
    th::Parallel_Loop loop(40, [&](int t) {
      started.fetch_add(1);
      hits[static_cast<std::size_t>(t)].fetch_add(1);
    });
    if (threads > 1) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      EXPECT_GT(started.load(), 0) << "no task started before Join";
    } else {
      EXPECT_EQ(started.load(), 0);
    }
    const std::thread::id me = std::this_thread::get_id();
    std::vector<int> order;
    bool elsewhere = false;
    th::Parallel_For(6, [&](int u) {
      order.push_back(u);
      elsewhere |= std::this_thread::get_id() != me;
    });
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    loop.Join();
    for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].load(), 1) << k;
    // The pool is free again.
    std::atomic<int> after{0};
    th::Parallel_For(20, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 20);
  }
}

TEST_F(Threads_Pool, StartedLoopsExceptionReachesJoin) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    th::Set_Thread_Count(threads);
    th::Parallel_Loop loop(30, [&](int t) {
      if (t == 3) throw std::runtime_error("task 3");
    });
    EXPECT_THROW(loop.Join(), std::runtime_error);
    loop.Join();  // once joined, nothing more
    {
      // Left to the destructor, the exception ends there.
      th::Parallel_Loop dropped(10, [&](int t) {
        if (t == 1) throw std::runtime_error("task 1");
      });
    }
    std::atomic<int> after{0};
    th::Parallel_For(20, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 20);
  }
}

// Finish_First returns with the loop's first tasks finished (slow ones
// among them, whichever thread took them) while the others may still run;
// Join then finishes every task once. Inside a task (a loop run in order)
// the first tasks run there, the rest at Join. A first task's exception
// ends the wait and reaches Join.
TEST_F(Threads_Pool, FinishFirstWaitsForTheFirstTasksOnly) {
  for (int threads : {1, 2, 4, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    th::Set_Thread_Count(threads);
    constexpr int kFirst = 12, kTasks = 60;
    std::vector<std::atomic<int>> hits(kTasks);
    th::Parallel_Loop loop(kTasks, [&](int t) {
      if (t % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      hits[static_cast<std::size_t>(t)].fetch_add(1, std::memory_order_release);
    }, kFirst);
    EXPECT_TRUE(loop.Finish_First());
    for (int t = 0; t < kFirst; ++t) EXPECT_EQ(hits[static_cast<std::size_t>(t)].load(std::memory_order_acquire), 1) << t;
    loop.Finish_First();  // again: nothing more to wait for
    loop.Join();
    for (int t = 0; t < kTasks; ++t) EXPECT_EQ(hits[static_cast<std::size_t>(t)].load(), 1) << t;
  }
  th::Set_Thread_Count(4);
  std::vector<int> seen;
  th::Parallel_For(2, [&](int u) {
    if (u != 0) return;
    std::vector<int> order;
    th::Parallel_Loop inner(6, [&](int t) { order.push_back(t); }, 2);
    inner.Finish_First();
    seen.push_back(static_cast<int>(order.size()));
    inner.Join();
    seen.push_back(static_cast<int>(order.size()));
    seen.insert(seen.end(), order.begin(), order.end());
  });
  EXPECT_EQ(seen, (std::vector<int>{2, 6, 0, 1, 2, 3, 4, 5}));
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads) + ", a first task throws");
    th::Set_Thread_Count(threads);
    th::Parallel_Loop loop(40, [&](int t) {
      if (t == 2) throw std::runtime_error("task 2");
    }, 8);
    if (threads == 1) {
      EXPECT_THROW(loop.Finish_First(), std::runtime_error);
    } else {
      EXPECT_FALSE(loop.Finish_First());
      EXPECT_THROW(loop.Join(), std::runtime_error);
    }
    loop.Join();
    std::atomic<int> after{0};
    th::Parallel_For(20, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 20);
  }
}

// A caller may wait for a started loop's first tasks its own way, each as
// it is marked done, while the workers take them in order: every mark
// comes, whether the caller only waits or takes first tasks left while it
// waits (never one beyond them, never one twice). A loop run in order (one
// thread, or inside a task) is not started, and its tasks come at
// Finish_First. When a task throws, Failed ends such a wait and Join
// throws.
TEST_F(Threads_Pool, StartedLoopsFirstTasksCanBeAwaitedOneByOne) {
  for (int threads : {2, 4, 8}) {
    for (bool helping : {false, true}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + (helping ? ", the caller helping" : ""));
      th::Set_Thread_Count(threads);
      constexpr int kFirst = 40, kTasks = 100;
      std::vector<std::atomic<int>> done(kTasks);
      th::Parallel_Loop loop(kTasks, [&](int t) {
        if (t % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        done[static_cast<std::size_t>(t)].fetch_add(1, std::memory_order_release);
      }, kFirst);
      ASSERT_TRUE(loop.Started());
      int taken = 0;
      for (int t = 0; t < kFirst; ++t) {
        while (done[static_cast<std::size_t>(t)].load(std::memory_order_acquire) == 0) {
          ASSERT_FALSE(loop.Failed());
          if (helping && loop.Run_First_Task()) {
            ++taken;
            continue;
          }
          std::this_thread::yield();
        }
      }
      while (helping && loop.Run_First_Task()) ++taken;
      EXPECT_LE(taken, kFirst);
      for (int t = 0; t < kFirst; ++t) EXPECT_EQ(done[static_cast<std::size_t>(t)].load(), 1) << t;
      loop.Join();
      EXPECT_FALSE(loop.Started());
      EXPECT_FALSE(loop.Run_First_Task());
      for (int t = 0; t < kTasks; ++t) EXPECT_EQ(done[static_cast<std::size_t>(t)].load(), 1) << t;
    }
  }
  th::Set_Thread_Count(1);
  {
    int ran = 0;
    th::Parallel_Loop loop(5, [&](int) { ++ran; }, 3);
    EXPECT_FALSE(loop.Started());
    EXPECT_FALSE(loop.Failed());
    EXPECT_FALSE(loop.Run_First_Task());  // not started: they come at Finish_First
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(loop.Finish_First());
    EXPECT_EQ(ran, 3);
    loop.Join();
    EXPECT_EQ(ran, 5);
  }
  th::Set_Thread_Count(4);
  {
    std::atomic<int> marks{0};
    th::Parallel_Loop loop(50, [&](int t) {
      if (t == 5) throw std::runtime_error("task 5");
      marks.fetch_add(1);
    }, 20);
    ASSERT_TRUE(loop.Started());
    // Task 5 never marks: the wait ends on Failed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!loop.Failed() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_TRUE(loop.Failed());
    EXPECT_THROW(loop.Join(), std::runtime_error);
    EXPECT_FALSE(loop.Failed());
  }
  std::atomic<int> after{0};
  th::Parallel_For(20, [&](int) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 20);
}

// Waking the workers between loops, after they have slept, from inside a
// task or with one thread leaves every loop whole.
TEST_F(Threads_Pool, WakingTheWorkersLeavesTheLoopsWhole) {
  th::Wake_Workers();  // perhaps before any worker exists
  for (int threads : {1, 2, 4, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    th::Set_Thread_Count(threads);
    for (int round = 0; round < 3; ++round) {
      if (round == 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the workers asleep
      th::Wake_Workers();
      std::vector<std::atomic<int>> hits(64);
      th::Parallel_For(64, [&](int t) {
        if (t == 0) th::Wake_Workers();  // inside a task: nothing
        hits[static_cast<std::size_t>(t)].fetch_add(1);
      });
      for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].load(), 1) << k;
      th::Parallel_Loop loop(16, [&](int t) { hits[static_cast<std::size_t>(t)].fetch_add(1); });
      th::Wake_Workers();  // a loop runs: nothing
      loop.Join();
      for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(hits[k].load(), 2) << k;
    }
  }
}

}  // namespace
