/*
 * Turns a verifier-data target into bytes and back, with both functions walking the record in the
 * same order: cap length, cap digests, circuit digest. The reader passes on the first error it
 * meets and accepts only input that the record uses up completely, so a change to one function
 * needs the same change in the other.
 */
#include "proof/snark/snark/recursion/cyclic_recursion.h"

#include "proof/snark/snark/util/serialization.h"

namespace snark::recursion::cyclic_recursion {
namespace {

namespace serialization = util::serialization;

// A digest target is at least four virtual targets of 9 bytes.
constexpr size_t kMinHashTargetBytes = hash::NUM_HASH_OUT_ELTS * (1 + sizeof(uint64_t));

}  // namespace

std::vector<uint8_t> to_bytes(const plonk::VerifierCircuitTarget& target) {
  serialization::Write out;
  out.write_usize(target.fixed_columns_cap.digests.size());
  for (const hash::HashOutTarget& digest : target.fixed_columns_cap.digests) out.write_target_hash(digest);
  out.write_target_hash(target.circuit_digest);
  return out.take();
}

platform::Result<plonk::VerifierCircuitTarget> from_bytes(std::span<const uint8_t> bytes) {
  serialization::Buffer in(bytes);
  plonk::VerifierCircuitTarget target;
  // Giving the smallest digest size, 4 · 9 = 36 bytes, lets the length be checked against the
  // bytes at hand, so a corrupt length fails here before the reserve below allocates for it.
  LX_TRY_ASSIGN(const size_t cap_len, in.read_count(kMinHashTargetBytes));
  target.fixed_columns_cap.digests.reserve(cap_len);
  for (size_t i = 0; i < cap_len; ++i) {
    LX_TRY_ASSIGN(const hash::HashOutTarget digest, in.read_target_hash());
    target.fixed_columns_cap.digests.push_back(digest);
  }
  LX_TRY_ASSIGN(target.circuit_digest, in.read_target_hash());
  // One target, one byte form: nothing may follow it.
  if (in.remaining() != 0) return serialization::IoError();
  return target;
}

}  // namespace snark::recursion::cyclic_recursion
