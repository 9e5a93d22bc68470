/*
 * Proves lookups into lists: each copy checks that a claimed element equals the list item at an
 * access index. The index is split into bit wires, and the bits fold the list in half step by step
 * until one item is left. One template produces the constraints for both native evaluators; the
 * circuit form repeats the same steps with builder operations and must keep their order and signs.
 * Each copy has its own generator, which fills the claimed element and the bits from the index and
 * the list. Wires left over can carry gate constants, constrained after all copies.
 */
#include "proof/snark/snark/gates/random_access.h"

#include <algorithm>
#include <array>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gates/gate_fit.h"
#include "proof/snark/snark/gates/gate_id_text.h"
#include "proof/snark/snark/gates/util.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/plonk/vars.h"

namespace snark::gates {
namespace {

// Lists up to this many items are folded on the stack; longer ones on the heap.
constexpr size_t kInlineFoldItems = 64;

// A scratch list of n items, on the stack when n is small.
template <class T>
class FoldBuffer {
 public:
  explicit FoldBuffer(size_t n) : size_(n) {
    // The heap is used from 65 items on; data() tests the same threshold, so the two must change
    // together.
    if (n > kInlineFoldItems) heap_.resize(n);
  }
  T* data() { return size_ > kInlineFoldItems ? heap_.data() : inline_.data(); }

 private:
  size_t size_;
  std::array<T, kInlineFoldItems> inline_{};
  std::vector<T> heap_;
};

// The constraints over any field in order, read through `wire(column)` and
// `constant(index)` and handed to `emit(value)`.
template <class T, class Wire, class Constant, class Emit>
void random_access_constraints(const RandomAccessGate& gate, Wire&& wire, Constant&& constant, Emit&& emit) {
  // Per copy the order is one constraint for each bit, then the index, then the claimed element.
  const uint64_t bits = gate.bits();
  const uint64_t items = gate.vec_size();
  FoldBuffer<T> buffer(items);
  T* list = buffer.data();
  for (uint64_t copy = 0; copy < gate.num_copies(); ++copy) {
    for (uint64_t i = 0; i < bits; ++i) {
      const T b = wire(gate.wire_bit(i, copy));
      // In a field this product is zero only for 0 and 1, which the index sum and the fold both
      // rely on.
      emit(b * (b - T::ONE));
    }
    T reconstructed = T::ZERO;
    // Horner's rule from the highest bit down: bits 1, 0, 1 at i = 0, 1, 2 give 1, then 2, then 5.
    // Testing before the decrement lets the unsigned counter stop at zero, and with no bits the
    // sum stays zero.
    for (uint64_t i = bits; i-- > 0;) reconstructed = reconstructed.doubled() + wire(gate.wire_bit(i, copy));
    emit(reconstructed - wire(gate.wire_access_index(copy)));

    // Reloaded for each copy because the fold overwrites the list.
    for (uint64_t j = 0; j < items; ++j) list[j] = wire(gate.wire_list_item(j, copy));
    uint64_t len = items;
    for (uint64_t i = 0; i < bits; ++i) {
      const T b = wire(gate.wire_bit(i, copy));
      len /= 2;
      // Bit i chooses between neighbours, lowest bit first. For index 5 of 8 items, bit 0 = 1
      // keeps items 1, 3, 5, 7, bit 1 = 0 keeps 1 and 5, and bit 2 = 1 keeps 5. Folding in place
      // works because slot m is written only after slots 2m and 2m + 1 are read, and later steps
      // read higher slots.
      for (uint64_t m = 0; m < len; ++m) list[m] = list[2 * m] + b * (list[2 * m + 1] - list[2 * m]);
    }
    emit(list[0] - wire(gate.wire_claimed_element(copy)));
  }
  for (uint64_t i = 0; i < gate.num_extra_constants(); ++i) emit(constant(i) - wire(gate.wire_extra_constant(i)));
}

}  // namespace

RandomAccessGate::RandomAccessGate(uint64_t bits, uint64_t num_copies, uint64_t num_extra_constants)
    : bits_(bits),
      num_copies_(num_copies),
      num_extra_constants_(num_extra_constants) {
  // A shift of a 64-bit one by 64 or more is undefined, so larger sizes stop here.
  platform::assert_that(bits < kRandomAccessBitsLimit, "bits < 64");
}

std::string RandomAccessGate::debug_form() const {
  return with_degree_suffix(GateDebugForm(id_text::kRandomAccessGate)
                                .field(id_text::kBits, bits_)
                                .field(id_text::kNumCopies, num_copies_)
                                .field(id_text::kNumExtraConstants, num_extra_constants_)
                                .phantom()
                                .text());
}

RandomAccessGate RandomAccessGate::new_from_config(const plonk::CircuitConfig& config, uint64_t bits) {
  // Checked here as well because the shift below runs before the constructor can test the value.
  platform::assert_that(bits < kRandomAccessBitsLimit, "bits < 64");
  // A copy routes its 2^bits items, the access index and the claimed element; its bit wires count
  // towards the total width but not the routed wires. With 4 bits, 135 wires and 80 routed wires,
  // this gives min(135 / 22, 80 / 18) = 4 copies.
  const uint64_t per_copy = (uint64_t{1} << bits) + 2;
  const uint64_t num_copies = std::min(config.num_wires / (per_copy + bits), config.num_routed_wires / per_copy);
  // Cannot wrap, since the copies were limited by the same quotient. In the example above 80 - 72
  // = 8 routed wires remain, and the extra constants take as many of them as the configuration has
  // constants.
  const uint64_t routed_left = config.num_routed_wires - per_copy * num_copies;
  return RandomAccessGate(bits, num_copies, std::min(config.num_constants, routed_left));
}

::snark::util::serialization::IoResult<RandomAccessGate> RandomAccessGate::deserialize(
    ::snark::util::serialization::Buffer& src, const plonk::CommonCircuitData& common) {
  LX_TRY_ASSIGN(const uint64_t bits, src.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_copies, src.read_usize());
  LX_TRY_ASSIGN(const uint64_t num_extra_constants, src.read_usize());
  // Oversized input becomes a read error here instead of reaching the constructor's assertion, and
  // the bit limit has to be tested before the shift below.
  if (bits >= kRandomAccessBitsLimit || num_extra_constants > common.config.num_constants) {
    return ::snark::util::serialization::IoError();
  }
  // The row's width, num_copies·(2^bits + 2 + bits) + num_extra_constants, must fit the
  // configuration (and so 64 bits).
  const unsigned __int128 per_copy = (static_cast<unsigned __int128>(1) << bits) + 2 + bits;
  const unsigned __int128 width = per_copy * num_copies + num_extra_constants;
  if (width > common.config.num_wires) return ::snark::util::serialization::IoError();
  return RandomAccessGate(bits, num_copies, num_extra_constants);
}

platform::Status RandomAccessGate::check_fit(const plonk::CircuitConfig& config, uint64_t) const {
  LX_TRY_STATUS(check_sizes_within(*this, {num_copies_, num_extra_constants_}, config.num_wires));
  // Tighter than the constructor's limit: a gate of 33 to 63 bits can be built but is refused
  // here.
  if (bits_ > kMaxReadRandomAccessBits) return refuse_common_data("has a random-access gate of more than 32 bits");
  // One copy alone must fit, so that the copies' product cannot wrap.
  if (num_copies_ > 0 && wires_per_copy() + bits_ > config.num_wires) return refuse_sized_beyond_wires(*this);
  return platform::ok_status();
}

std::vector<FE> RandomAccessGate::eval_unfiltered(const plonk::EvaluationVars& vars) const {
  std::vector<FE> constraints;
  constraints.reserve(num_constraints());
  random_access_constraints<FE>(
      *this, [&](uint64_t column) { return vars.local_wire(column); },
      [&](uint64_t i) { return vars.local_constant(i); }, [&](FE value) { constraints.push_back(value); });
  return constraints;
}

void RandomAccessGate::eval_unfiltered_base_packed(const plonk::EvaluationVarsBase& vars,
                                                   util::StridedConstraintConsumer& yield) const {
  random_access_constraints<F>(
      *this, [&](uint64_t column) { return vars.local_wires[column]; },
      [&](uint64_t i) { return vars.local_constants[i]; }, [&](F value) { yield.one(value); });
}

// Mirrors random_access_constraints step by step. Each arithmetic_extension call yields c0·x·y +
// c1·z for its arguments in order, so differences use a factor of one and a negated last term.
std::vector<ExtensionTarget> RandomAccessGate::eval_unfiltered_circuit(plonk::CircuitBuilder& builder,
                                                                       const plonk::EvaluationTargets& vars) const {
  const ExtensionTarget zero = builder.constant_extension(FE::ZERO);
  const ExtensionTarget one = builder.constant_extension(FE::ONE);
  const ExtensionTarget two = builder.constant_extension(FE::TWO);
  const F neg_one = F::NEG_ONE;

  std::vector<ExtensionTarget> constraints;
  constraints.reserve(num_constraints());
  std::vector<ExtensionTarget> list(vec_size());
  for (uint64_t copy = 0; copy < num_copies_; ++copy) {
    std::vector<ExtensionTarget> bit_targets(bits_);
    for (uint64_t i = 0; i < bits_; ++i) {
      const ExtensionTarget b = vars.local_wire(wire_bit(i, copy));
      bit_targets[i] = b;
      // b·b - b, the same value as b·(b - 1).
      constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, neg_one, b, b, b));
    }
    ExtensionTarget reconstructed = zero;
    for (uint64_t i = bits_; i-- > 0;) {
      // Doubles the running sum and adds the next lower bit.
      reconstructed = gadgets::arithmetic_extension(builder, F::ONE, F::ONE, reconstructed, two, bit_targets[i]);
    }
    constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, neg_one, one, reconstructed,
                                                        vars.local_wire(wire_access_index(copy))));

    for (uint64_t j = 0; j < vec_size(); ++j) list[j] = vars.local_wire(wire_list_item(j, copy));
    uint64_t len = vec_size();
    for (uint64_t i = 0; i < bits_; ++i) {
      const ExtensionTarget b = bit_targets[i];
      len /= 2;
      for (uint64_t m = 0; m < len; ++m) {
        // Both neighbours are copied out first, because for m = 0 the result replaces the first of
        // them.
        const ExtensionTarget x = list[2 * m], y = list[2 * m + 1];
        // Two operations make one selection: t = b·x - x, then b·y - t = x + b·(y - x). With b =
        // 0, t is -x and the result is x; with b = 1, t is 0 and the result is y.
        const ExtensionTarget t = gadgets::arithmetic_extension(builder, F::ONE, neg_one, b, x, x);
        list[m] = gadgets::arithmetic_extension(builder, F::ONE, neg_one, b, y, t);
      }
    }
    constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, neg_one, one, list[0],
                                                        vars.local_wire(wire_claimed_element(copy))));
  }
  for (uint64_t i = 0; i < num_extra_constants_; ++i) {
    constraints.push_back(gadgets::arithmetic_extension(builder, F::ONE, neg_one, one, vars.local_constant(i),
                                                        vars.local_wire(wire_extra_constant(i))));
  }
  return constraints;
}

// One generator for each copy, so a copy can be filled without waiting for the inputs of the
// others.
std::vector<WitnessGeneratorRef> RandomAccessGate::generators(uint64_t row, std::span<const F>) const {
  std::vector<WitnessGeneratorRef> gens;
  gens.reserve(num_copies_);
  for (uint64_t copy = 0; copy < num_copies_; ++copy) {
    gens.push_back(
        std::make_unique<iop::SimpleGeneratorAdapter<RandomAccessGenerator>>(RandomAccessGenerator{row, *this, copy}));
  }
  return gens;
}

std::vector<ConstantWire> RandomAccessGate::extra_constant_wires() const {
  std::vector<ConstantWire> pairs;
  pairs.reserve(num_extra_constants_);
  // Pairs constant i with the wire that the last group of constraints compares it to.
  for (uint64_t i = 0; i < num_extra_constants_; ++i) pairs.emplace_back(i, wire_extra_constant(i));
  return pairs;
}

std::string RandomAccessGenerator::debug_text() const {
  return "RandomAccessGenerator { row: " + std::to_string(row) + ", gate: " + gate.id() +
         ", copy: " + std::to_string(copy) + " }";
}

// The whole list is needed because the index that selects the item is known only at run time. The
// bits and the claimed element are outputs, so they are left out.
std::vector<iop::Target> RandomAccessGenerator::dependencies() const {
  std::vector<iop::Target> deps;
  deps.reserve(gate.vec_size() + 1);
  deps.push_back(iop::Target::wire(row, gate.wire_access_index(copy)));
  for (uint64_t j = 0; j < gate.vec_size(); ++j) deps.push_back(iop::Target::wire(row, gate.wire_list_item(j, copy)));
  return deps;
}

platform::Status RandomAccessGenerator::run_once(const iop::PartitionWitness& witness, iop::GeneratedValues& out) const {
  const uint64_t index = witness.get_target(iop::Target::wire(row, gate.wire_access_index(copy))).to_canonical_u64();
  // An index past the list has no item to read, and its value would not fit in the bit wires, so
  // the run fails before setting anything.
  if (index >= gate.vec_size()) {
    return platform::Error("random access index " + std::to_string(index) + " is past the " +
                           std::to_string(gate.vec_size()) + " items of copy " + std::to_string(copy) + " in row " +
                           std::to_string(row));
  }
  const F element = witness.get_target(iop::Target::wire(row, gate.wire_list_item(index, copy)));
  LX_TRY_STATUS(out.set_target(iop::Target::wire(row, gate.wire_claimed_element(copy)), element));
  for (uint64_t i = 0; i < gate.bits(); ++i) {
    // Bit i carries weight 2^i, matching the reconstruction in the constraints: index 5 with 3
    // bits sets 1, 0, 1.
    LX_TRY_STATUS(out.set_target(iop::Target::wire(row, gate.wire_bit(i, copy)), F::from_bool((index >> i) & 1)));
  }
  return platform::ok_status();
}

platform::Status RandomAccessGenerator::serialize(::snark::util::serialization::Write& dst,
                                                  const plonk::CommonCircuitData&) const {
  // Row and copy come first, then the gate's parameters in the order RandomAccessGate::deserialize
  // reads them.
  dst.write_usize(row);
  dst.write_usize(copy);
  dst.write_usize(gate.bits());
  dst.write_usize(gate.num_copies());
  dst.write_usize(gate.num_extra_constants());
  return platform::ok_status();
}

}  // namespace snark::gates
