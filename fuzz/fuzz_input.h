// The fuzzer's input form, shared by the harness and the seed writer: one
// control byte, then either a proof's binary form (Base64-encoded by the
// harness, so mutations reach the parser) or raw proof text.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/proof/support/plain_proof_fixture.h"

namespace lx_fuzz {

// Control byte: bits 0-1 certificate version (0 picks 4, an unknown one), bit 2
// raw text, bits 3-4 the pool target (easiest, zero, all ones, a middle value).
inline constexpr uint8_t kRawText = 1 << 2;

inline uint32_t cert_version(uint8_t control) { return (control & 3) == 0 ? 4u : (control & 3u); }

inline std::array<uint8_t, 32> pool_target(uint8_t control) {
  std::array<uint8_t, 32> t{};
  switch ((control >> 3) & 3) {
    case 0: t.fill(0xFF); t[0] = 0x00; t[1] = 0x00; break;  // (2^256 - 1) / 2^16: every 4 x 8 tile passes
    case 1: break;                                                        // zero
    case 2: t.fill(0xFF); break;                                          // all ones: no bound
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
