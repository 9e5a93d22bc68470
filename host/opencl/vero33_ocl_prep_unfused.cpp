// The unfused forms of the device preparation: plain row- or column-major
// noisy matrices and the pads of their stride tails. Mining, the alignment
// tests and the profile use the fused forms (vero33_ocl_prep.cpp) instead.
#include <cstdio>

#include "host/opencl/opencl_context.h"
#include "host/opencl/vero33_ocl_prep.h"


// Pairs are built per column and one work-item runs per row. signal may be null when add_signal is
// false, as OpenCL accepts a null buffer argument. prep_ready is not tested here or in the sibling
// helpers: their public callers have passed write_noise_seed or generate_and_commit_a_, which do.
bool Vero33OclPrep::noisy_matrix_rowmajor_(cl_mem matrix, int rows, int columns,
                                           int label, bool add_signal,
                                           cl_mem signal, int stride) {
  if (!matrix || rows <= 0 || columns <= 0 || stride < columns) return false;
  if (add_signal && !signal) return false;
  if (!build_perm_pairs_(label, columns)) return false;
  const int rank = kRank;
  const int add = add_signal ? kNoiseAndSignal : kNoiseOnly;
  if (!ocl_set_args(kernels[kNoisyMatrixRowmajor].get(), matrix, seed_buf.get(), pairs_buf.get(),
                    rows, columns, rank, label, add, signal, stride))
    return false;
  if (!launch_(kNoisyMatrixRowmajor, round_up_groups_(static_cast<size_t>(rows)),
               kLocalSize)) {
    std::fprintf(stderr, "[ocl-prep] noisy_matrix_rowmajor launch failed\n");
    return false;
  }
  return finish_();
}

// Each column occupies stride elements, so stride has to cover the rows. The signal is required
// because this form has no noise-only mode.
bool Vero33OclPrep::noisy_matrix_a_colmajor_(cl_mem matrix, int rows,
                                             int columns, cl_mem signal,
                                             int stride) {
  if (!matrix || !signal || rows <= 0 || columns <= 0 || stride < rows)
    return false;
  if (!build_perm_pairs_(kLabelA, columns)) return false;
  const int rank = kRank;
  if (!ocl_set_args(kernels[kNoisyMatrixAColmajor].get(), matrix, seed_buf.get(), pairs_buf.get(),
                    rows, columns, rank, signal, stride))
    return false;
  if (!launch_(kNoisyMatrixAColmajor, round_up_groups_(static_cast<size_t>(rows)),
               kLocalSize)) {
    std::fprintf(stderr, "[ocl-prep] noisy_matrix_a_colmajor launch failed\n");
    return false;
  }
  // The pad launch queues behind the noise kernel, and the one finish_ below waits for both.
  if (!pad_colmajor_col_tails_(matrix, columns, rows, stride)) return false;
  return finish_();
}

// The pairs run along length, not along vectors. prepare_job_b_colmajor passes n vectors of k
// elements, so it is k that must stay within the 4096 pairs.
bool Vero33OclPrep::noisy_matrix_colmajor_(cl_mem matrix, int vectors,
                                           int length, int label, int stride) {
  if (!matrix || vectors <= 0 || length <= 0 || stride < length) return false;
  if (!build_perm_pairs_(label, length)) return false;
  const int rank = kRank;
  if (!ocl_set_args(kernels[kNoisyMatrixColmajor].get(), matrix, seed_buf.get(), pairs_buf.get(),
                    vectors, length, rank, label, stride))
    return false;
  if (!launch_(kNoisyMatrixColmajor, round_up_groups_(static_cast<size_t>(vectors)),
               kLocalSize)) {
    std::fprintf(stderr, "[ocl-prep] noisy_matrix_colmajor launch failed\n");
    return false;
  }
  return finish_();
}

// Here rows is the k dimension of B, so the pairs are built over rows and the work-items run over
// columns. For k = 2048 and n = 1000 that means 2048 pairs and 1024 work-items.
bool Vero33OclPrep::noisy_matrix_b_rowmajor_(cl_mem matrix, int rows,
                                             int columns, int stride) {
  if (!matrix || rows <= 0 || columns <= 0 || stride < columns) return false;
  if (!build_perm_pairs_(kLabelB, rows)) return false;
  const int rank = kRank;
  if (!ocl_set_args(kernels[kNoisyMatrixBRowmajor].get(), matrix, seed_buf.get(), pairs_buf.get(),
                    rows, columns, rank, stride))
    return false;
  if (!launch_(kNoisyMatrixBRowmajor, round_up_groups_(static_cast<size_t>(columns)),
               kLocalSize)) {
    std::fprintf(stderr, "[ocl-prep] noisy_matrix_b_rowmajor launch failed\n");
    return false;
  }
  if (!pad_rowmajor_row_tails_(matrix, rows, columns, stride)) return false;
  return finish_();
}

// With columns equal to stride there is no tail, and returning true lets the caller carry on to
// its finish_. The launch is not awaited here.
bool Vero33OclPrep::pad_rowmajor_row_tails_(cl_mem matrix, int rows,
                                            int columns, int stride) {
  if (!prep_ready || !matrix || rows <= 0 || columns >= stride) return true;
  if (!ocl_set_args(kernels[kPadRowmajorRowTails].get(), matrix, rows, columns, stride))
    return false;
  return launch_(kPadRowmajorRowTails, round_up_groups_(static_cast<size_t>(rows)),
                 kLocalSize);
}

// The counterpart for columns: with 1000 rows and a stride of 1024, the tail is the last 24
// elements of each column. Equal rows and stride count as success without a launch.
bool Vero33OclPrep::pad_colmajor_col_tails_(cl_mem matrix, int columns,
                                            int rows, int stride) {
  if (!prep_ready || !matrix || columns <= 0 || rows >= stride) return true;
  if (!ocl_set_args(kernels[kPadColmajorColTails].get(), matrix, columns, rows, stride))
    return false;
  return launch_(kPadColmajorColTails, round_up_groups_(static_cast<size_t>(columns)),
                 kLocalSize);
}

// Writes n rows of k elements with no gap, since the stride is k itself. The seed must go first
// because the pairs are derived from seed_buf.
bool Vero33OclPrep::prepare_job_b_rowmajor(cl_mem matrix, const uint8_t seed[32],
                                           int n, int k) {
  if (!write_noise_seed(seed)) return false;
  return noisy_matrix_rowmajor_(matrix, n, k, kLabelB, false, nullptr, k);
}

// Column j holds the k elements of vector j, so stride must be at least k.
bool Vero33OclPrep::prepare_job_b_colmajor(cl_mem matrix, const uint8_t seed[32],
                                           int n, int k, int stride) {
  if (!write_noise_seed(seed)) return false;
  return noisy_matrix_colmajor_(matrix, n, k, kLabelB, stride);
}

// Both layouts describe a matrix of k rows and n columns, unlike prepare_job_b_rowmajor, which
// writes n rows of k. The stride therefore has to reach n in row-major form and k in column-major
// form.
bool Vero33OclPrep::prepare_job_b_gpu(cl_mem matrix, const uint8_t seed[32],
                                      int n, int k, int stride, bool row_major) {
  if (!row_major) return prepare_job_b_colmajor(matrix, seed, n, k, stride);
  // Testing the stride first keeps a bad shape from replacing the seed in seed_buf.
  if (stride < n || !write_noise_seed(seed)) return false;
  return noisy_matrix_b_rowmajor_(matrix, k, n, stride);
}

// The matrix is checked before the costly generation and hashing. a_sig is read only after
// generate_and_commit_a_, which may have reallocated it.
bool Vero33OclPrep::prepare_attempt_a_rowmajor(
    cl_mem matrix, const uint8_t* seed, int seed_len, const uint8_t job_key[32],
    const uint8_t b_noise_seed[32], int m, int k, int stride, int salted,
    uint8_t a_noise_seed_out[32]) {
  if (!matrix) return false;
  if (!generate_and_commit_a_(seed, seed_len, job_key, b_noise_seed, m, k,
                              salted, a_noise_seed_out))
    return false;
  return noisy_matrix_rowmajor_(matrix, m, k, kLabelA, true, a_sig.get(), stride);
}

// stride must be at least k in row-major form and m in column-major form. The helpers test this
// after the commitment, so a stride that is too small returns false with a_noise_seed_out already
// written.
bool Vero33OclPrep::prepare_attempt_a_gpu(
    cl_mem matrix, const uint8_t* seed, int seed_len, const uint8_t job_key[32],
    const uint8_t b_noise_seed[32], int m, int k, int stride, bool row_major,
    int salted, uint8_t a_noise_seed_out[32]) {
  if (row_major)
    return prepare_attempt_a_rowmajor(matrix, seed, seed_len, job_key,
                                      b_noise_seed, m, k, stride, salted,
                                      a_noise_seed_out);
  if (!matrix) return false;
  if (!generate_and_commit_a_(seed, seed_len, job_key, b_noise_seed, m, k,
                              salted, a_noise_seed_out))
    return false;
  return noisy_matrix_a_colmajor_(matrix, m, k, a_sig.get(), stride);
}
