// Test helper: small shares mined on the CPU by the reference miner from a seeded
// generator: m = n = 16, k 1024, rank 64, contiguous 8 x 8 tiles (patterns
// 00 07 00 00 00 00), under nbits 0x1F008000, which scales to the target 2^255, so
// about half the tiles hit. The same seed gives the same share.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "proof/platform/random.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/ffi/mine.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace lx_test {

inline constexpr uint32_t kHalfHitNbits = 0x1F008000;

struct MinedShare {
  zk_pow::api::proof::IncompleteBlockHeader header;
  zk_pow::api::proof::MiningConfiguration config;
  zk_pow::ffi::plain_proof::PlainProof proof;
};

// Eight contiguous offsets: (1, 8), (8, 1), (8, 1).
inline zk_pow::api::proof::PeriodicPattern contiguous_8() {
  const uint8_t bytes[6] = {0x00, 0x07, 0x00, 0x00, 0x00, 0x00};
  return zk_pow::api::proof::PeriodicPattern::from_bytes(bytes, sizeof bytes).value();
}

inline zk_pow::api::proof::MiningConfiguration contiguous_8x8_config(uint32_t k = 1024, uint16_t rank = 64) {
  zk_pow::api::proof::MiningConfiguration c;
  c.k = k;
  c.rank = rank;
  c.rows_pattern = contiguous_8();
  c.cols_pattern = contiguous_8();
  return c;
}

// The mock job's header with the given compact target.
inline zk_pow::api::proof::IncompleteBlockHeader mined_header(uint32_t nbits = kHalfHitNbits) {
  auto h = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(mock_header_bytes()).value();
  h.nbits = nbits;
  return h;
}

// Attempts from a generator seeded with `seed` until one hits (or, with invert,
// until one misses).
inline MinedShare mined_share(uint64_t seed, bool invert = false, uint64_t m = 16, uint64_t n = 16,
                              uint64_t k = 1024,
                              const zk_pow::api::proof::MiningConfiguration& config = contiguous_8x8_config(),
                              uint32_t nbits = kHalfHitNbits) {
  MinedShare s{mined_header(nbits), config, {}};
  auto rng = platform::random::ChaCha20Rng::from_u64(seed);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto r = zk_pow::ffi::mine::try_mine_one(rng, m, n, k, s.header, s.config, std::nullopt, invert);
    if (!r.ok()) throw std::runtime_error(r.error().message());
    if (r->has_value()) {
      s.proof = std::move(**r);
      return s;
    }
  }
  throw std::runtime_error("no share in 1000 attempts");
}

}  // namespace lx_test
