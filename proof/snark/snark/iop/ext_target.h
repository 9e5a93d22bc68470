// ExtensionTarget: the two coordinates of a degree-2 extension value in a circuit
// (component 0 is the base-field part); ExtensionAlgebraTarget: two of them. Plain values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "proof/snark/snark/iop/target.h"

namespace snark::iop {

inline constexpr size_t kExtensionDegree = 2;

struct ExtensionTarget {
  std::array<Target, kExtensionDegree> components{};

  constexpr Target operator[](size_t i) const { return components[i]; }
  const std::array<Target, kExtensionDegree>& to_target_array() const { return components; }

  // The two wires of `row` in [begin, end); the range must hold exactly two columns,
  // otherwise the call stops.
  static ExtensionTarget from_range(uint64_t row, uint64_t begin, uint64_t end);
  // A list of exactly two targets, or the list handed back unchanged.
  static std::variant<ExtensionTarget, std::vector<Target>> try_from(std::vector<Target> targets);

  bool operator==(const ExtensionTarget&) const = default;
};

struct ExtensionAlgebraTarget {
  std::array<ExtensionTarget, kExtensionDegree> components{};

  constexpr const ExtensionTarget& operator[](size_t i) const { return components[i]; }
  bool operator==(const ExtensionAlgebraTarget&) const = default;
};

// The targets of each element, component 0 then component 1, in order.
std::vector<Target> flatten_target(const std::vector<ExtensionTarget>& targets);

// Debug form: "ExtensionTarget([VirtualTarget { index: 1 }, VirtualTarget { index: 2 }])".
std::string to_string(const ExtensionTarget& target);
std::ostream& operator<<(std::ostream& out, const ExtensionTarget& target);

}  // namespace snark::iop

template <>
struct std::hash<snark::iop::ExtensionTarget> {
  size_t operator()(const snark::iop::ExtensionTarget& t) const noexcept {
    const std::hash<snark::iop::Target> h;
    return snark::iop::mix_words(h(t.components[0]), h(t.components[1]));
  }
};
