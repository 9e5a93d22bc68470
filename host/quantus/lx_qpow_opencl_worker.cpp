// Quantus OpenCL worker: one context, the mining_main kernel, five buffers.
#include "host/quantus/lx_qpow_opencl_worker.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/lx_job_ctrl.h"
#include "host/lx_pool.h"
#include "host/opencl/opencl_context.h"
#include "host/quantus/miner.h"

namespace {

constexpr std::size_t kNonceBytes = 64;
constexpr std::size_t kTargetBytes = 64;
constexpr std::size_t kWordsPer512 = 16;
constexpr const char* kKernelName = "mining_main";
constexpr const char* kKernelFile = "/qpow_mining.cl";

// Arguments of mining_main, in the kernel's order.
enum MiningArg : cl_uint { kArgResults = 0, kArgMidstate, kArgStart, kArgTarget, kArgDispatch };

// Released before the context at exit (declared after it).
OpenClContext g_ctx;
OclKernel g_kernel;
OclMem g_buf_results;
OclMem g_buf_midstate;
OclMem g_buf_start;
OclMem g_buf_target;
OclMem g_buf_dispatch;
int g_ready = 0;
std::uint32_t g_batch_size = kQpowDefaultBatch;
std::uint32_t g_compute_units = 1;
int g_forced_lanes = 0;  // 0: chosen by device type

void release_buffers() {
  for (OclMem* mem : {&g_buf_results, &g_buf_midstate, &g_buf_start, &g_buf_target, &g_buf_dispatch})
    mem->reset();
  g_kernel.reset();
}

void release_all() {
  release_buffers();
  g_ctx.release();
  g_ready = 0;
}

// The kernel's default (wide vector lanes per work item) suits CPU devices;
// GPUs get one nonce per work item.
std::string kernel_build_options() {
  int lanes = g_forced_lanes;
  if (lanes == 0) {
    cl_device_type type = 0;
    if (clGetDeviceInfo(g_ctx.device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) == CL_SUCCESS &&
        (type & CL_DEVICE_TYPE_GPU) != 0) {
      lanes = 1;
    }
  }
  return lanes ? "-DQP_LANES=" + std::to_string(lanes) : std::string();
}

// Big-endian 64-byte value <-> device form (16 little-endian words, word 0 least significant).
void to_device(const std::uint8_t* be, std::uint8_t* dev) {
  for (std::size_t i = 0; i < kNonceBytes; ++i) dev[i] = be[kNonceBytes - 1 - i];
}

// Nonces left before bytes 32..63 wrap and byte 31 changes; 0 when more than 2^32.
std::uint64_t nonces_before_prefix_change(const std::uint8_t* nonce) {
  for (std::size_t i = 32; i < 60; ++i) {
    if (nonce[i] != 0xff) return 0;  // 2^256 - low >= 2^32
  }
  std::uint64_t low32 = 0;
  for (std::size_t i = 60; i < 64; ++i) low32 = (low32 << 8) | nonce[i];
  return (1ULL << 32) - low32;  // low is not 0 here (bytes 32..59 are 0xff)
}

bool write_midstate(const std::uint8_t* mining_hash, const std::uint8_t* nonce) {
  std::uint64_t mid[qpow::kWidth];
  qpow::nonce_midstate(mining_hash, nonce, mid);
  std::uint8_t bytes[kQpowMidstateBytes];
  for (int i = 0; i < qpow::kWidth; ++i) {
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<std::uint8_t>(mid[i] >> (8 * b));
  }
  return g_ctx.write_buffer(g_buf_midstate.get(), bytes, sizeof(bytes), 0);
}

void put_le32(std::uint8_t* out, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

// One launch of n nonces from `nonce`; fills the results words. 0 ok, -2 failure.
int launch(const std::uint8_t* mining_hash, const std::uint8_t* nonce, std::uint32_t n, std::uint32_t* results) {
  if (!write_midstate(mining_hash, nonce)) return -2;
  std::uint8_t dev[kNonceBytes];
  to_device(nonce, dev);
  std::uint8_t zero[kQpowResultsBytes] = {};
  if (!g_ctx.write_buffer(g_buf_start.get(), dev, sizeof(dev), 0)) return -2;
  if (!g_ctx.write_buffer(g_buf_results.get(), zero, sizeof(zero), 0)) return -2;
  std::uint64_t global = (static_cast<std::uint64_t>(n) + kQpowLocalSize - 1) / kQpowLocalSize * kQpowLocalSize;
  if (global < kQpowLocalSize) global = kQpowLocalSize;
  std::uint8_t dispatch[kQpowDispatchBytes];
  put_le32(dispatch, static_cast<std::uint32_t>(global));
  put_le32(dispatch + 4, 1);
  put_le32(dispatch + 8, n);
  put_le32(dispatch + 12, 0);
  if (!g_ctx.write_buffer(g_buf_dispatch.get(), dispatch, sizeof(dispatch), 0)) return -2;
  const size_t global_size = static_cast<size_t>(global);
  const size_t local_size = kQpowLocalSize;
  const cl_int err =
      clEnqueueNDRangeKernel(g_ctx.queue.get(), g_kernel.get(), 1, nullptr, &global_size, &local_size, 0, nullptr,
                             nullptr);
  if (err != CL_SUCCESS) {
    std::fprintf(stderr, "[qpow-ocl] enqueue failed (%d)\n", err);
    return -2;
  }
  std::uint8_t raw[kQpowResultsBytes];
  if (!g_ctx.read_buffer(g_buf_results.get(), raw, sizeof(raw), 0)) return -2;
  for (std::size_t w = 0; w < kQpowResultsBytes / 4; ++w) {
    results[w] = static_cast<std::uint32_t>(raw[4 * w]) | static_cast<std::uint32_t>(raw[4 * w + 1]) << 8 |
                 static_cast<std::uint32_t>(raw[4 * w + 2]) << 16 | static_cast<std::uint32_t>(raw[4 * w + 3]) << 24;
  }
  return 0;
}

void words_to_be(const std::uint32_t* words, std::uint8_t* be) {
  std::uint8_t dev[kNonceBytes];
  for (std::size_t w = 0; w < kWordsPer512; ++w) put_le32(dev + 4 * w, words[w]);
  for (std::size_t i = 0; i < kNonceBytes; ++i) be[i] = dev[kNonceBytes - 1 - i];
}

// Launches always use work groups of 256: a kernel whose limit (or whose
// compiled-in size) differs is unusable here, better refused at init than at
// the first launch.
bool kernel_takes_local_size() {
  size_t limit = 0;
  size_t compiled[3] = {0, 0, 0};
  const cl_int err = clGetKernelWorkGroupInfo(g_kernel.get(), g_ctx.device, CL_KERNEL_WORK_GROUP_SIZE,
                                              sizeof(limit), &limit, nullptr);
  // A kernel without a compiled-in size leaves `compiled` at 0.
  clGetKernelWorkGroupInfo(g_kernel.get(), g_ctx.device, CL_KERNEL_COMPILE_WORK_GROUP_SIZE, sizeof(compiled),
                           compiled, nullptr);
  if (compiled[0] != 0 && compiled[0] < limit) limit = compiled[0];
  const bool fits = compiled[0] == 0 || compiled[0] == kQpowLocalSize;
  if (err != CL_SUCCESS || limit < kQpowLocalSize || !fits) {
    std::fprintf(stderr, "[qpow-ocl] mining_main takes work groups of %zu, launches need %u\n",
                 compiled[0] != 0 ? compiled[0] : limit, kQpowLocalSize);
    return false;
  }
  return true;
}

}  // namespace

void lx_qpow_opencl_worker_set_batch_size(int n) {
  g_batch_size = n == 0 ? kQpowDefaultBatch : static_cast<std::uint32_t>(n < 1 ? 1 : n);
}

std::uint32_t lx_qpow_opencl_worker_batch_size() { return g_batch_size; }

void lx_qpow_opencl_worker_force_lanes(int lanes) { g_forced_lanes = lanes; }

int lx_qpow_opencl_worker_list_devices() { return OpenClContext::list_devices(-1); }

int lx_qpow_opencl_worker_init(const int* devices, int count) {
  release_all();
  const int index = (devices && count > 0) ? devices[0] : 0;
  if (count > 1) {
    std::fprintf(stderr, "[qpow-ocl] warning: Quantus OpenCL uses a single device; ignoring --devices after %d\n",
                 index);
  }
  if (!g_ctx.init(index, -1)) {
    std::fprintf(stderr, "[qpow-ocl] OpenCL context init failed\n");
    return -1;
  }
  cl_uint cus = 0;
  if (clGetDeviceInfo(g_ctx.device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(cus), &cus, nullptr) != CL_SUCCESS ||
      cus == 0) {
    cus = 1;
  }
  g_compute_units = cus;
  const std::string path = lx_ocl_kernel_dir() + kKernelFile;
  if (!g_ctx.safe_build_program_from_file(path.c_str(), kernel_build_options().c_str())) {
    std::fprintf(stderr, "[qpow-ocl] kernel build failed (%s)\n", path.c_str());
    return -1;
  }
  g_kernel = g_ctx.create_kernel(kKernelName);
  if (!g_kernel.get()) {
    std::fprintf(stderr, "[qpow-ocl] create_kernel mining_main failed\n");
    return -1;
  }
  if (!kernel_takes_local_size()) {
    release_buffers();
    return -1;
  }
  g_buf_results = g_ctx.alloc_buffer(kQpowResultsBytes, CL_MEM_READ_WRITE);
  g_buf_midstate = g_ctx.alloc_buffer(kQpowMidstateBytes, CL_MEM_READ_ONLY);
  g_buf_start = g_ctx.alloc_buffer(kNonceBytes, CL_MEM_READ_ONLY);
  g_buf_target = g_ctx.alloc_buffer(kTargetBytes, CL_MEM_READ_ONLY);
  g_buf_dispatch = g_ctx.alloc_buffer(kQpowDispatchBytes, CL_MEM_READ_ONLY);
  if (!g_buf_results.get() || !g_buf_midstate.get() || !g_buf_start.get() || !g_buf_target.get() ||
      !g_buf_dispatch.get()) {
    std::fprintf(stderr, "[qpow-ocl] buffer alloc failed\n");
    release_buffers();
    return -1;
  }
  // The five codes are combined into the one report of this worker.
  const struct {
    MiningArg index;
    const OclMem& buffer;
  } kArgs[] = {{kArgResults, g_buf_results},
               {kArgMidstate, g_buf_midstate},
               {kArgStart, g_buf_start},
               {kArgTarget, g_buf_target},
               {kArgDispatch, g_buf_dispatch}};
  cl_int args = CL_SUCCESS;
  for (const auto& arg : kArgs) {
    const cl_mem handle = arg.buffer.get();
    args |= clSetKernelArg(g_kernel.get(), arg.index, sizeof(cl_mem), &handle);
  }
  if (args != 0) {
    std::fprintf(stderr, "[qpow-ocl] set kernel args failed (%d)\n", args);
    release_buffers();
    return -1;
  }
  g_ready = 1;
  std::printf("[qpow-ocl] device[%d]: %s (%s) CUs=%u batch=%u\n", g_ctx.device_index, g_ctx.device_name.c_str(),
              g_ctx.discrete ? "discrete" : "integrated", g_compute_units, g_batch_size);
  std::fflush(stdout);
  return 0;
}

void lx_qpow_opencl_worker_shutdown() { release_all(); }

int lx_qpow_opencl_worker_is_ready() { return g_ready; }

int lx_qpow_opencl_worker_search(const std::uint8_t mining_hash[32], const std::uint8_t target[64],
                                 const std::uint8_t start_nonce[64], std::uint64_t count,
                                 std::uint8_t found_nonce[64], std::uint8_t found_hash[64], std::uint64_t* hashes) {
  if (!g_ready || !hashes || count == 0) return -2;
  *hashes = 0;
  std::uint8_t dev_target[kTargetBytes];
  to_device(target, dev_target);
  if (!g_ctx.write_buffer(g_buf_target.get(), dev_target, sizeof(dev_target), 0)) return -2;
  std::uint8_t nonce[kNonceBytes];
  std::memcpy(nonce, start_nonce, kNonceBytes);
  std::uint64_t done = 0;
  std::uint32_t results[kQpowResultsBytes / 4];
  for (;;) {
    if (lx_job_should_cancel() || lx_pool_conn_lost()) {
      *hashes = done;
      return -1;
    }
    std::uint64_t n = count - done;
    if (n > g_batch_size) n = g_batch_size;
    const std::uint64_t room = nonces_before_prefix_change(nonce);
    if (room != 0 && room < n) n = room;
    if (launch(mining_hash, nonce, static_cast<std::uint32_t>(n), results) != 0) return -2;
    done += n;
    *hashes = done;
    if (results[0] != 0) {
      // The flag names the lowest share of the launch; one single-nonce launch
      // from it yields its record with a single writer.
      std::uint8_t winner[kNonceBytes];
      std::memcpy(winner, nonce, kNonceBytes);
      qpow::nonce_add(winner, 0xffffffffULL - results[0]);
      if (n != 1 && launch(mining_hash, winner, 1, results) != 0) return -2;
      if (results[0] == 0) return -2;  // the device disagrees with itself
      words_to_be(results + 1, found_nonce);
      words_to_be(results + 1 + kWordsPer512, found_hash);
      return 1;
    }
    qpow::nonce_add(nonce, n);
    if (done >= count) return 0;
  }
}
