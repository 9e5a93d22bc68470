// The BLAKE3 chip's constraints on the trace of a real share: the count per row pair,
// one tampered cell per kind failing the constraint named for it, and the base and
// extension instances agreeing.
#include "proof/zk_pow/circuit/chip/blake3/constraints.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/proof/support/blake3_chip_oracle.h"

namespace idx = lx_test::blake3_index;
using snark_field::GoldilocksField;
using snark_field::extension::quadratic::QuadraticExtension;

namespace {

const lx_test::PartialTrace& share_trace() {
  static const lx_test::PartialTrace t = lx_test::make_blake_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  return t;
}

// Column of word w (0..15) of state block `block`, bit `bit` for the b and d words.
size_t state_cell(size_t block, size_t word, size_t bit = 0) {
  const size_t base = lx_test::PearlLayout::kState + 264 * block, group = word / 4, k = word % 4;
  switch (group) {
    case 0:
      return base + k;
    case 1:
      return base + 4 + 32 * k + bit;
    case 2:
      return base + 132 + k;
    default:
      return base + 136 + 32 * k + bit;
  }
}

TEST(Blake3Constraints, OneTamperedCellFailsItsConstraint) {
  const size_t s = 8 * 20;  // the rows of instruction 20
  ASSERT_EQ(share_trace().blake[s].position, 1u);
  struct Case {
    const char* name;
    size_t row, column;
    int64_t delta;  // added to the cell (a value of 2 on a bit: set below)
    bool set_two;
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"a word of block 1", s + 2, state_cell(1, 0), 1, false, idx::carry_a(0)},
      {"c word of block 2", s + 2, state_cell(2, 9), 1, false, idx::carry_c(5)},
      {"a word of block 3", s + 3, state_cell(3, 2), 1, false, idx::carry_a(10)},
      {"c word of block 3", s + 1, state_cell(3, 8), 1, false, idx::carry_c(10)},
      {"b bit of block 1", s + 4, state_cell(1, 4, 5), 0, false, idx::xor_b(0)},
      {"d bit of block 2", s + 5, state_cell(2, 15, 0), 0, false, idx::xor_d(7)},
      {"bit of 2 in block 3", s + 6, state_cell(3, 5, 3), 0, true, idx::bool_b(8, 3)},
      {"output row a against block 1", s + 7, state_cell(1, 4, 9), 0, false, idx::output_a(0)},
      {"output row c against block 1", s + 7, state_cell(1, 14, 30), 0, false, idx::output_c(2)},
      {"counter high of 2^16", s, state_cell(0, 13, 16), 0, false, idx::kCounterHighBit16},
      {"block length of 128", s, state_cell(0, 14, 7), 0, false, idx::kBlockLenBit7},
      {"flags of 256", s, state_cell(0, 15, 8), 0, false, idx::kFlagsBit8},
      {"packed tweak", s + 1, lx_test::PearlLayout::kLinkOrTweak, 1, false, idx::kPackedTweak},
  };
  for (const Case& c : cases) {
    lx_test::PartialTrace t = share_trace();
    GoldilocksField& cell = t.row(c.row)[c.column];
    if (c.set_two) {
      cell = GoldilocksField{2};
    } else if (c.delta == 0) {
      cell = GoldilocksField::ONE - cell;  // flip a bit
    } else {
      cell = cell + GoldilocksField{static_cast<uint64_t>(c.delta)};
    }
    // The tweak column is read on the pair before its row.
    const size_t pair = c.column == lx_test::PearlLayout::kLinkOrTweak ? c.row - 1 : c.row;
    const auto failing = lx_test::blake_failures(t, pair);
    EXPECT_NE(std::find(failing.begin(), failing.end(), c.expected), failing.end())
        << c.name << ": constraint " << c.expected << " holds";
    if (c.expected >= idx::kInit + 13) {
      // The range bits of the initial state are outside the packed tweak: only they fail.
      EXPECT_EQ(std::count_if(failing.begin(), failing.end(), [](size_t i) { return i >= idx::kInit; }), 1) << c.name;
    }
  }
}

TEST(Blake3Constraints, BaseAndExtensionInstancesAgree) {
  lx_test::PartialTrace t = share_trace();
  t.row(163)[state_cell(2, 1)] = GoldilocksField{12345};
  for (size_t r : {size_t{0}, size_t{162}, size_t{163}, size_t{167}, t.rows - 1}) {
    lx_test::RecordingEvaluator<GoldilocksField> base;
    const auto base_out = lx_test::eval_blake_chip(base, t.row(r), t.next_row(r));
    std::vector<QuadraticExtension> local, next;
    for (auto v : t.row(r)) local.push_back(QuadraticExtension::from_base(v));
    for (auto v : t.next_row(r)) next.push_back(QuadraticExtension::from_base(v));
    lx_test::RecordingEvaluator<QuadraticExtension> ext;
    const auto ext_out =
        lx_test::eval_blake_chip(ext, std::span<const QuadraticExtension>(local), std::span<const QuadraticExtension>(next));
    ASSERT_EQ(base.records().size(), ext.records().size());
    for (size_t i = 0; i < base.records().size(); ++i)
      ASSERT_EQ(QuadraticExtension::from_base(base.records()[i].value), ext.records()[i].value) << r << " " << i;
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(QuadraticExtension::from_base(base_out[k]), ext_out[k]);
    EXPECT_EQ(base.multiplications(), ext.multiplications());
  }
}

// The XOR outputs the AIR binds to columns 1184..1191 are those columns on every row.
TEST(Blake3Constraints, XorOutputsAreTheOutputColumns) {
  const auto& t = share_trace();
  for (size_t r = 0; r < t.rows; r += 7) {
    lx_test::RecordingEvaluator<GoldilocksField> e;
    const auto out = lx_test::eval_blake_chip(e, t.row(r), t.next_row(r));
    for (size_t k = 0; k < 8; ++k) ASSERT_EQ(out[k], t.row(r)[lx_test::PearlLayout::kXorOutputs + k]) << r << " " << k;
  }
}

}  // namespace
