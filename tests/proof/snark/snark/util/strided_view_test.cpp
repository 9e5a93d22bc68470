/*
 * Exercises PackedStridedView: indexing, sub-views, conversion to arrays, iteration from both ends
 * and the checks at construction. Most tests view the numbers 0 to 11 with stride 4 and offset 3,
 * so the view holds 3, 7 and 11. Misuse of an index, range or constructor must stop with a given
 * message, while an array of the wrong length is an ordinary failed result.
 */
#include "proof/snark/snark/util/strided_view.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

namespace {

using snark::util::PackedStridedView;
using F = snark_field::GoldilocksField;

// Each value equals its index, so a wrong value shows directly which position was read.
std::vector<F> iota(size_t n) {
  std::vector<F> v;
  for (size_t i = 0; i < n; ++i) v.push_back(F{i});
  return v;
}

TEST(PackedStridedView, ReadsEveryStrideThValueFromTheOffset) {
  const std::vector<F> data = iota(12);
  const PackedStridedView view(data, 4, 3);
  ASSERT_EQ(view.size(), 3u);
  EXPECT_EQ(view[0], F{3});
  EXPECT_EQ(view[1], F{7});
  EXPECT_EQ(view[2], F{11});
  EXPECT_FATAL(view[3], "invalid memory access in PackedStridedView");

  // The range is half-open and counts view elements, not data positions: 1 to 3 keeps 7 and 11.
  const PackedStridedView tail = view.view(1, 3);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0], F{7});
  EXPECT_EQ(tail[1], F{11});
  EXPECT_EQ(view.view(3, 3).size(), 0u);
  // A start beyond the end gives an empty view, but an end beyond the size 3 stops, even for the
  // empty range 4 to 4.
  EXPECT_EQ(view.view(2, 1).size(), 0u);
  EXPECT_FATAL(view.view(2, 4), "Invalid access");
  EXPECT_FATAL(view.view(4, 4), "Invalid access");

  EXPECT_EQ(tail.try_into_array<2>(), (std::optional<std::array<F, 2>>({F{7}, F{11}})));
  EXPECT_FALSE(view.try_into_array<2>().has_value());
}

TEST(PackedStridedView, ConvertsOnlyToArraysOfItsOwnLength) {
  const std::vector<F> data = iota(12);
  const PackedStridedView view(data, 4, 3);
  const auto wrong = view.try_into<2>();
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), "TryFromPackedStridedViewError");
  const auto right = view.try_into<3>();
  ASSERT_TRUE(right.ok());
  EXPECT_EQ(*right, (std::array<F, 3>{F{3}, F{7}, F{11}}));
}

TEST(PackedStridedView, IteratesFromBothEnds) {
  const std::vector<F> data = iota(12);
  auto back = PackedStridedView(data, 4, 3).into_iter();
  EXPECT_EQ(back.next_back(), F{11});
  EXPECT_EQ(back.next_back(), F{7});
  EXPECT_EQ(back.next_back(), F{3});
  EXPECT_EQ(back.next_back(), std::nullopt);
  EXPECT_EQ(back.next(), std::nullopt);

  // Both ends draw from one remaining range: after 3, 11 and 7 it is used up for either direction.
  auto mixed = PackedStridedView(data, 4, 3).into_iter();
  EXPECT_EQ(mixed.next(), F{3});
  EXPECT_EQ(mixed.next_back(), F{11});
  EXPECT_EQ(mixed.next(), F{7});
  EXPECT_EQ(mixed.next(), std::nullopt);
  EXPECT_EQ(mixed.next_back(), std::nullopt);
}

TEST(PackedStridedView, ConstructionChecksStrideLengthAndOffset) {
  const std::vector<F> twelve = iota(12);
  const std::vector<F> thirteen = iota(13);
  EXPECT_FATAL(PackedStridedView(twelve, 0, 0), "stride (got 0) must be at least P::WIDTH (1)");
  // 13 leaves 1 when divided by 4, which is the left value in the message.
  EXPECT_FATAL(PackedStridedView(thirteen, 4, 0),
               "assertion `left == right` failed: data.len() (13) must be a multiple of stride (got 4)\n  left: 1\n"
               " right: 0");
  // Offset 3 is the largest for stride 4, as 3 + 1 still fits.
  EXPECT_FATAL(PackedStridedView(twelve, 4, 4), "offset (got 4) + P::WIDTH (1) cannot be greater than stride (got 4)");
  EXPECT_EQ(PackedStridedView(std::vector<F>{}, 1, 0).size(), 0u);
}

}  // namespace
