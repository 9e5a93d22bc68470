// Preparation time per attempt (random A, keyed root, noise seed, fused noisy
// prepack) and per job (noisy B) on the OpenCL device, beside the host path
// that produces the same packed bytes, at rows given in units of 1024.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_prepack.h"
#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_ocl_prep.h"

namespace {

// Times two ways of producing the packed matrix bytes, OpenCL and host, plus the keyed hash on its
// own. The device benchmarks share one lazily built context and its buffers, which grow as larger
// row counts arrive; the host ones use vectors of their own. A failed setup or device call marks
// that benchmark as skipped with an error, and the rest still run. Throughput counts one byte per
// unpacked matrix element.
constexpr int kK = 4096;
// Only the host noise step takes this; the device calls receive no rank argument.
constexpr int kRank = 128;
constexpr int kRowsUnit = 1024;

// Member order matters: destruction runs in reverse, so the buffer and the preparer, which was
// given the context's address, go before the context itself.
struct Device {
  OpenClContext context;
  Vero33OclPrep prep;
  OclMem packed;
  size_t packed_size = 0;
  bool ready = false;

  Device() {
    // Tile configuration comes first; if it or the context fails, ready stays false and callers
    // must not use prep.
    if (!case32::configure(4, 8, 0, 0) || !context.init(0, -1)) return;
    ready = prep.init(&context, std::string(LX_BUILD_DIR) + "/kernels", true);
  }
  // Sizes the buffers for one benchmark and must succeed before packed is used. The packed buffer
  // only grows: 8192 rows take 8192 * 4096 bytes (32 MiB), and a later request for 1024 rows
  // reuses them.
  bool ensure(int rows) {
    const size_t size = static_cast<size_t>(rows) * kK;
    if (!prep.ensure_buffers(rows, rows, kK)) return false;
    if (packed_size >= size) return true;
    // Releasing first drops this handle to the old buffer before the larger one is requested. If
    // allocation fails, packed_size becomes 0, so the next call tries again.
    packed.reset();
    packed = context.alloc_buffer(size, CL_MEM_READ_WRITE);
    packed_size = packed.get() ? size : 0;
    return packed.get() != nullptr;
  }
};

// Built on first use, so a run filtered to host benchmarks never opens a device.
Device& device() {
  static Device d;
  return d;
}

std::array<uint8_t, 32> bytes32(uint8_t salt) {
  std::array<uint8_t, 32> b;
  // The cast keeps the value modulo 256: with salt 1, index 31 gives 404, stored as 148. Different
  // salts differ at every index.
  for (int i = 0; i < 32; ++i) b[i] = static_cast<uint8_t>(i * 13 + salt);
  return b;
}

void BM_DeviceAttemptA(benchmark::State& state) {
  Device& d = device();
  const int m = static_cast<int>(state.range(0)) * kRowsUnit;
  if (!d.ready || !d.ensure(m)) {
    state.SkipWithError("OpenCL preparation unavailable");
    return;
  }
  const auto key = bytes32(1), b_seed = bytes32(2);
  auto seed = bytes32(3);
  std::array<uint8_t, 32> a_seed{};
  const int kb = kK / case32::kKR, mb = m / case32::kMacroM;
  for (auto _ : state) {
    // A new seed for each iteration keeps the work from repeating the same input; the byte wraps,
    // so seeds recur after 256 iterations.
    ++seed[0];
    if (!d.prep.prepare_attempt_a(d.packed.get(), seed.data(), 32, key.data(),
                                  b_seed.data(), m, kK, kb, mb, 1, a_seed.data())) {
      state.SkipWithError("prepare_attempt_a failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(m) * kK);
}

void BM_HostAttemptA(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)) * kRowsUnit;
  // Configured here too, because this path never constructs Device.
  if (!case32::configure(4, 8, 0, 0)) {
    state.SkipWithError("tile configuration failed");
    return;
  }
  const auto key = bytes32(1), b_seed = bytes32(2);
  auto seed = bytes32(3);
  const size_t size = static_cast<size_t>(m) * kK;
  std::vector<int8_t> a(size), noisy(size);
  std::vector<uint8_t> packed;
  std::array<uint8_t, 32> a_seed{};
  const int kb = kK / case32::kKR, mb = m / case32::kMacroM;
  for (auto _ : state) {
    ++seed[0];
    pearl_generate_random_a(seed.data(), 32, m, kK, a.data());
    // The order is a data dependency: the noise seed is derived from the finished matrix, and the
    // noisy copy needs both before it can be packed.
    pearl_a_noise_seed_from_a(key.data(), b_seed.data(), a.data(), m, kK, 1,
                              a_seed.data());
    pearl_build_noisy_a(m, kK, kRank, a_seed.data(), a.data(), noisy.data());
    case32::prepack_a_coalesced(noisy.data(), m, kK, kb, mb, false, packed);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void BM_DeviceJobB(benchmark::State& state) {
  Device& d = device();
  const int n = static_cast<int>(state.range(0)) * kRowsUnit;
  if (!d.ready || !d.ensure(n)) {
    state.SkipWithError("OpenCL preparation unavailable");
    return;
  }
  auto seed = bytes32(4);
  const int kb = kK / case32::kKR, nb = n / case32::kMacroN;
  for (auto _ : state) {
    ++seed[0];
    if (!d.prep.prepare_job_b(d.packed.get(), seed.data(), n, kK, kb, nb)) {
      state.SkipWithError("prepare_job_b failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * kK);
}

void BM_DeviceKeyedHash(benchmark::State& state) {
  Device& d = device();
  const int m = static_cast<int>(state.range(0)) * kRowsUnit;
  if (!d.ready || !d.ensure(m)) {
    state.SkipWithError("OpenCL preparation unavailable");
    return;
  }
  const auto key = bytes32(5);
  std::array<uint8_t, 32> root{};
  const uint64_t len = static_cast<uint64_t>(m) * kK;
  for (auto _ : state) {
    // Hashes the preparer's own matrix buffer as it stands, without filling it here, so the root
    // is not meant to match the host benchmark's; only the times compare.
    if (!d.prep.align_keyed_hash(d.prep.a_sig.get(), len, len, key.data(), root.data())) {
      state.SkipWithError("keyed hash failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(len));
}

void BM_HostKeyedHash(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)) * kRowsUnit;
  const size_t len = static_cast<size_t>(m) * kK;
  std::vector<int8_t> a(len, 3);
  const auto key = bytes32(5);
  std::array<uint8_t, 32> root{};
  for (auto _ : state) {
    pearl_keyed_digest_int8(a.data(), len, key.data(), root.data());
    benchmark::DoNotOptimize(root.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(len));
}

}  // namespace

// Wall time is used because CPU time of the calling thread would miss work done on the device.
BENCHMARK(BM_DeviceAttemptA)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostAttemptA)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceJobB)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceKeyedHash)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostKeyedHash)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
