// Writes the records fuzzer's seed corpus (fuzz/corpus/records_fuzz) into the directory
// given: the public parameters' wire form of a real plain proof and of the
// mixture-of-experts fixture's, a mining configuration, a block header and a periodic
// pattern. Run again when a byte format changes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "proof/zk_pow/ffi/parse_proof.h"
#include "tests/proof/support/moe_proof_fixture.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace {

namespace pp = zk_pow::ffi::plain_proof;

bool write_seed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream file(dir + "/" + name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

std::vector<uint8_t> wire_form(const pp::PlainProof& proof, const std::vector<uint8_t>& header) {
  const auto parsed = pp::parse_proof(proof, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(header).value(), true);
  return parsed.ok() ? parsed->public_params.to_wire_bytes().value() : std::vector<uint8_t>{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const lx_test::ProofFixture plain = lx_test::make_proof(2, 128, 256, 4, 0);
  const lx_test::MoeFixture moe = lx_test::make_moe_proof();
  const std::vector<uint8_t> plain_wire = wire_form(plain.proof, plain.header);
  const std::vector<uint8_t> moe_wire = wire_form(moe.proof, moe.header);
  const auto pattern = zk_pow::api::proof::PeriodicPattern::from_list({0, 1, 2, 3, 16, 17, 18, 19}).value().to_bytes();
  const bool ok = !plain_wire.empty() && !moe_wire.empty() && write_seed(dir, "public_params", plain_wire) &&
                  write_seed(dir, "public_params_moe", moe_wire) && write_seed(dir, "mining_configuration", plain.config) &&
                  write_seed(dir, "block_header", plain.header) &&
                  write_seed(dir, "periodic_pattern", std::vector<uint8_t>(pattern.begin(), pattern.end()));
  if (!ok) std::fprintf(stderr, "writing the seeds into %s failed\n", dir.c_str());
  return ok ? 0 : 1;
}
