// Test helper: what the BLAKE3 chip's trace must hold, worked out with the BLAKE3
// library alone: each instruction's message block and chaining value from the commitment
// program and the share's private data, and its compression by blake3_compress_in_place.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "blake3_raw/blake3_raw.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/support/recording_evaluator.h"

namespace lx_test {

struct OracleCompression {
  std::array<uint32_t, 8> cv;      // input chaining value
  std::array<uint32_t, 16> block;  // message words
  std::array<uint32_t, 8> out;     // the library's compression
};

inline std::array<uint32_t, 16> block_words(const zk_pow::api::proof::Block64& b) {
  std::array<uint32_t, 16> w{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t j = 0; j < 4; ++j) w[i] |= static_cast<uint32_t>(b[4 * i + j]) << (8 * j);
  return w;
}

inline std::array<uint32_t, 8> digest_words(const zk_pow::api::proof::Digest32& d) {
  std::array<uint32_t, 8> w{};
  blake3_raw::load_words(d.data(), w.data());
  return w;
}

// Every instruction of a compiled program, in order, through the library.
inline std::vector<OracleCompression> oracle_compressions(const zk_pow::api::proof::CompiledPublicParams& compiled,
                                                          const zk_pow::api::proof::PrivateProofParams& priv) {
  namespace b3 = zk_pow::circuit::chip::blake3;
  const auto& ins = compiled.program.instructions;
  const auto key = digest_words(compiled.job_key);
  std::vector<OracleCompression> out;
  auto child_bytes = [&](const b3::ChildRef& c, uint8_t* dst) {
    if (c.is_external_cv) {
      std::copy(priv.external_cvs.at(c.index).begin(), priv.external_cvs.at(c.index).end(), dst);
    } else {
      blake3_raw::store_words(out.at(c.index).out.data(), dst);
    }
  };
  for (size_t i = 0; i < ins.size(); ++i) {
    zk_pow::api::proof::Block64 block{};
    if (const auto* msg = std::get_if<b3::BlakeMsg>(&ins[i].source)) {
      block = fixture_value(zk_pow::circuit::pearl_preprocess::read_blake_msg_from_matrix(priv.s_a, priv.s_b, *msg));
    } else if (const auto* r = std::get_if<b3::RoutingRowSource>(&ins[i].source)) {
      std::copy_n(priv.s_routing.at(r->row).begin(), 64, block.begin());
    } else if (const auto* e = std::get_if<b3::ExternalMsgSource>(&ins[i].source)) {
      block = priv.external_msgs.at(e->slot);
    } else {
      const auto& p = std::get<b3::ParentSource>(ins[i].source);
      child_bytes(p.left, block.data());
      child_bytes(p.right, block.data() + 32);
    }
    OracleCompression c;
    c.cv = ins[i].cv_key ? key : out.at(i - 1).out;
    c.block = block_words(block);
    c.out = c.cv;
    blake3_compress_in_place(c.out.data(), block.data(), static_cast<uint8_t>(ins[i].block_len), ins[i].counter(),
                             static_cast<uint8_t>(ins[i].flags));
    out.push_back(c);
  }
  return out;
}

inline std::vector<OracleCompression> oracle_compressions(const PearlShare& share) {
  return oracle_compressions(share.compiled, share.parsed.private_params);
}

inline std::array<uint32_t, 8> xor_output_words(const PartialTrace& t, size_t r) {
  std::array<uint32_t, 8> w{};
  for (size_t k = 0; k < 8; ++k) w[k] = static_cast<uint32_t>(t.row(r)[PearlLayout::kXorOutputs + k].to_canonical_u64());
  return w;
}

inline std::array<uint32_t, 16> cell_words(const PartialTrace& t, size_t r, size_t column) {
  std::array<uint32_t, 16> w{};
  for (size_t k = 0; k < 16; ++k) w[k] = static_cast<uint32_t>(t.row(r)[column + k].to_canonical_u64());
  return w;
}

// Every compression of a filled trace against the library, the rows that carry public
// hashes against them, and the round messages against the permutation.
inline void check_blake_trace(const PartialTrace& t) {
  namespace b3 = zk_pow::circuit::chip::blake3;
  const auto oracle = oracle_compressions(t.share);
  const auto& pub = t.share.parsed.public_params;
  for (size_t i = 0; i < oracle.size(); ++i) {
    const size_t s = 8 * i;
    ASSERT_EQ(xor_output_words(t, s + 7), oracle[i].out) << "instruction " << i;
    std::array<uint32_t, 16> msg = oracle[i].block;
    for (size_t z = 0; z < 8; ++z) {
      ASSERT_EQ(cell_words(t, s + z, PearlLayout::kRoundMsg), msg) << "instruction " << i << " row " << z;
      msg = b3::blake3_permute_msg(msg);
    }
    EXPECT_EQ(cell_words(t, s + 7, PearlLayout::kRoundMsg), b3::blake3_inverse_permute_msg(oracle[i].block));
    EXPECT_EQ(cell_words(t, s + 7, PearlLayout::kMsgWindow), oracle[i].block) << "the window holds the message";
  }
  const uint64_t rows = zk_pow::circuit::pearl_program::expected_num_rows(t.share.compiled).value();
  size_t a = 0, b = 0, routing = 0, jackpot = 0;
  for (size_t r = 0; r < t.rows; ++r) {
    const uint64_t control = t.row(r)[PearlLayout::kControlWord].to_canonical_u64();
    const auto out = xor_output_words(t, r);
    if ((control >> 4) & 1) {
      EXPECT_EQ(out, digest_words(pub.hash_a));
      ++a;
    }
    if ((control >> 5) & 1) {
      EXPECT_EQ(out, digest_words(pub.hash_b));
      ++b;
    }
    if ((control >> 6) & 1) {
      EXPECT_EQ(out, digest_words(pub.moe.value().hash_routing));
      ++routing;
    }
    if ((control >> 7) & 1) {
      EXPECT_EQ(r, rows - 1);
      EXPECT_EQ(out, digest_words(zk_pow::api::proof_utils::compute_jackpot_hash(t.jackpot_words,
                                                                                  t.share.compiled.a_noise_seed())));
      ++jackpot;
    }
  }
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(routing, pub.moe ? 1u : 0u);
  EXPECT_EQ(jackpot, 1u);
}

// Emission indices of the chip's constraints on one row pair: 16 half-G steps of 68,
// 8 output equalities, 78 initial-state checks.
namespace blake3_index {
inline constexpr size_t kPerHalf = 68;
inline constexpr size_t kHalves = 16;
inline constexpr size_t kOutputs = kPerHalf * kHalves;
inline constexpr size_t kInit = kOutputs + 8;
inline constexpr size_t kPerPair = kInit + 78;
// Half h = 4·step + g (step 0, 1 column halves, 2, 3 diagonal halves; g the G function).
inline size_t carry_a(size_t h) { return kPerHalf * h; }
inline size_t bool_d(size_t h, size_t bit) { return kPerHalf * h + 1 + bit; }
inline size_t xor_d(size_t h) { return kPerHalf * h + 33; }
inline size_t carry_c(size_t h) { return kPerHalf * h + 34; }
inline size_t bool_b(size_t h, size_t bit) { return kPerHalf * h + 35 + bit; }
inline size_t xor_b(size_t h) { return kPerHalf * h + 67; }
inline size_t output_a(size_t k) { return kOutputs + k; }
inline size_t output_c(size_t k) { return kOutputs + 4 + k; }
inline constexpr size_t kPackedTweak = kInit + 12;
inline constexpr size_t kCounterHighBit16 = kPackedTweak + 1;
inline constexpr size_t kBlockLenBit7 = kCounterHighBit16 + 16;
inline constexpr size_t kFlagsBit8 = kBlockLenBit7 + 25;
}  // namespace blake3_index

// The failing constraint indices of the chip on row pair (r, r + 1).
inline std::vector<size_t> blake_failures(const PartialTrace& t, size_t r) {
  RecordingEvaluator<snark_field::GoldilocksField> e;
  eval_blake_chip(e, t.row(r), t.next_row(r));
  EXPECT_EQ(e.records().size(), blake3_index::kPerPair);
  return e.failing_indices(r == 0, r + 1 == t.rows);
}

// The chip's constraints vanish on every row pair, the wrap included.
inline void check_blake_constraints(const PartialTrace& t) {
  for (size_t r = 0; r < t.rows; ++r) ASSERT_EQ(blake_failures(t, r), std::vector<size_t>{}) << "row pair " << r;
}

}  // namespace lx_test
