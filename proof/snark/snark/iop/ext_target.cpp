/*
 * Builds extension targets from wire columns or target lists and turns them back into flat lists
 * or text. A wrong size is fatal in from_range, while try_from returns the list for the caller to
 * handle.
 */
#include "proof/snark/snark/iop/ext_target.h"

#include "proof/platform/fatal.h"

namespace snark::iop {

ExtensionTarget ExtensionTarget::from_range(uint64_t row, uint64_t begin, uint64_t end) {
  // A reversed range such as 5..3 counts as width 0 instead of wrapping around, and is rejected
  // below.
  const uint64_t width = end > begin ? end - begin : 0;
  if (width != kExtensionDegree) {
    platform::fatal("an extension target needs exactly 2 wire columns, got the range " + std::to_string(begin) +
                    ".." + std::to_string(end));
  }
  return ExtensionTarget{{Target::wire(row, begin), Target::wire(row, begin + 1)}};
}

std::variant<ExtensionTarget, std::vector<Target>> ExtensionTarget::try_from(std::vector<Target> targets) {
  if (targets.size() != kExtensionDegree) return targets;
  return ExtensionTarget{{targets[0], targets[1]}};
}

std::vector<Target> flatten_target(const std::vector<ExtensionTarget>& targets) {
  std::vector<Target> flat;
  flat.reserve(kExtensionDegree * targets.size());
  // Element i lands at positions 2i and 2i + 1.
  for (const ExtensionTarget& t : targets) flat.insert(flat.end(), t.components.begin(), t.components.end());
  return flat;
}

std::string to_string(const ExtensionTarget& target) {
  return "ExtensionTarget([" + to_string(target.components[0]) + ", " + to_string(target.components[1]) + "])";
}

std::ostream& operator<<(std::ostream& out, const ExtensionTarget& target) { return out << to_string(target); }

}  // namespace snark::iop
