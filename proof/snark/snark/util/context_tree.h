// ContextTree: named, nested regions of circuit construction with the rows each added;
// its open regions name every copy constraint. Not thread-safe: owned by one builder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proof/platform/log.h"

namespace snark::util {

inline constexpr const char* kContextLogTarget = "snark::util::context_tree";
inline constexpr const char* kContextRootName = "root";

class ContextTree {
 public:
  // An open root "root" at level Debug, entered at row count 0.
  ContextTree();

  // Opens a region under the innermost open one, entered at `num_gates` rows. Its level is
  // the most verbose of `level` and the levels of every open region above it. Stops when
  // the root is closed.
  void push(const std::string& name, platform::LogLevel level, uint64_t num_gates);
  // Closes the innermost open region at `num_gates` rows (the root when none below is open).
  void pop(uint64_t num_gates);

  bool is_open() const { return !gates_at_exit_.has_value(); }
  // The names of the open regions from the root down, joined by " > "; empty when closed.
  std::string open_stack() const;
  // A copy whose children (at every depth) added at least `min_delta` rows, open regions
  // counted up to `num_gates`; this node stays.
  ContextTree filter(uint64_t num_gates, uint64_t min_delta) const;
  // Logs every enabled node, depth first, as "| "·depth, the row delta, " gates to " and
  // the name; open regions count up to `num_gates`.
  void print(uint64_t num_gates) const;

  // Rows added: up to the exit count, or up to `num_gates` while open.
  uint64_t delta(uint64_t num_gates) const;

  const std::string& name() const { return name_; }
  platform::LogLevel level() const { return level_; }
  uint64_t gates_at_entry() const { return gates_at_entry_; }
  const std::optional<uint64_t>& gates_at_exit() const { return gates_at_exit_; }
  const std::vector<ContextTree>& children() const { return children_; }

 private:
  ContextTree(std::string name, platform::LogLevel level, uint64_t gates_at_entry);
  void print_at(uint64_t num_gates, size_t depth) const;

  std::string name_;
  platform::LogLevel level_;
  uint64_t gates_at_entry_;
  std::optional<uint64_t> gates_at_exit_;
  std::vector<ContextTree> children_;
};

}  // namespace snark::util
