// Pieces shared by the timing tree and the context tree: the level rule of nested scopes,
// the walk to the innermost open scope and the open-scope text. Pure functions.
#pragma once

#include <cstddef>
#include <string>

#include "proof/platform/log.h"

namespace snark::util::scope_tree {

// The more verbose of two levels: a scope is never less verbose than one around it.
inline platform::LogLevel more_verbose(platform::LogLevel a, platform::LogLevel b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// "| " repeated `depth` times: the indentation of printed scopes.
inline std::string depth_prefix(size_t depth) {
  std::string text;
  text.reserve(2 * depth);
  for (size_t i = 0; i < depth; ++i) text += "| ";
  return text;
}

// The innermost open node: from the root, down the last child while that child is open.
// `level` ends as the most verbose level on the walk (root included), starting from its
// incoming value. Node needs is_open() and level(); children_of(node) gives its child list.
template <class Node, class Children>
Node& innermost_open(Node& root, Children children_of, platform::LogLevel& level) {
  Node* node = &root;
  level = more_verbose(level, node->level());
  for (;;) {
    auto& children = children_of(*node);
    if (children.empty() || !children.back().is_open()) return *node;
    node = &children.back();
    level = more_verbose(level, node->level());
  }
}

// The names of the open nodes from the root down, joined by " > "; empty when closed.
template <class Node>
std::string open_stack(const Node& root) {
  std::string text;
  const Node* node = &root;
  while (node != nullptr && node->is_open()) {
    if (!text.empty()) text += " > ";
    text += node->name();
    const auto& children = node->children();
    node = (!children.empty() && children.back().is_open()) ? &children.back() : nullptr;
  }
  return text;
}

}  // namespace snark::util::scope_tree
