// The pearl STARK: the AIR of one pearl share for the STARK framework. Its constants
// (1336 columns, 48 public inputs, constraint degree 3), the five preprocessed columns,
// the fifteen lookups (range and byte tables, the tile words and the linked chaining
// values as memory reads), and the constraints of the AIR composition for base and
// extension values. A PearlStark built for trace generation carries the share's
// PearlStarkConfig; the recursion uses one without: nothing here depends on it. Also the
// stage-0 STARK configuration. Values are read-only and shared between threads.
// PearlStarkOf is the same for any version's chip set and row program; the legacy
// STARK (zk_pow/v1/circuit/pearl_stark.h) is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/air_instances.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "proof/snark/stark/lookup.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_air.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/pearl_stark_config.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"

// The circuit types named by eval_ext_circuit, which is defined with the circuit forms
// (pearl_stark_circuit.cpp): the native stark includes none of them.
namespace snark::iop {
struct ExtensionTarget;
}  // namespace snark::iop
namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk
namespace stark::constraint_consumer {
class RecursiveConstraintConsumer;
}  // namespace stark::constraint_consumer

namespace zk_pow::circuit::pearl_stark {

using Layout = pearl_layout::PearlLayout;

// The scale of a memory-read column: value + 2^34·address, with values below 2^34.
inline constexpr uint64_t kAddressScale = Layout::kMemoryScale;
inline constexpr size_t kNumLookups = 15;
inline constexpr size_t kConstraintDegree = 3;

// The fifteen lookups of a layout: the range tables (input bytes; the 13-bit limbs of
// the address, the matmul ids and, in the current layout, the matrix ids; input values
// and noise digits; tile entries), the byte pairs where matrix words are absorbed, the
// two halves of the tile words read at their dword addresses where a tile is multiplied
// (sharing one multiplicity column), and the eight linked-CV words read at the row they
// name (sharing another).
template <class L>
std::vector<stark::lookup::Lookup> pearl_lookups();

// A version's pearl STARK: the constants of its layout, its preprocessed columns and
// lookups, and the constraints of its chip set for base and extension values (and, through
// pearl_stark_circuit.h, circuit targets). Rules is the version's row-program rules,
// which fix its configuration type.
template <class Chips, class Rules>
struct PearlStarkOf {
  using StarkLayout = typename Chips::Layout;
  using Config = PearlStarkConfigOf<Rules>;
  static constexpr size_t COLUMNS = StarkLayout::kNumColumns;
  static constexpr size_t PUBLIC_INPUTS = StarkLayout::kNumPublicInputs;
  static constexpr size_t CONSTRAINT_DEGREE = kConstraintDegree;

  // Present for trace generation only.
  std::shared_ptr<const Config> config;
  Chips chips{};

  // The stark of a share: its parameters compiled and laid out (the compiler's and
  // structure_proof's errors).
  template <class Params>
  static platform::Result<PearlStarkOf> create(const Params& params) {
    LX_TRY_ASSIGN(Config built, Config::create(params));
    PearlStarkOf stark;
    stark.config = std::make_shared<const Config>(std::move(built));
    return stark;
  }

  // The fifteen lookups, built anew on every call.
  std::vector<stark::lookup::Lookup> lookups() const { return pearl_lookups<StarkLayout>(); }
  static std::vector<uint64_t> preprocessed_indices() {
    return std::vector<uint64_t>(StarkLayout::kPreprocessed.begin(), StarkLayout::kPreprocessed.end());
  }

  template <class P>
  void eval_packed_generic(const stark::StarkFrame<P, P, COLUMNS, PUBLIC_INPUTS>& frame,
                           stark::constraint_consumer::ConstraintConsumer<P>& consumer) const {
    utils::native_evaluator::NativeEvaluator<P> e(consumer);
    pearl_air::eval_frame(chips, frame, e);
  }

  // The same constraints as gates of recursion circuit 1, through the symbolic evaluator
  // (defined in pearl_stark_circuit.h).
  void eval_ext_circuit(
      snark::plonk::CircuitBuilder& builder,
      const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, COLUMNS, PUBLIC_INPUTS>& frame,
      stark::constraint_consumer::RecursiveConstraintConsumer& consumer) const;
};

using PearlStark = PearlStarkOf<pearl_air::PearlChips, pearl_program::ProgramRules>;

// col(value) + scale·col(index) + scale·offset: a value read at an address.
stark::lookup::Column indexed_column(size_t value, size_t index, uint64_t scale, uint64_t offset);

// The stage-0 configuration: 120 bits, 3 challenges, FRI at the given rate and
// proof-of-work bits with cap height 5, ConstantArityBits(4, 7) and ceil((120 − pow)/rate)
// query rounds, and the given preprocessed columns.
stark::StarkConfig stark_config_with(uint64_t rate_bits, uint64_t pow_bits, std::vector<uint64_t> preprocessed);
// The same with the current version's five preprocessed columns.
stark::StarkConfig stark_config(uint64_t rate_bits, uint64_t pow_bits);

}  // namespace zk_pow::circuit::pearl_stark

static_assert(stark::Stark<zk_pow::circuit::pearl_stark::PearlStark>);
LX_STARK_AIR_INSTANCES(extern, zk_pow::circuit::pearl_stark::PearlStark);
