/*
 * Records circuit regions as a tree whose open nodes form a stack: push adds a child to the
 * innermost open node, and pop stamps an exit count on that node. A node is open exactly while
 * gates_at_exit_ is empty, so closed nodes stay in place for filter and print to walk later.
 */
#include "proof/snark/snark/util/context_tree.h"

#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/util/scope_tree.h"

namespace snark::util {
namespace {

constexpr const char* kOpenCondition = "self.is_open()";

}  // namespace

ContextTree::ContextTree() : ContextTree(kContextRootName, platform::LogLevel::kDebug, 0) {}

ContextTree::ContextTree(std::string name, platform::LogLevel level, uint64_t gates_at_entry)
    : name_(std::move(name)), level_(level), gates_at_entry_(gates_at_entry) {}

void ContextTree::push(const std::string& name, platform::LogLevel level, uint64_t num_gates) {
  platform::assert_that(is_open(), kOpenCondition);
  // The walk down also adjusts level to the most verbose one on the open path, so the new node
  // must be built after it.
  ContextTree& parent = scope_tree::innermost_open(
      *this, [](ContextTree& n) -> std::vector<ContextTree>& { return n.children_; }, level);
  parent.children_.push_back(ContextTree(name, level, num_gates));
}

void ContextTree::pop(uint64_t num_gates) {
  platform::assert_that(is_open(), kOpenCondition);
  // innermost_open takes the level by reference, so a local copy keeps the root's own level_
  // unchanged.
  platform::LogLevel unused = level_;
  ContextTree& node = scope_tree::innermost_open(
      *this, [](ContextTree& n) -> std::vector<ContextTree>& { return n.children_; }, unused);
  node.gates_at_exit_ = num_gates;
}

std::string ContextTree::open_stack() const { return scope_tree::open_stack(*this); }

uint64_t ContextTree::delta(uint64_t num_gates) const {
  const uint64_t end = gates_at_exit_.has_value() ? *gates_at_exit_ : num_gates;
  // Entry 10 and exit 25 give 15; an end of 8 gives 0, where the unsigned subtraction would wrap.
  return end > gates_at_entry_ ? end - gates_at_entry_ : 0;
}

ContextTree ContextTree::filter(uint64_t num_gates, uint64_t min_delta) const {
  ContextTree copy(name_, level_, gates_at_entry_);
  copy.gates_at_exit_ = gates_at_exit_;
  for (const ContextTree& child : children_) {
    // A child under the bound is dropped with its whole subtree, without looking at its
    // descendants.
    if (child.delta(num_gates) >= min_delta) copy.children_.push_back(child.filter(num_gates, min_delta));
  }
  return copy;
}

void ContextTree::print(uint64_t num_gates) const { print_at(num_gates, 0); }

void ContextTree::print_at(uint64_t num_gates, size_t depth) const {
  if (platform::log_enabled(level_)) {
    platform::log_message(level_, kContextLogTarget,
                          scope_tree::depth_prefix(depth) + std::to_string(delta(num_gates)) + " gates to " + name_);
  }
  // Children are visited even when this node's level is disabled, and they keep their full depth.
  for (const ContextTree& child : children_) child.print_at(num_gates, depth + 1);
}

}  // namespace snark::util
