// The pearl STARK: the AIR of one pearl share for the STARK framework. Its constants
// (1336 columns, 48 public inputs, constraint degree 3), the five preprocessed columns,
// the fifteen lookups (range and byte tables, the tile words and the linked chaining
// values as memory reads), and the constraints of the AIR composition for base and
// extension values. A PearlStark built for trace generation carries the share's
// PearlStarkConfig; the recursion uses one without: nothing here depends on it. Also the
// stage-0 STARK configuration. Values are read-only and shared between threads.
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

// The fifteen lookups of a layout: the range tables (input bytes; the 13-bit limbs of
// the address, the matmul ids and, in the current layout, the matrix ids; input values
// and noise digits; tile entries), the byte pairs where matrix words are absorbed, the
// two halves of the tile words read at their dword addresses where a tile is multiplied
// (sharing one multiplicity column), and the eight linked-CV words read at the row they
// name (sharing another).
template <class L>
std::vector<stark::lookup::Lookup> pearl_lookups();

struct PearlStark {
  static constexpr size_t COLUMNS = Layout::kNumColumns;
  static constexpr size_t PUBLIC_INPUTS = Layout::kNumPublicInputs;
  static constexpr size_t CONSTRAINT_DEGREE = 3;

  // Present for trace generation only.
  std::shared_ptr<const PearlStarkConfig> config;
  pearl_air::PearlChips chips{};

  // The stark of a share: its parameters compiled and laid out (structure_proof's errors).
  static platform::Result<PearlStark> create(const api::proof::PublicProofParams& params);

  // The fifteen lookups, built anew on every call.
  std::vector<stark::lookup::Lookup> lookups() const;
  static std::vector<uint64_t> preprocessed_indices();

  template <class P>
  void eval_packed_generic(const stark::StarkFrame<P, P, COLUMNS, PUBLIC_INPUTS>& frame,
                           stark::constraint_consumer::ConstraintConsumer<P>& consumer) const {
    utils::native_evaluator::NativeEvaluator<P> e(consumer);
    pearl_air::eval_frame<Layout>(chips, frame, e);
  }

  // The same constraints as gates of recursion circuit 1, through the symbolic evaluator.
  void eval_ext_circuit(
      snark::plonk::CircuitBuilder& builder,
      const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, COLUMNS, PUBLIC_INPUTS>& frame,
      stark::constraint_consumer::RecursiveConstraintConsumer& consumer) const;
};

// col(value) + scale·col(index) + scale·offset: a value read at an address.
stark::lookup::Column indexed_column(size_t value, size_t index, uint64_t scale, uint64_t offset);

// The stage-0 configuration: 120 bits, 3 challenges, FRI at the given rate and
// proof-of-work bits with cap height 5, ConstantArityBits(4, 7) and ceil((120 − pow)/rate)
// query rounds, and the five preprocessed columns.
stark::StarkConfig stark_config(uint64_t rate_bits, uint64_t pow_bits);

}  // namespace zk_pow::circuit::pearl_stark

static_assert(stark::Stark<zk_pow::circuit::pearl_stark::PearlStark>);
LX_STARK_AIR_INSTANCES(extern, zk_pow::circuit::pearl_stark::PearlStark);
