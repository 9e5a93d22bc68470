// Device preparation of the pearl matrices (see vero33_ocl_prep.h): the
// program, its kernels and buffers, and the launches of mining, the alignment
// tests and the profile. The unfused forms are in vero33_ocl_prep_unfused.cpp.
#include "host/opencl/vero33_ocl_prep.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"
#include "host/opencl/case32_defines.h"
#include "host/opencl/case32_layout.h"
#include "host/opencl/opencl_context.h"

namespace {

// Creation order of the kernels; indices match Vero33OclPrep::Kernel.
constexpr const char* kKernelNames[Vero33OclPrep::kKernelCount] = {
    "ocl_gen_random_matrix",       "ocl_build_perm_pairs",
    "ocl_keyed_chunk_roots",       "ocl_compute_blake_mt",
    "ocl_reduce_roots",            "ocl_fused_prepack_a",
    "ocl_fused_prepack_b",         "ocl_noisy_matrix_rowmajor",
    "ocl_noisy_matrix_a_colmajor", "ocl_noisy_matrix_colmajor",
    "ocl_noisy_matrix_b_rowmajor", "ocl_pad_rowmajor_row_tails",
    "ocl_pad_colmajor_col_tails",  "ocl_test_get_random_hash",
};

// Sources in the order they are joined into one program.
constexpr const char* kSourceFiles[] = {"lx_ocl_blake3.cl", "lx_ocl_merkle.cl",
                                        "lx_ocl_prep.cl"};

// The preparation program reports its build in its own words.
const OclBuildMessages kPrepBuildMessages = {
    "[ocl-prep] clCreateProgramWithSource failed\n", "[ocl-prep] build log:\n%s\n", false};

// create_kernels_ skips these two when fused is false, which leaves their slots in kernels null.
bool is_fused_kernel(int index) {
  return index == Vero33OclPrep::kFusedPrepackA ||
         index == Vero33OclPrep::kFusedPrepackB;
}

// Rounds up to whole chunks: 0 stays 0, 1 and 1024 give 1024, 1025 gives 2048.
uint64_t round_up_chunk(uint64_t x) {
  return (x + Vero33OclPrep::kChunkBytes - 1) / Vero33OclPrep::kChunkBytes *
         Vero33OclPrep::kChunkBytes;
}

// Root buffer bytes for the larger of two matrices: one sub-root per block.
uint64_t roots_bytes_for(uint64_t m, uint64_t n, uint64_t k) {
  // Both matrices share the k dimension, so the longer of m and n decides. For m = 4096, n = 1024,
  // k = 1024 this is 4 MiB, hence 4096 chunks, 16 blocks and a buffer of 512 bytes.
  const uint64_t bytes = (m > n ? m : n) * k;
  const uint64_t chunks = (bytes + Vero33OclPrep::kChunkBytes - 1) /
                          Vero33OclPrep::kChunkBytes;
  const uint64_t blocks = (chunks + Vero33OclPrep::kChunksPerBlock - 1) /
                          Vero33OclPrep::kChunksPerBlock;
  const uint64_t size = Vero33OclPrep::kDigestBytes * blocks;
  // Zero bytes would give zero blocks, and OpenCL refuses to create a buffer of size zero, so the
  // result never drops below one digest.
  return size < Vero33OclPrep::kDigestBytes ? Vero33OclPrep::kDigestBytes
                                            : size;
}

// The 32 bytes of an attempt seed become the XOR of its little-endian words.
uint64_t fold_seed(const uint8_t* seed, int len) {
  // Byte i lands in bits 8 * (i % 8) and up, so bytes 0, 8, 16 and 24 of a 32-byte seed meet in
  // the lowest byte. With 0x01 at byte 0, 0x03 at byte 8 and zeros elsewhere the result is 0x02.
  // The cast comes before the shift because shifts of up to 56 bits do not fit an int.
  uint64_t s = 0;
  for (int i = 0; i < len; ++i) s ^= static_cast<uint64_t>(seed[i]) << (8 * (i % 8));
  return s;
}

}  // namespace

// OpenCL 1.2 wants the global size to be a multiple of the group size, and launch_ refuses other
// sizes. 1 and 256 items give 256, 257 give 512. The surplus work-items do run, which is why the
// callers also pass the true count to the kernel as an argument.
size_t Vero33OclPrep::round_up_groups_(size_t items) {
  return (items + kLocalSize - 1) / kLocalSize * kLocalSize;
}

Vero33OclPrep::~Vero33OclPrep() { release(); }

// Clears prep_ready first, so the entry points that test it refuse from here on. ctx keeps its old
// value; a later init sets it again and, with bound_context_ null, starts from empty buffers.
void Vero33OclPrep::release() {
  prep_ready = false;
  release_kernels_();
  release_buffers_();
  prep_program.reset();
  bound_context_ = nullptr;
}

// The sizes go to zero together with the handles, because ensure_buffers and ensure_noisy_scratch
// decide by them whether to allocate. a_root keeps its stale bytes, but read_A_witness does not
// hand them out while a_witness_ready is false.
void Vero33OclPrep::release_buffers_() {
  for (OclMem* mem : {&a_sig, &key_buf, &seed_buf, &pairs_buf, &roots_buf,
                      &sub_roots_buf, &noisy_scratch})
    mem->reset();
  a_rows_cap = 0;
  a_sig_bytes_ = 0;
  roots_cap = 0;
  noisy_scratch_size = 0;
  a_sub_root_count = 0;
  a_witness_ready = false;
}

// prep_ready turns true only on the last step, so an init that fails halfway leaves an object
// whose guarded calls return false.
bool Vero33OclPrep::init(OpenClContext* context, const std::string& kernel_dir,
                         bool fused_kernels) {
  prep_ready = false;
  fused = fused_kernels;
  ctx = context;
  if (!ctx || !ctx->context.get()) return false;
  // The program and kernels are rebuilt for the current options either way;
  // buffers survive only on the context they were made in.
  release_kernels_();
  prep_program.reset();
  // On the first init bound_context_ is null, so this differs and clears buffers that are still
  // empty. On a repeat with the same cl_context the grown buffers and the last witness stay
  // usable.
  if (bound_context_ != ctx->context.get()) release_buffers_();
  bound_context_ = ctx->context.get();
  if (!build_program_(kernel_dir)) return false;
  if (!create_kernels_()) return false;
  // The access flags describe what kernels may do; the host still fills the key and seed buffers
  // through write_buffer. The null tests keep the buffers that survived from an earlier init.
  if (!key_buf.get()) key_buf = ctx->alloc_buffer(kDigestBytes, CL_MEM_READ_ONLY);
  if (!seed_buf.get()) seed_buf = ctx->alloc_buffer(kDigestBytes, CL_MEM_READ_ONLY);
  if (!pairs_buf.get()) pairs_buf = ctx->alloc_buffer(kPairsBytes, CL_MEM_READ_WRITE);
  if (!key_buf.get() || !seed_buf.get() || !pairs_buf.get()) return false;
  prep_ready = true;
  return true;
}

bool Vero33OclPrep::build_program_(const std::string& kernel_dir) {
  std::string source;
  for (const char* file : kSourceFiles)
    source += read_text_file((kernel_dir + "/" + file).c_str());
  if (source.empty()) {
    std::fprintf(stderr,
                 "[ocl-prep] failed to read prep kernel sources from %s\n",
                 kernel_dir.c_str());
    return false;
  }
  using case32::Define;
  // The kernels get the case32 layout values as defines, and the host takes its launch sizes for
  // the fused kernels from the same layout. The two sides have to agree, or the packed matrices
  // would not be covered exactly.
  const std::string options =
      "-cl-std=CL1.2" + case32::defines({Define::kMR, Define::kNR, Define::kKR, Define::kMacroM,
                                         Define::kMacroN, Define::kRank});
  // A program that fails to build stays here until the next init or release.
  bool built = false;
  prep_program = ctx->compile_program(source.c_str(), source.size(), options.c_str(),
                                      kPrepBuildMessages, false, &built);
  return built;
}

// Goes on after a missing kernel, so one run reports each absent name before the result turns out
// false.
bool Vero33OclPrep::create_kernels_() {
  bool ok = true;
  for (int i = 0; i < kKernelCount; ++i) {
    if (is_fused_kernel(i) && !fused) continue;
    cl_int err = CL_SUCCESS;
    kernels[i].reset(clCreateKernel(prep_program.get(), kKernelNames[i], &err));
    if (!kernels[i].get() || err != CL_SUCCESS) {
      kernels[i].reset();
      std::fprintf(stderr, "[ocl-prep] kernel %s not found\n", kKernelNames[i]);
      // The random-hash spot check is optional: only the alignment test uses it.
      if (i != kTestGetRandomHash) ok = false;
    }
  }
  return ok;
}

// init and release call this before they reset prep_program, since OpenCL frees a program only
// once its kernels are gone.
void Vero33OclPrep::release_kernels_() {
  for (OclKernel& kernel : kernels) kernel.reset();
}

// Buffers only grow here: a smaller shape keeps the larger buffer and its contents. It must
// succeed before hashing a matrix of more than one block or prepacking, because those steps check
// the buffers but do not enlarge them.
bool Vero33OclPrep::ensure_buffers(int m, int n, int k) {
  if (!prep_ready || m <= 0 || n <= 0 || k <= 0) return false;
  const uint64_t roots_size = roots_bytes_for(static_cast<uint64_t>(m),
                                              static_cast<uint64_t>(n),
                                              static_cast<uint64_t>(k));
  const uint64_t a_bytes = static_cast<uint64_t>(m) * static_cast<uint64_t>(k);
  // Rows and bytes are tested separately. After 100 x 1024, a call for 200 x 512 needs the same
  // 102400 bytes but still reallocates, since 200 exceeds a_rows_cap.
  if (m > a_rows_cap || a_bytes > a_sig_bytes_ || !a_sig.get()) {
    // The old buffer goes before the new one is requested, so the device need not hold both. With
    // the sizes already zero, a failed allocation leaves a state that the next call simply tries
    // to fill again.
    a_sig.reset();
    a_rows_cap = 0;
    a_sig_bytes_ = 0;
    a_sig = ctx->alloc_buffer(a_bytes, CL_MEM_READ_WRITE);
    if (a_sig.get()) {
      a_rows_cap = m;
      a_sig_bytes_ = a_bytes;
    }
    // The signal the witness describes is gone with the old buffer.
    a_witness_ready = false;
  }
  // The two root buffers grow as a pair, and roots_cap is set only when both exist, so one number
  // vouches for both. Replacing sub_roots_buf discards the stored sub-roots, hence the cleared
  // witness flag.
  if (roots_cap < roots_size || !roots_buf.get() || !sub_roots_buf.get()) {
    roots_buf.reset();
    sub_roots_buf.reset();
    roots_cap = 0;
    a_witness_ready = false;
    roots_buf = ctx->alloc_buffer(roots_size, CL_MEM_READ_WRITE);
    sub_roots_buf = ctx->alloc_buffer(roots_size, CL_MEM_READ_WRITE);
    if (roots_buf.get() && sub_roots_buf.get()) roots_cap = roots_size;
  }
  b_cols = n;
  return a_sig.get() && roots_buf.get() && sub_roots_buf.get();
}

// Growing drops the old contents; nothing is copied into the larger buffer. After a failed
// allocation the size is 0, so the next call tries again.
bool Vero33OclPrep::ensure_noisy_scratch(uint64_t size) {
  if (!prep_ready || size == 0) return false;
  if (noisy_scratch.get() && noisy_scratch_size >= size) return true;
  noisy_scratch.reset();
  noisy_scratch = ctx->alloc_buffer(size, CL_MEM_READ_WRITE);
  noisy_scratch_size = noisy_scratch.get() ? size : 0;
  return noisy_scratch.get() != nullptr;
}

// Expects the kernel's arguments to be set already and does not wait for the result. Callers
// follow with finish_ when the host needs the work to be complete.
bool Vero33OclPrep::launch_(Kernel kernel, size_t global, size_t local) {
  cl_kernel handle = kernels[kernel].get();
  if (!handle || global == 0) return false;
  if (local > 0) {
    // A device that cannot say its limit is left to refuse the launch itself.
    size_t limit = 0;
    if (clGetKernelWorkGroupInfo(handle, ctx->device, CL_KERNEL_WORK_GROUP_SIZE,
                                 sizeof(limit), &limit, nullptr) == CL_SUCCESS &&
        local > limit) {
      std::fprintf(stderr,
                   "[ocl-prep] %s needs %zu work-items per group, device allows "
                   "%zu\n",
                   kKernelNames[kernel], local, limit);
      return false;
    }
    if (global % local != 0) return false;
  }
  return ocl_enqueue_1d(ctx->queue.get(), handle, global, local);
}

bool Vero33OclPrep::finish_() const { return ocl_check(clFinish(ctx->queue.get()), "clFinish"); }

// seed_buf is a single slot for both matrices. The noise kernels use whatever seed was written
// last, so each noise sequence has to write its own seed before building the pairs.
bool Vero33OclPrep::write_noise_seed(const uint8_t seed[32]) {
  if (!prep_ready || !seed) return false;
  return ctx->write_buffer(seed_buf.get(), seed, kDigestBytes, 0);
}

// Each column takes two u32, or 8 bytes, so kPairsBytes caps columns at 4096. The pairs come from
// the seed now in seed_buf and replace the previous ones, whichever label they had. No event or
// wait links this launch to the noise kernel after it, so the two rely on the queue running in
// order.
bool Vero33OclPrep::build_perm_pairs_(int label, int columns) {
  const int rank = kRank;
  if (columns <= 0 || static_cast<size_t>(columns) * 8 > kPairsBytes) return false;
  if (!ocl_set_args(kernels[kBuildPermPairs].get(), label, seed_buf.get(), columns, rank,
                    pairs_buf.get()))
    return false;
  // One work-item serves eight columns: 20 columns launch 3 items and 4096 launch 512.
  return launch_(kBuildPermPairs, (static_cast<size_t>(columns) + 7) / 8, 0);
}

// Needs an earlier ensure_buffers, as the call fails without a_sig. The pairs run over the k
// dimension, so k may not exceed 4096 while n has no such limit.
bool Vero33OclPrep::prepare_job_b(cl_mem packed_b, const uint8_t b_noise_seed[32],
                                  int n, int k, int k_blocks,
                                  int macro_col_blocks) {
  if (!prep_ready || !packed_b || !b_noise_seed || !a_sig.get()) return false;
  if (n <= 0 || k <= 0 || k_blocks <= 0 || macro_col_blocks <= 0) return false;
  if (!write_noise_seed(b_noise_seed)) return false;
  if (!build_perm_pairs_(kLabelB, k)) return false;
  const int rank = kRank;
  // The signal argument is ignored with kNoiseOnly; a_sig stands in for it.
  const int signal_flag = kNoiseOnly;
  if (!ocl_set_args(kernels[kFusedPrepackB].get(), packed_b, seed_buf.get(), pairs_buf.get(), n,
                    k, rank, k_blocks, macro_col_blocks, signal_flag, a_sig.get()))
    return false;
  const size_t local = static_cast<size_t>(case32::kNR);
  // One group of kNR work-items per kNR-wide strip of a macro block. Where kNR divides kMacroN,
  // k_blocks = 2 and macro_col_blocks = 3 give 6 * kMacroN items.
  const size_t global = local *
                        static_cast<size_t>(case32::kMacroN / case32::kNR) *
                        static_cast<size_t>(k_blocks) *
                        static_cast<size_t>(macro_col_blocks);
  if (!launch_(kFusedPrepackB, global, local)) {
    std::fprintf(stderr, "[ocl-prep] fused_prepack_b launch failed\n");
    return false;
  }
  // Waiting here completes the packed B before the caller goes on to write the next seed into
  // seed_buf.
  return finish_();
}

// Reads the signal from a_sig and the seed from seed_buf without writing either, so
// generate_and_commit_a_ normally comes first. The pairs are rebuilt on each call because
// pairs_buf may still hold those of B or of an earlier seed.
bool Vero33OclPrep::fused_prepack_a(cl_mem packed_a, int m, int k, int k_blocks,
                                    int macro_row_blocks) {
  if (!prep_ready || !packed_a || !a_sig.get()) return false;
  if (m <= 0 || k <= 0 || k_blocks <= 0 || macro_row_blocks <= 0) return false;
  if (!build_perm_pairs_(kLabelA, k)) return false;
  const int rank = kRank;
  if (!ocl_set_args(kernels[kFusedPrepackA].get(), packed_a, seed_buf.get(), pairs_buf.get(),
                    a_sig.get(), m, k, rank, k_blocks, macro_row_blocks))
    return false;
  const size_t local = static_cast<size_t>(case32::kMR);
  // The same scheme as for B, with groups of kMR work-items over strips of kMacroM rows.
  const size_t global = local *
                        static_cast<size_t>(case32::kMacroM / case32::kMR) *
                        static_cast<size_t>(k_blocks) *
                        static_cast<size_t>(macro_row_blocks);
  if (!launch_(kFusedPrepackA, global, local)) {
    std::fprintf(stderr, "[ocl-prep] fused_prepack_a launch failed\n");
    return false;
  }
  return finish_();
}

// The order is forced by the data: the folded seed fills a_sig, the keyed hash of a_sig gives the
// root, the root and the B seed give the A seed, and that seed must be in seed_buf before noise is
// added.
bool Vero33OclPrep::generate_and_commit_a_(const uint8_t* seed, int seed_len,
                                           const uint8_t job_key[32],
                                           const uint8_t b_noise_seed[32],
                                           int m, int k, int salted,
                                           uint8_t a_noise_seed_out[32]) {
  if (!prep_ready || !seed || seed_len <= 0 || !job_key || !b_noise_seed ||
      !a_noise_seed_out || m <= 0 || k <= 0)
    return false;
  const uint64_t a_len = static_cast<uint64_t>(m) * static_cast<uint64_t>(k);
  // The element count is cast to int below. A matrix of 65536 x 32768 has 2^31 elements, one more
  // than fits, and is refused.
  if (a_len > kMaxRandomCount) return false;
  // Only A is handled here, so n = 1 lets m alone size the root buffers.
  if (!ensure_buffers(m, 1, k)) return false;
  const uint64_t folded = fold_seed(seed, seed_len);
  if (!align_gen_random(a_sig.get(), folded, kStreamA, static_cast<int>(a_len))) return false;
  uint8_t root[32];
  // The hash runs over whole chunks: an A of 1000000 bytes is hashed as 977 chunks, or 1000448
  // bytes.
  if (!hash_signal_a_(a_len, round_up_chunk(a_len), job_key, root)) return false;
  pearl_a_noise_seed_from_hash(b_noise_seed, root, m, salted, a_noise_seed_out);
  return write_noise_seed(a_noise_seed_out);
}

// a_noise_seed_out is filled before the prepack starts, so it may already be written when the call
// returns false.
bool Vero33OclPrep::prepare_attempt_a(cl_mem packed_a, const uint8_t* seed,
                                      int seed_len, const uint8_t job_key[32],
                                      const uint8_t b_noise_seed[32], int m,
                                      int k, int k_blocks, int macro_row_blocks,
                                      int salted, uint8_t a_noise_seed_out[32]) {
  if (!packed_a) return false;
  if (!generate_and_commit_a_(seed, seed_len, job_key, b_noise_seed, m, k,
                              salted, a_noise_seed_out))
    return false;
  return fused_prepack_a(packed_a, m, k, k_blocks, macro_row_blocks);
}

// The witness flag drops before hashing, so a failure halfway cannot pair the new signal with the
// old root. The count stays 0 when the host did the hashing, and read_A_witness then returns no
// sub-roots.
bool Vero33OclPrep::hash_signal_a_(uint64_t data_len, uint64_t padded_len,
                                   const uint8_t key[32], uint8_t root[32]) {
  a_witness_ready = false;
  int count = 0;
  if (!matrix_keyed_hash_(a_sig.get(), data_len, padded_len, key, root,
                          sub_roots_buf.get(), &count))
    return false;
  a_sub_root_count = count;
  std::memcpy(a_root, root, kDigestBytes);
  a_witness_ready = true;
  return true;
}

// Takes one of two roads: up to 256 chunks are read back and hashed on the host, while larger
// matrices are reduced on the device from chunks to block sub-roots to the root. padded_len is
// meant to be a whole number of chunks, as round_up_chunk makes it.
bool Vero33OclPrep::matrix_keyed_hash_(cl_mem matrix, uint64_t data_len,
                                       uint64_t padded_len, const uint8_t key[32],
                                       uint8_t root[32], cl_mem sub_root_copy,
                                       int* sub_root_count) {
  if (!prep_ready || !matrix || !key || !root) return false;
  const uint64_t chunks = padded_len / kChunkBytes;
  if (chunks == 0 || data_len > padded_len || chunks > static_cast<uint64_t>(INT_MAX))
    return false;
  if (sub_root_count) *sub_root_count = 0;
  // A matrix of one block has no parent level above its block sub-root from
  // which the root could be rebuilt, so the host hashes it (it is at most
  // 256 KiB).
  if (chunks <= static_cast<uint64_t>(kChunksPerBlock)) {
    // The vector starts as zeros, so the padding hashes as zeros: with 1500 data bytes padded to
    // 2048, the last 548 are zero.
    std::vector<uint8_t> bytes(padded_len, 0);
    if (data_len > 0 && !ctx->read_buffer(matrix, bytes.data(), data_len, 0))
      return false;
    pearl_keyed_matrix_digest(bytes.data(), padded_len, key, root);
    return true;
  }
  const uint64_t blocks = (chunks + kChunksPerBlock - 1) / kChunksPerBlock;
  // The root buffers are not grown here; a matrix larger than ensure_buffers prepared for is
  // turned away.
  if (blocks * kDigestBytes > roots_cap) return false;
  if (!ctx->write_buffer(key_buf.get(), key, kDigestBytes, 0)) return false;
  const cl_ulong len_arg = data_len;
  const cl_ulong pad_arg = padded_len;
  const int chunk_count = static_cast<int>(chunks);
  if (!ocl_set_args(kernels[kKeyedChunkRoots].get(), matrix, len_arg, pad_arg, key_buf.get(),
                    roots_buf.get(), chunk_count))
    return false;
  // One work-item per chunk in groups of 256 makes each group match one block: 300 chunks launch
  // 512 items, two groups for two blocks.
  if (!launch_(kKeyedChunkRoots, round_up_groups_(chunks), kLocalSize)) return false;
  const int h = static_cast<int>(blocks);
  // The sub-roots must be copied before the merges, which work in place on roots_buf and leave the
  // root in its first 32 bytes.
  if (sub_root_copy) {
    if (!ocl_check(clEnqueueCopyBuffer(ctx->queue.get(), roots_buf.get(), sub_root_copy, 0, 0,
                                       kDigestBytes * blocks, 0, nullptr, nullptr),
                   "clEnqueueCopyBuffer"))
      return false;
    if (sub_root_count) *sub_root_count = h;
  }
  if (!merkle_finish_root_(h)) return false;
  if (!finish_()) return false;
  return ctx->read_buffer(roots_buf.get(), root, kDigestBytes, 0);
}

// Expects block_count sub-roots in roots_buf and the key in key_buf. Each group merges up to 256
// sub-roots: 256 blocks need one group, 257 need two. The limit of 256 groups allows 65536 blocks,
// or 16 GiB of matrix.
bool Vero33OclPrep::merkle_finish_root_(int block_count) {
  if (block_count <= 0) return false;
  const int groups = (block_count + kChunksPerBlock - 1) / kChunksPerBlock;
  // Two levels of 256-way merges: a larger tree would need a third.
  if (groups > kChunksPerBlock) return false;
  // BLAKE3 finalizes the root node differently from inner nodes, so the kernel must know whether
  // its merge is the last. With two or more groups the root comes from ocl_reduce_roots instead.
  const int final_merge = groups == 1 ? 1 : 0;
  if (!ocl_set_args(kernels[kComputeBlakeMt].get(), key_buf.get(), roots_buf.get(), block_count,
                    final_merge))
    return false;
  if (!launch_(kComputeBlakeMt, kLocalSize * static_cast<size_t>(groups),
               kLocalSize))
    return false;
  if (block_count <= kChunksPerBlock) return true;
  if (!ocl_set_args(kernels[kReduceRoots].get(), key_buf.get(), roots_buf.get(), groups))
    return false;
  // A single group suffices, since at most 256 group results are left.
  return launch_(kReduceRoots, kLocalSize, kLocalSize);
}

// Tests a_sig but not a_witness_ready, so a signal that was generated without being hashed can be
// read too.
bool Vero33OclPrep::read_A_sig(void* dst, size_t len) const {
  if (!a_sig.get() || !dst || !ctx) return false;
  return ctx->read_buffer(a_sig.get(), dst, len, 0);
}

// The caller provides count * block_size bytes in blocks and 32 bytes per sub-root in sub_roots.
// sub_roots may be null only when the last A was hashed on the host and has none.
bool Vero33OclPrep::read_A_witness(uint64_t a_len, const uint32_t* indices,
                                   int count, size_t block_size, uint8_t* blocks,
                                   uint8_t* sub_roots, uint8_t root[32]) const {
  if (!a_witness_ready || !a_sig.get() || !root) return false;
  // Never read past the signal buffer, whatever length the caller names.
  if (a_len > a_sig_bytes_) return false;
  if (count > 0) {
    if (!blocks || !indices || block_size == 0) return false;
    for (int j = 0; j < count; ++j) {
      const uint64_t offset = static_cast<uint64_t>(block_size) * indices[j];
      // An index past the signal is no error: its slot in blocks is left as the caller had it.
      if (offset >= a_len) continue;
      const uint64_t left = a_len - offset;
      // The last block may be short. With a_len = 1000 and blocks of 256, index 3 starts at 768
      // and copies 232 bytes; the other 24 bytes of the slot stay untouched.
      const size_t len = left < block_size ? static_cast<size_t>(left) : block_size;
      if (!ctx->read_buffer(a_sig.get(), blocks + static_cast<size_t>(j) * block_size,
                            len, offset))
        return false;
    }
  }
  if (a_sub_root_count > 0) {
    if (!sub_roots) return false;
    if (!ctx->read_buffer(sub_roots_buf.get(), sub_roots,
                          kDigestBytes * static_cast<size_t>(a_sub_root_count), 0))
      return false;
  }
  // The root comes from the host copy because align_keyed_hash may have reused roots_buf since.
  std::memcpy(root, a_root, kDigestBytes);
  return true;
}

// Also the generator of the per-attempt A, not only of test matrices. It waits for completion, so
// buf is filled when the call returns true.
bool Vero33OclPrep::align_gen_random(cl_mem buf, uint64_t seed, int stream,
                                     int count) {
  if (!prep_ready || !buf || count <= 0) return false;
  const cl_ulong seed_arg = seed;
  if (!ocl_set_args(kernels[kGenRandomMatrix].get(), seed_arg, stream, count, buf))
    return false;
  if (!launch_(kGenRandomMatrix, round_up_groups_(static_cast<size_t>(count)),
               kLocalSize))
    return false;
  return finish_();
}

// Passing no copy target leaves sub_roots_buf and the witness of the last A as they were, although
// roots_buf is overwritten.
bool Vero33OclPrep::align_keyed_hash(cl_mem buf, uint64_t data_len,
                                     uint64_t padded_len, const uint8_t key[32],
                                     uint8_t root[32]) {
  return matrix_keyed_hash_(buf, data_len, padded_len, key, root, nullptr,
                            nullptr);
}

// Replaces the seed and the pairs on the device, so a later fused_prepack_a needs the A seed
// written again.
bool Vero33OclPrep::align_build_perm_pairs(int label, const uint8_t seed[32],
                                           int columns) {
  if (!write_noise_seed(seed)) return false;
  if (!build_perm_pairs_(label, columns)) return false;
  return finish_();
}

// At most 8192 words can be read, two for each of 4096 columns.
bool Vero33OclPrep::align_read_perm_pairs(uint32_t* dst, size_t words) const {
  if (!ctx || !pairs_buf.get() || !dst || words * 4 > kPairsBytes) return false;
  return ctx->read_buffer(pairs_buf.get(), dst, words * 4, 0);
}

// The key travels through seed_buf and so displaces the current noise seed. The chain stops at the
// first failure, and finish_ precedes the read so that the host sees the finished digest.
bool Vero33OclPrep::align_run_get_random_hash(int index, const uint8_t key[32],
                                              int label, int word_pos,
                                              uint8_t out[32]) {
  if (!prep_ready || !kernels[kTestGetRandomHash].get() || !key || !out) return false;
  if (!write_noise_seed(key)) return false;
  // Released on every road out.
  OclMem result = ctx->alloc_buffer(kDigestBytes, CL_MEM_WRITE_ONLY);
  if (!result.get()) return false;
  return ocl_set_args(kernels[kTestGetRandomHash].get(), index, seed_buf.get(), label, word_pos,
                      result.get()) &&
         launch_(kTestGetRandomHash, 1, 0) && finish_() &&
         ctx->read_buffer(result.get(), out, kDigestBytes, 0);
}

