// A small pool of worker threads for loops whose iterations are independent
// tasks. The caller splits its work into a fixed number of tasks that does
// not depend on the number of threads; each task writes only its own
// outputs, and whatever is reduced across tasks is reduced afterwards by the
// caller in task order. Results are then the same bit for bit for any
// thread count, one thread included.
//
// The thread count is that of the processors the process may run on
// (Processors_Available) unless the environment variable ZENTHROP_THREADS
// holds a positive integer; Set_Thread_Count overrides both until it is
// given 0. The workers start on the first loop that needs them and stay for
// the life of the process. A loop started inside a task (or from a second
// thread while a loop runs) runs its tasks in the calling thread, in order.
#ifndef TAVELOX_FOUNDATIONS_MATHS_THREADS_H
#define TAVELOX_FOUNDATIONS_MATHS_THREADS_H

#include <cstddef>
#include <functional>
#include <mutex>

namespace tavelox::maths {

// The name of the environment variable that sets the thread count.
inline constexpr const char* kThreadsVariable = "ZENTHROP_THREADS";

// The number of threads a loop may use (at least 1).
int Thread_Count() noexcept;

// n >= 1 fixes the count; 0 returns to the environment and the machine.
// Values above kMaxThreads are held at kMaxThreads.
inline constexpr int kMaxThreads = 256;
void Set_Thread_Count(int n) noexcept;

// The processors the calling thread may run on (at least 1): on Linux those
// of its affinity mask, which a batch system, taskset or a container may
// hold to fewer than the machine's; elsewhere
// std::thread::hardware_concurrency.
int Processors_Available() noexcept;

// The count read from a text as ZENTHROP_THREADS gives it: a positive
// decimal integer (blanks around it allowed), else 0.
int Parse_Thread_Count(const char* text) noexcept;

// Runs task(t) for t = 0 .. tasks - 1, on up to Thread_Count() threads (the
// caller is one of them), and returns when every task has finished. The
// first exception a task throws is thrown again here after all tasks ended
// (the tasks not yet started are skipped).
void Parallel_For(int tasks, const std::function<void(int)>& task);

// Parallel_For with each task kept to one thread as long as every thread
// comes in time: of the P threads taking part (P = min(Thread_Count(),
// tasks)), the caller starts with tasks 0, P, 2P, ..., worker w with tasks
// w + 1, w + 1 + P, ...; a thread that has run its own takes any that
// another has not started yet. For loops that come again and again over
// the same data, task t on the same items each time: those then stay in
// the cache of the processor that wrote them last. Loops of more than
// kMaxKeptTasks tasks hand their tasks out as Parallel_For does.
inline constexpr int kMaxKeptTasks = 1024;
void Parallel_For_Kept(int tasks, const std::function<void(int)>& task);

// A loop whose tasks start on the workers at once while the caller goes on
// with work of its own; Join takes the tasks still left on the caller's
// thread and returns when every task has finished, throwing again the first
// exception a task threw (the destructor joins and drops it). Where
// Parallel_For would run its tasks in the calling thread (one thread, inside
// a task, another loop running), they all run in order at Join. The caller's
// own work meanwhile must share nothing with the tasks but what neither
// writes; it may start loops of its own, which run in order on its thread.
//
// A loop made with first > 0 also has Finish_First: it returns once tasks
// 0 .. first - 1 have finished (the caller takes those not taken yet; the
// other tasks go on), so that the caller can go on with work that needs
// them (the loop hands its tasks out in order). It returns false, early,
// when a task has thrown (Join throws it again); a loop run in order runs
// those tasks there (a task's exception then ends the loop there).
//
// Started says whether the loop's tasks are on the pool (false: they run in
// order, at Finish_First or Join, on the caller's thread); the caller of a
// started loop may instead wait for its first tasks in its own way (each
// marking what it has done), then Join, and meanwhile take one of them
// that no thread has taken yet with Run_First_Task (false when none is
// left). Failed says that a task of a started loop has thrown (the workers
// take no more; Join throws it again), so that such a wait can end.
//
// A loop made with kept (and first 0) hands its tasks out as
// Parallel_For_Kept does: the caller's own (0, P, 2P, ...) wait for Join
// unless a worker done with its own takes them.
class Parallel_Loop {
 public:
  Parallel_Loop(int tasks, std::function<void(int)> task, int first = 0, bool kept = false);
  Parallel_Loop(const Parallel_Loop&) = delete;
  Parallel_Loop& operator=(const Parallel_Loop&) = delete;
  ~Parallel_Loop();
  bool Finish_First();
  void Join();
  bool Started() const noexcept { return started_ && !joined_; }
  bool Failed() const noexcept;
  bool Run_First_Task();

 private:
  std::function<void(int)> task_;
  int tasks_ = 0, first_ = 0;
  int run_here_ = 0;  // tasks already run in order (a loop not started)
  bool started_ = false, joined_ = false;
  std::unique_lock<std::mutex> lock_;
};

// The tasks of a loop over count items in pieces of at least grain items:
// ceil(count / grain), at least 1 when count > 0. Depends on nothing else.
inline int Task_Count(std::size_t count, std::size_t grain) noexcept {
  if (count == 0) return 0;
  if (grain == 0) grain = 1;
  return static_cast<int>((count + grain - 1) / grain);
}

// True inside a task run by Parallel_For on a worker thread.
bool In_Worker() noexcept;

// The pool's workers, asleep after a long stretch without loops, start to
// watch for the next loop again (as after a loop), so that a loop coming
// soon does not wait for them to wake. Nothing while a loop runs, inside a
// task, or before the first loop has made the workers.
void Wake_Workers();

}  // namespace tavelox::maths

#endif
