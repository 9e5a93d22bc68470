// Writes the PLONK fuzzer's seeds, in its input form, into the directory given: real compact
// proofs of its two circuits in both hash configurations, each as it verifies and once with
// the extra public input, and for each circuit two patch-mode entries (the harness's own
// proof unchanged, and with one bit flipped). Prints whether each proof verifies; fails when
// a fresh proof does not.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/plonk_fuzz_input.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "proof/snark/snark/util/timing.h"

namespace {

bool write_seed(const std::string& dir, const std::string& name, uint8_t control, const std::vector<uint8_t>& bytes) {
  std::ofstream file(dir + "/" + name, std::ios::binary);
  file.put(static_cast<char>(control));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

template <snark::plonk::GenericConfig C>
bool write_circuit_seeds(const std::string& dir, uint8_t control) {
  using Compact = snark::plonk::CompactProofWithPublicInputs<C>;
  lx_fuzz::PlonkFixture<C>& fixture = lx_fuzz::plonk_fixture<C>(control);
  snark::util::TimingTree timing;
  auto proof =
      snark::plonk::prove_maybe_warmup<C>(fixture.data.prover_part, fixture.data.common, fixture.inputs(), timing);
  if (!proof.ok()) {
    std::fprintf(stderr, "[seed] %d: %s\n", control, proof.error().chain().c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = Compact::from(std::move(*proof)).to_proof_bytes();
  auto read = Compact::from_bytes(bytes, {}, fixture.data.common);
  const platform::Status verified =
      read.ok() ? std::move(*read).verify(fixture.data.verifier_part, fixture.data.common,
                                          fixture.constants_sigmas_polys())
                : platform::Status(std::move(read).error());
  std::printf("[seed] circuit %d, %zu bytes: %s\n", control, bytes.size(),
              verified.ok() ? "verifies" : verified.error().message().c_str());
  const std::string base = "plonk_" + std::to_string(control);
  const uint8_t patch = control | lx_fuzz::kPatchMode;
  const std::vector<uint8_t> unchanged{0xFF}, one_bit{0xFF, 0x34, 0x12, 0x00, 0x01};
  return verified.ok() && write_seed(dir, base, control, bytes) &&
         write_seed(dir, base + "_extra_input", control | lx_fuzz::kExtraPublicInput, bytes) &&
         write_seed(dir, base + "_patched", patch, unchanged) && write_seed(dir, base + "_one_bit", patch, one_bit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  using snark::plonk::Blake3GoldilocksConfig;
  using snark::plonk::PoseidonGoldilocksConfig;
  const std::string dir = argv[1];
  const uint8_t zk = lx_fuzz::kZeroKnowledgeCircuit, poseidon = lx_fuzz::kPoseidonConfig;
  const bool ok = write_circuit_seeds<Blake3GoldilocksConfig>(dir, 0) &&
                  write_circuit_seeds<Blake3GoldilocksConfig>(dir, zk) &&
                  write_circuit_seeds<PoseidonGoldilocksConfig>(dir, poseidon) &&
                  write_circuit_seeds<PoseidonGoldilocksConfig>(dir, poseidon | zk);
  return ok ? 0 : 1;
}
