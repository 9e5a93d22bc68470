// Writes real compact proofs of the PLONK fuzzer's two circuits, in its input form, into
// the directory given: each proof as it verifies, and once with the extra public input.
// Prints whether each seed verifies; fails when a fresh proof does not.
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

using Config = snark::plonk::Blake3GoldilocksConfig;
using Compact = snark::plonk::CompactProofWithPublicInputs<Config>;

bool write_seed(const std::string& dir, const std::string& name, uint8_t control, const std::vector<uint8_t>& bytes) {
  std::ofstream file(dir + "/" + name, std::ios::binary);
  file.put(static_cast<char>(control));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

bool write_circuit_seeds(const std::string& dir, uint8_t control) {
  lx_fuzz::PlonkFixture& fixture = lx_fuzz::plonk_fixture(control);
  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_maybe_warmup<Config>(fixture.data.prover_part, fixture.data.common,
                                                        fixture.inputs(), timing);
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
  return verified.ok() && write_seed(dir, base, control, bytes) &&
         write_seed(dir, base + "_extra_input", control | lx_fuzz::kExtraPublicInput, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const bool ok = write_circuit_seeds(argv[1], 0) && write_circuit_seeds(argv[1], lx_fuzz::kZeroKnowledgeCircuit);
  return ok ? 0 : 1;
}
