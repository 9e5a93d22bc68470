/*
 * Expands the packed control word, and the matrix-id word where the layout has one, into bit and
 * limb columns, writing strictly from left to right through the builder's position.
 */
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"

#include "proof/zk_pow/circuit/pearl_layout_v1.h"

namespace zk_pow::circuit::chip::control_and_matid_packed {

template <class Layout>
void fill_control_row(utils::trace_utils::RowBuilder& builder) {
  constexpr size_t kBits = Layout::kControlBitCount;
  const size_t first = builder.pos;
  const uint64_t w = builder.read(first).to_canonical_u64();
  builder.pos = first + 1;
  for (size_t i = 0; i < kBits; ++i) builder.dump_u64((w >> i) & 1);
  // The bits above the control bits form the address. An address of 8195 gives limbs 3 and 1,
  // since 8195 = 3 + 1 * 8192.
  const uint64_t address = static_cast<uint32_t>(w >> kBits);
  builder.dump_u64(address & kLimbMask);
  builder.dump_u64((address >> kLimbBits) & kLimbMask);
  builder.dump_u64(address & kIdMask);
  if constexpr (Layout::kHasMatId) {
    const uint64_t m = builder.read(builder.pos).to_canonical_u64();
    // The id word is already in the row, so it is stepped over, not rewritten.
    builder.skip();
    for (size_t i = 0; i < kMatIdLimbs; ++i) builder.dump_u64((m >> (kLimbBits * i)) & kLimbMask);
  }
}

template void fill_control_row<pearl_layout::PearlLayout>(utils::trace_utils::RowBuilder&);
template void fill_control_row<pearl_layout_v1::PearlLayout>(utils::trace_utils::RowBuilder&);

}  // namespace zk_pow::circuit::chip::control_and_matid_packed
