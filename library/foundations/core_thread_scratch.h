// A thread's own work area, made on the heap at the thread's first use of
// it. A large area declared thread_local outright is laid out, and copied or
// cleared, in every thread the process starts, the worker pool's included,
// whether the thread ever uses it or not; declared as a Thread_Scratch it
// costs a thread one pointer until it is used.
#ifndef TAVELOX_FOUNDATIONS_CORE_THREAD_SCRATCH_H
#define TAVELOX_FOUNDATIONS_CORE_THREAD_SCRATCH_H

#include <memory>

namespace tavelox {

// Declared thread_local; get() gives the thread's T, value-initialised at
// the first call (as a thread_local T{} would be).
template <class T>
class Thread_Scratch {
 public:
  T& get() {
    if (area_ == nullptr) area_ = std::make_unique<T>();
    return *area_;
  }
  // Whether the thread has made its area yet.
  bool made() const noexcept { return area_ != nullptr; }

 private:
  std::unique_ptr<T> area_;
};

}  // namespace tavelox

#endif
