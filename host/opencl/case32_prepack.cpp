#include "host/opencl/case32_prepack.h"

#include <cstddef>
#include <cstring>

#include "host/opencl/case32_layout.h"

namespace case32 {

namespace {

constexpr int kGroup = 4;
constexpr uint8_t kFlipBit = 0x80;  // x - 128 mod 256: the unsigned byte is x + 128

void resize_zero(std::vector<uint8_t>& out, size_t bytes) {
  out.assign(bytes, 0);
}

void copy_group(const int8_t* src, uint8_t* dst, bool flip) {
  std::memcpy(dst, src, kGroup);
  if (flip)
    for (int e = 0; e < kGroup; ++e) dst[e] ^= kFlipBit;
}

void pack_panel(const int8_t* src, int rows, int row0, int k0, int stride, int kg_bytes,
                uint8_t* out, bool flip) {
  for (int g = 0; g < kKGroups; ++g)
    for (int r = 0; r < rows; ++r)
      copy_group(src + static_cast<size_t>(row0 + r) * stride + k0 + g * kGroup,
                 out + g * kg_bytes + r * kGroup, flip);
}

// Whole matrix in the panel layout: strip U of `rows` rows, k-block s at (U*kb+s)*panel.
void prepack_panels(const int8_t* src, int strips, int rows, int k, int kb, int panel,
                    int kg_bytes, bool flip, std::vector<uint8_t>& out) {
  resize_zero(out, static_cast<size_t>(strips) * kb * panel);
#pragma omp parallel for schedule(static)
  for (int u = 0; u < strips; ++u)
    for (int s = 0; s < kb; ++s)
      pack_panel(src, rows, u * rows, s * kKR, k, kg_bytes,
                 out.data() + (static_cast<size_t>(u) * kb + s) * panel, flip);
}

// Coalesced layout: for each macro block of `edge` rows and each k-group, the 4 bytes of
// every row of the block in row order.
void prepack_coalesced(const int8_t* src, int blocks, int edge, int k, bool flip,
                       std::vector<uint8_t>& out) {
  resize_zero(out, static_cast<size_t>(blocks) * edge * k);
  const int groups = k / kGroup;
#pragma omp parallel for schedule(static)
  for (int i = 0; i < blocks; ++i) {
    uint8_t* block = out.data() + static_cast<size_t>(i) * edge * k;
    for (int r = 0; r < edge; ++r) {
      const int8_t* row = src + (static_cast<size_t>(i) * edge + r) * k;
      for (int g = 0; g < groups; ++g)
        copy_group(row + g * kGroup, block + (static_cast<size_t>(g) * edge + r) * kGroup, flip);
    }
  }
}

int32_t compensation(const int8_t* row, int len) {
  int32_t sum = 0;
  for (int t = 0; t < len; ++t) sum += row[t];
  return static_cast<int32_t>(0u - static_cast<uint32_t>(sum) * 128u);  // wraps like int32
}

}  // namespace

void pack_a_panel(const int8_t* a, int row0, int k0, int stride, uint8_t* out, bool flip) {
  std::memset(out, 0, static_cast<size_t>(kPanelA));
  pack_panel(a, kMR, row0, k0, stride, kKgBytesA, out, flip);
}

void pack_b_panel(const int8_t* bt, int row0, int k0, int stride, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(kPanelB));
  pack_panel(bt, kNR, row0, k0, stride, kKgSliceB, out, false);
}

void prepack_a_all(const int8_t* a, int m, int k, int kb, bool flip, std::vector<uint8_t>& out) {
  prepack_panels(a, m / kMR, kMR, k, kb, kPanelA, kKgBytesA, flip, out);
}

void prepack_b_all(const int8_t* bt, int /*n*/, int k, int kb, int n_strips,
                   std::vector<uint8_t>& out) {
  prepack_panels(bt, n_strips, kNR, k, kb, kPanelB, kKgSliceB, false, out);
}

void prepack_a_coalesced(const int8_t* a, int /*m*/, int k, int /*kb*/, int macro_rows, bool flip,
                         std::vector<uint8_t>& out) {
  prepack_coalesced(a, macro_rows, kMacroM, k, flip, out);
}

void prepack_b_coalesced(const int8_t* bt, int /*n*/, int k, int /*kb*/, int macro_cols,
                         std::vector<uint8_t>& out) {
  prepack_coalesced(bt, macro_cols, kMacroN, k, false, out);
}

void compute_b_compensation(const int8_t* bt, int k, int n, std::vector<int32_t>& out) {
  out.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
#pragma omp parallel for schedule(static)
  for (int j = 0; j < n; ++j) out[j] = compensation(bt + static_cast<size_t>(j) * k, k);
}

void compute_b_compensation_milestones(const int8_t* bt, int k, int n, int milestones, int len,
                                       std::vector<int32_t>& out) {
  out.assign(static_cast<size_t>(n > 0 && milestones > 0 ? n * milestones : 0), 0);
#pragma omp parallel for schedule(static)
  for (int s = 0; s < milestones; ++s)
    for (int j = 0; j < n; ++j)
      out[static_cast<size_t>(s) * n + j] =
          compensation(bt + static_cast<size_t>(j) * k + static_cast<size_t>(s) * len, len);
}

}  // namespace case32
