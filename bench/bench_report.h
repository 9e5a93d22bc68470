// What the prover benchmarks share: the best of repeated timings, the peak resident set
// and the RESULT line each goal ends with.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace bench_report {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of `repeats` runs of `body`, in seconds.
inline double best_seconds(int repeats, const std::function<void()>& body) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    body();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

inline void print_result(const std::string& name, double value, const char* goal) {
  std::printf("RESULT %s: %.2f (goal %s)\n", name.c_str(), value, goal);
  std::fflush(stdout);
}

// Runs this program again as `self mode degree` and waits for it: a run in a process of
// its own, so that its peak resident set is its own.
inline void run_child(const char* self, const char* mode, const char* degree) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execl(self, self, mode, degree, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("[bench] %s %s failed\n", mode, degree);
}

inline long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

inline double peak_rss_gib() { return static_cast<double>(peak_rss_kib()) / (1024.0 * 1024.0); }

}  // namespace bench_report
