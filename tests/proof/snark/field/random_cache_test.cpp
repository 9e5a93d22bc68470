// ctest-labels: threaded
// Random field elements: the rejection draw on a crafted block, canonical results, and
// the per-thread cache that refills once every 64 draws.
#include "proof/snark/field/random_cache.h"
#include "tests/support/fatal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <thread>
#include <vector>

namespace {

using snark_field::GoldilocksField;
using snark_field::goldilocks_field::RandomElementCache;
using F = GoldilocksField;

constexpr uint64_t kOrder = F::ORDER;

void put_le(uint8_t* out, uint64_t w) {
  for (int b = 0; b < 8; ++b) out[b] = static_cast<uint8_t>(w >> (8 * b));
}

TEST(RandomElements, RejectionDrawOnACraftedBlock) {
  std::array<uint8_t, F::kRandomBlockBytes> block{};
  for (size_t i = 0; i < F::kRandomBlockElements; ++i) put_le(&block[8 * i], 1000 + i);
  put_le(&block[8 * 3], kOrder);      // >= p: one redraw
  put_le(&block[8 * 9], ~0ull);       // >= p: a second redraw
  put_le(&block[8 * 10], kOrder - 1); // the largest word taken as it is
  // 1·p has low half p > p - 1 and is rejected; (2^64 - 1)·p passes with high half p - 1;
  // 2·p passes with high half 1.
  std::deque<uint64_t> draws{1, ~0ull, 2};
  size_t calls = 0;
  auto next_word = [&] {
    ++calls;
    const uint64_t v = draws.front();
    draws.pop_front();
    return v;
  };
  std::array<F, F::kRandomBlockElements> out;
  F::elements_from_bytes(block, out, next_word);
  EXPECT_EQ(calls, 3u);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint64_t want = i == 3 ? kOrder - 1 : i == 9 ? 1 : i == 10 ? kOrder - 1 : 1000 + i;
    EXPECT_EQ(out[i].value, want) << i;
  }
  EXPECT_EQ(F::uniform_from_words([] { return uint64_t{0}; }).value, 0u);
  std::array<F, 2> two;
  EXPECT_FATAL(F::elements_from_bytes(std::span<const uint8_t>(block).first(15), two, next_word),
               "assertion `left == right` failed: eight bytes per element\n  left: 15\n right: 16");
}

// A byte source that counts the 512-byte blocks asked of it and serves a fixed pattern.
size_t g_blocks = 0;
uint8_t g_next_byte = 0;
void counting_source(std::span<uint8_t> out) {
  if (out.size() == F::kRandomBlockBytes) ++g_blocks;
  for (auto& b : out) b = g_next_byte++;
}

TEST(RandomElements, CacheRefillsEverySixtyFourDraws) {
  g_blocks = 0;
  RandomElementCache cache(&counting_source);
  EXPECT_EQ(g_blocks, 0u);  // nothing read before the first draw
  for (size_t draw = 1; draw <= 200; ++draw) {
    const F x = cache.next();
    EXPECT_LT(x.value, kOrder);
    EXPECT_EQ(g_blocks, (draw + 63) / 64) << draw;
  }
}

TEST(RandomElements, OperatingSystemDrawsAreCanonical) {
  EXPECT_TRUE(F::rand_vec(0).empty());
  const std::vector<F> v = F::rand_vec(1000);
  ASSERT_EQ(v.size(), 1000u);
  std::set<uint64_t> distinct;
  for (const F x : v) {
    EXPECT_LT(x.value, kOrder);
    distinct.insert(x.value);
  }
  EXPECT_GT(distinct.size(), 990u);

  std::array<uint8_t, F::kRandomBlockBytes> block;
  block.fill(0xFF);  // every word is 2^64 - 1 >= p: all 64 are redrawn
  for (const F x : F::elements_from_random_bytes(block)) EXPECT_LT(x.value, kOrder);
}

TEST(RandomElements, EveryThreadHasItsOwnCache) {
  constexpr int kThreads = 4;
  constexpr int kDraws = 130;  // three refills per thread
  std::vector<std::vector<uint64_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kDraws; ++i) seen[t].push_back(F::rand().value);
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint64_t> all;
  for (const auto& s : seen) {
    for (const uint64_t w : s) {
      EXPECT_LT(w, kOrder);
      all.insert(w);
    }
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kDraws));  // no thread repeats another's
}

}  // namespace
