#include "proof/snark/field/goldilocks_field.h"

#include "proof/platform/fatal.h"

namespace snark_field::goldilocks_field {

GoldilocksField GoldilocksField::inverse() const {
  GoldilocksField out;
  if (!try_inverse(out)) platform::fatal("Tried to invert zero");
  return out;
}

std::string to_string(GoldilocksField x) { return std::to_string(x.to_canonical_u64()); }

std::ostream& operator<<(std::ostream& out, GoldilocksField x) { return out << x.to_canonical_u64(); }

}  // namespace snark_field::goldilocks_field
