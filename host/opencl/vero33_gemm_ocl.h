// Host side of the fused int8 GEMM + XOR-fold + jackpot kernel: the kernel build over
// the candidate dot-product backends, the device buffers of the prepacked matrices and
// of the jackpot test, and the batched scan. Single-threaded: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_ocl_prep.h"

enum Case32OclDotBackend : int32_t {
  kDotBuiltinSudot4 = 0,  // AMD builtin mixed-sign 4x8-bit dot (gfx11)
  kDotBuiltinSdot4 = 1,   // AMD builtin signed 4x8-bit dot
  kDotAsm = 2,            // inline v_dot4c_i32_i8
  kDotKhr = 3,            // cl_khr_integer_dot_product
  kDotForceKhr = 4,       // cl_khr_integer_dot_product, forced
  kDotNone = 5,           // plain arithmetic (broadcast multiply-accumulate or packed scalar)
};

// Dot policy (the --ocl-dot words) and issue modes.
enum : int { kDotPolicyAuto = 0, kDotPolicyForceKhr, kDotPolicyOff, kDotPolicySudot,
             kDotPolicySdot4, kDotPolicyAsm, kDotPolicyKhr };
enum : int { kIssueAuto = 0, kIssueBroadcast = 1, kIssuePacked = 2 };

constexpr int kMaxMacroBatch = 1048576;
constexpr int kDefaultMacroBatch = 1024;
constexpr int kDescBytes = 192;
constexpr int kBuildTextBytes = 128;
constexpr const char* kGemmKernelName = "vero33_macro_gemm_xor";

// Candidate backends in order of trial.
std::vector<Case32OclDotBackend> case32_dot_candidates(int dot_policy, int issue_mode,
                                                       bool amd, bool int_dot);
std::string case32_backend_label(Case32OclDotBackend b, int issue_mode, bool cpm_int);
const char* case32_backend_word(Case32OclDotBackend b, int issue_mode, bool cpm_int);
// Build options for a candidate, from the tile constants in force.
std::string case32_build_options(Case32OclDotBackend b, int issue_mode, bool cpm_int,
                                 bool use_lds);
// The forced-extension retry of backend 4.
std::string case32_forced_khr_options(int issue_mode, bool use_lds);
// The OpenCL 3.0 retry on Intel: CL3.0 in place of CL1.2 and the forced define.
std::string case32_intel_cl3_options(const std::string& options);
bool ocl_vendor_is_amd(const std::string& vendor);
bool ocl_vendor_is_intel(const std::string& vendor);

// <executable directory>/kernels/vero33_gemm_xor.cl
std::string lx_ocl_resolve_kernel_path();

class Vero33GemmOcl {
 public:
  using CancelCheck = std::function<bool()>;
  using ProgressReport = std::function<void(uint64_t)>;

  Vero33GemmOcl() = default;
  ~Vero33GemmOcl();
  Vero33GemmOcl(const Vero33GemmOcl&) = delete;
  Vero33GemmOcl& operator=(const Vero33GemmOcl&) = delete;

  bool init_context(const char* kernel_path, int device_index, int platform_filter,
                    bool with_prep);
  void set_macro_batch(int v);
  void set_issue_mode(int v);
  void set_issue_broadcast(int v);
  void set_cpm_int(int v);
  void set_use_lds(int v);

  bool build_kernel_(const char* kernel_path);
  bool ensure_jackpot_bufs_();
  bool setup_dims_(int m, int n, int k);
  bool prepare_job(int m, int n, int k, const int8_t* bt);
  bool prepare_job_gpu(int m, int n, int k, const uint8_t b_noise_seed[32]);
  bool prepare_attempt_gpu(const uint8_t* seed, int seed_len, const uint8_t job_key[32],
                           const uint8_t b_noise_seed[32], int salted, uint8_t a_noise_seed[32]);
  bool prepare_attempt_a(const int8_t* a);
  bool read_A_sig(uint8_t* out);
  bool read_A_witness(const uint32_t* indices, int count, size_t block_len, uint8_t* blocks,
                      uint8_t* sub_roots, uint8_t root[32]) const;
  bool run_macro_batch_(int first, int count);
  bool scan_for_share(const uint32_t seed[8], const uint32_t target[8], int* found,
                      int* tile_row, int* tile_col, uint64_t* tiles_scanned,
                      const CancelCheck& cancel, const ProgressReport& progress);

  bool ctx_ready = false;
  bool job_ready = false;
  OpenClContext ctx;
  int m = 0, n = 0, k = 0;
  int k_blocks = 0;
  int milestone_step = 0;
  int num_milestones = 0;
  int macro_rows = 0;
  int macro_cols = 0;
  int hash_cols = 0;
  uint64_t total_hash_tiles = 0;
  int macro_blocks = 0;
  int macro_batch = kDefaultMacroBatch;
  int dot_policy = 0, issue_mode = 0;
  bool cpm_int = false, use_lds = false;
  Case32OclDotBackend dot_backend = kDotNone;
  OclKernel kernel;
  OclMem buf_a;
  OclMem buf_b;
  OclMem buf_aux;
  OclMem buf_seed;
  OclMem buf_target;
  OclMem buf_found;
  OclMem buf_t_rows;
  OclMem buf_t_cols;
  std::vector<uint8_t> packed_a;
  std::vector<uint8_t> packed_b;
  Vero33OclPrep prep;
  std::string device_name, platform_name;
  int device_index = -1;
  bool discrete = false;
  char desc[kDescBytes] = {};
  char build_text[kBuildTextBytes] = {};

 private:
  bool try_candidate(Case32OclDotBackend b, const char* kernel_path);
  bool create_kernel_for(Case32OclDotBackend b, const std::string& label);
  bool ensure_buffer(OclMem& buf, size_t bytes, cl_mem_flags flags);
  // Every kernel argument but the slice of hash-tile rows.
  bool set_batch_args_(int first);
  void release_device_objects();
  void release_kernel_and_buffers();
  bool bind_context(int device_index, int platform_filter);
  int slice_rows_for_device() const;
};
