// CPU definition of what the fused GEMM + XOR kernel computes: full products over the
// panel and coalesced layouts, the milestone XOR folds of every hash tile, and the
// tile's jackpot hash. Stateless and reentrant; the tile constants are read at call time.
#pragma once

#include <cstdint>
#include <vector>

namespace case32 {

constexpr int kJackpotWords = 16;

uint32_t xor_tile_host(const int32_t* values, int count);

// Fold table entry s * stride + r * (n / w) + c = XOR of hash tile (r, c) at milestone s.
void reference_milestone_tile_xor(const int8_t* a, const int8_t* bt, uint32_t* folds, int m, int n,
                                  int stride, int milestones, int milestone_len,
                                  uint64_t milestone_stride);

// The same over the coalesced packs, walked in the kernel's order.
void reference_macro_tile_xor_coalesced(const uint8_t* a, const uint8_t* bt, uint32_t* folds,
                                        int comp_stride, int kb, int unused0, int unused1,
                                        int macro_rows, int macro_cols, int hash_cols,
                                        uint64_t milestone_stride, const int32_t* milestone_comp,
                                        bool use_comp);

void reference_macro_gemm(const uint8_t* a, const uint8_t* bt, int32_t* c, int ldc, int kb,
                          int macro_rows, int macro_cols, bool add_comp, const int32_t* comp);
void reference_macro_gemm_coalesced(const uint8_t* a, const uint8_t* bt, int32_t* c, int ldc,
                                    int kb, int macro_rows, int macro_cols, bool add_comp,
                                    const int32_t* comp);

// Jackpot words of one tile from its 32 milestone folds: J[q] = F[q+16] ^ rotl13(F[q]).
void jackpot_words_from_folds(const uint32_t* folds, int milestones, uint32_t words[kJackpotWords]);
// Keyed BLAKE3 of the 64 little-endian word bytes.
void jackpot_hash(const uint32_t words[kJackpotWords], const uint8_t key[32], uint8_t out[32]);
// The hash, read as a 256-bit little-endian number, is at most the target words.
bool hash_meets_target(const uint8_t hash[32], const uint32_t target[8]);

}  // namespace case32
