// Lazily started thread pool of the proof library.
#include "proof/platform/par.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace platform::par {
namespace {

// The largest count the override accepts; beyond it a typo is more likely than intent.
constexpr long kMaxThreads = 1024;

size_t configured_threads() {
  if (const char* text = std::getenv(kThreadsEnv)) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<size_t>(n);
  }
  const unsigned cpus = std::thread::hardware_concurrency();
  return cpus == 0 ? 1 : cpus;
}

}  // namespace

tbb::task_arena& pool() {
  // A function-local static: started once, on first use, from whichever thread comes first.
  static tbb::task_arena arena(static_cast<int>(configured_threads()));
  return arena;
}

size_t thread_count() { return static_cast<size_t>(pool().max_concurrency()); }

}  // namespace platform::par
