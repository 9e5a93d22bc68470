// The zero-knowledge format fuzzer's input form, shared by the harness and its seed
// writer: one selector byte (taken modulo 4: the cache bytes of a small version of the
// fuzzer's own, the current version's cache bytes, a second-circuit key, a zero-knowledge
// proof with its public data), then that reader's bytes. A proof's bytes are the 76-byte
// header, the u16 little-endian length of the wire bytes, the wire bytes, then the proof
// bytes; bit 2 of the selector picks the salted seed derivation, bit 3 also verifies a
// proof that reads against an empty circuit cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace lx_fuzz {

// A recursion version whose circuit 2 holds few routed wires and rows (2^7 under zero
// knowledge), so its cache entries, and their polynomial checks, stay small enough to fuzz.
struct FuzzVersion {
  using StarkProofTarget = zk_pow::circuit::NoStarkProofTarget;

  static constexpr zk_pow::circuit::circuit_utils::RecursionShape kShape{
      .security_bits = 4,
      .num_challenges = 1,
      .cap_height = 0,
      .num_wires = 135,
      .num_routed_wires = 32,
      .last_stage_routed_wires = 32,
      .num_constants = 2,
      .max_quotient_degree_factor = 8,
      .circuit_arity_bits = 1,
      .circuit_final_poly_bits = 1,
      .stark_arity_bits = 1,
      .stark_final_poly_bits = 1,
  };
  static constexpr std::array<zk_pow::circuit::StagePair, 1> kStark{{{1, 0}}};
  static constexpr std::array<zk_pow::circuit::StagePair, 1> kFirstCircuit{{{1, 0}}};
  static constexpr std::array<zk_pow::circuit::StagePair, 1> kSecondCircuit{{{1, 0}}};
  static constexpr zk_pow::circuit::StageTable kStages{kStark, kFirstCircuit, kSecondCircuit};
  static constexpr std::array<size_t, 1> kPreprocessedColumns{0};
  static constexpr uint64_t kMaxTraceRows = 1 << 10;
  static constexpr std::string_view kLogTarget = "lx_fuzz";
  static constexpr std::string_view kCommitmentTag = "F1";
};

enum ZkFormatReader : uint8_t { kFuzzVersionCache = 0, kPearlVersionCache = 1, kSecondKey = 2, kZkProof = 3 };
inline constexpr uint8_t kNumZkFormatReaders = 4;
inline constexpr uint8_t kSaltedProof = 1 << 2;
inline constexpr uint8_t kVerifyProof = 1 << 3;
// A target every jackpot hash meets, so that verification gets past the share's checks.
inline constexpr uint32_t kEasyNbits = 0x2100ffff;
inline constexpr size_t kProofHeaderBytes = 76;

}  // namespace lx_fuzz
