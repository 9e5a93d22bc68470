// The byte forms of every generator type, side by side: nothing reads them back, so each
// is compared with the form its gate or gadget fixes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/gadgets/split_base.h"
#include "proof/snark/snark/gadgets/split_join.h"
#include "tests/support/byte_forms.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"

namespace {

using lx_test::concat;
using lx_test::le64;
using snark::gates::F;
using snark::iop::Target;

// Wraps a simple generator in the adapter that gives it the common generator interface, so that
// generators of unrelated types can sit in one list and be asked for their id and bytes in the
// same way.
template <class G>
snark::iop::WitnessGeneratorRef adapted(G generator) {
  return std::make_unique<snark::iop::SimpleGeneratorAdapter<G>>(std::move(generator));
}

// A target is written as a tag byte and then its numbers, eight little-endian bytes apiece: tag 0
// and an index make 9 bytes, tag 1 with row and column makes 17. The tag tells a reader which
// length follows.
std::vector<uint8_t> virtual_target(uint64_t index) { return concat({{0}, le64(index)}); }
std::vector<uint8_t> wire(uint64_t row, uint64_t column) { return concat({{1}, le64(row), le64(column)}); }

TEST(GeneratorBytes, EveryGeneratorType) {
  snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  const auto table = std::make_shared<const std::vector<snark::gates::LookupEntry>>(lx_test::linear_entries(4));
  // The table that the lookup generators use is placed second, so its position is 1. A form that
  // left the position at 0 would not match.
  common.luts = {std::make_shared<const std::vector<snark::gates::LookupEntry>>(lx_test::linear_entries(2)), table};
  const snark::gates::CosetInterpolationGate interpolation = snark::gates::CosetInterpolationGate::with_max_degree(1, 2);
  snark::util::serialization::Write interpolation_form;
  // The interpolation generator's form embeds its gate's form, so the expected bytes are taken
  // from the gate's own serialize instead of being spelled out.
  ASSERT_TRUE(interpolation.serialize(interpolation_form, common).ok());
  const snark::iop::ExtensionTarget a{{Target::virtual_target(1), Target::virtual_target(2)}};
  // Mixes a wire with a virtual target inside one extension target, which shows that the tag
  // belongs to each part and not to the pair.
  const snark::iop::ExtensionTarget b{{Target::wire(3, 4), Target::virtual_target(5)}};
  const snark::iop::ExtensionTarget q{{Target::virtual_target(6), Target::virtual_target(7)}};
  const uint64_t p = F::ORDER;

  struct Case {
    snark::iop::WitnessGeneratorRef generator;
    const char* id;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Takes the generator and bytes by value and moves them into the list, so the calls below can
  // pass temporaries.
  auto add = [&](snark::iop::WitnessGeneratorRef g, const char* id, std::vector<uint8_t> bytes) {
    cases.push_back(Case{std::move(g), id, std::move(bytes)});
  };
  // The coefficient p + 3 must be written as 3: the form holds the reduced value, so two equal
  // coefficients give the same bytes.
  add(adapted(snark::gates::ArithmeticBaseGenerator{7, F{p + 3}, F{4}, 2}), "ArithmeticBaseGenerator",
      concat({le64(7), le64(3), le64(4), le64(2)}));
  // p - 1 is the largest reduced value and is written unchanged, the counterpart to the wrapped
  // coefficients in the neighbouring cases.
  add(adapted(snark::gates::ArithmeticExtensionGenerator{7, F{5}, F{p - 1}, 1}), "ArithmeticExtensionGenerator",
      concat({le64(7), le64(5), le64(p - 1), le64(1)}));
  add(adapted(snark::gates::BaseSplitGenerator{9, 5}), "BaseSplitGenerator + Base: 2", concat({le64(9), le64(5)}));
  // The limb list varies in length, so its count, 2, comes before the targets: 8 + 8 + 9 + 17 = 42
  // bytes in all.
  add(adapted(snark::gadgets::BaseSumGenerator{9, {{Target::virtual_target(3)}, {Target::wire(1, 2)}}}),
      "BaseSumGenerator + Base: 2", concat({le64(9), le64(2), virtual_target(3), wire(1, 2)}));
  add(adapted(snark::iop::ConstantGenerator{4, 1, 2, F{p + 9}}), "ConstantGenerator",
      concat({le64(4), le64(1), le64(2), le64(9)}));
  add(adapted(snark::iop::CopyGenerator{Target::virtual_target(8), Target::wire(2, 3)}), "CopyGenerator",
      concat({virtual_target(8), wire(2, 3)}));
  add(adapted(snark::gates::ExponentiationGenerator{6, snark::gates::ExponentiationGate(4)}), "ExponentiationGenerator",
      concat({le64(6), le64(4)}));
  add(adapted(snark::gates::InterpolationGenerator(6, interpolation)), "InterpolationGenerator",
      concat({le64(6), interpolation_form.bytes()}));
  // The table's contents are not written. Its position in common.luts, 1, stands for it and comes
  // last, although the table is the second field of the generator.
  add(adapted(snark::gates::LookupGenerator{11, table, 3}), "LookupGenerator", concat({le64(11), le64(3), le64(1)}));
  add(adapted(snark::gates::LookupTableGenerator{12, table, 2, 12, 10}), "LookupTableGenerator",
      concat({le64(12), le64(2), le64(12), le64(10), le64(1)}));
  add(adapted(snark::gates::MulExtensionGenerator{7, F{p + 1}, 3}), "MulExtensionGenerator",
      concat({le64(7), le64(1), le64(3)}));
  add(adapted(snark::gates::PoseidonGenerator{13}), "PoseidonGenerator", le64(13));
  add(adapted(snark::gates::PoseidonMdsGenerator{14}), "PoseidonMdsGenerator", le64(14));
  // The six targets follow one another in field order with no count, because their number is fixed
  // by the type.
  add(adapted(snark::gadgets::QuotientGeneratorExtension{a, b, q}), "QuotientGeneratorExtension",
      concat({virtual_target(1), virtual_target(2), wire(3, 4), virtual_target(5), virtual_target(6),
              virtual_target(7)}));
  // The generator's own last field is written before the gate's numbers, giving 15, 1, 2, 3, 1.
  // With the gate first the bytes would read 15, 2, 3, 1, 1.
  add(adapted(snark::gates::RandomAccessGenerator{15, snark::gates::RandomAccessGate(2, 3, 1), 1}),
      "RandomAccessGenerator", concat({le64(15), le64(1), le64(2), le64(3), le64(1)}));
  add(adapted(snark::iop::RandomValueGenerator{Target::wire(0, 5)}), "RandomValueGenerator", wire(0, 5));
  // Two types named ReducingGenerator exist in separate namespaces. Their forms have the same
  // layout, a row and one count, so the id is what tells them apart.
  add(adapted(snark::gates::reducing_extension::ReducingGenerator{16, snark::gates::ReducingExtensionGate(3)}),
      "ReducingExtensionGenerator", concat({le64(16), le64(3)}));
  add(adapted(snark::gates::reducing::ReducingGenerator{17, snark::gates::ReducingGate(4)}), "ReducingGenerator",
      concat({le64(17), le64(4)}));
  // The list 5, 6 is preceded by its length 2, and the last field, 8, follows it. Without the
  // length the 8 could be read as one more element.
  add(adapted(snark::gadgets::WireSplitGenerator{Target::virtual_target(2), {5, 6}, 8}), "WireSplitGenerator",
      concat({virtual_target(2), le64(2), le64(5), le64(6), le64(8)}));

  // Keeps the list at its full length, since the loop below would pass without complaint if a case
  // were dropped.
  ASSERT_EQ(cases.size(), 19u);
  for (const Case& c : cases) {
    EXPECT_EQ(c.generator->id(), c.id);
    // A fresh writer for each case, as bytes left from the previous generator would otherwise come
    // first in the comparison.
    snark::util::serialization::Write out;
    ASSERT_TRUE(c.generator->serialize(out, common).ok()) << c.id;
    EXPECT_EQ(out.bytes(), c.bytes) << c.id;
  }
}

}  // namespace
