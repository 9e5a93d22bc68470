/*
 * Gives the field type its stopping inverse, its operating-system randomness and its decimal text,
 * each a thin layer over arithmetic and conversion templates in the header.
 */
#include "proof/snark/field/goldilocks_field.h"

#include "proof/platform/fatal.h"
#include "proof/platform/random.h"
#include "proof/snark/field/random_cache.h"

namespace snark_field::goldilocks_field {

GoldilocksField GoldilocksField::inverse() const {
  GoldilocksField out;
  if (!try_inverse(out)) platform::fatal("Tried to invert zero");
  return out;
}

GoldilocksField GoldilocksField::rand() {
  // One cache per thread, so its read position needs no lock.
  thread_local RandomElementCache cache(&platform::random::os_fill);
  return cache.next();
}

std::vector<GoldilocksField> GoldilocksField::rand_vec(size_t n) {
  std::vector<uint8_t> bytes(8 * n);
  platform::random::os_fill(bytes);
  std::vector<GoldilocksField> out(n);
  // Words at or above p are redrawn, not reduced: the 2^32 - 1 words from p up would make 0 to
  // 2^32 - 2 twice as likely.
  elements_from_bytes(bytes, out, platform::random::os_next_u64);
  return out;
}

std::array<GoldilocksField, GoldilocksField::kRandomBlockElements> GoldilocksField::elements_from_random_bytes(
    std::span<const uint8_t, kRandomBlockBytes> block) {
  std::array<GoldilocksField, kRandomBlockElements> out;
  elements_from_bytes(block, out, platform::random::os_next_u64);
  return out;
}

std::string to_string(GoldilocksField x) { return std::to_string(x.to_canonical_u64()); }

std::ostream& operator<<(std::ostream& out, GoldilocksField x) { return out << x.to_canonical_u64(); }

}  // namespace snark_field::goldilocks_field
