// The verifier fuzzer's input form, shared by the harness and the seed writer: one
// control byte, then either a proof's binary form (Base64-encoded by the harness, so
// mutations reach the parser) or raw proof text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proof/platform/base64.h"
#include "proof/platform/u256.h"
#include "proof/platform/utf8.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace lx_fuzz {

// Control byte: bits 0-1 certificate version (0 picks 4, an unknown one), bit 2 raw
// text, bits 3-4 the pool target (the easiest the proof's tile allows, zero, all ones,
// a middle value).
inline constexpr uint8_t kRawText = 1 << 2;

inline uint32_t cert_version(uint8_t control) { return (control & 3) == 0 ? 4u : (control & 3u); }

// The proof record that the verifier reads from the text, when it reads one.
inline std::optional<zk_pow::ffi::plain_proof::PlainProof> decode_text(std::string_view text) {
  if (platform::utf8::validation_error(text)) return std::nullopt;  // trimming takes valid text only
  auto bytes = platform::base64::decode_strict(platform::utf8::trim_white_space(text));
  if (!bytes.ok()) return std::nullopt;
  auto proof = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(bytes.value());
  if (!proof.ok()) return std::nullopt;
  return std::move(proof).value();
}

// The tile's rank-penalised work h*w*(k/r)*128 as the verifier derives it, or none.
inline std::optional<uint64_t> tile_factor(const zk_pow::ffi::plain_proof::PlainProof& proof) {
  if (proof.rank == 0 || proof.k / proof.rank == 0) return std::nullopt;
  const unsigned __int128 factor = static_cast<unsigned __int128>(proof.a.row_indices.size()) *
                                   proof.bt.row_indices.size() * (proof.k / proof.rank) *
                                   zk_pow::api::sanity_checks::kRankPenaltyScale;
  if (factor == 0 || factor > ~uint64_t{0}) return std::nullopt;
  return static_cast<uint64_t>(factor);
}

// The pool target of the control byte. The easiest one is (2^256 - 1) / factor for the
// proof's tile (every jackpot hash of the tile passes it, so only the binding checks can
// refuse a change), and (2^256 - 1) / 2^16 when the proof does not read.
inline std::array<uint8_t, 32> pool_target(uint8_t control,
                                           const std::optional<zk_pow::ffi::plain_proof::PlainProof>& proof) {
  std::array<uint8_t, 32> t{};
  switch ((control >> 3) & 3) {
    case 0: {
      const std::optional<uint64_t> factor = proof ? tile_factor(*proof) : std::nullopt;
      const auto le = platform::U256::max().div(factor.value_or(uint64_t{1} << 16)).to_le_bytes();
      for (size_t i = 0; i < t.size(); ++i) t[i] = le[t.size() - 1 - i];
      break;
    }
    case 1: break;                   // zero
    case 2: t.fill(0xFF); break;     // all ones: no bound
    default: t[3] = 0x01; break;
  }
  return t;
}

// The mock job's header (the proof tests' fixture), built once.
inline const std::vector<uint8_t>& header() {
  static const std::vector<uint8_t> h = lx_test::mock_header_bytes();
  return h;
}

}  // namespace lx_fuzz
