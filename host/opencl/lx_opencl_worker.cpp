#include "host/opencl/lx_opencl_worker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_noise.h"
#include "host/opencl/case32_layout.h"

Vero33GemmOcl g_gemm;
ZeroBCache g_zero_b;

namespace {

constexpr int kFallbackTileMr = 4;
constexpr int kFallbackTileNr = 8;
constexpr int kAmdTileMr = 8;
constexpr int kAmdTileNr = 16;

int g_macro_batch = kDefaultMacroBatch;
int g_platform_filter = -1;
int g_tile_mr = 0, g_tile_nr = 0;
int g_macro_m = 0, g_macro_n = 0;
int g_issue_mode = 0;
int g_dot_policy = 0;
int g_cpm_int = 0;
int g_use_lds = 0;
// Until the first tile configuration the worker reports the same hash tile as the
// rate and layout code, so the job key, the proof layout and the rates agree.
int g_hash_tile_mr = kDefaultHashTileH;
int g_hash_tile_w = kDefaultHashTileW;
int g_device_index = 0;
int g_context_ready = 0;

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool has(const std::string& haystack_lower, const char* needle) {
  return haystack_lower.find(needle) != std::string::npos;
}

void print_issue_lines() {
  if (g_issue_mode == kIssueAuto && g_gemm.ctx.int_dot && !g_gemm.ctx.int_dot_accelerated)
    std::printf(
        "[ocl] note: DPI reports software path on this device; Intel OpenCL dot_acc_sat may not "
        "beat cpm. Try --backend onednn for Intel GPU perf.\n");
  if (g_issue_mode == kIssueBroadcast) {
    std::printf("[ocl] issue: broadcast/cpm %s (--ocl-issue broadcast%s)\n",
                g_cpm_int ? "int" : "float", g_cpm_int ? ", --ocl-cpm-type int" : "");
  } else if (g_issue_mode == kIssuePacked) {
    std::printf("[ocl] issue: packed (--ocl-issue packed)\n");
    if (g_cpm_int)
      std::fprintf(stderr, "[ocl] warning: --ocl-cpm-type int ignored without cpm/broadcast issue\n");
  } else if (g_cpm_int) {
    std::printf("[ocl] cpm tile: int8 lanes, int32 acc (--ocl-cpm-type int)\n");
  }
}

void print_init_report() {
  std::printf("[ocl] device[%d]: %s (%s)\n", g_device_index, g_gemm.device_name.c_str(),
              g_gemm.discrete ? "discrete GPU" : "integrated GPU/CPU");
  std::printf("[ocl] platform: %s\n", g_gemm.platform_name.c_str());
  std::printf("[ocl] max work-group size: %zu\n", g_gemm.ctx.max_work_group_size);
  std::printf("[ocl] %s\n", g_gemm.desc);
  std::printf("[ocl] %s\n", g_gemm.build_text);
  print_issue_lines();
  const char* lds = g_use_lds ? "on" : "off";
  std::printf("[ocl] LDS staging: %s (--ocl-lds %s)\n", lds, lds);
  std::printf("[ocl] macro batch: %d blocks (%d hash tiles/launch)\n", g_gemm.macro_batch,
              g_gemm.macro_batch * case32::hash_tiles_per_macro());
  if (g_cpu_matrix_gen)
    std::printf("[ocl] host matrix prep (--cpu-gen)\n");
  else
    std::printf("[ocl] zero-B GPU prep (default); --cpu-gen for host prep (~1 GiB VRAM)\n");
  std::fflush(stdout);
}

}  // namespace

void lx_opencl_worker_set_macro_batch(int v) {
  g_macro_batch = std::clamp(v, 1, kMaxMacroBatch);
  g_gemm.set_macro_batch(g_macro_batch);
}
void lx_opencl_worker_set_platform(int p) { g_platform_filter = p; }
void lx_opencl_worker_set_tile(int mr, int nr) {
  bool both = mr > 0 && nr > 0;
  g_tile_mr = both ? mr : 0;
  g_tile_nr = both ? nr : 0;
}
void lx_opencl_worker_set_macro(int m, int n) {
  bool both = m > 0 && n > 0;
  g_macro_m = both ? m : 0;
  g_macro_n = both ? n : 0;
}
void lx_opencl_worker_set_issue_mode(int v) { g_issue_mode = std::clamp(v, 0, 2); }
void lx_opencl_worker_set_issue_broadcast(int b) { g_issue_mode = b != 0 ? kIssueBroadcast : kIssueAuto; }
void lx_opencl_worker_set_dot_policy(int v) {
  g_dot_policy = (v >= 0 && v <= kWorkerMaxDotPolicy) ? v : 0;
}
void lx_opencl_worker_set_cpm_int(int b) { g_cpm_int = b != 0; }
void lx_opencl_worker_set_use_lds(int b) { g_use_lds = b != 0; }
int lx_opencl_hash_tile_mr() { return g_hash_tile_mr; }
int lx_opencl_hash_tile_w() { return g_hash_tile_w; }
int lx_opencl_worker_handles_matrix_prep() { return 1; }

int lx_opencl_worker_list_devices() { return OpenClContext::list_devices(g_platform_filter); }

bool lx_opencl_device_looks_amd(const OclDeviceInfo& d) {
  const std::string vendor = lower(d.vendor);
  if (has(vendor, "advanced micro devices") || has(vendor, "amd")) return true;
  if (has(lower(d.platform_name), "amd")) return true;
  const std::string name = lower(d.device_name);
  return has(name, "radeon") || has(name, "gfx");
}

void lx_opencl_configure_tile(int device_index, int platform_filter) {
  const char* label = nullptr;
  if (g_tile_mr >= 1 && g_tile_nr >= 1) {
    label = "CLI override";
    if (!case32::configure(g_tile_mr, g_tile_nr, g_macro_m, g_macro_n)) {
      std::fprintf(stderr, "[ocl] --ocl-tile %dx%d / macro %dx%d invalid; using 4x8\n", g_tile_mr,
                   g_tile_nr, std::max(g_macro_m, 0), std::max(g_macro_n, 0));
      case32::configure(kFallbackTileMr, kFallbackTileNr, 0, 0);
      label = "invalid CLI, using 4x8";
    }
  } else {
    std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(platform_filter);
    bool amd = device_index >= 0 && device_index < static_cast<int>(list.size()) &&
               lx_opencl_device_looks_amd(list[static_cast<size_t>(device_index)]);
    int mr = amd ? kAmdTileMr : kFallbackTileMr;
    int nr = amd ? kAmdTileNr : kFallbackTileNr;
    label = amd ? "AMD GPU auto 8x16" : "default 4x8";
    if (!case32::configure(mr, nr, g_macro_m, g_macro_n)) {
      std::fprintf(stderr, "[ocl] hash tile / macro configure failed\n");
      return;
    }
  }
  g_hash_tile_mr = case32::hash_tile_mr();
  g_hash_tile_w = case32::hash_tile_nr();
  lx_pp_set_hash_tile(g_hash_tile_mr, g_hash_tile_w);
  pearl_set_contiguous_tile_shape(g_hash_tile_mr, g_hash_tile_w);
  std::printf("[ocl] OpenCL register tile: %dx%d, hash tile: %dx%d, macro %dx%d, %s-major WI (%s, %d WI/macro)\n",
              case32::kMR, case32::kNR, g_hash_tile_mr, g_hash_tile_w, case32::kMacroM,
              case32::kMacroN, case32::wi_row_major() ? "row" : "column", label,
              case32::kMacroWorkItems);
  std::fflush(stdout);
}

void lx_opencl_configure_tile_for_worker(int device_index) {
  lx_opencl_configure_tile(device_index, g_platform_filter);
}

void lx_opencl_worker_init(const int* devices, int count) {
  g_device_index = 0;
  if (devices != nullptr && count > 0) {
    g_device_index = devices[0];
    if (count != 1)
      std::fprintf(stderr, "[ocl] warning: OpenCL uses a single device; ignoring --devices after %d\n",
                   devices[0]);
  }
  const std::string path = lx_ocl_resolve_kernel_path();
  g_gemm.set_macro_batch(g_macro_batch);
  g_gemm.set_issue_mode(g_issue_mode);
  g_gemm.dot_policy = g_dot_policy;
  g_gemm.set_cpm_int(g_cpm_int);
  g_gemm.set_use_lds(g_use_lds);
  lx_opencl_configure_tile(g_device_index, g_platform_filter);
  if (!g_gemm.init_context(path.c_str(), g_device_index, g_platform_filter, g_cpu_matrix_gen == 0)) {
    std::fprintf(stderr, "[ocl] OpenCL init failed (kernel=%s)\n", path.c_str());
    g_context_ready = 0;
    return;
  }
  g_context_ready = 1;
  print_init_report();
}

int lx_opencl_worker_is_ready() { return g_context_ready; }

void lx_opencl_worker_shutdown() {
  g_zero_b.valid = 0;
  g_zero_b.host_b.clear();  // keeps its capacity for the next job
  g_context_ready = 0;
}
