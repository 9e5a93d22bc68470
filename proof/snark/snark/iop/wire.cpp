/*
 * Lists the cells of a column range in one row and prints single cells.
 */
#include "proof/snark/snark/iop/wire.h"

namespace snark::iop {

std::vector<Wire> Wire::from_range(uint64_t row, uint64_t begin, uint64_t end) {
  std::vector<Wire> wires;
  // An empty or reversed range ends here, before the unsigned end - begin could wrap in reserve.
  if (end <= begin) return wires;
  wires.reserve(end - begin);
  for (uint64_t column = begin; column < end; ++column) wires.push_back({row, column});
  return wires;
}

std::string to_string(const Wire& wire) {
  return "Wire { row: " + std::to_string(wire.row) + ", column: " + std::to_string(wire.column) + " }";
}

std::ostream& operator<<(std::ostream& out, const Wire& wire) { return out << to_string(wire); }

}  // namespace snark::iop
