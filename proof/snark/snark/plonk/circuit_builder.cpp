/*
 * Records a circuit as it is described: each call appends to the vectors and maps of one State,
 * and nothing is evaluated here. Virtual targets all come from a single counter, so the order of
 * calls decides every index, including those of constants made on demand. Rows are numbered by
 * their position in the row list, and take_open_slot builds on add_gate to share one row among
 * several operations. Limits of the configuration are checked as calls arrive and stop the process
 * through platform::fatal.
 */
#include "proof/snark/snark/plonk/circuit_builder.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "proof/platform/fatal.h"
#include "proof/snark/field/biguint.h"

namespace snark::plonk {
namespace {

constexpr const char* kInsecureMessage = "FRI params fall short of target security";
constexpr const char* kNotRoutableMessage = "Tried to route a wire that isn't routable";
constexpr const char* kTooManyConstantsMessage = "Too many constants.";
constexpr size_t kPublicInputArity = 4;

[[noreturn]] void stop_too_wide(const gates::Gate& gate, uint64_t needed, const char* what, uint64_t available) {
  platform::fatal(quoted(gate.id()) + " requires " + std::to_string(needed) + " " + what +
                  ", but our CircuitConfig has only " + std::to_string(available));
}

}  // namespace

// msb gives the zero-based position of the highest set bit, so one is added to get a length: an
// order of 9 (binary 1001) has msb 3 and 4 bits. The big-integer work runs once, on the first
// call, in the static's initialiser.
uint64_t extension_field_bits() {
  static const uint64_t bits = [] {
    const snark_field::biguint::BigUint order = snark_field::biguint::order<FE>();
    return static_cast<uint64_t>(boost::multiprecision::msb(order)) + 1;
  }();
  return bits;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The configuration is read back from s_ because the parameter has been moved from. The context
// name is made here so that connect has a name to share even before the first push_context.
CircuitBuilder::CircuitBuilder(CircuitConfig config) : s_(std::move(config)) {
  refresh_context_name();
  const fri::FriConfig& fri = s_.config.fri_config;
  const uint64_t query_bits = fri.rate_bits * fri.num_query_rounds + fri.proof_of_work_bits;
  // Example: 3 rate bits, 28 query rounds and 16 proof-of-work bits give 100, so a target of 100
  // passes and 101 stops. The field size caps the sum, so further query rounds cannot lift it
  // above the extension's bit length.
  if (std::min(query_bits, extension_field_bits()) < s_.config.security_bits) platform::fatal(kInsecureMessage);
}

// The counter is both the number of targets made and the next index, so the first target gets
// index 0.
Target CircuitBuilder::add_virtual_target() { return Target::virtual_target(s_.num_virtual_targets++); }

std::vector<Target> CircuitBuilder::add_virtual_targets(uint64_t n) {
  std::vector<Target> targets;
  targets.reserve(n);
  for (uint64_t i = 0; i < n; ++i) targets.push_back(add_virtual_target());
  return targets;
}

ExtensionTarget CircuitBuilder::add_virtual_public_input_extension() {
  const ExtensionTarget t = add_virtual_extension_target();
  for (const Target limb : t.components) add_public_input(limb);
  return t;
}

ExtensionTarget CircuitBuilder::add_virtual_extension_target() {
  const Target c0 = add_virtual_target();
  const Target c1 = add_virtual_target();
  return ExtensionTarget{{c0, c1}};
}

std::vector<ExtensionTarget> CircuitBuilder::add_virtual_extension_targets(uint64_t n) {
  std::vector<ExtensionTarget> targets;
  targets.reserve(n);
  for (uint64_t i = 0; i < n; ++i) targets.push_back(add_virtual_extension_target());
  return targets;
}

hash::HashOutTarget CircuitBuilder::add_virtual_hash() {
  hash::HashOutTarget out;
  for (Target& t : out.elements) t = add_virtual_target();
  return out;
}

// A height of 0 gives one digest and a height of 4 gives 16. The height must stay below 64, the
// width of the shifted value.
hash::MerkleCapTarget CircuitBuilder::add_virtual_cap(uint64_t cap_height) {
  hash::MerkleCapTarget cap;
  const uint64_t n = uint64_t{1} << cap_height;
  cap.digests.reserve(n);
  for (uint64_t i = 0; i < n; ++i) cap.digests.push_back(add_virtual_hash());
  return cap;
}

std::array<Target, 4> CircuitBuilder::add_virtual_public_input_arr() {
  std::array<Target, kPublicInputArity> targets;
  for (Target& t : targets) {
    t = add_virtual_target();
    add_public_input(t);
  }
  return targets;
}

// Nothing is deduplicated: a target added twice takes two public-input positions.
void CircuitBuilder::add_public_input(Target target) { s_.public_inputs.push_back(target); }

Target CircuitBuilder::constant(F c) {
  // One map operation both searches and reserves the entry. The placeholder target is replaced
  // below before anyone can read it.
  auto [it, inserted] = s_.constant_targets.try_emplace(c, Target());
  if (!inserted) return it->second;
  const Target t = add_virtual_target();
  it->second = t;
  const uint64_t index = t.virtual_index();
  // The table grows only as far as the newest constant, and gaps are marked as not constant. If 7
  // becomes virtual target 5 in an empty table, the size becomes 6, entries 0 to 4 hold
  // kNotConstant and entry 5 holds 7.
  if (s_.target_constants.size() <= index) s_.target_constants.resize(index + 1, kNotConstant);
  s_.target_constants[index] = c.to_canonical_u64();
  return t;
}

std::vector<Target> CircuitBuilder::constants(std::span<const F> cs) {
  std::vector<Target> targets;
  targets.reserve(cs.size());
  for (F c : cs) targets.push_back(constant(c));
  return targets;
}

// Answers only for targets made by constant(); a target merely connected to a constant yields
// nothing. An index past the table's end was handed out after the last constant, so it is not one
// either.
std::optional<F> CircuitBuilder::target_as_constant(Target target) const {
  if (!target.is_virtual() || target.virtual_index() >= s_.target_constants.size()) return std::nullopt;
  const uint64_t value = s_.target_constants[target.virtual_index()];
  if (value == kNotConstant) return std::nullopt;
  return F::from_canonical_u64(value);
}

ExtensionTarget CircuitBuilder::convert_to_ext(Target t) { return ExtensionTarget{{t, constant(F::ZERO)}}; }

// On a fresh builder, (5, 0) makes index 0 for zero and index 1 for 5, and the second limb reuses
// index 0. Dropping the first request would swap those indices.
ExtensionTarget CircuitBuilder::constant_extension(FE c) {
  (void)constant(F::ZERO);  // the constant zero is always registered
  const Target c0 = constant(c.coeffs[0]);
  const Target c1 = constant(c.coeffs[1]);
  return ExtensionTarget{{c0, c1}};
}

ExtensionAlgebraTarget CircuitBuilder::constant_ext_algebra(const ExtensionAlgebra& a) {
  (void)constant_extension(FE::ZERO);
  const ExtensionTarget e0 = constant_extension(a.coeffs[0]);
  const ExtensionTarget e1 = constant_extension(a.coeffs[1]);
  return ExtensionAlgebraTarget{{e0, e1}};
}

ExtensionAlgebraTarget CircuitBuilder::convert_to_ext_algebra(ExtensionTarget et) {
  const ExtensionTarget zero = constant_extension(FE::ZERO);
  return ExtensionAlgebraTarget{{et, zero}};
}

void CircuitBuilder::check_routable(Target t) const {
  if (!t.is_routable(s_.config.num_routed_wires)) platform::fatal(kNotRoutableMessage);
}

void CircuitBuilder::connect(Target x, Target y) {
  check_routable(x);
  check_routable(y);
  s_.copy_constraints.push_back(CopyConstraint{{x, y}, context_name_});
}

void CircuitBuilder::connect_extension(ExtensionTarget x, ExtensionTarget y) {
  connect(x[0], y[0]);
  connect(x[1], y[1]);
}

// A new string is made rather than the old one edited, so constraints recorded earlier keep the
// name they were given.
void CircuitBuilder::refresh_context_name() {
  context_name_ = std::make_shared<const std::string>(s_.context_tree.open_stack());
}

void CircuitBuilder::push_context(const std::string& name, platform::LogLevel level) {
  // The tree gets the row count at push and again at pop, which brackets the rows added in
  // between. The name must be refreshed after the tree changes, or later constraints would carry
  // the previous context.
  s_.context_tree.push(name, level, num_gates());
  refresh_context_name();
}

void CircuitBuilder::pop_context() {
  s_.context_tree.pop(num_gates());
  refresh_context_name();
}

uint64_t CircuitBuilder::add_gate(const gates::GateRef& gate, std::vector<F> constants) {
  const uint64_t gate_wires = gate->num_wires();
  const uint64_t gate_constants = gate->num_constants();
  if (gate_wires > s_.config.num_wires) stop_too_wide(*gate, gate_wires, "wires", s_.config.num_wires);
  if (gate_constants > s_.config.num_constants) {
    stop_too_wide(*gate, gate_constants, "constants", s_.config.num_constants);
  }
  // This test must come before the resize, which would otherwise silently cut off surplus
  // constants.
  if (constants.size() > gate_constants) platform::fatal(kTooManyConstantsMessage);
  constants.resize(gate_constants, F::ZERO);

  const uint64_t row = s_.rows.size();
  // Each wire on which the gate can expose a constant becomes a free slot tied to this row, so the
  // row number must be taken before the row is appended.
  for (const auto& [constant_index, wire_index] : gate->extra_constant_wires()) {
    s_.constant_generators.push_back(iop::ConstantGenerator{row, constant_index, wire_index, F::ZERO});
  }
  // Rows share the gate set's handle of their gate.
  const gates::GateRef& shared = *s_.gate_set.insert(gate).first;
  s_.rows.push_back(gates::GateInstance{shared, std::move(constants)});
  return row;
}

void CircuitBuilder::set_row_constant(uint64_t row, uint64_t constant_index, F value) {
  gates::GateInstance& instance = platform::at_checked(s_.rows, row);
  platform::at_checked(instance.row_constants, constant_index) = value;
}

uint64_t CircuitBuilder::add_lookup_table(std::vector<gates::LookupEntry> entries) {
  if (entries.empty()) platform::fatal(gates::kEmptyLutMessage);
  // Tables and their pair lists grow together, so one table number indexes both vectors.
  s_.luts.push_back(std::make_shared<const std::vector<gates::LookupEntry>>(std::move(entries)));
  s_.lookup_pairs_by_table.emplace_back();
  return s_.luts.size() - 1;
}

void CircuitBuilder::add_lookup(uint64_t table, Target input, Target output) {
  platform::at_checked(s_.lookup_pairs_by_table, table).emplace_back(input, output);
}

// With three operations per row, the first call adds row r and returns (r, 0), the next two return
// (r, 1) and (r, 2), and the fourth opens a new row. The constants are used only when a row is
// opened, so calls that share a key must mean the same constants.
std::pair<uint64_t, uint64_t> CircuitBuilder::take_open_slot(const gates::GateRef& gate, const std::vector<F>& key,
                                                             std::span<const F> constants) {
  auto [entry, fresh] = s_.open_slots.try_emplace(gate);
  gates::CurrentSlot& slots = entry->second;
  if (fresh) slots.num_ops = gate->num_ops();

  uint64_t row = 0, op = 0;
  auto open = slots.current_slot.find(key);
  const bool reused = open != slots.current_slot.end();
  if (reused) {
    std::tie(row, op) = open->second;
  } else {
    row = add_gate(gate, std::vector<F>(constants.begin(), constants.end()));
  }
  // The stored pair is the next free operation, never a full row. A gate with one operation per
  // row therefore stores nothing and gets a new row each time.
  if (op + 1 == slots.num_ops) {
    if (reused) slots.current_slot.erase(open);  // the row is full
  } else if (reused) {
    open->second = {row, op + 1};
  } else {
    slots.current_slot.emplace(key, std::make_pair(row, op + 1));
  }
  return {row, op};
}

}  // namespace snark::plonk
