// Preparation profile: average phase times over the timed iterations.
#include "host/opencl/lx_ocl_prep_profile.h"

#include <CL/cl.h>

#include <cstdint>
#include <cstdio>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"
#include "host/lx_util.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/lx_ocl_align_test.h"
#include "host/opencl/lx_opencl_worker.h"
#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_ocl_prep.h"

namespace {

constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kZeroBCounterStart = 1000;
constexpr double kMiB = 1048576.0;

enum FullPhase { kRandomA, kRandomB, kHashA, kHashB, kSeeds, kFusionB, kFusionA, kFullPhases };
enum AttemptPhase { kAttRandomA, kAttHashA, kAttKeyA, kAttFusionA, kAttemptPhases };

int fail(const char* message) {
  std::fprintf(stderr, "%s", message);
  return -1;
}

// Runs f, adds its duration to *sum when timing, and passes on its result.
template <typename F>
bool timed_phase(bool timing, double* sum, F&& f) {
  const double t0 = lx_now_sec();
  const bool ok = f();
  if (timing) *sum += lx_now_sec() - t0;
  return ok;
}

struct Geometry {
  int m, n, kb, mb, nb;
  size_t a_bytes, b_bytes;
};

int run_full_pipeline(Vero33OclPrep& prep, const OclPrepRunBuffers& bufs, const Geometry& g,
                      int warmup, int timed) {
  const uint8_t* key = kLxOclTestKey;
  double sums[kFullPhases] = {};
  uint64_t counter = 0;
  for (int i = 0; i < warmup + timed; ++i, counter += kGamma) {
    const uint64_t seed = kLxOclTestSeed ^ counter;
    const bool timing = i >= warmup;
    uint8_t root_a[32], root_b[32], b_seed[32], a_seed[32];
    const bool ok =
        timed_phase(timing, &sums[kRandomA], [&] {
          return prep.align_gen_random(prep.a_sig.get(), seed, Vero33OclPrep::kStreamA,
                                       static_cast<int>(g.a_bytes));
        }) &&
        timed_phase(timing, &sums[kRandomB], [&] {
          return prep.align_gen_random(bufs.b_matrix.get(), seed, Vero33OclPrep::kStreamSecond,
                                       static_cast<int>(g.b_bytes));
        }) &&
        timed_phase(timing, &sums[kHashA], [&] {
          return prep.align_keyed_hash(prep.a_sig.get(), g.a_bytes, g.a_bytes, key, root_a);
        }) &&
        timed_phase(timing, &sums[kHashB], [&] {
          return prep.align_keyed_hash(bufs.b_matrix.get(), g.b_bytes, g.b_bytes, key, root_b);
        }) &&
        timed_phase(timing, &sums[kSeeds], [&] {
          pearl_derive_noise_seeds(key, root_a, root_b, g.m, g.n, 0, b_seed, a_seed);
          return true;
        }) &&
        timed_phase(timing, &sums[kFusionB], [&] {
          return prep.prepare_job_b(bufs.packed_b.get(), b_seed, g.n, kDotLength, g.kb, g.nb);
        }) &&
        prep.write_noise_seed(a_seed) &&
        timed_phase(timing, &sums[kFusionA], [&] {
          return prep.fused_prepack_a(bufs.packed_a.get(), g.m, kDotLength, g.kb, g.mb);
        });
    if (!ok) {
      std::fprintf(stderr, "[ocl-prep] full pipeline failed on iter %d\n", i);
      return -1;
    }
  }
  double total = 0;
  for (double& s : sums) {
    s /= timed;
    total += s;
  }
  std::printf("[ocl-prep] full pipeline (random A/B + keyed hash + noise fusion):\n");
  std::printf("[ocl-prep]   random A        %.3fs\n", sums[kRandomA]);
  std::printf("[ocl-prep]   random B        %.3fs\n", sums[kRandomB]);
  std::printf("[ocl-prep]   keyed hash A    %.3fs\n", sums[kHashA]);
  std::printf("[ocl-prep]   keyed hash B    %.3fs\n", sums[kHashB]);
  std::printf("[ocl-prep]   noise seeds     %.3fs\n", sums[kSeeds]);
  std::printf("[ocl-prep]   fusion B        %.3fs\n", sums[kFusionB]);
  std::printf("[ocl-prep]   fusion A        %.3fs\n", sums[kFusionA]);
  std::printf("[ocl-prep]   total           %.3fs\n", total);
  std::fflush(stdout);
  return 0;
}

int run_zero_b_path(Vero33OclPrep& prep, const OclPrepRunBuffers& bufs, const Geometry& g,
                    int warmup, int timed) {
  const uint8_t* key = kLxOclTestKey;
  uint8_t b_seed[32];
  double t0 = lx_now_sec();
  pearl_b_noise_seed_from_bt(key, nullptr, g.n, kDotLength, 0, b_seed);
  const double job_seed_time = lx_now_sec() - t0;
  t0 = lx_now_sec();
  if (!prep.prepare_job_b(bufs.packed_b.get(), b_seed, g.n, kDotLength, g.kb, g.nb))
    return fail("[ocl-prep] zero-B job prep failed\n");
  const double job_fusion_time = lx_now_sec() - t0;

  double sums[kAttemptPhases] = {};
  uint64_t counter = kZeroBCounterStart * kGamma;
  for (int j = 0; j < warmup + timed; ++j, counter += kGamma) {
    const uint64_t seed = kLxOclTestSeed ^ counter;
    const bool timing = j >= warmup;
    uint8_t root[32], a_seed[32];
    const bool ok =
        timed_phase(timing, &sums[kAttRandomA], [&] {
          return prep.align_gen_random(prep.a_sig.get(), seed, Vero33OclPrep::kStreamA,
                                       static_cast<int>(g.a_bytes));
        }) &&
        timed_phase(timing, &sums[kAttHashA], [&] {
          return prep.align_keyed_hash(prep.a_sig.get(), g.a_bytes, g.a_bytes, key, root);
        }) &&
        timed_phase(timing, &sums[kAttKeyA], [&] {
          pearl_a_noise_seed_from_hash(b_seed, root, g.m, 0, a_seed);
          return prep.write_noise_seed(a_seed);
        }) &&
        timed_phase(timing, &sums[kAttFusionA], [&] {
          return prep.fused_prepack_a(bufs.packed_a.get(), g.m, kDotLength, g.kb, g.mb);
        });
    if (!ok) {
      std::fprintf(stderr, "[ocl-prep] zero-B attempt failed on iter %d\n", j);
      return -1;
    }
  }
  double total = 0;
  for (double& s : sums) {
    s /= timed;
    total += s;
  }
  std::printf("[ocl-prep] zero-B mining path (production default):\n");
  std::printf("[ocl-prep]   job: b_seed CPU      %.3fs (once per job)\n", job_seed_time);
  std::printf("[ocl-prep]   job: B fusion         %.3fs (once per job)\n", job_fusion_time);
  std::printf("[ocl-prep]   attempt: random A    %.3fs (per nonce)\n", sums[kAttRandomA]);
  std::printf("[ocl-prep]   attempt: hash A      %.3fs\n", sums[kAttHashA]);
  std::printf("[ocl-prep]   attempt: a_key CPU   %.3fs\n", sums[kAttKeyA]);
  std::printf("[ocl-prep]   attempt: fusion A     %.3fs\n", sums[kAttFusionA]);
  std::printf("[ocl-prep]   attempt total         %.3fs (per nonce)\n", total);
  std::fflush(stdout);
  return 0;
}

int run_profile(OpenClContext& ctx, Vero33OclPrep& prep, const Geometry& g, int warmup,
                int timed) {
  if (!prep.init(&ctx, lx_ocl_kernel_dir(), true) || !prep.ensure_buffers(g.m, g.n, kDotLength))
    return fail("[ocl-prep] prep init failed\n");
  OclPrepRunBuffers bufs;
  const size_t packed_b = static_cast<size_t>(case32::kMacroKbBlockB) * g.kb * g.nb;
  const size_t packed_a = static_cast<size_t>(case32::kMacroKbBlockA) * g.kb * g.mb;
  bufs.b_matrix = ctx.alloc_buffer(g.b_bytes, CL_MEM_READ_WRITE);
  bufs.packed_b = packed_b ? ctx.alloc_buffer(packed_b, CL_MEM_READ_WRITE) : OclMem();
  bufs.packed_a = packed_a ? ctx.alloc_buffer(packed_a, CL_MEM_READ_WRITE) : OclMem();
  if (!bufs.b_matrix.get() || !bufs.packed_b.get() || !bufs.packed_a.get())
    return fail("[ocl-prep] OOM device buffers\n");
  if (run_full_pipeline(prep, bufs, g, warmup, timed) != 0) return -1;
  return run_zero_b_path(prep, bufs, g, warmup, timed);
}

}  // namespace

int lx_opencl_run_prep_profile(int device_index, int m, int n, int warmup, int timed) {
  if (n <= 0 || timed <= 0 || m <= 0) return -1;
  // The device generator takes its element count as an int.
  if (static_cast<uint64_t>(m) * kDotLength > Vero33OclPrep::kMaxRandomCount ||
      static_cast<uint64_t>(n) * kDotLength > Vero33OclPrep::kMaxRandomCount)
    return fail("[ocl-prep] m and n must be at most 524287 rows\n");
  lx_opencl_configure_tile_for_worker(device_index);
  OpenClContext ctx;
  if (!ctx.init(device_index, -1)) return fail("[ocl-prep] OpenCL init failed\n");

  Geometry g;
  g.m = m;
  g.n = n;
  g.kb = kDotLength / case32::kKR;
  g.mb = m / case32::kMacroM;
  g.nb = n / case32::kMacroN;
  g.a_bytes = static_cast<size_t>(m) * kDotLength;
  g.b_bytes = static_cast<size_t>(n) * kDotLength;
  const int w = warmup > 0 ? warmup : 0;
  const double packed =
      static_cast<double>(case32::kMacroKbBlockB) * g.kb * g.nb +
      static_cast<double>(case32::kMacroKbBlockA) * g.kb * g.mb;
  std::printf("[ocl-prep] m=%d n=%d k=%d (device %d: %s)\n", m, n, kDotLength, device_index,
              ctx.device_name.c_str());
  std::printf("[ocl-prep] matrices A %.1f MiB  B %.1f MiB  prepack %.1f MiB\n",
              g.a_bytes / kMiB, g.b_bytes / kMiB, packed / kMiB);
  std::printf("[ocl-prep] warmup=%d timed=%d\n", w, timed);
  std::fflush(stdout);
  Vero33OclPrep prep;
  return run_profile(ctx, prep, g, w, timed);
}
