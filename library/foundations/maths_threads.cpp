// The worker pool: one loop at a time, its tasks handed out through an
// atomic counter; the caller works on the loop too and waits until every
// worker taking part has finished before it returns.
#include "foundations/maths_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tavelox::maths {

namespace {

std::atomic<int> g_override{0};
thread_local bool t_in_worker = false;
// The thread holds the pool for a loop of its own (a loop it starts
// meanwhile runs in order on it).
thread_local bool t_owns_loop = false;

struct Owner_Mark {
  Owner_Mark() noexcept { t_owns_loop = true; }
  ~Owner_Mark() { t_owns_loop = false; }
  Owner_Mark(const Owner_Mark&) = delete;
  Owner_Mark& operator=(const Owner_Mark&) = delete;
};

int machine_count() noexcept {
  static const int count = [] {
    const int env = Parse_Thread_Count(std::getenv(kThreadsVariable));
    if (env > 0) return std::min(env, kMaxThreads);
    return std::min(Processors_Available(), kMaxThreads);
  }();
  return count;
}

// A thread waiting for the pool first watches for a while, then sleeps on
// the condition variable. A loop often follows another within microseconds
// or a millisecond or two (a refinement cycle's loops come so, with
// stretches of work on the calling thread between them), and waking a
// sleeping thread costs tens of microseconds, and far more on a virtual
// machine, whose idle processors the host must schedule again. The watch
// spins for kSpin, then yields its processor between looks (to any other
// thread that has work) until kWatch.
constexpr auto kSpin = std::chrono::microseconds(100);
constexpr auto kWatch = std::chrono::microseconds(1000);

// Watches until ready() or the watch ends; true when ready.
template <class Ready>
bool watch_for(Ready ready) {
  const auto from = std::chrono::steady_clock::now();
  const auto spin_until = from + kSpin, until = from + kWatch;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return ready();
    if (now >= spin_until) std::this_thread::yield();
  }
}

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lk(m_);
      stop_.store(true, std::memory_order_relaxed);
      state_.fetch_add(kGeneration, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  // The loop on `helpers` workers besides the caller.
  void run(int tasks, const std::function<void(int)>& task, int helpers, bool kept = false) {
    start(tasks, task, helpers, 0, kept);
    finish();
  }

  // The loop handed to `helpers` workers; the caller goes on with other work.
  void start(int tasks, const std::function<void(int)>& task, int helpers, int first = 0, bool kept = false) {
    {
      std::lock_guard<std::mutex> lk(m_);
      while (static_cast<int>(workers_.size()) < helpers) {
        const int id = static_cast<int>(workers_.size());
        workers_.emplace_back([this, id] { work(id); });
      }
      task_ = &task;
      tasks_ = tasks;
      first_ = std::clamp(first, 0, tasks);
      first_done_.store(0, std::memory_order_relaxed);
      next_.store(0, std::memory_order_relaxed);
      failed_.store(false, std::memory_order_relaxed);
      error_ = nullptr;
      kept_ = kept && tasks <= kMaxKeptTasks;
      if (kept_) {
        ++kept_loop_;
        threads_ = helpers + 1;
      }
      running_.store(helpers, std::memory_order_relaxed);
      // Published last, with the number of workers wanted: a worker that
      // sees the new generation sees the loop.
      const std::uint64_t generation = (state_.load(std::memory_order_relaxed) & ~kWantedMask) + kGeneration;
      state_.store(generation | static_cast<std::uint64_t>(helpers), std::memory_order_release);
    }
    wake_.notify_all();
  }

  bool failed() const noexcept { return failed_.load(std::memory_order_acquire); }

  // One of the loop's first tasks that no thread has taken yet, run on the
  // caller; false when none is left (or a task has thrown).
  bool take_one_first() {
    for (int t = next_.load(std::memory_order_relaxed); t < first_;) {
      if (failed_.load(std::memory_order_relaxed)) return false;
      if (!next_.compare_exchange_weak(t, t + 1, std::memory_order_relaxed)) continue;
      run_task(t);
      return true;
    }
    return false;
  }

  // A new generation that wants no worker: each worker, woken, watches
  // again. Only with no loop running (the caller holds the loop mutex), so
  // that no worker can miss a loop for it.
  void wake() {
    {
      std::lock_guard<std::mutex> lk(m_);
      if (workers_.empty()) return;
      const std::uint64_t generation = (state_.load(std::memory_order_relaxed) & ~kWantedMask) + kGeneration;
      state_.store(generation, std::memory_order_release);
    }
    wake_.notify_all();
  }

  // The caller takes the loop's first tasks while there are, then waits
  // until every one of them has finished (or a task has thrown).
  bool finish_first() {
    const int count = first_;
    while (take_one_first()) {
    }
    const auto done = [this, count] {
      return first_done_.load(std::memory_order_acquire) >= count || failed_.load(std::memory_order_acquire);
    };
    while (!watch_for(done)) std::this_thread::yield();
    return !failed_.load(std::memory_order_acquire);
  }

  // The caller takes the tasks left, then waits for the workers.
  void finish() {
    take_tasks(0);
    const auto done = [this] { return running_.load(std::memory_order_acquire) == 0; };
    if (!watch_for(done)) {
      std::unique_lock<std::mutex> lk(m_);
      done_.wait(lk, done);
    }
    std::exception_ptr error;
    {
      std::lock_guard<std::mutex> lk(m_);
      task_ = nullptr;
      error = error_;
      error_ = nullptr;
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  // A kept loop's task t, if no thread has started it yet.
  bool claim(int t) {
    std::uint64_t seen = claims_[t].load(std::memory_order_relaxed);
    return seen != kept_loop_ && claims_[t].compare_exchange_strong(seen, kept_loop_, std::memory_order_relaxed);
  }

  // Thread `self` of the loop (0 the caller, w + 1 worker w) takes tasks.
  void take_tasks(int self) {
    if (kept_) {
      for (int t = self; t < tasks_; t += threads_) {
        if (failed_.load(std::memory_order_relaxed)) return;
        if (claim(t)) run_task(t);
      }
      for (int k = 1; k < threads_; ++k)
        for (int t = (self + k) % threads_; t < tasks_; t += threads_) {
          if (failed_.load(std::memory_order_relaxed)) return;
          if (claim(t)) run_task(t);
        }
      return;
    }
    for (;;) {
      if (failed_.load(std::memory_order_relaxed)) return;
      const int t = next_.fetch_add(1, std::memory_order_relaxed);
      if (t >= tasks_) return;
      run_task(t);
    }
  }

  void run_task(int t) {
    try {
      (*task_)(t);
    } catch (...) {
      std::lock_guard<std::mutex> lk(m_);
      if (!error_) error_ = std::current_exception();
      failed_.store(true, std::memory_order_release);
    }
    if (t < first_) first_done_.fetch_add(1, std::memory_order_release);
  }

  void work(int id) {
    t_in_worker = true;
    std::uint64_t seen = 0;
    for (;;) {
      const auto moved = [&] { return state_.load(std::memory_order_acquire) != seen; };
      if (!watch_for(moved)) {
        std::unique_lock<std::mutex> lk(m_);
        wake_.wait(lk, moved);
      }
      // One reading gives the generation and the workers it wants. The
      // loop's fields were written before it, and stay until every worker
      // wanted has finished the loop.
      seen = state_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_relaxed)) return;
      if (static_cast<std::uint64_t>(id) >= (seen & kWantedMask)) continue;
      take_tasks(id + 1);
      if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Under the lock, so that a caller about to sleep cannot miss it.
        std::lock_guard<std::mutex> lk(m_);
        done_.notify_one();
      }
    }
  }

  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  // The loop's generation (above the low 16 bits) and the number of
  // workers it wants (the low 16 bits).
  static constexpr std::uint64_t kGeneration = std::uint64_t{1} << 16, kWantedMask = kGeneration - 1;
  std::atomic<std::uint64_t> state_{0};
  std::atomic<int> running_{0};
  const std::function<void(int)>* task_ = nullptr;
  int tasks_ = 0;
  // The loop's first tasks (those finish_first waits for) and how many of
  // them have finished.
  int first_ = 0;
  std::atomic<int> first_done_{0};
  std::atomic<int> next_{0};
  // A kept loop: its number (a task's claim holds the number of the loop
  // that last started it) and the threads taking part.
  bool kept_ = false;
  std::uint64_t kept_loop_ = 0;
  int threads_ = 1;
  std::atomic<std::uint64_t> claims_[kMaxKeptTasks] = {};
  std::atomic<bool> failed_{false};
  std::exception_ptr error_;
  std::atomic<bool> stop_{false};
};

Pool& pool() {
  static Pool p;
  return p;
}

std::mutex& loop_mutex() {
  static std::mutex m;
  return m;
}

void run_in_order(int tasks, const std::function<void(int)>& task) {
  for (int t = 0; t < tasks; ++t) task(t);
}

}  // namespace

int Processors_Available() noexcept {
#if defined(__linux__)
  // The processors the calling thread may run on: a batch system's cpuset,
  // taskset or a container's CPU list leave fewer than the machine has, and
  // a thread per processor of the machine then shares the few the process
  // has (each loop's workers taking turns on one processor).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n >= 1) return n;
  }
#endif
  const unsigned hw = std::thread::hardware_concurrency();
  return std::max(static_cast<int>(std::min(hw, 1u << 20)), 1);
}

int Parse_Thread_Count(const char* text) noexcept {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  long v = 0;
  bool digits = false;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    if (v > 1000000) return 0;
    digits = true;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (!digits || *p != '\0' || v < 1) return 0;
  return static_cast<int>(v);
}

int Thread_Count() noexcept {
  const int o = g_override.load(std::memory_order_relaxed);
  return o > 0 ? o : machine_count();
}

void Set_Thread_Count(int n) noexcept { g_override.store(std::clamp(n, 0, kMaxThreads), std::memory_order_relaxed); }

bool In_Worker() noexcept { return t_in_worker; }

void Wake_Workers() {
  if (Thread_Count() <= 1 || t_in_worker || t_owns_loop) return;
  std::unique_lock<std::mutex> lk(loop_mutex(), std::try_to_lock);
  if (!lk.owns_lock()) return;
  pool().wake();
}

namespace {

void run_loop(int tasks, const std::function<void(int)>& task, bool kept) {
  if (tasks <= 0) return;
  const int helpers = std::min(Thread_Count(), tasks) - 1;
  if (helpers <= 0 || t_in_worker || t_owns_loop) return run_in_order(tasks, task);
  std::unique_lock<std::mutex> lk(loop_mutex(), std::try_to_lock);
  if (!lk.owns_lock()) return run_in_order(tasks, task);
  const Owner_Mark mark;
  pool().run(tasks, task, helpers, kept);
}

}  // namespace

void Parallel_For(int tasks, const std::function<void(int)>& task) { run_loop(tasks, task, false); }

void Parallel_For_Kept(int tasks, const std::function<void(int)>& task) { run_loop(tasks, task, true); }

Parallel_Loop::Parallel_Loop(int tasks, std::function<void(int)> task, int first, bool kept)
    : task_(std::move(task)), tasks_(tasks), first_(std::clamp(first, 0, std::max(tasks, 0))) {
  if (tasks_ <= 0) return;
  const int helpers = std::min(Thread_Count() - 1, tasks_);
  if (helpers <= 0 || t_in_worker || t_owns_loop) return;
  std::unique_lock<std::mutex> lk(loop_mutex(), std::try_to_lock);
  if (!lk.owns_lock()) return;
  lock_ = std::move(lk);
  t_owns_loop = true;
  pool().start(tasks_, task_, helpers, first_, kept && first_ == 0);
  started_ = true;
}

bool Parallel_Loop::Finish_First() {
  if (joined_ || first_ <= 0) return true;
  if (started_) return pool().finish_first();
  try {
    for (; run_here_ < first_; ++run_here_) task_(run_here_);
  } catch (...) {
    // Run in order, the loop ends with its task's exception, here.
    joined_ = true;
    throw;
  }
  return true;
}

bool Parallel_Loop::Failed() const noexcept { return Started() && pool().failed(); }

bool Parallel_Loop::Run_First_Task() { return Started() && pool().take_one_first(); }

void Parallel_Loop::Join() {
  if (joined_) return;
  joined_ = true;
  if (!started_) {
    for (; run_here_ < tasks_; ++run_here_) task_(run_here_);
    return;
  }
  // The pool is let go however the loop ends.
  const std::unique_lock<std::mutex> lk = std::move(lock_);
  struct Release {
    ~Release() { t_owns_loop = false; }
  } release;
  pool().finish();
}

Parallel_Loop::~Parallel_Loop() {
  if (joined_) return;
  try {
    Join();
  } catch (...) {
    // A task's exception is the caller's to see through Join; unasked, it ends here.
  }
}

}  // namespace tavelox::maths
