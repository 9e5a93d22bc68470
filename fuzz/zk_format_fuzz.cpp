// libFuzzer target: the readers of circuit-cache bytes (under the fuzzer's small version and
// the current one), of a second-circuit key and of a zero-knowledge proof with its public data
// must never crash, leak or allocate beyond what the input backs; whatever they accept
// must write bytes that read back to the same values (for a cache, bytes that also write
// again unchanged). A proof that reads, verified with cached circuits only against an
// empty cache, must be refused.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/zk_format_input.h"
#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/api/verify.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/pearl_version.h"

namespace {

using zk_pow::circuit::circuit_utils::CircuitCache;
using zk_pow::circuit::circuit_utils::SecondCircuitKey;

void require(bool condition) {
  if (!condition) std::abort();
}

template <class Version>
void cache_round_trip(std::span<const uint8_t> in) {
  const auto read = CircuitCache<Version>::from_bytes(in);
  if (!read.ok()) return;
  const auto written = read->to_bytes();
  require(written.ok());
  const auto reread = CircuitCache<Version>::from_bytes(*written);
  require(reread.ok() && reread->first_verifiers == read->first_verifiers &&
          reread->second_verifiers == read->second_verifiers);
  require(reread->to_bytes().value() == *written);
}

void key_round_trip(std::span<const uint8_t> in) {
  const auto read = SecondCircuitKey::from_bytes(in);
  if (!read.ok()) return;
  const auto written = read->to_bytes();
  require(written.ok() && SecondCircuitKey::serialized_len(*written).value() == written->size());
  const auto reread = SecondCircuitKey::from_bytes(*written);
  require(reread.ok() && *reread == *read);
}

// Nothing verifies without circuits; the drivers' checks before the cache must not crash.
void verify_without_circuits(const zk_pow::api::proof::PublicProofParams& pub, const zk_pow::api::proof::ZKProof& proof) {
  static const zk_pow::api::verify::PearlCircuitCache empty;
  const auto status = zk_pow::api::verify::verify_block_cached_circuits_only(pub, proof, empty, lx_fuzz::kEasyNbits);
  require(!status.ok() && !status.error().message().empty());
}

void proof_round_trip(std::span<const uint8_t> in, bool salted, bool verify) {
  using zk_pow::api::proof::IncompleteBlockHeader;
  using zk_pow::api::proof::ZKProof;
  if (in.size() < lx_fuzz::kProofHeaderBytes + 2) return;
  const auto header = IncompleteBlockHeader::from_bytes(in.data(), lx_fuzz::kProofHeaderBytes);
  require(header.ok());
  const size_t wire_len = platform::encoding::load_le<uint16_t>(in.data() + lx_fuzz::kProofHeaderBytes);
  const std::span<const uint8_t> rest = in.subspan(lx_fuzz::kProofHeaderBytes + 2);
  if (rest.size() < wire_len) return;
  const std::span<const uint8_t> wire = rest.first(wire_len);
  const std::span<const uint8_t> proof_bytes = rest.subspan(wire_len);
  const auto read = ZKProof::deserialize(*header, zk_pow::api::proof::SeedDerivation::from_salted_flag(salted), wire,
                                         proof_bytes);
  if (!read.ok()) return;
  require(read->first.salted == salted);
  const auto written = ZKProof::serialize(read->second, read->first);
  require(written.ok());
  require(std::equal(written->second.begin(), written->second.end(), proof_bytes.begin(), proof_bytes.end()));
  const auto reread = ZKProof::deserialize(*header, zk_pow::api::proof::SeedDerivation::from_salted_flag(salted),
                                           written->first, written->second);
  require(reread.ok() && reread->first == read->first && reread->second == read->second);
  (void)read->second.zeta();
  if (verify) verify_without_circuits(read->first, read->second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> in(data + 1, size - 1);
  switch (data[0] % lx_fuzz::kNumZkFormatReaders) {
    case lx_fuzz::kFuzzVersionCache: cache_round_trip<lx_fuzz::FuzzVersion>(in); break;
    case lx_fuzz::kPearlVersionCache: cache_round_trip<zk_pow::circuit::PearlVersion>(in); break;
    case lx_fuzz::kSecondKey: key_round_trip(in); break;
    default:
      proof_round_trip(in, (data[0] & lx_fuzz::kSaltedProof) != 0, (data[0] & lx_fuzz::kVerifyProof) != 0);
      break;
  }
  return 0;
}
