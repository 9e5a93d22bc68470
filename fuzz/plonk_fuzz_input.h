// The PLONK fuzzer's input form, shared by the harness and its seed writer: one control
// byte, then compact proof bytes or, in patch mode, patches to the harness's own proof.
// Bit 0 of the control byte picks the circuit (the plain or the zero-knowledge fixture),
// bit 1 hands the verifier one public input more than the circuit has, bit 2 picks the
// hash configuration (Blake3 or Poseidon), bit 3 is patch mode. The circuits are built once
// per process; their builds are deterministic, so the writer's proofs belong to the
// harness's circuits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/plonk_fixture.h"

namespace lx_fuzz {

inline constexpr uint8_t kZeroKnowledgeCircuit = 1 << 0;
inline constexpr uint8_t kExtraPublicInput = 1 << 1;
inline constexpr uint8_t kPoseidonConfig = 1 << 2;
inline constexpr uint8_t kPatchMode = 1 << 3;

template <snark::plonk::GenericConfig C>
using PlonkFixture = lx_test::PlonkFixture<C>;

inline lx_test::PlonkFixtureOptions plonk_fuzz_options(bool zero_knowledge) {
  return {.zero_knowledge = zero_knowledge,
          .proof_of_work_bits = zero_knowledge ? 8u : 0u,
          .num_query_rounds = zero_knowledge ? 3u : 2u};
}

// The circuit the control byte picks (its configuration bit is the caller's C), built on first use.
template <snark::plonk::GenericConfig C>
PlonkFixture<C>& plonk_fixture(uint8_t control) {
  static PlonkFixture<C> plain = lx_test::build_plonk_fixture<C>(plonk_fuzz_options(false));
  static PlonkFixture<C> zero_knowledge = lx_test::build_plonk_fixture<C>(plonk_fuzz_options(true));
  return (control & kZeroKnowledgeCircuit) ? zero_knowledge : plain;
}

// Patch mode: one byte choosing the length (below 32: cut to that many 32ths; 32 to 39: that
// many less 31 zero bytes appended; else kept), then patches of a 24-bit little-endian
// offset (taken modulo the length) and a byte XORed there.
inline std::vector<uint8_t> patched(std::vector<uint8_t> bytes, std::span<const uint8_t> patches) {
  if (patches.empty()) return bytes;
  const uint8_t length = patches[0];
  if (length < 32) bytes.resize(bytes.size() * length / 32);
  if (length >= 32 && length < 40) bytes.resize(bytes.size() + length - 31, 0);
  for (size_t i = 1; i + 4 <= patches.size() && !bytes.empty(); i += 4) {
    const size_t offset = size_t{patches[i]} | size_t{patches[i + 1]} << 8 | size_t{patches[i + 2]} << 16;
    bytes[offset % bytes.size()] ^= patches[i + 3];
  }
  return bytes;
}

}  // namespace lx_fuzz
