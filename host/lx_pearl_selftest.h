// Host self-tests of the pearl primitives, run by the alignment modes before any
// mining: hash-block layout, the stored seed vectors (plain and salted) and the
// chunk-tree digest against the library's keyed hash. Main thread only.
#pragma once

#include <cstdint>

// Each returns 0 on success; a failure prints one "[align-test] ..." line on
// standard error and returns -1 (an allocation failure returns -1 silently).
int pearl_test_get_random_hash();
int pearl_test_keyed_matrix_root(int m, int n, int k);
// All host tests, then "[align-test] CPU keyed hash + chunk root + salted seeds OK (small cases)".
int pearl_run_alignment_tests();
// The digest test at production size (m x k bytes, hashed twice over).
int pearl_run_alignment_tests_prod(int m, int n, int k);

// Element i of the test matrix: ((17 i + 3) mod 127) - 64, in 64-bit arithmetic.
int8_t pearl_test_matrix_element(uint64_t i);

// The four stored seed vectors: B and A seeds of the plain chain and of the salted one.
struct PearlSeedVectors {
  uint8_t legacy_b[32];
  uint8_t legacy_a[32];
  uint8_t salted_b[32];
  uint8_t salted_a[32];
};
const PearlSeedVectors& pearl_selftest_stored_vectors();
// Test seam: replaces the stored vectors (null restores them). Not for production callers.
void pearl_selftest_override_vectors_for_test(const PearlSeedVectors* vectors);
