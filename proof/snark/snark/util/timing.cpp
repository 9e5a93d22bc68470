/*
 * Builds a tree of named time scopes that measures, filters and logs itself. A push adds a child
 * under the deepest open scope and a pop stamps that scope's end, so the chain of open nodes acts
 * as the call stack. Children receive their parent's clock, which keeps all instants of one tree
 * comparable.
 */
#include "proof/snark/snark/util/timing.h"

#include <cstdio>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/util/scope_tree.h"

namespace snark::util {
namespace {

class SteadyClock final : public MonotonicClock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

constexpr const char* kOpenCondition = "self.is_open()";

}  // namespace

std::shared_ptr<const MonotonicClock> steady_clock() {
  // A function-local static is initialized once, even when threads race to the first call.
  static const std::shared_ptr<const MonotonicClock> clock = std::make_shared<SteadyClock>();
  return clock;
}

Duration saturating_elapsed(Instant start, Instant end) {
  return end > start ? std::chrono::duration_cast<Duration>(end - start) : Duration::zero();
}

std::string format_seconds(Duration duration) {
  const uint64_t nanos = static_cast<uint64_t>(duration.count());
  // Whole seconds and remainder are converted separately: 1500000000 ns gives 1 + 0.5, printed
  // "1.5000". The count must not be negative, since the unsigned cast would turn it into a huge
  // value.
  const double seconds = static_cast<double>(nanos / 1000000000u) + static_cast<double>(nanos % 1000000000u) / 1e9;
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", seconds);
  return text;
}

// Members initialize in declaration order, so started_at_ reads the clock parameter before clock_
// moves it away. Declaring clock_ ahead of started_at_ would dereference an emptied pointer.
TimingTree::TimingTree(std::string name, platform::LogLevel level, std::shared_ptr<const MonotonicClock> clock)
    : level_(level), name_(std::move(name)), started_at_(clock->now()), clock_(std::move(clock)) {}

TimingTree::TimingTree() : TimingTree(kTimingRootName, platform::LogLevel::kDebug) {}

TimingTree& TimingTree::innermost_open() {
  platform::LogLevel unused = level_;
  return scope_tree::innermost_open(*this, [](TimingTree& n) -> std::vector<TimingTree>& { return n.children_; },
                                    unused);
}

void TimingTree::push(const std::string& name, platform::LogLevel level) {
  platform::assert_that(is_open(), kOpenCondition);
  // The walk also updates `level` in place, and the new node takes the result.
  TimingTree& parent = scope_tree::innermost_open(
      *this, [](TimingTree& n) -> std::vector<TimingTree>& { return n.children_; }, level);
  // Growing the vector can move sibling nodes, so references to scopes must not be kept across a
  // push.
  parent.children_.push_back(TimingTree(name, level, clock_));
}

void TimingTree::pop() {
  platform::assert_that(is_open(), kOpenCondition);
  innermost_open().ended_at_ = clock_->now();
}

std::string TimingTree::open_stack() const { return scope_tree::open_stack(*this); }

Duration TimingTree::duration() const {
  return saturating_elapsed(started_at_, ended_at_.has_value() ? *ended_at_ : clock_->now());
}

TimingTree TimingTree::filter(Duration min_duration) const {
  TimingTree copy(name_, level_, clock_);
  // The constructor stamped the copy with the current time; the original's instants replace it.
  copy.started_at_ = started_at_;
  copy.ended_at_ = ended_at_;
  for (const TimingTree& child : children_) {
    // A child that is too short goes with its whole subtree. An open child is measured up to now.
    if (child.duration() >= min_duration) copy.children_.push_back(child.filter(min_duration));
  }
  return copy;
}

void TimingTree::print() const { print_at(0); }

void TimingTree::print_at(size_t depth) const {
  if (platform::log_enabled(level_)) {
    platform::log_message(level_, kTimingLogTarget,
                          scope_tree::depth_prefix(depth) + format_seconds(duration()) + "s to " + name_);
  }
  // Children are visited even when this node's level is disabled, and keep their full indentation.
  for (const TimingTree& child : children_) child.print_at(depth + 1);
}

}  // namespace snark::util
