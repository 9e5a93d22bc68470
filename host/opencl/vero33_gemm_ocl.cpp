#include "host/opencl/vero33_gemm_ocl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/lx_target.h"
#include "host/opencl/case32_defines.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/case32_prepack.h"

namespace {

constexpr int kMilestoneLen = 128;
constexpr size_t kSeedBytes = 32;
constexpr size_t kTargetBytes = 32;
constexpr size_t kCellBytes = 4;
constexpr const char* kKernelRelPath = "/kernels/vero33_gemm_xor.cl";

// Arguments of vero33_macro_gemm_xor, in the kernel's order.
enum GemmArg : cl_uint {
  kArgA = 0,
  kArgB,
  kArgAux,
  kArgN,
  kArgKBlocks,
  kArgMilestoneStep,
  kArgNumMilestones,
  kArgTotalHashTiles,
  kArgMacroRows,
  kArgMacroCols,
  kArgReservedOne,
  kArgFirstMacro,
  kArgReservedZero,
  kArgSeed,
  kArgTarget,
  kArgFound,
  kArgTileRow,
  kArgTileCol,
  kArgReservedOneB,
  kArgSliceRow0,
  kArgSliceRows,
};

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

const char* backend_define(Case32OclDotBackend b) {
  switch (b) {
    case kDotBuiltinSudot4: return " -DCASE32_USE_BUILTIN_SUDOT4=1";
    case kDotBuiltinSdot4: return " -DCASE32_USE_BUILTIN_SDOT4=1";
    case kDotAsm: return " -DCASE32_USE_ASM_DOT=1";
    case kDotKhr: return " -Dcl_khr_integer_dot_product";
    case kDotForceKhr: return " -DCASE32_FORCE_DPI=1";
    default: return "";
  }
}

std::string lds_define(bool use_lds) {
  return use_lds ? " -DCASE32_USE_LDS=1" : " -DCASE32_USE_LDS=0";
}

}  // namespace

bool ocl_vendor_is_amd(const std::string& vendor) {
  return contains(vendor, "AMD") || contains(vendor, "Advanced Micro");
}
bool ocl_vendor_is_intel(const std::string& vendor) { return contains(vendor, "Intel"); }

std::vector<Case32OclDotBackend> case32_dot_candidates(int dot_policy, int issue_mode, bool amd,
                                                       bool int_dot) {
  if (issue_mode == kIssueBroadcast) return {kDotNone};
  switch (dot_policy) {
    case kDotPolicyForceKhr: return {kDotForceKhr, kDotNone};
    case kDotPolicyOff: return {kDotNone};
    case kDotPolicySudot: return {kDotBuiltinSudot4, kDotNone};
    case kDotPolicySdot4: return {kDotBuiltinSdot4, kDotNone};
    case kDotPolicyAsm: return {kDotAsm, kDotNone};
    case kDotPolicyKhr:
      if (int_dot) return {kDotKhr, kDotNone};
      return {kDotNone};
    default: break;
  }
  if (amd && int_dot) return {kDotBuiltinSudot4, kDotBuiltinSdot4, kDotKhr, kDotNone};
  if (amd) return {kDotBuiltinSudot4, kDotBuiltinSdot4, kDotNone};
  if (int_dot) return {kDotKhr, kDotNone};
  return {kDotNone};
}

std::string case32_backend_label(Case32OclDotBackend b, int issue_mode, bool cpm_int) {
  switch (b) {
    case kDotBuiltinSudot4: return "builtin __builtin_amdgcn_sudot4 (gfx11)";
    case kDotBuiltinSdot4: return "builtin __builtin_amdgcn_sdot4";
    case kDotAsm: return "asm v_dot4c_i32_i8";
    case kDotKhr: return "cl_khr_integer_dot_product";
    case kDotForceKhr: return "force cl_khr_integer_dot_product";
    case kDotNone:
      if (issue_mode == kIssueBroadcast) return cpm_int ? "broadcast int (cpm)" : "broadcast float (cpm)";
      if (issue_mode == kIssuePacked) return "packed scalar";
      return cpm_int ? "cpm int" : "cpm float";
  }
  return "unknown";
}

const char* case32_backend_word(Case32OclDotBackend b, int issue_mode, bool cpm_int) {
  switch (b) {
    case kDotBuiltinSudot4: return "builtin sudot4";
    case kDotBuiltinSdot4: return "builtin sdot4";
    case kDotAsm: return "asm v_dot4c";
    case kDotKhr:
    case kDotForceKhr: return "dot_acc_sat";
    case kDotNone:
      if (issue_mode == kIssuePacked) return "packed scalar";
      return cpm_int ? "clblast cpm int" : "clblast cpm float";
  }
  return "unknown";
}

std::string case32_build_options(Case32OclDotBackend b, int issue_mode, bool cpm_int,
                                 bool use_lds) {
  using case32::Define;
  std::string s = "-cl-std=CL1.2";
  s += case32::defines({Define::kMR, Define::kNR, Define::kHashNR, Define::kKR, Define::kMacroM,
                        Define::kMacroN, Define::kRank, Define::kMilestones});
  s += " -DCASE32_COALESCE=1";
  s += " -DCASE32_WI_ROWMAJOR=" + std::to_string(case32::wi_row_major());
  s += lds_define(use_lds);
  if (b == kDotNone) {
    s += " -DCASE32_NO_DPI=1";
    if (cpm_int) s += " -DCASE32_CPM_INT=1";
    if (issue_mode == kIssuePacked) s += " -DCASE32_FORCE_PACKED=1";
  } else {
    if (issue_mode == kIssuePacked) s += " -DCASE32_FORCE_PACKED=1";
    s += backend_define(b);
  }
  return s;
}

// The GEMM kernel does not read R_RANK, and its PP_MAX_MILESTONES default is the
// milestone count of every pearl product, so this retry leaves both out.
std::string case32_forced_khr_options(int issue_mode, bool use_lds) {
  using case32::Define;
  std::string s = "-cl-std=CL1.2 -cl-ext=+cl_khr_integer_dot_product -DCASE32_FORCE_DPI=1";
  s += case32::defines({Define::kMR, Define::kNR, Define::kKR, Define::kMacroM, Define::kMacroN,
                        Define::kHashNR});
  s += " -DCASE32_COALESCE=1 -DCASE32_WI_ROWMAJOR=" + std::to_string(case32::wi_row_major());
  s += lds_define(use_lds);
  if (issue_mode == kIssuePacked) s += " -DCASE32_FORCE_PACKED=1";
  return s;
}

std::string case32_intel_cl3_options(const std::string& options) {
  static const std::string kOld = "-cl-std=CL1.2";
  static const std::string kNew = "-cl-std=CL3.0";
  std::string s = options;
  size_t at = s.find(kOld);
  if (at != std::string::npos)
    s.replace(at, kOld.size(), kNew);
  else
    s = kNew + " " + s;
  return s + " -DCASE32_FORCE_DPI=1";
}

std::string lx_ocl_resolve_kernel_path() { return exe_directory("x") + kKernelRelPath; }

Vero33GemmOcl::~Vero33GemmOcl() { release_device_objects(); }

void Vero33GemmOcl::release_kernel_and_buffers() {
  kernel.reset();
  for (OclMem* b : {&buf_a, &buf_b, &buf_aux, &buf_seed, &buf_target, &buf_found, &buf_t_rows,
                    &buf_t_cols})
    b->reset();
}

void Vero33GemmOcl::release_device_objects() {
  release_kernel_and_buffers();
  prep.release();
  ctx.release();
}

void Vero33GemmOcl::set_macro_batch(int v) { macro_batch = std::clamp(v, 1, kMaxMacroBatch); }
void Vero33GemmOcl::set_issue_mode(int v) { issue_mode = std::clamp(v, 0, 2); }
void Vero33GemmOcl::set_issue_broadcast(int v) { issue_mode = v != 0 ? kIssueBroadcast : kIssueAuto; }
void Vero33GemmOcl::set_cpm_int(int v) { cpm_int = v != 0; }
void Vero33GemmOcl::set_use_lds(int v) { use_lds = v != 0; }

bool Vero33GemmOcl::ensure_buffer(OclMem& buf, size_t bytes, cl_mem_flags flags) {
  if (buf.get() == nullptr) buf = ctx.alloc_buffer(bytes, flags);
  return buf.get() != nullptr;
}

bool Vero33GemmOcl::init_context(const char* kernel_path, int device_index_, int platform_filter,
                                 bool with_prep) {
  ctx_ready = false;
  job_ready = false;
  if (!bind_context(device_index_, platform_filter)) return false;
  if (!build_kernel_(kernel_path)) return false;
  if (!ensure_jackpot_bufs_()) return false;
  if (with_prep) {
    if (!prep.init(&ctx, lx_ocl_kernel_dir(), prep.fused)) {
      std::fprintf(stderr, "[ocl] prep kernel init failed\n");
      return false;
    }
  } else {
    std::printf("[ocl] skipping GPU prep kernels (--cpu-gen)\n");
  }
  device_name = ctx.device_name;
  platform_name = ctx.platform_name;
  device_index = ctx.device_index;
  discrete = ctx.discrete;
  ctx_ready = true;
  std::snprintf(desc, sizeof(desc), "OpenCL context ready");
  return true;
}

// A second init on the same device keeps the context, so the preparation's buffers
// stay valid; a different device starts over with a new context.
bool Vero33GemmOcl::bind_context(int device_index_, int platform_filter) {
  if (ctx.context.get() != nullptr) {
    std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(platform_filter);
    bool same = device_index_ >= 0 && device_index_ < static_cast<int>(list.size()) &&
                list[static_cast<size_t>(device_index_)].device == ctx.device;
    if (same) {
      release_kernel_and_buffers();
      return true;
    }
  }
  release_device_objects();
  return ctx.init(device_index_, platform_filter);
}

bool Vero33GemmOcl::create_kernel_for(Case32OclDotBackend b, const std::string& label) {
  kernel.reset();
  kernel = ctx.create_kernel(kGemmKernelName);
  if (kernel.get() == nullptr) {
    std::snprintf(build_text, sizeof(build_text), "%s: kernel create FAILED", label.c_str());
    return false;
  }
  dot_backend = b;
  std::snprintf(build_text, sizeof(build_text), "%s: OK", label.c_str());
  return true;
}

bool Vero33GemmOcl::try_candidate(Case32OclDotBackend b, const char* kernel_path) {
  const std::string label = case32_backend_label(b, issue_mode, cpm_int);
  const std::string options = case32_build_options(b, issue_mode, cpm_int, use_lds);
  bool built = false;
  if (b == kDotKhr || b == kDotForceKhr) {
    built = ctx.build_program_from_file(kernel_path, options.c_str(), true);
    if (!built && b == kDotForceKhr &&
        ctx.build_program_from_file(kernel_path, case32_forced_khr_options(issue_mode, use_lds).c_str(),
                                    true))
      return create_kernel_for(b, label);
    if (!built && ctx.int_dot && ocl_vendor_is_intel(ctx.vendor) &&
        ctx.build_program_from_file(kernel_path, case32_intel_cl3_options(options).c_str(), true))
      return create_kernel_for(b, "Intel CL3.0 dot_acc_sat");
  } else {
    built = ctx.safe_build_program_from_file(kernel_path, options.c_str());
  }
  if (!built) {
    std::snprintf(build_text, sizeof(build_text), "%s: BUILD FAILED", label.c_str());
    return false;
  }
  return create_kernel_for(b, label);
}

bool Vero33GemmOcl::build_kernel_(const char* kernel_path) {
  for (Case32OclDotBackend b :
       case32_dot_candidates(dot_policy, issue_mode, ocl_vendor_is_amd(ctx.vendor), ctx.int_dot)) {
    if (!try_candidate(b, kernel_path)) continue;
    cl_ulong local = 0, priv = 0;
    // Sizes the device cannot report print as 0.
    if (clGetKernelWorkGroupInfo(kernel.get(), ctx.device, CL_KERNEL_LOCAL_MEM_SIZE, sizeof(local),
                                 &local, nullptr) != CL_SUCCESS)
      local = 0;
    if (clGetKernelWorkGroupInfo(kernel.get(), ctx.device, CL_KERNEL_PRIVATE_MEM_SIZE, sizeof(priv),
                                 &priv, nullptr) != CL_SUCCESS)
      priv = 0;
    std::printf("[ocl] kernel mem: local=%llu B/WG private=%llu B/WI\n",
                static_cast<unsigned long long>(local), static_cast<unsigned long long>(priv));
    std::fflush(stdout);
    return true;
  }
  return false;
}

bool Vero33GemmOcl::ensure_jackpot_bufs_() {
  bool ok = ensure_buffer(buf_seed, kSeedBytes, CL_MEM_READ_ONLY);
  ok = ensure_buffer(buf_target, kTargetBytes, CL_MEM_READ_ONLY) && ok;
  ok = ensure_buffer(buf_found, kCellBytes, CL_MEM_READ_WRITE) && ok;
  ok = ensure_buffer(buf_t_rows, kCellBytes, CL_MEM_WRITE_ONLY) && ok;
  ok = ensure_buffer(buf_t_cols, kCellBytes, CL_MEM_WRITE_ONLY) && ok;
  return ok;
}

bool Vero33GemmOcl::setup_dims_(int m_, int n_, int k_) {
  using namespace case32;
  m = m_;
  n = n_;
  k = k_;
  k_blocks = k / kKR;
  milestone_step = 1;
  num_milestones = k / kMilestoneLen;
  macro_rows = m / kMacroM;
  macro_cols = n / kMacroN;
  hash_cols = n / hash_tile_nr();
  total_hash_tiles = static_cast<uint64_t>(m / hash_tile_mr()) * static_cast<uint64_t>(hash_cols);
  macro_blocks = macro_rows * macro_cols;
  return m > 0 && n > 0 && k > 0 && m % kMR == 0 && m % kMacroM == 0 && n % kNR == 0 &&
         n % kMacroN == 0 && k % kKR == 0 && k % kMilestoneLen == 0 && kKR == 128 &&
         k / kMilestoneLen == kNumMilestones;
}

bool Vero33GemmOcl::prepare_job(int m_, int n_, int k_, const int8_t* bt) {
  job_ready = false;
  if (!ctx_ready || kernel.get() == nullptr || bt == nullptr || !setup_dims_(m_, n_, k_))
    return false;
  case32::prepack_b_coalesced(bt, n, k, k_blocks, macro_cols, packed_b);
  buf_b.reset();
  buf_a.reset();
  buf_b = ctx.alloc_buffer(packed_b.size(), CL_MEM_READ_ONLY);
  buf_a = ctx.alloc_buffer(static_cast<size_t>(m / case32::kMR) * case32::kPanelA * k_blocks,
                           CL_MEM_READ_ONLY);
  if (buf_a.get() == nullptr || buf_b.get() == nullptr ||
      !ensure_buffer(buf_aux, kCellBytes, CL_MEM_READ_WRITE))
    return false;
  std::snprintf(desc, sizeof(desc),
                "OpenCL %dx%d macro batch=%d fused GEMM+XOR+jackpot, hash tile %dx%d KR=%d %s s8s8",
                case32::kMacroM, case32::kMacroN, macro_batch, case32::kMR, case32::kNR,
                case32::kKR, case32_backend_word(dot_backend, issue_mode, cpm_int));
  // Ready only once B is really on the device.
  if (!ctx.write_buffer(buf_b.get(), packed_b.data(), packed_b.size(), 0)) return false;
  job_ready = true;
  return true;
}

bool Vero33GemmOcl::prepare_job_gpu(int m_, int n_, int k_, const uint8_t b_noise_seed[32]) {
  job_ready = false;
  if (!ctx_ready || kernel.get() == nullptr || b_noise_seed == nullptr || !prep.prep_ready ||
      !setup_dims_(m_, n_, k_) || !prep.ensure_buffers(m, n, k))
    return false;
  buf_b.reset();
  buf_a.reset();
  // Read-write: the preparation kernels write both packs.
  buf_b = ctx.alloc_buffer(static_cast<size_t>(k_blocks) * macro_cols * case32::kMacroKbBlockB,
                           CL_MEM_READ_WRITE);
  buf_a = ctx.alloc_buffer(static_cast<size_t>(k_blocks) * macro_rows * case32::kMacroKbBlockA,
                           CL_MEM_READ_WRITE);
  if (buf_a.get() == nullptr || buf_b.get() == nullptr ||
      !ensure_buffer(buf_aux, kCellBytes, CL_MEM_READ_WRITE))
    return false;
  if (!prep.prepare_job_b(buf_b.get(), b_noise_seed, n, k, k_blocks, macro_cols)) return false;
  std::snprintf(desc, sizeof(desc),
                "OpenCL %dx%d macro batch=%d fused GEMM+XOR+jackpot, register tile %dx%d, hash tile "
                "%dx%d KR=%d %s s8s8 GPU-prep",
                case32::kMacroM, case32::kMacroN, macro_batch, case32::kMR, case32::kNR,
                case32::hash_tile_mr(), case32::hash_tile_nr(), case32::kKR,
                case32_backend_word(dot_backend, issue_mode, cpm_int));
  job_ready = true;
  return true;
}

bool Vero33GemmOcl::prepare_attempt_gpu(const uint8_t* seed, int seed_len, const uint8_t job_key[32],
                                        const uint8_t b_noise_seed[32], int salted,
                                        uint8_t a_noise_seed[32]) {
  if (!job_ready || buf_a.get() == nullptr || !prep.prep_ready) return false;
  return prep.prepare_attempt_a(buf_a.get(), seed, seed_len, job_key, b_noise_seed, m, k, k_blocks,
                                macro_rows, salted, a_noise_seed);
}

bool Vero33GemmOcl::read_A_sig(uint8_t* out) {
  if (out == nullptr || m <= 0 || k <= 0) return false;
  return prep.read_A_sig(out, static_cast<size_t>(m) * k);
}

bool Vero33GemmOcl::read_A_witness(const uint32_t* indices, int count, size_t block_len,
                                   uint8_t* blocks, uint8_t* sub_roots, uint8_t root[32]) const {
  if (m <= 0 || k <= 0) return false;
  return prep.read_A_witness(static_cast<uint64_t>(m) * k, indices, count, block_len, blocks,
                             sub_roots, root);
}

bool Vero33GemmOcl::prepare_attempt_a(const int8_t* a) {
  if (!job_ready || a == nullptr || buf_a.get() == nullptr) return false;
  case32::prepack_a_coalesced(a, m, k, k_blocks, macro_rows, false, packed_a);
  return ctx.write_buffer(buf_a.get(), packed_a.data(), packed_a.size(), 0);
}

int Vero33GemmOcl::slice_rows_for_device() const {
  size_t limit = ctx.max_work_group_size;
  size_t kernel_limit = 0;
  // Without the kernel's own limit the device's limit holds.
  if (clGetKernelWorkGroupInfo(kernel.get(), ctx.device, CL_KERNEL_WORK_GROUP_SIZE,
                               sizeof(kernel_limit), &kernel_limit, nullptr) == CL_SUCCESS &&
      kernel_limit != 0)
    limit = std::min(limit, kernel_limit);
  int rows = case32::kHashPerMacroM;
  if (limit < static_cast<size_t>(case32::kMacroWorkItems) && case32::kHashPerMacroN > 0) {
    rows = std::max(1, static_cast<int>(limit) / case32::kHashPerMacroN);
    while (rows > 1 && case32::kHashPerMacroM % rows != 0) --rows;
  }
  return rows;
}

bool Vero33GemmOcl::set_batch_args_(int first) {
  const cl_int one = 1, zero = 0;
  const cl_uint tiles_low = static_cast<cl_uint>(total_hash_tiles);
  cl_kernel kern = kernel.get();
  // The kernel's arguments in its order; any refusal prints the call's report.
  return ocl_set_arg(kern, kArgA, buf_a) && ocl_set_arg(kern, kArgB, buf_b) &&
         ocl_set_arg(kern, kArgAux, buf_aux) && ocl_set_arg(kern, kArgN, n) &&
         ocl_set_arg(kern, kArgKBlocks, k_blocks) &&
         ocl_set_arg(kern, kArgMilestoneStep, milestone_step) &&
         ocl_set_arg(kern, kArgNumMilestones, num_milestones) &&
         ocl_set_arg(kern, kArgTotalHashTiles, tiles_low) &&
         ocl_set_arg(kern, kArgMacroRows, macro_rows) &&
         ocl_set_arg(kern, kArgMacroCols, macro_cols) &&
         ocl_set_arg(kern, kArgReservedOne, one) && ocl_set_arg(kern, kArgFirstMacro, first) &&
         ocl_set_arg(kern, kArgReservedZero, zero) && ocl_set_arg(kern, kArgSeed, buf_seed) &&
         ocl_set_arg(kern, kArgTarget, buf_target) && ocl_set_arg(kern, kArgFound, buf_found) &&
         ocl_set_arg(kern, kArgTileRow, buf_t_rows) &&
         ocl_set_arg(kern, kArgTileCol, buf_t_cols) && ocl_set_arg(kern, kArgReservedOneB, one);
}

bool Vero33GemmOcl::run_macro_batch_(int first, int count) {
  if (count <= 0) return false;
  const int slice = slice_rows_for_device();
  if (!set_batch_args_(first)) {
    std::fprintf(stderr, "[ocl] clSetKernelArg failed\n");
    return false;
  }
  for (int s = 0; s < case32::kHashPerMacroM; s += slice) {
    const cl_int start = s;
    const cl_int rows = std::min(slice, case32::kHashPerMacroM - s);
    if (!ocl_set_arg(kernel.get(), kArgSliceRow0, start) ||
        !ocl_set_arg(kernel.get(), kArgSliceRows, rows)) {
      std::fprintf(stderr, "[ocl] clSetKernelArg micro_m slice failed\n");
      return false;
    }
    size_t local = static_cast<size_t>(rows) * case32::kHashPerMacroN;
    size_t global = local * static_cast<size_t>(count);
    cl_int err = clEnqueueNDRangeKernel(ctx.queue.get(), kernel.get(), 1, nullptr, &global, &local,
                                        0, nullptr, nullptr);
    if (err != CL_SUCCESS) {
      std::fprintf(stderr, "[ocl] clEnqueueNDRangeKernel failed: %s\n",
                   OpenClContext::error_string(err).c_str());
      return false;
    }
  }
  return true;
}

bool Vero33GemmOcl::scan_for_share(const uint32_t seed[8], const uint32_t target[8], int* found,
                                   int* tile_row, int* tile_col, uint64_t* tiles_scanned,
                                   const CancelCheck& cancel, const ProgressReport& progress) {
  if (!job_ready || seed == nullptr || target == nullptr || !ensure_jackpot_bufs_()) return false;
  if (found) *found = 0;
  if (tile_row) *tile_row = -1;
  if (tile_col) *tile_col = -1;
  if (tiles_scanned) *tiles_scanned = 0;
  const uint32_t zero = 0;
  if (!ctx.write_buffer(buf_seed.get(), seed, kSeedBytes, 0) ||
      !ctx.write_buffer(buf_target.get(), target, kTargetBytes, 0) ||
      !ctx.write_buffer(buf_found.get(), &zero, kCellBytes, 0))
    return false;
  if (macro_blocks <= 0) return true;

  uint32_t flag = 0;
  uint64_t done = 0;
  for (int next = 0;;) {
    if (cancel && cancel()) return false;
    int count = std::min(macro_batch, macro_blocks - next);
    if (!run_macro_batch_(next, count)) return false;
    if (!ocl_check(clFinish(ctx.queue.get()), "clFinish")) return false;
    if (!ctx.read_buffer(buf_found.get(), &flag, kCellBytes, 0)) return false;
    done += static_cast<uint64_t>(count) * static_cast<uint64_t>(case32::hash_tiles_per_macro());
    if (tiles_scanned) *tiles_scanned = done;
    if (progress) progress(done);
    next += macro_batch;
    if (next >= macro_blocks || flag != 0) break;
  }
  if (flag == 0) {
    if (found) *found = 0;
    return true;
  }
  int32_t row = -1, col = -1;
  if (!ctx.read_buffer(buf_t_rows.get(), &row, kCellBytes, 0) ||
      !ctx.read_buffer(buf_t_cols.get(), &col, kCellBytes, 0))
    return false;
  if (found) *found = 1;
  if (tile_row) *tile_row = row;
  if (tile_col) *tile_col = col;
  return true;
}
