// Lazily started thread pool of the proof library.
#include "proof/platform/par.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <tbb/task_group.h>

namespace platform::par {
namespace {

// The largest count the override accepts; beyond it a typo is more likely than intent.
constexpr long kMaxThreads = 1024;

// The CPUs this process may run on: under taskset or a cpuset that is fewer than the
// machine has, and a thread per machine CPU would then share cores and halve the rate
// of each thread.
size_t usable_cpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<size_t>(count);
  }
  const unsigned cpus = std::thread::hardware_concurrency();
  return cpus == 0 ? 1 : cpus;
}

}  // namespace

size_t configured_threads() {
  if (const char* text = std::getenv(kThreadsEnv)) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<size_t>(n);
  }
  return usable_cpus();
}

namespace {

// The task group of the background releases. It is built after the pool (its
// constructor starts the pool first), so as a static it is torn down before the pool,
// and its destructor waits for every release still running.
class BackgroundReleases {
 public:
  BackgroundReleases() { pool(); }
  ~BackgroundReleases() { wait(); }

  void run(std::function<void()> task) {
    const std::lock_guard<std::mutex> lock(mutex_);
    pool().execute([&] { group_.run(std::move(task)); });
  }
  void wait() {
    const std::lock_guard<std::mutex> lock(mutex_);
    pool().execute([&] { group_.wait(); });
  }

 private:
  std::mutex mutex_;  // guards group_: runs and waits never overlap
  tbb::task_group group_;
};

BackgroundReleases& background_releases() {
  static BackgroundReleases releases;
  return releases;
}

}  // namespace

tbb::task_arena& pool() {
  // A function-local static: started once, on first use, from whichever thread comes first.
  static tbb::task_arena arena(static_cast<int>(configured_threads()));
  return arena;
}

size_t thread_count() { return static_cast<size_t>(pool().max_concurrency()); }

size_t active_threads() {
  const size_t limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::min(thread_count(), std::max<size_t>(limit, 1));
}

size_t worker_slot() {
  const int slot = tbb::this_task_arena::current_thread_index();
  return slot < 0 ? kNoWorkerSlot : static_cast<size_t>(slot);
}

void detail::run_release(std::function<void()> task) { background_releases().run(std::move(task)); }

void wait_for_background_releases() {
  if (kRunInline) return;
  background_releases().wait();
}

}  // namespace platform::par
