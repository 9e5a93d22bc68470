// Target: a circuit variable, either a cell of the wire table or a numbered virtual
// variable tied to wires only through copy constraints; BoolTarget, one known to hold 0
// or 1. Small plain values, copied freely.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "proof/snark/snark/iop/wire.h"

namespace snark::iop {

class Target {
 public:
  enum class Kind : uint8_t { kWire = 0, kVirtual = 1 };

  // The virtual target 0; real targets come from the constructors below.
  constexpr Target() = default;

  static constexpr Target wire(uint64_t row, uint64_t column) { return Target(Kind::kWire, row, column); }
  static constexpr Target wire(Wire w) { return wire(w.row, w.column); }
  static constexpr Target virtual_target(uint64_t index) { return Target(Kind::kVirtual, index, 0); }

  // The wire targets of `row` for every column of [begin, end), ascending.
  static std::vector<Target> wires_from_range(uint64_t row, uint64_t begin, uint64_t end);

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_wire() const { return kind_ == Kind::kWire; }
  constexpr bool is_virtual() const { return kind_ == Kind::kVirtual; }
  // The cell of a wire target; stops for a virtual target.
  Wire as_wire() const;
  // The number of a virtual target; stops for a wire target.
  uint64_t virtual_index() const;

  // A virtual target, or a wire whose column is below num_routed_wires: only these may
  // take part in copy constraints.
  constexpr bool is_routable(uint64_t num_routed_wires) const {
    return is_virtual() || column_or_zero_ < num_routed_wires;
  }

  // The position in a circuit of num_wires columns and `degree` rows: wires first,
  // row-major (row·num_wires + column), then virtual targets (degree·num_wires + index).
  constexpr uint64_t index(uint64_t num_wires, uint64_t degree) const {
    return is_wire() ? row_or_index_ * num_wires + column_or_zero_ : degree * num_wires + row_or_index_;
  }

  constexpr bool operator==(const Target&) const = default;

  // The two words of the value (row and column, or the index and 0): hashing only.
  constexpr uint64_t first_word() const { return row_or_index_; }
  constexpr uint64_t second_word() const { return column_or_zero_; }

 private:
  constexpr Target(Kind kind, uint64_t a, uint64_t b) : kind_(kind), row_or_index_(a), column_or_zero_(b) {}

  Kind kind_ = Kind::kVirtual;
  uint64_t row_or_index_ = 0;
  uint64_t column_or_zero_ = 0;
};

// Debug form: "Wire(Wire { row: 2, column: 5 })" or "VirtualTarget { index: 3 }".
std::string to_string(const Target& target);
std::ostream& operator<<(std::ostream& out, const Target& target);

// A target that the circuit constrains to 0 or 1. The wrapper records what the code that
// made it guarantees; it checks nothing.
struct BoolTarget {
  Target target;

  static constexpr BoolTarget new_unsafe(Target t) { return BoolTarget{t}; }
  bool operator==(const BoolTarget&) const = default;
};

}  // namespace snark::iop

template <>
struct std::hash<snark::iop::Target> {
  size_t operator()(const snark::iop::Target& t) const noexcept {
    return snark::iop::mix_words(t.first_word() ^ (static_cast<uint64_t>(t.kind()) << 63), t.second_word());
  }
};
