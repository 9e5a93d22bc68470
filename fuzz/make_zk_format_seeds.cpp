// Writes the zero-knowledge format fuzzer's seed corpus (fuzz/corpus/lx_zk_format_fuzz)
// into the directory given: cache bytes of circuits holding every gate type under the
// fuzzer's version (a first and a second entry; first entries only) and under the current
// version (first entries only: its second circuit takes 2^10 rows and more), a second
// key, and a proof with its public data, salted and not, and verified. Run again when a format changes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/zk_format_input.h"
#include "proof/platform/encoding.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/pearl_version.h"
#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/support/every_gate.h"

namespace {

using namespace zk_pow::circuit::circuit_utils;
using Bytes = std::vector<uint8_t>;

// The first byte carries the reader and, for proofs, option flags as well; the payload follows
// without a length. The printed size counts that byte, hence the + 1.
bool write_seed(const std::string& dir, const std::string& name, uint8_t reader, const Bytes& bytes) {
  std::ofstream file(dir + "/" + name, std::ios::binary);
  file.put(static_cast<char>(reader));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::printf("[seed] %s: %zu bytes\n", name.c_str(), bytes.size() + 1);
  return static_cast<bool>(file);
}

// The false argument leaves out the lookup table, so only the configuration and the hash
// configuration C tell these circuits apart.
template <class C>
snark::plonk::CircuitData<C> every_gate_circuit(const snark::plonk::CircuitConfig& config) {
  return snark::plonk::build_with_options<C>(lx_test::every_gate_builder(config, false), true);
}

// A cache of version V: one first entry and, when asked, one second entry.
template <class V>
CircuitCache<V> cache(bool with_second) {
  // Index 1 holds the parameters of the first circuit and index 2 those of the second; index 0
  // enters only through the first circuit's key.
  const zk_pow::circuit::StagePair first = V::kStages[1][0];
  const zk_pow::circuit::StagePair second = V::kStages[2][0];
  // Mind the argument order: build_recursion_config takes rate_bits before pow_bits, while both
  // cache keys below take pow_bits before rate_bits.
  const auto circuit_1 =
      every_gate_circuit<FirstConfig>(build_recursion_config(V::kShape, first.rate_bits, first.pow_bits, 1, false));
  CircuitCache<V> c;
  // The key joins two stages: the bits of stage 0, then those the circuit itself was built with.
  c.first_verifiers.emplace(FirstCircuitKey{13, V::kStages[0][0].pow_bits, V::kStages[0][0].rate_bits, first.pow_bits,
                                            first.rate_bits},
                            circuit_1.verifier_data());
  // The second circuit is built only on request; without it second_verifiers stays empty.
  if (with_second) {
    const auto circuit_2 =
        every_gate_circuit<SecondConfig>(build_recursion_config(V::kShape, second.rate_bits, second.pow_bits, 2, true));
    // The key embeds the common data of circuit_1, so a second entry belongs to one particular
    // first circuit. Its value also keeps the polynomials of the fixed columns, where a first
    // entry holds verifier data alone.
    c.second_verifiers.emplace(SecondCircuitKey{circuit_1.common, second.pow_bits, second.rate_bits},
                               VerifierCircuitWithPolynomials{circuit_2.verifier_data(),
                                                              circuit_2.prover_part.fixed_columns_batch.polynomials});
  }
  return c;
}

// Lays out the header bytes, a two-byte length, the first serialized part and then the second.
// Only the first part has a length: the header's size is taken as known, and the second part runs
// to the end of the input.
Bytes proof_input() {
  using namespace zk_pow::api::proof;
  PublicProofParams p;
  p.header = IncompleteBlockHeader::from_bytes(lx_test::mock_header_bytes()).value();
  p.mining_config.k = 4096;
  p.mining_config.rank = 128;
  p.mining_config.rows_pattern = PeriodicPattern::from_list({0, 1, 2, 3}).value();
  p.mining_config.cols_pattern = PeriodicPattern::from_list({0, 1, 2, 3, 4, 5, 6, 7}).value();
  p.m = 1024;
  p.n = 512;
  // The proof is assembled from constants, with no proving run.
  const ZKProof proof = ZKProof::create({18, 18, 22}, {2, 3, 7}, QuadraticExtension(GoldilocksField{3}, GoldilocksField{4}),
                                        Bytes(40, 0x5A));
  const auto parts = ZKProof::serialize(proof, p).value();
  const auto header = p.header.to_bytes();
  Bytes out(header.begin(), header.end());
  // The room for the length must exist before store_le writes into it, and data() is read after
  // the resize because growing may move the buffer. A first part of 300 bytes is stored as 2C 01;
  // the length has to fit 16 bits.
  out.resize(out.size() + 2);
  platform::encoding::store_le(out.data() + header.size(), static_cast<uint16_t>(parts.first.size()));
  out.insert(out.end(), parts.first.begin(), parts.first.end());
  out.insert(out.end(), parts.second.begin(), parts.second.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  using zk_pow::circuit::PearlVersion;
  // This cache is kept in a variable because it serves twice: whole as a seed, and as the source
  // of the second key. It must be built with true, since begin() of an empty map may not be
  // dereferenced.
  const auto fuzz_cache = cache<lx_fuzz::FuzzVersion>(true);
  const Bytes key = fuzz_cache.second_verifiers.begin()->first.to_bytes().value();
  // Each payload is built only when the chain reaches it, so a failed write also skips the
  // circuits still to come. The three proof seeds take their payload from the same function and
  // differ in the flags of their first byte.
  const bool ok =
      write_seed(dir, "fuzz_version_cache", lx_fuzz::kFuzzVersionCache, fuzz_cache.to_bytes().value()) &&
      write_seed(dir, "fuzz_version_cache_firsts", lx_fuzz::kFuzzVersionCache,
                 cache<lx_fuzz::FuzzVersion>(false).to_bytes().value()) &&
      write_seed(dir, "pearl_cache_firsts", lx_fuzz::kPearlVersionCache, cache<PearlVersion>(false).to_bytes().value()) &&
      write_seed(dir, "second_key", lx_fuzz::kSecondKey, key) &&
      write_seed(dir, "proof", lx_fuzz::kZkProof, proof_input()) &&
      write_seed(dir, "proof_salted", lx_fuzz::kZkProof | lx_fuzz::kSaltedProof, proof_input()) &&
      write_seed(dir, "proof_verified", lx_fuzz::kZkProof | lx_fuzz::kVerifyProof, proof_input());
  if (!ok) std::fprintf(stderr, "writing the seeds into %s failed\n", dir.c_str());
  return ok ? 0 : 1;
}
