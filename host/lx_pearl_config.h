// The host's 52-byte mining configurations, one per tile layout (k 4096, rank 128),
// hashed into the job key and passed to the proof library. Read-only constants.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPearlConfigBytes = 52;

extern const uint8_t PEARL_SCATTERED_CONFIG[kPearlConfigBytes];
extern const uint8_t PEARL_CONTIGUOUS_CONFIG[kPearlConfigBytes];
extern const uint8_t PEARL_CUTLASS_CONFIG[kPearlConfigBytes];
extern const uint8_t PEARL_CONTIGUOUS_8x8_CONFIG[kPearlConfigBytes];
extern const uint8_t PEARL_CONTIGUOUS_4x8_CONFIG[kPearlConfigBytes];
extern const uint8_t PEARL_CONTIGUOUS_16x16_CONFIG[kPearlConfigBytes];

// The configuration of a tile layout id: 1 contiguous 8x16, 2 CUTLASS-fused,
// 3 contiguous 8x8, 4 contiguous 4x8, 5 contiguous 16x16, any other id scattered.
const uint8_t* pearl_mining_config_for_layout(int layout);
