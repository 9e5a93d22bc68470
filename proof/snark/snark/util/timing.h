// TimingTree: named, nested time scopes of the build and of proving, printed through the
// logging facade. Not thread-safe: one tree is pushed and popped by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "proof/platform/log.h"

namespace snark::util {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::nanoseconds;

// The time source of a tree. The default reads the steady clock; tests inject their own.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual Instant now() const = 0;
};

// The process's steady clock, shared by every tree that is not given another.
std::shared_ptr<const MonotonicClock> steady_clock();

// end - start, or zero when end lies before start.
Duration saturating_elapsed(Instant start, Instant end);

inline constexpr const char* kTimingLogTarget = "snark::util::timing";
inline constexpr const char* kTimingRootName = "root";

class TimingTree {
 public:
  // An open root named `name` at `level`, entered now.
  TimingTree(std::string name, platform::LogLevel level,
             std::shared_ptr<const MonotonicClock> clock = steady_clock());
  // The tree "root" at level Debug.
  TimingTree();

  // Opens a scope under the innermost open one. Its level is the most verbose of `level`
  // and the levels of every open scope above it. Stops when the root is closed.
  void push(const std::string& name, platform::LogLevel level);
  // Closes the innermost open scope (the root itself when none below is open).
  void pop();

  bool is_open() const { return !ended_at_.has_value(); }
  // The names of the open scopes from the root down, joined by " > "; empty when closed.
  std::string open_stack() const;
  // A copy whose children (at every depth) lasted at least `min_duration`; this node stays.
  TimingTree filter(Duration min_duration) const;
  // Logs every enabled node, depth first, as "| "·depth, seconds with 4 decimals,
  // "s to " and the name.
  void print() const;

  // The scope's duration: up to its end, or up to now while open.
  Duration duration() const;

  const std::string& name() const { return name_; }
  platform::LogLevel level() const { return level_; }
  const std::vector<TimingTree>& children() const { return children_; }
  Instant started_at() const { return started_at_; }
  const std::optional<Instant>& ended_at() const { return ended_at_; }

 private:
  TimingTree& innermost_open();
  void print_at(size_t depth) const;

  platform::LogLevel level_;
  std::string name_;
  std::vector<TimingTree> children_;
  Instant started_at_;
  std::optional<Instant> ended_at_;
  std::shared_ptr<const MonotonicClock> clock_;
};

// Runs `stage` inside a debug-level scope named `label` and returns what it returns.
template <class Stage>
decltype(auto) timed(TimingTree& timing, const char* label, Stage&& stage) {
  timing.push(label, platform::LogLevel::kDebug);
  if constexpr (std::is_void_v<decltype(stage())>) {
    stage();
    timing.pop();
  } else {
    auto result = stage();
    timing.pop();
    return result;
  }
}

// A duration as seconds with exactly four decimals, "1.5000".
std::string format_seconds(Duration duration);

}  // namespace snark::util
