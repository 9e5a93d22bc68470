// libFuzzer target: any bytes through CompactProofWithPublicInputs::from_bytes and, when
// they read, verify must end in a value or an error: never a crash, a leak, undefined
// behaviour or an escaped stop (FatalError), in both hash configurations. What verifies
// must be sound: its bytes are the one byte form of the record they decode to, and in patch
// mode (a mutation of the harness's own proof of the circuit) the record is that proof's,
// apart from the proof-of-work witness, which any value of enough work may fill.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/plonk_fuzz_input.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/timing.h"

namespace {

using F = snark_field::GoldilocksField;

void require(bool condition) {
  if (!condition) std::abort();
}

struct Reference {
  std::vector<uint8_t> bytes;  // compact form
  F pow_witness;
};

// The harness's proof of the control byte's circuit, proved once per process.
template <snark::plonk::GenericConfig C>
const Reference& reference(uint8_t control) {
  auto prove = [](uint8_t which) {
    lx_fuzz::PlonkFixture<C>& fixture = lx_fuzz::plonk_fixture<C>(which);
    snark::util::TimingTree timing;
    auto proof = snark::plonk::prove_maybe_warmup<C>(fixture.data.prover_part, fixture.data.common, fixture.inputs(),
                                                     timing);
    require(proof.ok());
    const F pow = proof->proof.opening_proof.pow_witness;
    return Reference{snark::plonk::CompactProofWithPublicInputs<C>::from(std::move(*proof)).to_proof_bytes(), pow};
  };
  static const auto plain = prove(0);
  static const auto zero_knowledge = prove(lx_fuzz::kZeroKnowledgeCircuit);
  return (control & lx_fuzz::kZeroKnowledgeCircuit) ? zero_knowledge : plain;
}

template <snark::plonk::GenericConfig C>
void run(uint8_t control, std::span<const uint8_t> input) {
  using Compact = snark::plonk::CompactProofWithPublicInputs<C>;
  const lx_fuzz::PlonkFixture<C>& fixture = lx_fuzz::plonk_fixture<C>(control);
  const bool patch_mode = control & lx_fuzz::kPatchMode;
  const std::vector<uint8_t> bytes = patch_mode ? lx_fuzz::patched(reference<C>(control).bytes, input)
                                                : std::vector<uint8_t>(input.begin(), input.end());
  std::vector<F> public_inputs;
  if (control & lx_fuzz::kExtraPublicInput) public_inputs.push_back(F{1});
  auto proof = Compact::from_bytes(bytes, std::move(public_inputs), fixture.data.common);
  if (!proof.ok()) return;
  Compact read = *proof;
  if (!std::move(*proof).verify(fixture.data.verifier_part, fixture.data.common, fixture.constants_sigmas_polys()).ok())
    return;
  require(read.to_proof_bytes() == bytes);
  if (!patch_mode) return;
  const Reference& seed = reference<C>(control);
  read.proof.opening_proof.pow_witness = seed.pow_witness;
  require(read.to_proof_bytes() == seed.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::span<const uint8_t> input(data + 1, size - 1);
  if (control & lx_fuzz::kPoseidonConfig) {
    run<snark::plonk::PoseidonGoldilocksConfig>(control, input);
  } else {
    run<snark::plonk::Blake3GoldilocksConfig>(control, input);
  }
  return 0;
}
