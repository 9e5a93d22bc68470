// The gate interface: the abstract Gate that every gate type implements, the shared
// handle GateRef, the row record GateInstance, the open-slot table CurrentSlot, and the
// one renderer of the debug forms from which gate ids are built. Gates are immutable once
// built (the id, a pure function of the parameters, is rendered once on first use under a
// once-flag), so one gate may be evaluated from many threads at once; GateRef copies may
// cross threads (the count is atomic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/generator.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
class CircuitBuilder;
struct CommonCircuitData;
struct EvaluationVars;
struct EvaluationVarsBase;
struct EvaluationVarsBaseBatch;
struct EvaluationTargets;
}  // namespace snark::plonk

namespace snark::gates::util {
class StridedConstraintConsumer;
}  // namespace snark::gates::util

namespace snark::gates {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using iop::ExtensionTarget;
using iop::WitnessGeneratorRef;

// The concrete type of a gate, for callers that must tell the types apart by value. The
// serializer and the checks of read data find a gate's type through the gate registry
// (gate_registry.h) instead.
enum class GateKind {
  kArithmetic,
  kArithmeticExtension,
  kBaseSum,
  kConstant,
  kCosetInterpolation,
  kExponentiation,
  kLookup,
  kLookupTable,
  kMulExtension,
  kNoop,
  kPoseidon,
  kPoseidonMds,
  kPublicInput,
  kRandomAccess,
  kReducingExtension,
  kReducing,
};

// The selector values a filtered evaluation needs for one gate of a circuit.
struct FilterParams {
  uint64_t gate_index = 0;            // position in the sorted gate list, the gate's selector value
  uint64_t selector_index = 0;        // the selector polynomial (constant column) that filters it
  ::snark::util::IndexRange group_range;  // the gate positions sharing that selector
  uint64_t num_selectors = 0;         // selector polynomials of the circuit
  uint64_t num_lookup_selectors = 0;  // lookup selector polynomials after them
};

// A (constant index, wire index) pair: the wire that must hold one of the row's constants.
using ConstantWire = std::pair<uint64_t, uint64_t>;

class Gate {
 public:
  virtual ~Gate() = default;
  // Takes the id over when the original has rendered it; otherwise the copy renders its own.
  Gate(const Gate& other);
  Gate& operator=(const Gate&) = delete;

  // 1. The gate identifier, rendered once on first use; equality and hashing rest on it.
  const std::string& id() const {
    render_id();
    return id_;
  }
  size_t id_hash() const {
    render_id();
    return id_hash_;
  }

  // 2. Appends the gate's parameters (not its tag); IoError on failure.
  virtual platform::Status serialize(::snark::util::serialization::Write& dst,
                                     const plonk::CommonCircuitData& common) const = 0;

  // 3. One value per constraint at one extension point; zero on a satisfied row.
  virtual std::vector<FE> eval_unfiltered(const plonk::EvaluationVars& vars) const = 0;
  // 4. The same constraints over one base-field row, handed to the consumer in order.
  // Default (for gates without constraints): the row lifted into the extension is
  // evaluated with eval_unfiltered and nothing is handed over.
  virtual void eval_unfiltered_base_one(const plonk::EvaluationVarsBase& vars,
                                        util::StridedConstraintConsumer& yield) const;
  // 5. The constraints of every row of a batch, constraint-major (constraint j of row k at
  // j·batch size + k): num_constraints·batch size values. Default: eval_unfiltered_base_one
  // on every row, into a consumer with stride batch size and offset k; unwritten values
  // stay zero.
  virtual std::vector<F> eval_unfiltered_base_batch(const plonk::EvaluationVarsBaseBatch& vars) const;
  // 6. The constraints built as arithmetic in `builder`, one target per constraint.
  virtual std::vector<ExtensionTarget> eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                               const plonk::EvaluationTargets& vars) const = 0;
  // 7. Every constraint multiplied by the gate's filter (of the row's selector value at
  // filter.selector_index), evaluated on the row without its selector and lookup-selector
  // constants.
  virtual std::vector<FE> eval_filtered(const plonk::EvaluationVars& vars, const FilterParams& filter) const;
  // 8. The filtered batch evaluation, constraint-major: one filter per row, applied to
  // each constraint's chunk of batch size values.
  virtual std::vector<F> eval_filtered_base_batch(const plonk::EvaluationVarsBaseBatch& vars,
                                                  const FilterParams& filter) const;
  // 9. Adds filter·constraint i into entry i of `constraint_sums`, for the entries both
  // lists have. The filter is built first, also for gates without constraints.
  virtual void eval_filtered_circuit(plonk::CircuitBuilder& builder, const plonk::EvaluationTargets& vars,
                                     const FilterParams& filter,
                                     std::vector<ExtensionTarget>& constraint_sums) const;

  // 10. The generators that fill the wires of row `row` holding `local_constants`.
  virtual std::vector<WitnessGeneratorRef> generators(uint64_t row, std::span<const F> local_constants) const = 0;
  // 11. Wire columns a row uses, counted from column 0.
  virtual uint64_t num_wires() const = 0;
  // 12. Gate constants a row carries.
  virtual uint64_t num_constants() const = 0;
  // 13. The highest total degree of the constraints in the row's wires and constants.
  virtual uint64_t degree() const = 0;
  // 14. Constraints per row.
  virtual uint64_t num_constraints() const = 0;
  // 15. Independent operations a row holds. Default: the number of generators of row 0
  // with num_constants zero constants.
  virtual uint64_t num_ops() const;
  // 16. Wires that must hold the row's constants. Default: none.
  virtual std::vector<ConstantWire> extra_constant_wires() const { return {}; }
  // 17. The gate's concrete type.
  virtual GateKind as_any() const = 0;

 protected:
  // The id is the concrete type's debug_form(), rendered when first asked for: a circuit
  // read from bytes builds every gate, and most readers never look at the ids.
  Gate() = default;
  // A fixed id, known at construction (debug_form is then never called).
  explicit Gate(std::string id);

  // The gate's debug form (see GateDebugForm) from its parameters. The default stops: a
  // gate either overrides it or passes its id to the constructor.
  virtual std::string debug_form() const;

 private:
  // Renders the id unless it is ready; the test of a ready id is inline, since gates are
  // compared and hashed by id while circuits are built.
  void render_id() const {
    if (!id_ready_.load(std::memory_order_acquire)) render_id_once();
  }
  void render_id_once() const;

  mutable std::once_flag id_once_;
  mutable std::atomic<bool> id_ready_{false};
  mutable std::string id_;
  mutable size_t id_hash_ = 0;
};

// A shared, reference-counted handle to an immutable gate. Two handles are equal exactly
// when their gates' ids are equal byte for byte; a handle hashes as its id.
class GateRef {
 public:
  GateRef() = default;
  explicit GateRef(std::shared_ptr<const Gate> gate) : gate_(std::move(gate)) {}

  const Gate& operator*() const { return *gate_; }
  const Gate* operator->() const { return gate_.get(); }
  const Gate* get() const { return gate_.get(); }
  explicit operator bool() const { return gate_ != nullptr; }

  friend bool operator==(const GateRef& a, const GateRef& b) {
    return a.gate_ == b.gate_ || (a.gate_ && b.gate_ && a->id() == b->id());
  }

 private:
  std::shared_ptr<const Gate> gate_;
};

// The handle of a new gate of type G built from `args`.
template <class G, class... Args>
GateRef make_gate(Args&&... args) {
  return GateRef(std::make_shared<const G>(std::forward<Args>(args)...));
}

// The sort order of a circuit's gate list: degree ascending, then the id byte-wise (a
// prefix of a longer id comes first).
bool gate_order_less(const GateRef& a, const GateRef& b);

// One row of a circuit: its gate and its gate constants (exactly num_constants of them).
struct GateInstance {
  GateRef gate_handle;
  std::vector<F> row_constants;
};

// Hash of a list of field elements by canonical values (fixed, unseeded).
struct FieldListHash {
  size_t operator()(const std::vector<F>& xs) const noexcept;
};

// For one gate type, per key (the constants that decide which rows may share), the row
// that still has free operation slots and its next free operation index.
struct CurrentSlot {
  std::unordered_map<std::vector<F>, std::pair<uint64_t, uint64_t>, FieldListHash> current_slot;
  // The gate type's num_ops, taken once when the entry is made (gates are immutable).
  uint64_t num_ops = 0;
};

// The type-name text of the field marker in debug forms.
std::string phantom_marker_text();

// Renders a gate's debug form: "Type" alone, or "Type { name: value, ... }".
class GateDebugForm {
 public:
  explicit GateDebugForm(std::string_view type_name);

  GateDebugForm& field(std::string_view name, uint64_t value);
  // "[v0, v1, ...]" in canonical decimal.
  GateDebugForm& field(std::string_view name, std::span<const F> values);
  // "[b0, b1, ...]", one decimal entry per byte.
  GateDebugForm& bytes_field(std::string_view name, std::span<const uint8_t> bytes);
  // "_phantom: PhantomData<...>".
  GateDebugForm& phantom();

  std::string text() const { return has_fields_ ? text_ + " }" : text_; }

 private:
  void open_field(std::string_view name);

  // Room for the ids of most gates, so that the text grows at most once or twice.
  static constexpr size_t kReservedIdLength = 128;

  std::string text_;
  bool has_fields_ = false;
};

// The form of a gate whose only member is its field marker: "Type(PhantomData<...>)".
std::string marker_form(std::string_view type_name);
// id + "<D=2>" (the extension degree).
std::string with_degree_suffix(std::string id);
// id + "<WIDTH=12>" (the permutation width).
std::string with_width_suffix(std::string id);
// "[v0, v1, ...]" of canonical values in decimal.
std::string field_list_text(std::span<const F> values);

}  // namespace snark::gates

template <>
struct std::hash<snark::gates::GateRef> {
  size_t operator()(const snark::gates::GateRef& g) const noexcept { return g ? g->id_hash() : 0; }
};
