// The pearl chips' constraints as they were recorded before the chips were made generic
// over the layout: per chip, the emission signature of one row pair and a digest of
// every value emitted over the row pairs of a fixed random table (the wrap included).
// Any change in what a chip emits, in which order, of which kind or at what cost fails
// here with the chip's name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proof/zk_pow/circuit/pearl_air.h"
#include "tests/proof/support/pearl_trace_fixture.h"
#include "tests/support/constraint_signature.h"

namespace {

using snark_field::GoldilocksField;
using lx_test::PearlLayout;
using View = zk_pow::circuit::utils::air_utils::RowView<GoldilocksField>;
using Eval = lx_test::RecordingEvaluator<GoldilocksField>;
using Rows = std::span<const GoldilocksField>;
namespace chip = zk_pow::circuit::chip;

constexpr size_t kRows = 6;
constexpr uint64_t kSeed = 0x5eed0040;

struct Recorded {
  const char* name;
  std::function<void(Eval&, Rows, Rows)> eval;
  lx_test::ConstraintSignature signature;
  const char* digest;
};

template <class Chip>
std::function<void(Eval&, Rows, Rows)> at_column(size_t column) {
  return [column](Eval& e, Rows local, Rows next) {
    View view(local, column);
    Chip::eval_constraints(e, view, next);
  };
}

const std::vector<Recorded>& recorded() {
  static const std::vector<Recorded> r = {
      {"range u8", at_column<chip::range_table::RangeU8Chip>(PearlLayout::kRangeU8), {0, 1, 1, 1, 4},
       "f1162bb956bec6dcd062b794f0a6ea68"},
      {"range u13", at_column<chip::range_table::RangeU13Chip>(PearlLayout::kRangeU13), {0, 1, 1, 1, 4},
       "5f3c146dda032e8ecf5b55b29ff782e5"},
      {"range noise", at_column<chip::range_table::RangeNoiseChip>(PearlLayout::kRangeNoise), {0, 1, 1, 1, 4},
       "22f2c2e7a45113a5adca1609fe3d36f2"},
      {"range i8", at_column<chip::range_table::RangeI8Chip>(PearlLayout::kRangeI8), {0, 1, 1, 1, 4},
       "adcc4998a57fd3c7716f122afbba0dda"},
      {"i8u8", at_column<chip::i8u8::I8U8Chip>(PearlLayout::kI8U8), {1, 3, 2, 2, 12}, "5dac17e0868a8003091f2268da024473"},
      {"control",
       [](Eval& e, Rows local, Rows) {
         View view(local, PearlLayout::kControlWord);
         chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
       },
       {33, 0, 0, 0, 64}, "944e0a08d5c3493dd6915312e99fe927"},
      {"row counter", at_column<chip::monotonic_increment::MonotonicIncrement>(PearlLayout::kRowCounter),
       {0, 1, 1, 0, 2}, "2e9282cf98286918ecaba47e4e356198"},
      {"input",
       [](Eval& e, Rows local, Rows) {
         View view(local, PearlLayout::kInput);
         chip::input::constraints::eval_constraints(e, view);
       },
       {3, 0, 0, 0, 19}, "415daf0c35a77ba7076d296ba0fd0daf"},
      {"blake3 rounds and initial state", [](Eval& e, Rows local, Rows next) { lx_test::eval_blake_chip(e, local, next); },
       {1174, 0, 0, 0, 5136}, "107c240d5e40419eccc6a35015ba9881"},
      // Recorded before these two chips took their version's forms as hooks.
      {"matmul",
       [](Eval& e, Rows local, Rows next) {
         View view(local, PearlLayout::kMatmul);
         chip::matmul::eval_constraints(next, e, view);
       },
       {23, 0, 0, 0, 123}, "dc260b67bc077f41aaeb8a2938036f4a"},
      {"jackpot",
       [](Eval& e, Rows local, Rows next) {
         View control_view(local, PearlLayout::kJackpotControl);
         const auto control = chip::JackpotControlFields<GoldilocksField>::consume_fields(control_view);
         View view(local, PearlLayout::kJackpot);
         const auto acc = local.subspan(PearlLayout::kMatmulAccumulators, 4);
         chip::jackpot::eval_constraints(next, e, view, control, acc, acc.size());
       },
       {40, 16, 16, 0, 353}, "3f7941170d5cf33638334259319e35c6"},
  };
  return r;
}

TEST(ConstraintRecord, EachChipEmitsWhatWasRecorded) {
  const auto cells = lx_test::random_rows(kSeed, kRows, PearlLayout::kNumColumns);
  auto row = [&](size_t r) { return Rows(cells.data() + (r % kRows) * PearlLayout::kNumColumns, PearlLayout::kNumColumns); };
  for (const Recorded& c : recorded()) {
    lx_test::ConstraintDigest digest;
    for (size_t r = 0; r < kRows; ++r) {
      Eval e;
      c.eval(e, row(r), row(r + 1));
      if (r == 0) {
        EXPECT_EQ(lx_test::signature_of(e), c.signature) << c.name;
      }
      digest.add(e);
    }
    EXPECT_EQ(digest.hex(), c.digest) << c.name;
  }
}

// The whole composition, the BLAKE3 block among it, on the same table with random
// public inputs: recorded before that block became a chip of its own (the cost then
// rebased on the block that builds its input words a second time for the id checks).
TEST(ConstraintRecord, TheAirEmitsWhatWasRecorded) {
  const auto cells = lx_test::random_rows(kSeed, kRows, PearlLayout::kNumColumns);
  const auto pis = lx_test::random_rows(kSeed + 1, 1, PearlLayout::kNumPublicInputs);
  auto row = [&](size_t r) { return Rows(cells.data() + (r % kRows) * PearlLayout::kNumColumns, PearlLayout::kNumColumns); };
  const zk_pow::circuit::pearl_air::PearlChips chips{};
  lx_test::ConstraintDigest digest;
  for (size_t r = 0; r < kRows; ++r) {
    Eval e;
    zk_pow::circuit::pearl_air::eval_constraints(chips, row(r), row(r + 1), Rows(pis), e);
    if (r == 0) {
      EXPECT_EQ(lx_test::signature_of(e), (lx_test::ConstraintSignature{1396, 24, 23, 6, 5856}));
    }
    digest.add(e);
  }
  EXPECT_EQ(digest.hex(), "5fee688f5f938e49008a126b83369fbb");
}

}  // namespace
