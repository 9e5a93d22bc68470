#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"

namespace zk_pow::circuit::chip::control_and_matid_packed {

void ControlAndMatIDPackedChip::fill_row_trace(size_t, utils::trace_utils::RowBuilder& builder) {
  const size_t first = builder.pos;
  const uint64_t w = builder.read(first).to_canonical_u64();
  builder.pos = first + 1;
  for (size_t i = 0; i < kControlBitCount; ++i) builder.dump_u64((w >> i) & 1);
  const uint64_t address = static_cast<uint32_t>(w >> kControlBitCount);
  builder.dump_u64(address & kLimbMask);
  builder.dump_u64((address >> kLimbBits) & kLimbMask);
  builder.dump_u64(address & kIdMask);
  const uint64_t m = builder.read(builder.pos).to_canonical_u64();
  builder.skip();
  for (size_t i = 0; i < 4; ++i) builder.dump_u64((m >> (kLimbBits * i)) & kLimbMask);
}

}  // namespace zk_pow::circuit::chip::control_and_matid_packed
