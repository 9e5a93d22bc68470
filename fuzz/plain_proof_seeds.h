// The verifier fuzzer's seeds, shared by the seed writer and the harness: real proofs from
// lx_proof_build over seeded matrices (the build is deterministic, so the harness rebuilds
// the very proofs the corpus starts from), and one mixture-of-experts proof. Three tile
// shapes verify under every certificate version at the easiest target their tile allows;
// the others reach the refusals behind the parser. Small tiles and short rows keep each
// run of the verifier fast.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "tests/proof/support/moe_proof_fixture.h"

namespace lx_fuzz {

struct PlainSeed {
  const char* name;
  int layout;
  int32_t m, n, k, rank, t_rows, t_cols;
  std::vector<uint8_t> controls;  // one corpus entry per control byte
};

inline const std::vector<PlainSeed>& plain_seeds() {
  static const std::vector<PlainSeed> seeds = {
      {"contiguous_4x8", 4, 64, 64, 2048, 128, 8, 16, {0x01, 0x02, 0x03}},
      {"contiguous_8x8_edge", 3, 64, 64, 2048, 128, 56, 8, {0x01, 0x02, 0x03}},  // A's last chunks
      {"cutlass", 2, 64, 128, 2048, 128, 4, 0, {0x01, 0x02, 0x03}},
      {"rank_64", 2, 64, 128, 1024, 64, 4, 8, {0x02}},           // refused after the recomputation
      {"zero_target", 3, 32, 32, 2048, 128, 8, 8, {0x09}},       // the detail text
      {"all_ones_target", 1, 16, 32, 2048, 128, 8, 16, {0x11}},  // no bound
  };
  return seeds;
}

// The binary form of the seed's proof; empty when the build fails (the text goes to err).
inline std::vector<uint8_t> build_plain_seed(const PlainSeed& s, std::string* err) {
  std::mt19937 rng(static_cast<uint32_t>(1000 + s.layout * 31 + s.t_rows));
  std::uniform_int_distribution<int> dist(-64, 64);
  std::vector<int8_t> a(size_t(s.m) * s.k), bt(size_t(s.n) * s.k);
  for (auto& v : a) v = static_cast<int8_t>(dist(rng));
  for (auto& v : bt) v = static_cast<int8_t>(dist(rng));
  const auto l = lx_proof_ffi::mining_config::tile_layout(s.layout).value();
  const auto cfg = lx_proof_ffi::mining_config::mining_config_bytes(s.k, s.rank, l.row_offsets, l.col_offsets).value();
  const auto& h = header();
  std::vector<char> out(1 << 20);
  char text[256] = {0};
  if (lx_proof_build(h.data(), h.size(), cfg.data(), cfg.size(), a.data(), bt.data(), s.m, s.n, s.k, s.rank, s.t_rows,
                     s.t_cols, s.layout, out.data(), out.size(), text, sizeof text) != 0) {
    if (err) *err = text;
    return {};
  }
  return platform::base64::decode_strict(out.data()).value();
}

// The builder makes no mixture-of-experts proofs; the test fixture's covers that road.
inline std::vector<uint8_t> moe_seed() { return lx_test::make_moe_proof().proof.serialize(); }
inline constexpr uint8_t kMoeSeedControl = 0x03;

}  // namespace lx_fuzz
