// Device preparation of the pearl matrices: the preparation program (three
// kernel files, 14 kernels), its device buffers, and the launch sequences that
// generate, commit, noise and prepack B once per job and A once per attempt.
// Not thread-safe: every call runs on the thread that owns the OpenClContext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lx_target.h"
#include "host/opencl/ocl_handle.h"

class OpenClContext;

// Device buffers of one alignment or profile run (the B matrix and both packs),
// released when the run returns.
struct OclPrepRunBuffers {
  OclMem b_matrix;
  OclMem packed_a;
  OclMem packed_b;
};

class Vero33OclPrep {
 public:
  // Kernel handles in creation order (the order of the table in init).
  enum Kernel : int {
    kGenRandomMatrix = 0,
    kBuildPermPairs,
    kKeyedChunkRoots,
    kComputeBlakeMt,
    kReduceRoots,
    kFusedPrepackA,
    kFusedPrepackB,
    kNoisyMatrixRowmajor,
    kNoisyMatrixAColmajor,
    kNoisyMatrixColmajor,
    kNoisyMatrixBRowmajor,
    kPadRowmajorRowTails,
    kPadColmajorColTails,
    kTestGetRandomHash,
    kKernelCount
  };
  // Noise labels of the pair and noise kernels.
  static constexpr int kLabelA = 0;  // "A_tensor"
  static constexpr int kLabelB = 1;  // "B_tensor"
  // Streams of the random-matrix kernel: A, and the second matrix of the tests.
  static constexpr int kStreamA = 0;
  static constexpr int kStreamSecond = 1;
  // The signal flag of the noise kernels: noise alone, or noise plus a signal.
  static constexpr int kNoiseOnly = 0;
  static constexpr int kNoiseAndSignal = 1;
  static constexpr int kRank = kNoiseRank;
  static constexpr size_t kDigestBytes = 32;
  static constexpr size_t kPairsBytes = 32768;  // 4096 columns x 2 u32
  static constexpr size_t kChunkBytes = 1024;
  static constexpr int kChunksPerBlock = 256;
  static constexpr size_t kLocalSize = 256;
  // The random-matrix kernel takes its element count as an int.
  static constexpr uint64_t kMaxRandomCount = 0x7fffffff;

  Vero33OclPrep() = default;
  ~Vero33OclPrep();
  Vero33OclPrep(const Vero33OclPrep&) = delete;
  Vero33OclPrep& operator=(const Vero33OclPrep&) = delete;

  // Builds the program from the three files in kernel_dir, creates the kernels
  // (the fused ones only with fused set) and the three small buffers. A second
  // init rebuilds the program; on another cl_context it also drops every
  // buffer, since objects of one context are invalid in another.
  bool init(OpenClContext* context, const std::string& kernel_dir, bool fused);
  // Releases the program, the kernels and every buffer (before the context
  // they belong to goes away).
  void release();
  // Grows a_sig to m x k bytes and the root buffers for the larger matrix.
  bool ensure_buffers(int m, int n, int k);
  bool ensure_noisy_scratch(uint64_t size);

  // Per job: noisy B^T (noise alone) of the B-noise seed into the packed B.
  bool prepare_job_b(cl_mem packed_b, const uint8_t b_noise_seed[32], int n,
                     int k, int k_blocks, int macro_col_blocks);
  // Per attempt: random A from the folded seed, its keyed root and block
  // sub-roots, the A-noise seed (into a_noise_seed_out) and the packed noisy A.
  bool prepare_attempt_a(cl_mem packed_a, const uint8_t* seed, int seed_len,
                         const uint8_t job_key[32],
                         const uint8_t b_noise_seed[32], int m, int k,
                         int k_blocks, int macro_row_blocks, int salted,
                         uint8_t a_noise_seed_out[32]);
  // Noisy A of a_sig and the A-noise seed already in seed_buf, packed.
  bool fused_prepack_a(cl_mem packed_a, int m, int k, int k_blocks,
                       int macro_row_blocks);
  bool write_noise_seed(const uint8_t seed[32]);
  bool read_A_sig(void* dst, size_t len) const;
  // Blocks of the signal A (block j of the list into dst slot j), the block
  // sub-roots and the root of the last hashed A.
  bool read_A_witness(uint64_t a_len, const uint32_t* indices, int count,
                      size_t block_size, uint8_t* blocks, uint8_t* sub_roots,
                      uint8_t root[32]) const;

  // Single-kernel entry points of the alignment tests and the profile.
  bool align_gen_random(cl_mem buf, uint64_t seed, int stream, int count);
  bool align_keyed_hash(cl_mem buf, uint64_t data_len, uint64_t padded_len,
                        const uint8_t key[32], uint8_t root[32]);
  bool align_build_perm_pairs(int label, const uint8_t seed[32], int columns);
  bool align_read_perm_pairs(uint32_t* dst, size_t words) const;
  bool align_run_get_random_hash(int index, const uint8_t key[32], int label,
                                 int word_pos, uint8_t out[32]);

  // Unfused forms: plain row- or column-major noisy matrices.
  bool prepare_job_b_rowmajor(cl_mem matrix, const uint8_t seed[32], int n,
                              int k);
  bool prepare_job_b_colmajor(cl_mem matrix, const uint8_t seed[32], int n,
                              int k, int stride);
  bool prepare_job_b_gpu(cl_mem matrix, const uint8_t seed[32], int n, int k,
                         int stride, bool row_major);
  bool prepare_attempt_a_rowmajor(cl_mem matrix, const uint8_t* seed,
                                  int seed_len, const uint8_t job_key[32],
                                  const uint8_t b_noise_seed[32], int m, int k,
                                  int stride, int salted,
                                  uint8_t a_noise_seed_out[32]);
  bool prepare_attempt_a_gpu(cl_mem matrix, const uint8_t* seed, int seed_len,
                             const uint8_t job_key[32],
                             const uint8_t b_noise_seed[32], int m, int k,
                             int stride, bool row_major, int salted,
                             uint8_t a_noise_seed_out[32]);

  OpenClContext* ctx = nullptr;  // not owned
  OclProgram prep_program;
  bool prep_ready = false;
  bool fused = true;
  int a_rows_cap = 0;
  int b_cols = 0;
  uint64_t roots_cap = 0;
  OclKernel kernels[kKernelCount];
  OclMem a_sig;
  OclMem key_buf;
  OclMem seed_buf;
  OclMem pairs_buf;
  OclMem roots_buf;
  OclMem sub_roots_buf;
  int a_sub_root_count = 0;
  uint8_t a_root[32] = {};
  bool a_witness_ready = false;
  OclMem noisy_scratch;
  uint64_t noisy_scratch_size = 0;

 private:
  uint64_t a_sig_bytes_ = 0;  // allocated size of a_sig
  cl_context bound_context_ = nullptr;  // the context the objects belong to

  bool build_program_(const std::string& kernel_dir);
  bool create_kernels_();
  void release_kernels_();
  void release_buffers_();

  bool matrix_keyed_hash_(cl_mem matrix, uint64_t data_len, uint64_t padded_len,
                          const uint8_t key[32], uint8_t root[32],
                          cl_mem sub_root_copy, int* sub_root_count);
  bool merkle_finish_root_(int block_count);
  bool hash_signal_a_(uint64_t data_len, uint64_t padded_len,
                      const uint8_t key[32], uint8_t root[32]);
  // Steps shared by every per-attempt A: random A, its commitment, the A-noise
  // seed written to seed_buf.
  bool generate_and_commit_a_(const uint8_t* seed, int seed_len,
                              const uint8_t job_key[32],
                              const uint8_t b_noise_seed[32], int m, int k,
                              int salted, uint8_t a_noise_seed_out[32]);

  bool build_perm_pairs_(int label, int columns);
  bool noisy_matrix_rowmajor_(cl_mem matrix, int rows, int columns, int label,
                              bool add_signal, cl_mem signal, int stride);
  bool noisy_matrix_a_colmajor_(cl_mem matrix, int rows, int columns,
                                cl_mem signal, int stride);
  bool noisy_matrix_colmajor_(cl_mem matrix, int vectors, int length,
                              int label, int stride);
  bool noisy_matrix_b_rowmajor_(cl_mem matrix, int rows, int columns,
                                int stride);
  bool pad_rowmajor_row_tails_(cl_mem matrix, int rows, int columns,
                               int stride);
  bool pad_colmajor_col_tails_(cl_mem matrix, int columns, int rows,
                               int stride);

  // Enqueues kernel over global items (local 0: the runtime chooses).
  bool launch_(Kernel kernel, size_t global, size_t local);
  bool finish_() const;
  // The global size of a launch with one work-item per item in groups of kLocalSize.
  static size_t round_up_groups_(size_t items);
};
