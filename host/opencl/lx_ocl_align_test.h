// Production-size check that the device preparation (random matrices, keyed
// roots, noise seeds, index pairs, fused noisy prepacks) matches the host
// references. Main thread only; it opens its own OpenCL context.
#pragma once

#include <cstddef>
#include <cstdint>

// Fixed inputs shared by the alignment test and the preparation profile.
inline constexpr uint64_t kLxOclTestSeed = 0x4C58505245503031ull;  // "LXPREP01"
inline constexpr uint8_t kLxOclTestKey[32] = {
    0x6c, 0x75, 0x6d, 0x69, 0x76, 0x65, 0x78, 0x2d, 0x61, 0x6c, 0x69,
    0x67, 0x6e, 0x2d, 0x74, 0x65, 0x73, 0x74, 0x2d, 0x6b, 0x65, 0x79,
    0x2d, 0x30, 0x30, 0x31, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

// 0 when every check passed, -1 at the first failure (reported on stderr).
int lx_opencl_run_alignment_tests(int device_index, int m, int n);

// Compares sampled k-blocks of a few macro blocks; 0 or -1 after the report.
int compare_prepack_samples(const char* label, const uint8_t* gpu,
                            const uint8_t* cpu, size_t size, int macro_rows,
                            int macro_cols, int k_blocks, bool is_a);

// 0 when equal; -1 after printing both digests.
int compare_digest(const char* label, const uint8_t gpu[32],
                   const uint8_t cpu[32]);
