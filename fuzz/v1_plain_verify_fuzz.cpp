// libFuzzer target: a header and plain-proof bytes through the compact reader into the
// v1 plain verifier. Nothing may crash, hang or allocate beyond what the proof's size
// allows, and a mutation of a real share that still verifies must decode to the seed's
// record, up to what v1 does not read (the high bits of the rank, mixture-of-experts
// data) and a size relabelled together with its tree's leaf count, which no proof can
// bind beyond its opened rows.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "proof/zk_pow/v1/api/verify.h"
#include "tests/proof/support/mined_share_fixture.h"

namespace {

namespace pp = zk_pow::ffi::plain_proof;
namespace v1 = zk_pow::v1::api;

constexpr size_t kHeaderBytes = 76;

struct Seed {
  zk_pow::api::proof::IncompleteBlockHeader header;
  pp::PlainProof proof;
  std::vector<uint8_t> bytes;
  std::optional<uint32_t> nbits;
};

Seed seed_of(const zk_pow::api::proof::IncompleteBlockHeader& header, const pp::PlainProof& proof,
             std::optional<uint32_t> nbits) {
  if (!v1::verify::verify_plain_proof(header, proof, nbits).ok()) std::abort();
  return Seed{header, proof, proof.serialize(), nbits};
}

// Real shares: three mined on the CPU (8 x 8 tiles, k 1024, rank 64) and one 4 x 8
// tile of k 2048, rank 128 from the proof fixture under the easiest compact target.
const std::vector<Seed>& seeds() {
  static const std::vector<Seed> all = [] {
    std::vector<Seed> s;
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      const auto mined = lx_test::mined_share(seed);
      s.push_back(seed_of(mined.header, mined.proof, std::nullopt));
    }
    const auto f = lx_test::make_proof(4, 64, 64, 8, 16, 2048, 128, 9);
    s.push_back(seed_of(f.parsed_header(), f.proof, 0x207FFFFF));
    return s;
  }();
  return all;
}

// The record as v1 reads it against the seed: a size and its tree's leaf count may
// change together, nothing else may.
pp::PlainProof as_read(pp::PlainProof p, const pp::PlainProof& seed) {
  p.rank &= 0xFFFF;
  p.moe.reset();
  if (p.m != seed.m) {
    p.m = seed.m;
    p.a.proof.total_leaves = seed.a.proof.total_leaves;
  }
  if (p.n != seed.n) {
    p.n = seed.n;
    p.bt.proof.total_leaves = seed.bt.proof.total_leaves;
  }
  return p;
}

// Byte 0: bits 0-1 pick a seed, bit 3 cuts it to the length byte 1 gives (in 256ths);
// then (offset u16, xor byte) patches.
void fuzz_seed(const uint8_t* data, size_t size) {
  const Seed& seed = seeds()[data[0] % seeds().size()];
  std::vector<uint8_t> bytes = seed.bytes;
  size_t at = 1;
  if ((data[0] & 8) && size > 1) bytes.resize(bytes.size() * data[at++] / 256);
  for (size_t i = at; i + 3 <= size && !bytes.empty(); i += 3) {
    const size_t off = (size_t{data[i]} | size_t{data[i + 1]} << 8) % bytes.size();
    bytes[off] ^= data[i + 2];
  }
  const auto proof = pp::PlainProof::deserialize_compat(bytes);
  if (!proof.ok()) return;
  if (!v1::verify::verify_plain_proof(seed.header, proof.value(), seed.nbits).ok()) return;
  if (!(as_read(proof.value(), seed.proof) == seed.proof)) std::abort();
}

// Raw input: the header's 76 bytes, then the proof bytes; byte 0 of the proof part
// chooses no override or the easiest target.
void fuzz_raw(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes + 1) return;
  const auto header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(data, kHeaderBytes);
  const auto proof =
      pp::PlainProof::deserialize_compat(std::vector<uint8_t>(data + kHeaderBytes + 1, data + size));
  if (!header.ok() || !proof.ok()) return;
  const std::optional<uint32_t> nbits = data[kHeaderBytes] & 1 ? std::optional<uint32_t>(0x207FFFFF) : std::nullopt;
  (void)v1::verify::verify_plain_proof(header.value(), proof.value(), nbits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 4) {
    fuzz_raw(data + 1, size - 1);
  } else {
    fuzz_seed(data, size);
  }
  return 0;
}
