// The PLONK fuzzer's input form, shared by the harness and its seed writer: one control
// byte, then compact proof bytes. Bit 0 of the control byte picks the circuit (the plain or
// the zero-knowledge fixture), bit 1 hands the verifier one public input more than the
// circuit has. Both circuits are built once per process; their builds are deterministic,
// so the writer's proofs belong to the harness's circuits.
#pragma once

#include <cstdint>

#include "tests/support/plonk_fixture.h"

namespace lx_fuzz {

inline constexpr uint8_t kZeroKnowledgeCircuit = 1 << 0;
inline constexpr uint8_t kExtraPublicInput = 1 << 1;

using PlonkFixture = lx_test::PlonkFixture<snark::plonk::Blake3GoldilocksConfig>;

inline lx_test::PlonkFixtureOptions plonk_fuzz_options(bool zero_knowledge) {
  return {.zero_knowledge = zero_knowledge,
          .proof_of_work_bits = zero_knowledge ? 8u : 0u,
          .num_query_rounds = zero_knowledge ? 3u : 2u};
}

// The circuit the control byte picks, built on first use.
inline PlonkFixture& plonk_fixture(uint8_t control) {
  static PlonkFixture plain = lx_test::build_plonk_fixture<snark::plonk::Blake3GoldilocksConfig>(plonk_fuzz_options(false));
  static PlonkFixture zero_knowledge =
      lx_test::build_plonk_fixture<snark::plonk::Blake3GoldilocksConfig>(plonk_fuzz_options(true));
  return (control & kZeroKnowledgeCircuit) ? zero_knowledge : plain;
}

}  // namespace lx_fuzz
