#include "proof/zk_pow/circuit/chip/jackpot/helper.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"

namespace zk_pow::circuit::chip::jackpot::helper {

namespace {

// Strip plus noise of the first `len` positions of each row, as sums of the two
// signed bytes (not wrapped to 8 bits), one row after another.
std::vector<int16_t> noisy_rows(const std::vector<api::proof::ByteRow>& strips,
                                const std::vector<api::proof::ByteRow>& noise, uint64_t count, uint64_t len) {
  std::vector<int16_t> out(count * len);
  for (uint64_t i = 0; i < count; ++i)
    for (uint64_t t = 0; t < len; ++t)
      out[i * len + t] = static_cast<int16_t>(static_cast<int8_t>(strips[i][t]) + static_cast<int8_t>(noise[i][t]));
  return out;
}

// The 32-bit dot product (wrapping, as the tile's accumulators do) of n values. Every
// value is the sum of two signed bytes, so each product and each sum of two products
// is exact in 32 bits: the vector form multiplies and adds pairs of 16-bit values at
// once, and only the running sum wraps, as it does in the scalar form.
uint32_t dot(const int16_t* a, const int16_t* b, uint64_t n) {
  uint64_t t = 0;
  uint32_t sum = 0;
#if defined(__SSE2__)
  constexpr uint64_t kLanes = 8;
  __m128i lanes = _mm_setzero_si128();
  for (; t + kLanes <= n; t += kLanes) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + t));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + t));
    lanes = _mm_add_epi32(lanes, _mm_madd_epi16(x, y));
  }
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
  sum = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
#endif
  for (; t < n; ++t) sum += static_cast<uint32_t>(a[t] * b[t]);
  return sum;
}

std::vector<const int16_t*> row_starts(const std::vector<int16_t>& rows, uint64_t count, uint64_t len) {
  std::vector<const int16_t*> starts(count);
  for (uint64_t i = 0; i < count; ++i) starts[i] = rows.data() + i * len;
  return starts;
}

}  // namespace

JackpotWords fold_noisy_tile(uint64_t k, uint32_t rank, std::span<const int16_t* const> a_rows,
                             std::span<const int16_t* const> b_rows, std::span<uint32_t> acc) {
  JackpotWords words{};
  const size_t w = b_rows.size();
  // The accumulators run over the whole inner dimension and are never reset.
  std::fill(acc.begin(), acc.end(), 0u);
  const uint64_t milestones = k / rank;
  for (uint64_t step = 0; step < milestones; ++step) {
    const uint64_t from = step * rank;
    for (size_t i = 0; i < a_rows.size(); ++i) {
      const int16_t* a = a_rows[i] + from;
      for (size_t j = 0; j < w; ++j) acc[i * w + j] += dot(a, b_rows[j] + from, rank);
    }
    uint32_t fold = 0;
    for (uint32_t v : acc) fold ^= v;
    const size_t q = step % kJackpotWords;
    words[q] = fold ^ std::rotl(words[q], static_cast<int>(kFoldRotation));
  }
  return words;
}

JackpotWords compute_jackpot_words(uint32_t k, uint32_t rank, uint64_t h, uint64_t w,
                                   const std::vector<api::proof::ByteRow>& a_strips,
                                   const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise) {
  if (rank == 0) return JackpotWords{};
  const uint64_t used = k - k % rank;
  const std::vector<int16_t> a = noisy_rows(a_strips, noise.a, h, used), b = noisy_rows(b_strips, noise.b, w, used);
  std::vector<uint32_t> acc(h * w);
  return fold_noisy_tile(k, rank, row_starts(a, h, used), row_starts(b, w, used), acc);
}

JackpotWords compute_jackpot(const api::proof::CompiledPublicParams& params,
                             const std::vector<api::proof::ByteRow>& a_strips,
                             const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise) {
  return compute_jackpot_words(params.k, params.rank, params.h, params.w, a_strips, b_strips, noise);
}

}  // namespace zk_pow::circuit::chip::jackpot::helper
