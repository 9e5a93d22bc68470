#include "proof/zk_pow/circuit/chip/jackpot/helper.h"

#include <bit>

#include "proof/zk_pow/api/public_params.h"

namespace zk_pow::circuit::chip::jackpot::helper {

JackpotWords compute_jackpot_words(uint32_t k, uint32_t rank, uint64_t h, uint64_t w,
                                   const std::vector<api::proof::ByteRow>& a_strips,
                                   const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise) {
  JackpotWords words{};
  if (rank == 0) return words;
  // The accumulators run over the whole inner dimension and are never reset.
  std::vector<uint32_t> acc(h * w, 0);
  // Strip plus noise, formed as 32-bit sums (not wrapped to 8 bits), per milestone.
  std::vector<int32_t> a_vals(rank), b_vals(w * rank);
  const uint32_t milestones = k / rank;
  for (uint32_t step = 0; step < milestones; ++step) {
    const uint64_t from = static_cast<uint64_t>(step) * rank;
    for (uint64_t j = 0; j < w; ++j)
      for (uint32_t t = 0; t < rank; ++t)
        b_vals[j * rank + t] = static_cast<int8_t>(b_strips[j][from + t]) + static_cast<int8_t>(noise.b[j][from + t]);
    for (uint64_t i = 0; i < h; ++i) {
      for (uint32_t t = 0; t < rank; ++t)
        a_vals[t] = static_cast<int8_t>(a_strips[i][from + t]) + static_cast<int8_t>(noise.a[i][from + t]);
      for (uint64_t j = 0; j < w; ++j) {
        uint32_t sum = acc[i * w + j];
        const int32_t* b = &b_vals[j * rank];
        for (uint32_t t = 0; t < rank; ++t) sum += static_cast<uint32_t>(a_vals[t]) * static_cast<uint32_t>(b[t]);
        acc[i * w + j] = sum;
      }
    }
    uint32_t fold = 0;
    for (uint32_t v : acc) fold ^= v;
    const size_t q = step % kJackpotWords;
    words[q] = fold ^ std::rotl(words[q], static_cast<int>(kFoldRotation));
  }
  return words;
}

JackpotWords compute_jackpot(const api::proof::CompiledPublicParams& params,
                             const std::vector<api::proof::ByteRow>& a_strips,
                             const std::vector<api::proof::ByteRow>& b_strips, const pearl_noise::MMSlice& noise) {
  return compute_jackpot_words(params.k, params.rank, params.h, params.w, a_strips, b_strips, noise);
}

}  // namespace zk_pow::circuit::chip::jackpot::helper
