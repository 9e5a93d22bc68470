/*
 * Checks the factor that switches a gate's constraints off on rows of other gates in its group. It
 * is the product of (i - s) over the group's positions i other than the gate's own, times
 * (NO_GATE_SELECTOR - s) when there are several selectors. One table runs through both the base
 * and the extension field, and a second test uses a selector value outside the base field.
 */
#include "proof/snark/snark/gates/filter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using snark::gates::compute_filter;
using snark::gates::NO_GATE_SELECTOR;
using snark::util::IndexRange;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// Field elements have no sign: neg(30) is the field order minus 30.
F neg(uint64_t x) { return F::ZERO - F{x}; }

TEST(ComputeFilter, TableOfGroupsAndSelectorValues) {
  struct Case {
    const char* what;
    uint64_t gate;
    IndexRange group;
    uint64_t s;
    bool several;
    F expected;
  };
  const Case cases[] = {
      // (0 - 5)(2 - 5)(3 - 5) = -30: the other positions of the group, no extra factor.
      {"one selector, own group of four", 1, {0, 4}, 5, false, neg(30)},
      // (0 - 1)(2 - 1)(3 - 1) = -2
      {"own row of that gate", 1, {0, 4}, 1, false, neg(2)},
      {"row of another gate of the group", 1, {0, 4}, 2, false, F::ZERO},
      {"a group of one gate alone", 0, {0, 1}, 9, false, F::ONE},
      {"a group of one gate among several groups: only the extra factor", 6, {6, 7}, 6, true,
       F{NO_GATE_SELECTOR} - F{6}},
      {"a row outside the group with several groups", 6, {6, 7}, NO_GATE_SELECTOR, true, F::ZERO},
      // (0 - 2)(1 - 2)(NO_GATE_SELECTOR - 2)
      {"several groups, own row", 2, {0, 3}, 2, true, neg(2) * neg(1) * (F{NO_GATE_SELECTOR} - F{2})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compute_filter(c.gate, c.group, F{c.s}, c.several), c.expected) << c.what;
    EXPECT_EQ(compute_filter(c.gate, c.group, FE::from_base(F{c.s}), c.several), FE::from_base(c.expected)) << c.what;
  }
}

TEST(ComputeFilter, ExtensionFormMultipliesInTheExtension) {
  // The second coordinate is nonzero, so s differs from every base-field number and no factor can
  // vanish.
  const FE s(F{3}, F{11});
  // (0 - s)(2 - s)(NO_GATE_SELECTOR - s), each term (i - s0, -s1).
  const FE expected = (FE::ZERO - s) * (FE::from_base(F{2}) - s) * (FE::from_base(F{NO_GATE_SELECTOR}) - s);
  EXPECT_EQ(compute_filter(1, IndexRange{0, 3}, s, true), expected);
  EXPECT_NE(compute_filter(1, IndexRange{0, 3}, s, true), FE::ZERO);
}

}  // namespace
