/*
 * Checks the conversions between target lists and the four-target hash. from_vec and try_from need
 * exactly four targets, and from_partial takes up to four and fills the rest.
 */
#include "proof/snark/snark/hash/hash_types_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark::hash::HashOutTarget;
using snark::iop::Target;

// Repeated calls give equal targets, since the indices start at 10 each time.
std::vector<Target> targets(size_t n) {
  std::vector<Target> ts;
  for (size_t i = 0; i < n; ++i) ts.push_back(Target::virtual_target(10 + i));
  return ts;
}

TEST(HashOutTarget, ListConversions) {
  const std::vector<Target> four = targets(4);
  const HashOutTarget h = HashOutTarget::from_vec(four);
  EXPECT_EQ(h.to_vec(), four);
  EXPECT_EQ(HashOutTarget::try_from(four).value(), h);

  // Both conversions test the same condition, but from_vec stops while try_from returns an error
  // that also names the two lengths.
  for (size_t n : {0, 3, 5}) {
    EXPECT_FATAL(HashOutTarget::from_vec(targets(n)), "Condition failed: `elements.len() == NUM_HASH_OUT_ELTS`");
    EXPECT_EQ(HashOutTarget::try_from(targets(n)).error().message(),
              "Condition failed: `elements.len() == NUM_HASH_OUT_ELTS` (" + std::to_string(n) + " vs 4)");
  }

  const Target filler = Target::wire(1, 2);
  const std::vector<Target> two = targets(2);
  EXPECT_EQ(HashOutTarget::from_partial(two, filler).to_vec(), (std::vector<Target>{two[0], two[1], filler, filler}));
  EXPECT_EQ(HashOutTarget::from_partial({}, filler).to_vec(), std::vector<Target>(4, filler));
  // With four targets no slot is left for the filler, so the result equals the plain conversion.
  EXPECT_EQ(HashOutTarget::from_partial(four, filler), h);
  EXPECT_FATAL(HashOutTarget::from_partial(targets(5), filler), "range end index 5 out of range for slice of length 4");
}

}  // namespace
