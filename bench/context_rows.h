// The rows a circuit layout adds per builder context, for the circuit benchmarks: the
// context tree's row deltas with the children of each node summed by name (query rounds
// share one), printed to a depth.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

#include "proof/snark/snark/util/context_tree.h"

namespace bench_report {

struct ContextRows {
  uint64_t rows = 0;
  uint64_t count = 0;
  std::map<std::string, ContextRows> children;

  // The node reached by a path of names from here, or nullptr.
  const ContextRows* find(std::initializer_list<const char*> path) const {
    const ContextRows* node = this;
    for (const char* name : path) {
      const auto it = node->children.find(name);
      if (it == node->children.end()) return nullptr;
      node = &it->second;
    }
    return node;
  }
};

inline void gather(const snark::util::ContextTree& node, uint64_t num_gates, ContextRows& into) {
  into.rows += node.delta(num_gates);
  into.count += 1;
  for (const snark::util::ContextTree& child : node.children()) gather(child, num_gates, into.children[child.name()]);
}

// Long gate ids (weights and type parameters) cut at their parameter list.
inline std::string short_name(const std::string& name) {
  constexpr size_t kLongName = 60;
  if (name.size() <= kLongName) return name;
  const size_t cut = std::min(name.find(" {"), name.find('('));
  return cut == std::string::npos ? name.substr(0, kLongName) + " ..." : name.substr(0, cut) + " ... constraints";
}

inline void print_rows(const std::string& name, const ContextRows& rows, size_t depth, size_t max_depth) {
  std::printf("[bench] %*s%6lu rows", static_cast<int>(2 * depth), "", static_cast<unsigned long>(rows.rows));
  if (rows.count > 1) std::printf(" (%lu x %.1f)", static_cast<unsigned long>(rows.count), double(rows.rows) / rows.count);
  std::printf("  %s\n", short_name(name).c_str());
  if (depth + 1 >= max_depth) return;
  uint64_t inside = 0;
  for (const auto& [child_name, child] : rows.children) {
    print_rows(child_name, child, depth + 1, max_depth);
    inside += child.rows;
  }
  if (!rows.children.empty() && inside < rows.rows) {
    std::printf("[bench] %*s%6lu rows  (outside named contexts)\n", static_cast<int>(2 * depth + 2), "",
                static_cast<unsigned long>(rows.rows - inside));
  }
}

}  // namespace bench_report
