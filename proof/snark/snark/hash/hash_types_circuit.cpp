// Construction of digest targets from lists of targets.
#include "proof/snark/snark/hash/hash_types_circuit.h"

#include <algorithm>
#include <string>

#include "proof/platform/fatal.h"

namespace snark::hash {

// The count is checked before the copy, which would otherwise run past the fixed array or leave
// default targets in it.
HashOutTarget HashOutTarget::from_vec(std::span<const iop::Target> elements) {
  if (elements.size() != NUM_HASH_OUT_ELTS) platform::fatal(std::string("Condition failed: `") + kHashOutLengthCondition + "`");
  HashOutTarget out;
  std::copy(elements.begin(), elements.end(), out.elements.begin());
  return out;
}

HashOutTarget HashOutTarget::from_partial(std::span<const iop::Target> elements, iop::Target filler) {
  platform::check_range(0, elements.size(), NUM_HASH_OUT_ELTS);
  HashOutTarget out;
  // Filling first leaves the filler in the slots the copy does not reach: [a, b] gives [a, b,
  // filler, filler], and an empty list gives four fillers.
  out.elements.fill(filler);
  std::copy(elements.begin(), elements.end(), out.elements.begin());
  return out;
}

platform::Result<HashOutTarget> HashOutTarget::try_from(std::span<const iop::Target> elements) {
  // Returning the error here keeps a wrong count from reaching the stop in from_vec.
  if (elements.size() != NUM_HASH_OUT_ELTS) {
    return platform::condition_failed(kHashOutLengthCondition, elements.size(), NUM_HASH_OUT_ELTS);
  }
  return from_vec(elements);
}

}  // namespace snark::hash
