/*
 * Builds ranges of wire targets, gives checked access to the two kinds of target, and prints them.
 * The checked accessors stop the process on the wrong kind, so callers test the kind first.
 */
#include "proof/snark/snark/iop/target.h"

#include "proof/platform/fatal.h"

namespace snark::iop {

std::vector<Target> Target::wires_from_range(uint64_t row, uint64_t begin, uint64_t end) {
  std::vector<Target> targets;
  // The subtraction below is unsigned: begin 5 and end 3 would wrap to a huge reservation.
  if (end <= begin) return targets;
  targets.reserve(end - begin);
  for (uint64_t column = begin; column < end; ++column) targets.push_back(wire(row, column));
  return targets;
}

Wire Target::as_wire() const {
  if (!is_wire()) platform::fatal("not a wire target: " + to_string(*this));
  return Wire{row_or_index_, column_or_zero_};
}

uint64_t Target::virtual_index() const {
  if (!is_virtual()) platform::fatal("not a virtual target: " + to_string(*this));
  return row_or_index_;
}

std::string to_string(const Target& target) {
  if (target.is_wire()) return "Wire(" + to_string(Wire{target.first_word(), target.second_word()}) + ")";
  return "VirtualTarget { index: " + std::to_string(target.first_word()) + " }";
}

std::ostream& operator<<(std::ostream& out, const Target& target) { return out << to_string(target); }

}  // namespace snark::iop
