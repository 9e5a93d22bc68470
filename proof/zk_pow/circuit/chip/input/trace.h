// The input chip's filler: one 64-bit word of private data per row, as eight signed
// bytes (matrix rows only) and eight unsigned bytes (every input source), beside the
// row's public noise split into its balanced base-129 digits and the two noisy words.
// Every read of a strip or an external entry is bounds-checked and stops with a message.
// Pure apart from the row it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/chip/blake3/logic_v1.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::chip::input {

inline constexpr size_t kWidth = 28;
inline constexpr size_t kNoiseBase = 129;
inline constexpr size_t kNoiseDigits = 8;

// The external data of the BLAKE3 program: message blocks and chaining values.
struct AuxData {
  std::vector<api::proof::Block64> external_msgs;
  std::vector<api::proof::Digest32> external_cvs;

  // The little-endian dword `dword` of external_cvs[index] (which) or external_msgs[index].
  uint64_t read_dword(bool which, uint64_t index, uint64_t dword) const;
};

// Writes the chip's columns of trace row `row`; the builder starts at its first column
// and ends after its 28 columns. The noise column must already hold its value. The
// records are either version's (the legacy ones have no routing rows).
template <class Round = pearl_program::BlakeRoundLogic>
void fill_row_trace(size_t row, utils::trace_utils::RowBuilder& builder, const pearl_noise::MMSlice& strips,
                    const AuxData& aux, std::span<const std::type_identity_t<Round>> records);

extern template void fill_row_trace<pearl_program::BlakeRoundLogic>(size_t, utils::trace_utils::RowBuilder&,
                                                                    const pearl_noise::MMSlice&, const AuxData&,
                                                                    std::span<const pearl_program::BlakeRoundLogic>);
extern template void fill_row_trace<blake3::logic_v1::BlakeRoundLogic>(size_t, utils::trace_utils::RowBuilder&,
                                                                      const pearl_noise::MMSlice&, const AuxData&,
                                                                      std::span<const blake3::logic_v1::BlakeRoundLogic>);

}  // namespace zk_pow::circuit::chip::input
