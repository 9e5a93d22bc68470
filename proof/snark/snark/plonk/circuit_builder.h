// CircuitBuilder: the mutable workspace of one circuit. It hands out virtual targets,
// appends gate rows, records copy constraints and witness generators, memoises constants,
// and keeps the per-gate-type open slots through which gadgets pack several operations
// into one row. The build consumes it. Not thread-safe: one builder is used by one thread.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "proof/platform/log.h"
#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/gadgets/operation_keys.h"
#include "proof/snark/snark/gates/gate.h"
#include "proof/snark/snark/gates/lookup_table_data.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/context_tree.h"

namespace snark::plonk {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using snark_field::extension::ExtensionAlgebra;
using iop::BoolTarget;
using iop::ExtensionAlgebraTarget;
using iop::ExtensionTarget;
using iop::Target;

// The field bits the security check credits: the bit length of the extension's order.
uint64_t extension_field_bits();

// A copy constraint between two targets, named by the contexts open when it was made.
// Constraints made in one context share one name text.
struct CopyConstraint {
  std::pair<Target, Target> pair;
  std::shared_ptr<const std::string> name;
};

class CircuitBuilder {
 public:
  // The entry of target_constants for a virtual target that is not a constant (no
  // canonical value reaches it).
  static constexpr uint64_t kNotConstant = ~uint64_t{0};

  // Everything the builder holds. The build takes it over with into_state().
  struct State {
    explicit State(CircuitConfig c) : config(std::move(c)) {}

    CircuitConfig config;
    util::ContextTree context_tree;
    std::optional<VerifierCircuitTarget> verifier_data_input;
    std::vector<gates::GateInstance> rows;
    std::vector<Target> public_inputs;
    std::vector<CopyConstraint> copy_constraints;
    std::vector<iop::WitnessGeneratorRef> generators;
    // Free slots where a ConstantGate row exposes one of its constants on a wire; each
    // `constant` is zero until the build assigns a value.
    std::vector<iop::ConstantGenerator> constant_generators;
    std::vector<gates::LookupTable> luts;
    std::vector<LookupPairs> lookup_pairs_by_table;
    std::vector<LookupTableRows> lookup_rows;
    std::optional<std::vector<F>> domain_separator;
    std::optional<CommonCircuitData> expected_common_data;
    std::unordered_set<gates::GateRef> gate_set;
    // The memo of constants: one virtual target per canonical value.
    std::unordered_map<F, Target> constant_targets;
    // The reverse map. Constants are virtual targets, so it is a table indexed by the
    // virtual index holding the canonical value, kNotConstant for other targets.
    std::vector<uint64_t> target_constants;
    std::unordered_map<gadgets::BaseOperationKey, Target, gadgets::BaseOperationKeyHash> base_operation_memo;
    std::unordered_map<gadgets::ExtensionOperationKey, ExtensionTarget, gadgets::ExtensionOperationKeyHash>
        extension_operation_memo;
    std::unordered_map<gates::GateRef, gates::CurrentSlot> open_slots;
    uint64_t num_virtual_targets = 0;
  };

  // An empty builder for `config`. Stops with "FRI params fall short of target security"
  // when min(rate_bits·num_query_rounds + proof_of_work_bits, field bits) < security_bits.
  explicit CircuitBuilder(CircuitConfig config);

  CircuitBuilder(CircuitBuilder&&) = default;
  CircuitBuilder& operator=(CircuitBuilder&&) = default;

  const CircuitConfig& config() const { return s_.config; }
  const State& state() const { return s_; }
  // The whole state, for the build; the builder is spent afterwards.
  State into_state() && { return std::move(s_); }

  // Targets.
  Target add_virtual_target();
  std::vector<Target> add_virtual_targets(uint64_t n);
  ExtensionTarget add_virtual_extension_target();
  std::vector<ExtensionTarget> add_virtual_extension_targets(uint64_t n);
  // Four virtual targets as a digest; a cap of 2^cap_height such digests.
  hash::HashOutTarget add_virtual_hash();
  hash::MerkleCapTarget add_virtual_cap(uint64_t cap_height);
  // Four consecutive virtual targets, each registered as a public input in order.
  std::array<Target, 4> add_virtual_public_input_arr();
  // A virtual extension target whose two limbs are registered as public inputs, limb 0 first.
  ExtensionTarget add_virtual_public_input_extension();
  // The target's position in public_inputs is its public-input index in every proof.
  void add_public_input(Target target);
  uint64_t num_gates() const { return s_.rows.size(); }
  uint64_t num_virtual_targets() const { return s_.num_virtual_targets; }

  // Constants: one virtual target per canonical value, made on first request.
  Target constant(F c);
  std::vector<Target> constants(std::span<const F> cs);
  // The value of a registered constant target, or nothing.
  std::optional<F> target_as_constant(Target target) const;

  // Lifting into the extension. Each asks for the constants it needs in a fixed order, which
  // fixes the virtual indices of new constants.
  // (t, constant 0).
  ExtensionTarget convert_to_ext(Target t);
  // The constant 0 first (discarded), then the constants of c0 and c1.
  ExtensionTarget constant_extension(FE c);
  // The zero extension target (discarded), then constant_extension of e0 and of e1.
  ExtensionAlgebraTarget constant_ext_algebra(const ExtensionAlgebra& a);
  // (et, the zero extension target).
  ExtensionAlgebraTarget convert_to_ext_algebra(ExtensionTarget et);

  // Copy constraints. Both sides must be routable, otherwise the call stops with "Tried to
  // route a wire that isn't routable" (x is tested first).
  void connect(Target x, Target y);
  void connect_extension(ExtensionTarget x, ExtensionTarget y);

  // Appends an owned witness generator.
  void add_generator(iop::WitnessGeneratorRef generator) { s_.generators.push_back(std::move(generator)); }
  // Wraps a simple generator in its adapter and appends it.
  template <iop::SimpleGenerator G>
  void add_simple_generator(G generator) {
    add_generator(std::make_unique<iop::SimpleGeneratorAdapter<G>>(std::move(generator)));
  }

  // Contexts: the open-context text names every copy constraint made inside.
  void push_context(const std::string& name, platform::LogLevel level);
  void pop_context();

  // Appends a row of `gate` with `constants` (padded with zeros to the gate's num_constants)
  // and returns its row number. Stops when the gate needs more wires or constants than the
  // configuration has, or when more constants than the gate's are given.
  uint64_t add_gate(const gates::GateRef& gate, std::vector<F> constants);
  template <std::derived_from<gates::Gate> G>
  uint64_t add_gate(G gate, std::vector<F> constants) {
    return add_gate(gates::make_gate<G>(std::move(gate)), std::move(constants));
  }
  // Sets constant `constant_index` of row `row` (the build fills constant rows so).
  void set_row_constant(uint64_t row, uint64_t constant_index, F value);

  // The (row, operation) of a free operation slot of `gate` opened under `key`, opening a new
  // row with `constants` when none is free. A row is closed once its last operation is taken.
  std::pair<uint64_t, uint64_t> take_open_slot(const gates::GateRef& gate, const std::vector<F>& key,
                                               std::span<const F> constants);

  // Lookup tables: registers a table under the next table number and returns the number (an
  // empty table stops with "Empty LUTs are not supported."); records that `output` is the
  // table's output for `input`, a lookup that the build places in a lookup row.
  uint64_t add_lookup_table(std::vector<gates::LookupEntry> entries);
  void add_lookup(uint64_t table, Target input, Target output);

  // State that gadgets and the build extend.
  auto& base_operation_memo() { return s_.base_operation_memo; }
  auto& extension_operation_memo() { return s_.extension_operation_memo; }
  std::vector<gates::LookupTable>& luts() { return s_.luts; }
  std::vector<LookupPairs>& lookup_pairs_by_table() { return s_.lookup_pairs_by_table; }
  std::vector<LookupTableRows>& lookup_rows() { return s_.lookup_rows; }
  void set_domain_separator(std::vector<F> separator) { s_.domain_separator = std::move(separator); }
  void set_expected_common_data(CommonCircuitData common) { s_.expected_common_data = std::move(common); }
  void set_verifier_data_input(VerifierCircuitTarget target) { s_.verifier_data_input = std::move(target); }

 private:
  void check_routable(Target t) const;
  void refresh_context_name();

  State s_;
  std::shared_ptr<const std::string> context_name_;  // s_.context_tree's open stack
};

// A named context for the lifetime of the scope: pushed on construction, popped on
// destruction, so that the rows added inside are counted under `name`.
class ContextScope {
 public:
  ContextScope(CircuitBuilder& builder, const std::string& name,
               platform::LogLevel level = platform::LogLevel::kDebug)
      : builder_(builder) {
    builder_.push_context(name, level);
  }
  ~ContextScope() { builder_.pop_context(); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  CircuitBuilder& builder_;
};

// A gate identifier as a quoted string, with quotes, backslashes and control characters
// escaped: how the add_gate stops name a gate.
std::string quoted(const std::string& text);

}  // namespace snark::plonk
