// The device witness of one pearl hit: the blocks of A the proof opens, the
// sub-roots of all of A's blocks and its root, handed from the backend to the
// share queue. A record belongs to one thread at a time (its owner).
#pragma once

#include <cstdint>

constexpr int kShareWitnessMaxBlocks = 8;

// Allocated zero-filled by lx_share_witness_new;
// the three arrays are separate std::malloc allocations owned by the record, and
// lx_share_witness_free releases them and the record.
struct LxShareWitness {
  int32_t layout;
  uint8_t a_root[32];
  uint8_t* a_sub_roots;  // a_sub_root_count digests of 32 bytes, block order
  uint64_t a_sub_root_count;
  uint8_t* a_blocks;  // a_block_count blocks of 262144 bytes, back to back
  uint32_t a_block_indices[kShareWitnessMaxBlocks];
  uint64_t a_block_count;
  uint8_t bt_root[32];  // read only when bt_sub_root_count is not 0
  uint8_t* bt_sub_roots;
  uint64_t bt_sub_root_count;
};
LxShareWitness* lx_share_witness_new();
void lx_share_witness_free(LxShareWitness* w);
