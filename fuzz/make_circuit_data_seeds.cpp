// Writes the circuit-data fuzzer's seed corpus (fuzz/corpus/lx_circuit_data_fuzz) into the
// directory given: real encodings of built circuits holding every gate type, in both hash
// configurations, with and without a lookup table and zero knowledge, and each gate type
// alone. Run again when a byte format changes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/circuit_data_input.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/util/serialization.h"

namespace {

using snark::util::serialization::Write;
using snark::util::serialization::gate_serialization::DefaultGateSerializer;

// Whole circuits and lone gates go through this one serializer, so a gate has the same encoding in
// every seed.
const DefaultGateSerializer kGates;

// The selector byte comes first and the encoding follows with no length, so the reader takes
// everything after byte 0. The directory must exist: ofstream creates the file but no directories,
// and a failed open leaves the stream bad, which gives false here.
bool write_seed(const std::string& dir, const std::string& name, uint8_t reader, const std::vector<uint8_t>& bytes) {
  std::ofstream file(dir + "/" + name, std::ios::binary);
  file.put(static_cast<char>(reader));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// One built circuit gives two seeds, common_NAME and verifier_NAME. The caller must pair C with
// verifier_reader, because nothing here checks that the selector byte names the reader for C's
// hash configuration.
template <class C>
bool write_circuit(const std::string& dir, const std::string& name, uint8_t verifier_reader, bool zero_knowledge,
                   bool with_table) {
  const auto data = snark::plonk::build_with_options<C>(
      lx_test::every_gate_builder(lx_test::small_test_config(zero_knowledge), with_table), true);
  const auto common = data.common.to_bytes(kGates);
  const auto verifier = data.verifier_data().to_bytes(kGates);
  // Both results are tested before either is dereferenced, so a failed encoding writes no file for
  // this circuit.
  return common.ok() && verifier.ok() && write_seed(dir, "common_" + name, lx_fuzz::kCommonData, *common) &&
         write_seed(dir, "verifier_" + name, verifier_reader, *verifier);
}

bool write_gates(const std::string& dir) {
  // The gates are built and written against the same common data the harness reads them with.
  const snark::plonk::CommonCircuitData& common = lx_fuzz::gate_context();
  // Index 1 is the second table gate_context() pushes, linear_entries(3); index 0 holds
  // linear_entries(10).
  const auto gates = lx_test::one_gate_of_each_type(common.config, common.luts[1]);
  // The tag is the position in the list and serves only to name the file: the first gate goes to
  // gate_0.
  for (size_t tag = 0; tag < gates.size(); ++tag) {
    Write out;
    if (!kGates.write_gate(out, gates[tag], common).ok()) return false;
    if (!write_seed(dir, "gate_" + std::to_string(tag), lx_fuzz::kGate, out.bytes())) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  using snark::plonk::Blake3GoldilocksConfig;
  using snark::plonk::PoseidonGoldilocksConfig;
  // Three circuits give six files, then come the gates. The names must differ, since opening a
  // file again truncates it. The chain stops at the first failure and leaves the files already
  // written.
  const bool ok = write_circuit<PoseidonGoldilocksConfig>(dir, "poseidon_table", lx_fuzz::kPoseidonVerifierData, false,
                                                          true) &&
                  write_circuit<Blake3GoldilocksConfig>(dir, "blake3_zk_table", lx_fuzz::kBlake3VerifierData, true,
                                                        true) &&
                  write_circuit<Blake3GoldilocksConfig>(dir, "blake3_zk", lx_fuzz::kBlake3VerifierData, true, false) &&
                  write_gates(dir);
  if (!ok) std::fprintf(stderr, "writing the seeds into %s failed\n", dir.c_str());
  return ok ? 0 : 1;
}
