// Test helper: what the legacy BLAKE3 chip's filled columns must hold, from the BLAKE3
// library alone (the compressions of the program's instructions, the public roots, the
// jackpot hash keyed by d2), and the round and initial-state constraints of every row
// pair of a legacy trace.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"
#include "tests/proof/support/blake3_chip_oracle.h"
#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace lx_test {

template <size_t N>
std::array<uint32_t, N> v1_words(const V1PartialTrace& t, size_t r, size_t column) {
  std::array<uint32_t, N> w{};
  for (size_t k = 0; k < N; ++k) w[k] = static_cast<uint32_t>(t.row(r)[column + k].to_canonical_u64());
  return w;
}

inline void check_v1_blake_trace(const V1PartialTrace& t) {
  namespace b3 = zk_pow::circuit::chip::blake3;
  namespace bit = zk_pow::v1::circuit::pearl_layout::control_bit;
  const auto oracle = oracle_compressions(t.share.compiled, t.share.parsed.private_params);
  ASSERT_FALSE(oracle.empty());
  for (size_t i = 0; i < oracle.size(); ++i) {
    const size_t s = 8 * i;
    ASSERT_EQ(v1_words<8>(t, s + 7, V1Layout::kXorOutputs), oracle[i].out) << "instruction " << i;
    ASSERT_EQ(v1_words<8>(t, s, V1Layout::kInputCv), oracle[i].cv) << "instruction " << i;
    std::array<uint32_t, 16> msg = oracle[i].block;
    for (size_t z = 0; z < 8; ++z) {
      ASSERT_EQ(v1_words<16>(t, s + z, V1Layout::kRoundMsg), msg) << "instruction " << i << " row " << z;
      msg = b3::blake3_permute_msg(msg);
    }
    EXPECT_EQ(v1_words<16>(t, s + 7, V1Layout::kMsgWindow), oracle[i].block) << "the buffer holds the block";
  }
  const auto& pub = t.share.parsed.public_params;
  const uint64_t rows = zk_pow::v1::circuit::pearl_program::expected_num_rows(t.share.compiled).value();
  size_t a = 0, b = 0, jackpot = 0;
  for (size_t r = 0; r < t.rows; ++r) {
    const uint64_t control = t.row(r)[V1Layout::kControlWord].to_canonical_u64();
    const auto out = v1_words<8>(t, r, V1Layout::kXorOutputs);
    if ((control >> bit::kIsHashA) & 1) {
      EXPECT_EQ(out, digest_words(pub.hash_a));
      ++a;
    }
    if ((control >> bit::kIsHashB) & 1) {
      EXPECT_EQ(out, digest_words(pub.hash_b));
      ++b;
    }
    if ((control >> bit::kIsHashJackpot) & 1) {
      EXPECT_EQ(r, rows - 1);
      const auto key = t.share.compiled.a_noise_seed();  // d2
      EXPECT_EQ(out, digest_words(zk_pow::api::proof_utils::compute_jackpot_hash(t.jackpot_words, key)));
      EXPECT_EQ(v1_words<8>(t, rows - 8, V1Layout::kInputCv), digest_words(key));
      ++jackpot;
    }
  }
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(jackpot, 1u);
}

// The round relations and the initial-state check of a legacy row pair: the next row's
// first-round flag as the output flag, this row's as the condition, the next row's
// column 89 as the packed tweak.
template <class E>
std::array<typename E::Value, 8> eval_v1_blake_rounds(E& e, std::span<const typename E::Value> local,
                                                      std::span<const typename E::Value> next) {
  namespace b3 = zk_pow::v1::circuit::chip::blake3;
  using L = V1Layout;
  zk_pow::circuit::utils::air_utils::RowView<typename E::Value> view(local, L::kState);
  const auto t = b3::blake3_eval_transition_constraints(e, view, local.subspan(L::kRoundMsg, 16),
                                                        next.subspan(L::kState), next[L::kFirstRoundControl]);
  b3::verify_init_state(e, t.block0, local[L::kFirstRoundControl], local.subspan(L::kInputCv, 8),
                        next[L::kLinkOrTweak]);
  return t.xor_outputs;
}

inline void check_v1_blake_rounds(const V1PartialTrace& t) {
  RecordingEvaluator<snark_field::GoldilocksField> e;
  for (size_t r = 0; r < t.rows; ++r) {
    e.clear();
    const auto out = eval_v1_blake_rounds(e, t.row(r), t.next_row(r));
    ASSERT_EQ(e.records().size(), 1174u);
    ASSERT_EQ(e.failing_indices(r == 0, r + 1 == t.rows), std::vector<size_t>{}) << "row pair " << r;
    for (size_t k = 0; k < 8; ++k) ASSERT_EQ(out[k], t.row(r)[V1Layout::kXorOutputs + k]) << "row " << r;
  }
}

}  // namespace lx_test
