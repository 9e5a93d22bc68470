// The proof library's work-stealing thread pool: a thin layer over oneTBB.
// Thread-safe: the pool starts on first use (one thread per CPU, or the count in
// LX_PROOF_THREADS) and may be entered from any thread, also from inside a task.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

namespace platform::par {

// The environment variable that overrides the pool's thread count.
inline constexpr const char* kThreadsEnv = "LX_PROOF_THREADS";

// ThreadSanitizer cannot see the synchronisation inside the (uninstrumented) TBB
// runtime and would report its hand-offs as races; under it the loops run on the
// calling thread, which gives the same results and keeps our own locking checked.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRunInline = true;
#else
inline constexpr bool kRunInline = false;
#endif

// The process-wide pool, started on the first call.
tbb::task_arena& pool();

// The number of threads of the pool.
size_t thread_count();

// The threads a loop entered now may run on: the pool's, under the innermost ThreadLimit.
size_t active_threads();

// The calling thread's place in the pool (below thread_count()), the same on every call
// from one pool thread; outside the pool kNoWorkerSlot. Work split the same way on every
// call can be handed to the same threads by it, so that each finds in its cache what it
// wrote the last time.
inline constexpr size_t kNoWorkerSlot = ~size_t{0};
size_t worker_slot();

// The count the pool starts with (LX_PROOF_THREADS, else one per CPU), read without
// starting the pool: for code that runs its own threads where the pool cannot be seen.
size_t configured_threads();

// While in scope, the pool runs on at most `threads` threads, the caller included: for
// one-thread references measured beside the pool in tests and benchmarks. Scopes nest;
// the smallest limit holds.
class ThreadLimit {
 public:
  explicit ThreadLimit(size_t threads) : control_(tbb::global_control::max_allowed_parallelism, threads) {}

 private:
  tbb::global_control control_;
};

// Runs body(lo, hi) over disjoint sub-ranges of [begin, end), each at most `grain`
// long and starting at a multiple of `grain` from `begin`; returns after all have run.
template <class Body>
void for_ranges(size_t begin, size_t end, size_t grain, const Body& body) {
  if (begin >= end) return;
  if (grain == 0) grain = 1;
  const size_t tasks = (end - begin + grain - 1) / grain;
  if (tasks == 1 || kRunInline) {
    for (size_t lo = begin; lo < end; lo += grain) body(lo, lo + grain < end ? lo + grain : end);
    return;
  }
  pool().execute([&] {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, tasks, 1),
                      [&](const tbb::blocked_range<size_t>& r) {
                        for (size_t t = r.begin(); t != r.end(); ++t) {
                          const size_t lo = begin + t * grain;
                          const size_t hi = lo + grain < end ? lo + grain : end;
                          body(lo, hi);
                        }
                      });
  });
}

// Runs body(i) for every i in [0, n), in parallel.
template <class Body>
void for_each_index(size_t n, const Body& body) {
  for_ranges(0, n, 1, [&](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) body(i);
  });
}

// Runs a and b, possibly in parallel, and returns when both are done.
template <class A, class B>
void join(const A& a, const B& b) {
  if (kRunInline) {
    a();
    b();
    return;
  }
  pool().execute([&] { tbb::parallel_invoke(a, b); });
}

namespace detail {
template <class T, class Body, class Combine>
T fold_halves(size_t lo, size_t hi, size_t grain, const T& identity, const Body& body, const Combine& combine) {
  if (hi - lo <= grain) return body(T(identity), lo, hi);
  const size_t mid = lo + (hi - lo) / 2;
  T left = identity;
  T right = identity;
  join([&] { left = fold_halves(lo, mid, grain, identity, body, combine); },
       [&] { right = fold_halves(mid, hi, grain, identity, body, combine); });
  return combine(std::move(left), std::move(right));
}
}  // namespace detail

// A parallel fold of [begin, end): the range is halved until a piece is at most `grain`
// long, each piece is folded from its own copy of `identity` by body(acc, lo, hi) -> acc,
// and the two halves of every split are merged by combine(lower, upper) -> acc. The
// splits depend only on the range and the grain, never on the threads, so the result is
// the same for every thread count, also when combine is not commutative. An empty range
// gives `identity`.
template <class T, class Body, class Combine>
T fold(size_t begin, size_t end, size_t grain, T identity, const Body& body, const Combine& combine) {
  if (begin >= end) return identity;
  if (grain == 0) grain = 1;
  return detail::fold_halves(begin, end, grain, identity, body, combine);
}

namespace detail {
// Runs the task on the pool without waiting for it, in the one task group that is waited
// for before the pool goes away.
void run_release(std::function<void()> task);
}  // namespace detail

// Takes `value` over and destroys it on the pool, off the caller's path: for large
// buffers whose freeing the caller should not wait for. The destruction is finished
// before the process's static objects (the pool among them) are torn down, so no task
// outlives the pool. Under ThreadSanitizer the value is destroyed at once.
template <class T>
void release_in_background(T value) {
  if (kRunInline) return;  // `value` dies here
  auto owned = std::make_shared<T>(std::move(value));
  detail::run_release([owned]() mutable { owned.reset(); });
}

// Returns once every release handed to release_in_background so far has run: for
// measurements and tests that need the memory back. New releases wait while it waits.
void wait_for_background_releases();

}  // namespace platform::par
