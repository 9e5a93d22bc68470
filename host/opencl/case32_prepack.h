// Host prepacking of A and B^T into the kernel's panel and coalesced layouts, the
// sign flip of A and the compensation vectors that undo it. Each routine resizes
// and zero-fills its caller-owned output, then fills it on the OpenMP team; the
// tile constants are read at call time and must not change during a call.
#pragma once

#include <cstdint>
#include <vector>

namespace case32 {

// One kMR x kKR panel of A (kPanelA bytes): k-group, then row, then 4 bytes.
void pack_a_panel(const int8_t* a, int row0, int k0, int stride, uint8_t* out, bool flip);
// One kNR x kKR panel of B^T (kPanelB bytes).
void pack_b_panel(const int8_t* bt, int row0, int k0, int stride, uint8_t* out);

void prepack_a_all(const int8_t* a, int m, int k, int kb, bool flip, std::vector<uint8_t>& out);
void prepack_b_all(const int8_t* bt, int n, int k, int kb, int n_strips,
                   std::vector<uint8_t>& out);
void prepack_a_coalesced(const int8_t* a, int m, int k, int kb, int macro_rows, bool flip,
                         std::vector<uint8_t>& out);
void prepack_b_coalesced(const int8_t* bt, int n, int k, int kb, int macro_cols,
                         std::vector<uint8_t>& out);

// comp[j] = -128 * sum of row j of B^T (n values).
void compute_b_compensation(const int8_t* bt, int k, int n, std::vector<int32_t>& out);
// comp[s * n + j] = -128 * sum of B^T[j][s*len .. s*len+len).
void compute_b_compensation_milestones(const int8_t* bt, int k, int n, int milestones, int len,
                                       std::vector<int32_t>& out);

}  // namespace case32
