// libFuzzer target: any bytes through lx_proof_verify must give 0 or -1 with a
// NUL-terminated text, never a crash, a leak or undefined behaviour. The verifier must also
// be sound: a mutation of a real seed (fuzz/plain_proof_seeds.h, rebuilt here exactly as the
// corpus has them) that still verifies must decode to the record of the seed it came from.
// The exceptions: what the byte format cannot bind (proof/ffi/lx_proof.h), a size relabelled
// together with its matching leaf count; and an honest proof of other matrices, which the
// fuzzer can make by writing back the root it saw the verifier compute (comparison tracing)
// and which the easiest target accepts like any other. A proof is honest when each tree has
// the chunks of its matrix and its leaves and siblings give its root by the plain Merkle
// check, a road the verifier does not take (it replays the commitment program).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/plain_proof_seeds.h"
#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"
#include "proof/zk_pow/ffi/parse_proof.h"

namespace {

namespace pp = zk_pow::ffi::plain_proof;
using u128 = unsigned __int128;

const std::vector<pp::PlainProof>& seed_records() {
  static const std::vector<pp::PlainProof> records = [] {
    std::vector<std::vector<uint8_t>> forms;
    for (const lx_fuzz::PlainSeed& s : lx_fuzz::plain_seeds()) forms.push_back(lx_fuzz::build_plain_seed(s, nullptr));
    forms.push_back(lx_fuzz::moe_seed());
    std::vector<pp::PlainProof> out;
    for (const std::vector<uint8_t>& bytes : forms) {
      auto proof = pp::PlainProof::deserialize_compat(bytes);
      if (!proof.ok()) std::abort();
      out.push_back(std::move(proof).value());
    }
    return out;
  }();
  return records;
}

// Chunks of 1024 bytes that hold `bytes` zero-padded, computed without the verifier's help.
u128 chunks_of(u128 bytes) { return (bytes + 1023) / 1024; }

bool leaf_counts_match_sizes(const pp::PlainProof& p) {
  const u128 experts = p.moe ? p.moe->e : 1;
  if (p.a.proof.total_leaves != chunks_of(u128{p.m} * p.k)) return false;
  if (p.bt.proof.total_leaves != chunks_of(u128{p.n} * experts * p.k)) return false;
  return !p.moe || p.moe->routing_proof.total_leaves == chunks_of(u128{4} * p.m * p.moe->top_k);
}

// The candidate differs from the seed at most in m and n together with matching leaf counts.
bool seed_relabelled(pp::PlainProof candidate, const pp::PlainProof& seed) {
  if (!leaf_counts_match_sizes(candidate) || candidate.moe.has_value() != seed.moe.has_value()) return false;
  candidate.m = seed.m;
  candidate.n = seed.n;
  candidate.a.proof.total_leaves = seed.a.proof.total_leaves;
  candidate.bt.proof.total_leaves = seed.bt.proof.total_leaves;
  if (candidate.moe) candidate.moe->routing_proof.total_leaves = seed.moe->routing_proof.total_leaves;
  return candidate == seed;
}

bool is_a_seed(const pp::PlainProof& proof) {
  for (const pp::PlainProof& seed : seed_records()) {
    if (proof == seed || seed_relabelled(proof, seed)) return true;
  }
  return false;
}

bool is_honest(const pp::PlainProof& p) {
  if (!leaf_counts_match_sizes(p)) return false;
  // The job key comes from the configuration the rows and columns give, as the parser reads it.
  const auto header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(lx_fuzz::header());
  const auto parsed = pp::parse_proof(p, header.value(), false);
  if (!parsed.ok()) return false;
  const auto key = parsed->public_params.job_key();
  const bool roots = p.a.proof.verify(key) && p.bt.proof.verify(key);
  return roots && (!p.moe || p.moe->routing_proof.verify(key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::string text;
  if (control & lx_fuzz::kRawText) {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    text = platform::base64::encode(data + 1, size - 1);
  }
  const auto decoded = lx_fuzz::decode_text(text);
  const auto& header = lx_fuzz::header();
  const auto target = lx_fuzz::pool_target(control, decoded);
  char err[256];
  std::memset(err, 0x7F, sizeof err);
  const int32_t rc = lx_proof_verify(header.data(), header.size(), text.data(), text.size(), target.data(),
                                     lx_fuzz::cert_version(control), err, sizeof err);
  if (rc != 0 && rc != -1) std::abort();
  if (rc == -1 && std::memchr(err, '\0', sizeof err) == nullptr) std::abort();
  if (rc == 0 && !(decoded && (is_a_seed(*decoded) || is_honest(*decoded)))) {
    std::fprintf(stderr, "a proof that is neither a seed nor honest verifies (m=%llu n=%llu, leaves %llu and %llu)\n",
                 decoded ? static_cast<unsigned long long>(decoded->m) : 0ULL,
                 decoded ? static_cast<unsigned long long>(decoded->n) : 0ULL,
                 decoded ? static_cast<unsigned long long>(decoded->a.proof.total_leaves) : 0ULL,
                 decoded ? static_cast<unsigned long long>(decoded->bt.proof.total_leaves) : 0ULL);
    std::abort();
  }
  return 0;
}
