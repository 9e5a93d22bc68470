// Host self-tests of the pearl primitives.
#include "host/lx_pearl_selftest.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "host/lx_blake3_digest.h"
#include "host/lx_noise.h"

namespace {

// Fixed values of the block test and the digest test; any fixed bytes serve.
const uint8_t kTestKey[32] = {0x4c, 0x58, 0x2d, 0x74, 0x65, 0x73, 0x74, 0x2d, 0x6b, 0x65, 0x79,
                              0x2d, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
                              0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a};
// Thirteen characters are given; the other 19 bytes are zero by aggregate initialisation, and all
// 32 enter the hash.
const uint8_t kTestLabel[32] = {'l', 'x', '-', 't', 'e', 's', 't', '-', 'l', 'a', 'b', 'e', 'l'};

// Reference inputs of the seed vectors.
constexpr uint8_t kRefJobKeyByte = 0x11, kRefARootByte = 0xAA, kRefBtRootByte = 0xBB;
constexpr int kRefSaltedM = 192, kRefSaltedN = 320;

// The plain chain of the reference inputs, and the salted pair that the build
// computed with b3sum from its own salts (cmake/seed_vectors.cmake).
static_assert(sizeof(LX_SALTED_SEED_B_HEX) == 2 * kPearlSeedBytes + 1, "salted B seed: 64 hex digits");
// sizeof counts the terminating NUL, hence the +1: a literal one digit short or long stops the
// build here rather than giving a wrong seed.
static_assert(sizeof(LX_SALTED_SEED_A_HEX) == 2 * kPearlSeedBytes + 1, "salted A seed: 64 hex digits");
constexpr auto kSaltedB = pearl_seed_from_hex(LX_SALTED_SEED_B_HEX);
constexpr auto kSaltedA = pearl_seed_from_hex(LX_SALTED_SEED_A_HEX);

PearlSeedVectors stored_vectors() {
  PearlSeedVectors v = {
      {0xad, 0xd6, 0xf7, 0xea, 0x5f, 0xee, 0xbf, 0x89, 0xc8, 0xa7, 0x7e, 0x2e, 0xbf, 0xa0, 0xd8, 0x24,
     0x42, 0xe7, 0xdb, 0xb0, 0x04, 0x6d, 0xbd, 0x48, 0x97, 0x18, 0x61, 0xd1, 0x2f, 0xcb, 0x01, 0x77},
      {0x48, 0x3b, 0x07, 0xb6, 0xf7, 0x31, 0x05, 0x03, 0x0b, 0x94, 0x82, 0x25, 0x5f, 0x37, 0x72, 0x3f,
     0x3f, 0xed, 0x69, 0xae, 0x91, 0x67, 0x24, 0xee, 0x82, 0x91, 0x84, 0x8b, 0x8c, 0x28, 0x79, 0x4b},
      {},
      {},
  };
  std::memcpy(v.salted_b, kSaltedB.data(), kPearlSeedBytes);
  std::memcpy(v.salted_a, kSaltedA.data(), kPearlSeedBytes);
  return v;
}
const PearlSeedVectors kStoredVectors = stored_vectors();
// The set the tests compare with. It is never null, because the override maps null back to the
// stored set. An override is kept by pointer, so the caller's struct must outlive its use.
const PearlSeedVectors* g_vectors = &kStoredVectors;

struct SmallCase {
  int m, n, k;
};
// A matrix has m x k bytes, so these cases hash 1024, 1024, 32768 and 524288 bytes before padding;
// n does not affect the digest.
constexpr SmallCase kSmallCases[] = {{1, 1, 1024}, {4, 4, 256}, {32, 32, 1024}, {128, 128, 4096}};
// The hash counter is the index plus one, so these give 1, 2, 8, 512 and 513; the last two reach
// the counter's second byte.
constexpr uint32_t kPermIndices[] = {0, 1, 7, 511, 512};
constexpr uint32_t kBlockTestIndex = 7;  // counter 8
constexpr int kPairWord = 1;

// The hash block laid out by hand: counter at word w, label in the upper half.
void hand_block_hash(uint32_t counter, int w, const uint8_t label[32], uint8_t out[32]) {
  uint8_t block[64] = {};
  // Little-endian whatever the host's byte order: counter 513 at word 1 gives block[4] = 1,
  // block[5] = 2 and two zero bytes. w must be 0 to 7, because the label is copied over bytes 32
  // to 63 afterwards.
  block[4 * w + 0] = static_cast<uint8_t>(counter);
  block[4 * w + 1] = static_cast<uint8_t>(counter >> 8);
  block[4 * w + 2] = static_cast<uint8_t>(counter >> 16);
  block[4 * w + 3] = static_cast<uint8_t>(counter >> 24);
  std::memcpy(block + 32, label, 32);
  blake3_digest64(block, kTestKey, out);
}

}  // namespace

// The remainder is 0 to 126, so values run from -64 to 62 and fit int8_t: i = 0 gives 3 - 64 =
// -61, and i = 8 gives 139 mod 127 = 12, so -52.
int8_t pearl_test_matrix_element(uint64_t i) {
  return static_cast<int8_t>(static_cast<int>((17 * i + 3) % 127) - 64);
}

const PearlSeedVectors& pearl_selftest_stored_vectors() { return *g_vectors; }

void pearl_selftest_override_vectors_for_test(const PearlSeedVectors* vectors) {
  g_vectors = vectors != nullptr ? vectors : &kStoredVectors;
}

// Compares the general routine with the hand-laid block, first with the test label, then with the
// A seed label. The routine takes an index while the block holds index + 1, so index 7 must match
// counter 8.
int pearl_test_get_random_hash() {
  uint8_t general[32], by_hand[32];
  pearl_get_random_hash(kBlockTestIndex, kTestLabel, kTestKey, kPairWord, general);
  hand_block_hash(kBlockTestIndex + 1, kPairWord, kTestLabel, by_hand);
  if (std::memcmp(general, by_hand, 32) != 0) {
    std::fprintf(stderr, "[align-test] get_random_hash mismatch\n");
    return -1;
  }
  for (uint32_t idx : kPermIndices) {
    pearl_get_random_hash(idx, PEARL_SEED_LABEL_A, kTestKey, kPairWord, general);
    hand_block_hash(idx + 1, kPairWord, PEARL_SEED_LABEL_A, by_hand);
    if (std::memcmp(general, by_hand, 32) != 0) {
      std::fprintf(stderr, "[align-test] perm hash idx=%d mismatch\n", static_cast<int>(idx));
      return -1;
    }
  }
  return 0;
}

// Fills an m x k test matrix, pads it with zeros and hashes the same bytes twice: as one keyed
// BLAKE3 input and through the chunk tree. n appears only in the failure message.
int pearl_test_keyed_matrix_root(int m, int n, int k) {
  const size_t len = pearl_matrix_bytes(m, k);
  const size_t pad = pearl_chunk_padded_len(len);
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[pad == 0 ? 1 : pad]);
  if (!buf) return -1;
  for (size_t i = 0; i < len; ++i) buf[i] = static_cast<uint8_t>(pearl_test_matrix_element(i));
  // new[] leaves the bytes unset, so the tail is cleared to make the digest depend on the matrix
  // alone.
  std::memset(buf.get() + len, 0, pad - len);
  uint8_t library[32], tree[32];
  blake3_digest(buf.get(), pad, kTestKey, library);
  if (pearl_keyed_matrix_digest_chunks(buf.get(), pad, pad, kTestKey, tree) != 0) return -1;
  if (std::memcmp(library, tree, 32) != 0) {
    std::fprintf(stderr, "[align-test] keyed matrix root mismatch (m=%d n=%d k=%d pad=%zu)\n", m,
                 n, k, pad);
    return -1;
  }
  return 0;
}

int pearl_run_alignment_tests() {
  if (pearl_test_get_random_hash() != 0) return -1;

  uint8_t job_key[32], a_root[32], bt_root[32];
  std::memset(job_key, kRefJobKeyByte, 32);
  std::memset(a_root, kRefARootByte, 32);
  std::memset(bt_root, kRefBtRootByte, 32);
  const PearlSeedVectors& expect = pearl_selftest_stored_vectors();
  uint8_t b[32], a[32];
  pearl_derive_noise_seeds(job_key, a_root, bt_root, kRefSaltedM, kRefSaltedN, 0, b, a);
  if (std::memcmp(b, expect.legacy_b, 32) != 0 || std::memcmp(a, expect.legacy_a, 32) != 0) {
    std::fprintf(stderr, "[align-test] legacy seed vector mismatch\n");
    return -1;
  }
  // Same inputs with only the salt flag changed; b and a are overwritten.
  pearl_derive_noise_seeds(job_key, a_root, bt_root, kRefSaltedM, kRefSaltedN, 1, b, a);
  if (std::memcmp(b, expect.salted_b, 32) != 0 || std::memcmp(a, expect.salted_a, 32) != 0) {
    std::fprintf(stderr, "[align-test] salted seed vector mismatch\n");
    return -1;
  }

  for (const SmallCase& c : kSmallCases) {
    if (pearl_test_keyed_matrix_root(c.m, c.n, c.k) != 0) return -1;
  }
  std::printf("[align-test] CPU keyed hash + chunk root + salted seeds OK (small cases)\n");
  std::fflush(stdout);
  return 0;
}

int pearl_run_alignment_tests_prod(int m, int n, int k) {
  // Needed for the message only; the digest test works out its own padding from m and k.
  const size_t pad = pearl_chunk_padded_len(pearl_matrix_bytes(m, k));
  std::printf("[align-test-prod] CPU keyed Merkle m=%d n=%d k=%d pad=%zu chunks=%d (~%.1f MiB)\n",
              m, n, k, pad, static_cast<int>(pad / kPearlChunkBytes),
              static_cast<double>(pad) / (1024.0 * 1024.0));
  std::fflush(stdout);
  if (pearl_test_keyed_matrix_root(m, n, k) != 0) return -1;
  std::printf("[align-test-prod] CPU keyed Merkle OK\n");
  std::fflush(stdout);
  return 0;
}
