// Device preparation against the host references at production size.
#include "host/opencl/lx_ocl_align_test.h"

#include <CL/cl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"
#include "host/lx_util.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_prepack.h"
#include "host/opencl/lx_opencl_worker.h"
#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_ocl_prep.h"

namespace {

constexpr size_t kPairWords = 2 * kDotLength;
constexpr double kMiB = 1048576.0;
// Macro blocks whose first and last k-blocks are compared byte for byte.
constexpr int kSampleMacro[] = {0, 1, 17, 64, 256, 512};

void print_line(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

void print_hex(const uint8_t* bytes) {
  for (int i = 0; i < 32; ++i) std::fprintf(stderr, "%02x", bytes[i]);
}

std::unique_ptr<int8_t[]> alloc_host(size_t bytes) {
  return std::unique_ptr<int8_t[]>(new (std::nothrow) int8_t[bytes]);
}

int fail(const char* message) {
  std::fprintf(stderr, "%s", message);
  return -1;
}

// Steps after the device is open; the caller owns context and prep so they
// are destroyed after this returns, prep first.
int run_checks(OpenClContext& ctx, Vero33OclPrep& prep, int m, int n) {
  const int kb = kDotLength / case32::kKR;
  const int mb = m / case32::kMacroM;
  const int nb = n / case32::kMacroN;
  const size_t a_bytes = static_cast<size_t>(m) * kDotLength;
  const size_t b_bytes = static_cast<size_t>(n) * kDotLength;
  const size_t packed_a_size = static_cast<size_t>(case32::kMacroKbBlockA) * kb * mb;
  const size_t packed_b_size = static_cast<size_t>(case32::kMacroKbBlockB) * kb * nb;
  const uint8_t* key = kLxOclTestKey;

  if (!prep.init(&ctx, lx_ocl_kernel_dir(), true))
    return fail("[align-test-prod] prep init failed\n");
  if (!prep.ensure_buffers(m, n, kDotLength))
    return fail("[align-test-prod] ensure_buffers failed\n");

  OclPrepRunBuffers bufs;
  bufs.b_matrix = ctx.alloc_buffer(b_bytes, CL_MEM_READ_WRITE);
  bufs.packed_a = ctx.alloc_buffer(std::max<size_t>(packed_a_size, 1), CL_MEM_READ_WRITE);
  bufs.packed_b = ctx.alloc_buffer(std::max<size_t>(packed_b_size, 1), CL_MEM_READ_WRITE);
  if (!bufs.b_matrix.get() || !bufs.packed_a.get() || !bufs.packed_b.get())
    return fail("[align-test-prod] OOM device buffers\n");

  double t0 = lx_now_sec();
  if (!prep.align_gen_random(prep.a_sig.get(), kLxOclTestSeed, Vero33OclPrep::kStreamA,
                             static_cast<int>(a_bytes)) ||
      !prep.align_gen_random(bufs.b_matrix.get(), kLxOclTestSeed, Vero33OclPrep::kStreamSecond,
                             static_cast<int>(b_bytes)))
    return fail("[align-test-prod] random A,B gen failed\n");
  std::printf("[align-test-prod] random A,B gen %.1fs\n", lx_now_sec() - t0);
  std::fflush(stdout);

  uint8_t gpu_root_a[32], gpu_root_b[32];
  t0 = lx_now_sec();
  if (!prep.align_keyed_hash(prep.a_sig.get(), a_bytes, a_bytes, key, gpu_root_a) ||
      !prep.align_keyed_hash(bufs.b_matrix.get(), b_bytes, b_bytes, key, gpu_root_b))
    return fail("[align-test-prod] GPU keyed hash failed\n");
  std::printf("[align-test-prod] GPU keyed hash %.1fs\n", lx_now_sec() - t0);
  std::fflush(stdout);

  std::unique_ptr<int8_t[]> host_a = alloc_host(a_bytes);
  std::unique_ptr<int8_t[]> host_b = alloc_host(b_bytes);
  if (!host_a || !host_b) return fail("[align-test-prod] OOM host matrix buffers\n");

  std::printf("[align-test-prod] D2H A (%.1f MiB)...\n", a_bytes / kMiB);
  std::fflush(stdout);
  t0 = lx_now_sec();
  if (!prep.read_A_sig(host_a.get(), a_bytes) ||
      !ctx.read_buffer(bufs.b_matrix.get(), host_b.get(), b_bytes, 0))
    return fail("[align-test-prod] D2H failed\n");
  std::printf("[align-test-prod] D2H done %.1fs\n", lx_now_sec() - t0);
  std::fflush(stdout);

  uint8_t cpu_root_a[32], cpu_root_b[32];
  t0 = lx_now_sec();
  pearl_keyed_digest_int8(host_a.get(), a_bytes, key, cpu_root_a);
  pearl_keyed_digest_int8(host_b.get(), b_bytes, key, cpu_root_b);
  std::printf("[align-test-prod] CPU keyed digest %.1fs\n", lx_now_sec() - t0);
  std::fflush(stdout);
  if (compare_digest("hash_a", gpu_root_a, cpu_root_a) != 0) return -1;
  if (compare_digest("hash_b", gpu_root_b, cpu_root_b) != 0) return -1;
  print_line("[align-test-prod] GPU/CPU matrix hash OK");

  uint8_t gpu_b_seed[32], gpu_a_seed[32], cpu_b_seed[32], cpu_a_seed[32];
  pearl_derive_noise_seeds(key, gpu_root_a, gpu_root_b, m, n, 0, gpu_b_seed, gpu_a_seed);
  pearl_commitment_seeds(key, host_a.get(), host_b.get(), m, n, kDotLength, 0, cpu_b_seed,
                         cpu_a_seed);
  if (compare_digest("b_noise_seed", gpu_b_seed, cpu_b_seed) != 0) return -1;
  if (compare_digest("a_noise_seed", gpu_a_seed, cpu_a_seed) != 0) return -1;
  print_line("[align-test-prod] noise seeds OK");

  uint8_t gpu_hash[32], cpu_hash[32];
  if (!prep.align_run_get_random_hash(0, gpu_a_seed, Vero33OclPrep::kLabelA, 1, gpu_hash))
    return fail("[align-test-prod] GPU get_random_hash launch failed\n");
  pearl_get_random_hash(0, PEARL_SEED_LABEL_A, gpu_a_seed, 1, cpu_hash);
  if (std::memcmp(gpu_hash, cpu_hash, 32) != 0) {
    std::fprintf(stderr, "[align-test-prod] GPU get_random_hash(0) mismatch\n");
    compare_digest("perm_hash0", gpu_hash, cpu_hash);
    return -1;
  }
  print_line("[align-test-prod] GPU get_random_hash spot check OK");

  std::vector<uint32_t> gpu_pairs(kPairWords), cpu_pairs(kPairWords);
  if (!prep.align_build_perm_pairs(Vero33OclPrep::kLabelA, gpu_a_seed, kDotLength))
    return fail("[align-test-prod] GPU perm pairs build failed\n");
  if (!prep.align_read_perm_pairs(gpu_pairs.data(), kPairWords))
    return fail("[align-test-prod] read perm pairs failed\n");
  pearl_build_perm_pairs_a(gpu_a_seed, kDotLength, kNoiseRank, cpu_pairs.data());
  const auto diff = std::mismatch(gpu_pairs.begin(), gpu_pairs.end(), cpu_pairs.begin());
  if (diff.first != gpu_pairs.end()) {
    const size_t word = static_cast<size_t>(diff.first - gpu_pairs.begin());
    std::fprintf(stderr, "[align-test-prod] perm pairs A mismatch at word %zu (col %zu)\n",
                 word, word / 2);
    return -1;
  }
  print_line("[align-test-prod] perm pairs A OK");

  if (!prep.align_build_perm_pairs(Vero33OclPrep::kLabelB, gpu_b_seed, kDotLength))
    return fail("[align-test-prod] GPU perm pairs B build failed\n");
  if (!prep.align_read_perm_pairs(gpu_pairs.data(), kPairWords))
    return fail("[align-test-prod] read perm pairs B failed\n");
  pearl_build_perm_pairs_b(gpu_b_seed, kDotLength, kNoiseRank, cpu_pairs.data());
  if (gpu_pairs != cpu_pairs) return fail("[align-test-prod] perm pairs B mismatch\n");
  print_line("[align-test-prod] perm pairs B OK");

  // Fused B against host noise + host prepack; the host B matrix is reused
  // as the noisy B^T.
  if (!prep.prepare_job_b(bufs.packed_b.get(), gpu_b_seed, n, kDotLength, kb, nb))
    return fail("[align-test-prod] GPU fused prepack B failed\n");
  if (pearl_build_noisy_b(n, kDotLength, kNoiseRank, gpu_b_seed, nullptr, host_b.get()) != 0)
    return fail("[align-test-prod] CPU noisy B failed\n");
  std::vector<uint8_t> cpu_packed;
  case32::prepack_b_coalesced(host_b.get(), n, kDotLength, kb, nb, cpu_packed);
  std::vector<uint8_t> gpu_packed(packed_b_size);
  if (!ctx.read_buffer(bufs.packed_b.get(), gpu_packed.data(), packed_b_size, 0))
    return fail("[align-test-prod] D2H B prepack failed\n");
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < packed_b_size; ++i) {
    const uint8_t cpu = i < cpu_packed.size() ? cpu_packed[i] : 0;
    if (gpu_packed[i] != cpu && differing++ == 0) first = i;
  }
  if (differing > 0 || cpu_packed.size() != packed_b_size) {
    const int cpu = first < cpu_packed.size() ? static_cast<int8_t>(cpu_packed[first]) : 0;
    std::fprintf(stderr,
                 "[align-test-prod] B prepack full compare: %zu/%zu bytes differ "
                 "(first @%zu gpu=%d cpu=%d)\n",
                 differing, packed_b_size, first, static_cast<int8_t>(gpu_packed[first]),
                 cpu);
    return -1;
  }
  if (compare_prepack_samples("B", gpu_packed.data(), cpu_packed.data(), packed_b_size,
                              mb, nb, kb, false) != 0)
    return -1;
  print_line("[align-test-prod] fused prepack B samples OK");
  host_b.reset();

  // Fused A: the 8-byte seed folds back to the test seed, so the device
  // regenerates the A of the first step before hashing and noising it.
  uint8_t seed_bytes[8];
  for (int i = 0; i < 8; ++i) seed_bytes[i] = static_cast<uint8_t>(kLxOclTestSeed >> (8 * i));
  if (!prep.prepare_attempt_a(bufs.packed_a.get(), seed_bytes, 8, key, gpu_b_seed, m, kDotLength,
                              kb, mb, 0, gpu_a_seed))
    return fail("[align-test-prod] GPU fused prepack A failed\n");
  std::unique_ptr<int8_t[]> noisy_a = alloc_host(a_bytes);
  if (!noisy_a ||
      pearl_build_noisy_a(m, kDotLength, kNoiseRank, cpu_a_seed, host_a.get(), noisy_a.get()) != 0)
    return fail("[align-test-prod] CPU noisy A failed\n");
  host_a.reset();
  case32::prepack_a_coalesced(noisy_a.get(), m, kDotLength, kb, mb, false, cpu_packed);
  noisy_a.reset();
  gpu_packed.assign(packed_a_size, 0);
  if (!ctx.read_buffer(bufs.packed_a.get(), gpu_packed.data(), packed_a_size, 0))
    return fail("[align-test-prod] D2H A prepack failed\n");
  if (compare_prepack_samples("A", gpu_packed.data(), cpu_packed.data(),
                              std::min(packed_a_size, cpu_packed.size()), mb, nb, kb,
                              true) != 0)
    return -1;
  print_line("[align-test-prod] fused prepack A samples OK");
  return 0;
}

}  // namespace

int compare_digest(const char* label, const uint8_t gpu[32], const uint8_t cpu[32]) {
  if (std::memcmp(gpu, cpu, 32) == 0) return 0;
  std::fprintf(stderr, "[align-test-prod] %s mismatch\n", label);
  std::fprintf(stderr, "  gpu: ");
  print_hex(gpu);
  std::fprintf(stderr, "\n  cpu: ");
  print_hex(cpu);
  std::fprintf(stderr, "\n");
  return -1;
}

int compare_prepack_samples(const char* label, const uint8_t* gpu, const uint8_t* cpu,
                            size_t size, int macro_rows, int macro_cols, int k_blocks,
                            bool is_a) {
  const size_t block =
      static_cast<size_t>(is_a ? case32::kMacroKbBlockA : case32::kMacroKbBlockB);
  const int macro_count = is_a ? macro_rows : macro_cols;
  const int step = std::max(k_blocks, 2) - 1;
  for (int x : kSampleMacro) {
    if (x >= macro_count) continue;
    for (int j = 0; j < k_blocks; j += step) {
      const size_t offset = block * (static_cast<size_t>(k_blocks) * x + j);
      if (offset + block > size) {
        std::fprintf(stderr, "[align-test-prod] %s sample offset out of range\n", label);
        return -1;
      }
      for (size_t i = 0; i < block; ++i) {
        if (gpu[offset + i] == cpu[offset + i]) continue;
        std::fprintf(stderr,
                     "[align-test-prod] %s prepack mismatch at macro=%d kb=%d byte +%zu "
                     "(gpu=%d cpu=%d)\n",
                     label, x, j, i, static_cast<int8_t>(gpu[offset + i]),
                     static_cast<int8_t>(cpu[offset + i]));
        return -1;
      }
    }
  }
  return 0;
}

int lx_opencl_run_alignment_tests(int device_index, int m, int n) {
  lx_opencl_configure_tile_for_worker(device_index);
  std::printf("[align-test-prod] OpenCL vs CPU m=%d n=%d k=%d (device %d)\n", m, n, kDotLength,
              device_index);
  std::fflush(stdout);
  if (m <= 0 || n <= 0 || static_cast<uint64_t>(m) * kDotLength > Vero33OclPrep::kMaxRandomCount ||
      static_cast<uint64_t>(n) * kDotLength > Vero33OclPrep::kMaxRandomCount)
    return fail("[align-test-prod] m and n must be positive and at most 524287 rows\n");
  OpenClContext ctx;
  if (!ctx.init(device_index, -1)) return fail("[align-test-prod] OpenCL init failed\n");
  std::printf("[align-test-prod] device: %s\n", ctx.device_name.c_str());
  std::fflush(stdout);
  int result;
  {
    Vero33OclPrep prep;
    result = run_checks(ctx, prep, m, n);
  }
  if (result == 0) print_line("[align-test-prod] OpenCL pipeline OK");
  return result;
}
