// Folding schedules: the constant-arity loop and the smallest-size search.
#include "proof/snark/snark/fri/reduction_strategies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"

namespace snark::fri {
namespace {

// 2^k in wrapping 64-bit arithmetic: 0 from k = 64 on.
uint64_t pow2_wrapping(uint64_t k) { return k < 64 ? uint64_t{1} << k : 0; }

// Example: degree_bits 12, rate_bits 3, cap_height 4, arity_bits 4 and final_poly_bits 5 fold 12
// to 8 to 4 and give [4, 4]; the loop ends because 4 is not above 5.
std::vector<uint64_t> constant_arity_schedule(const FriReductionStrategy::ConstantArityBits& s, uint64_t degree_bits,
                                              uint64_t rate_bits, uint64_t cap_height) {
  std::vector<uint64_t> schedule;
  uint64_t d = degree_bits;
  const uint64_t a = s.arity_bits;
  // The tree of this step has 2^(d + rate_bits - a) leaves, so the second test keeps it at least
  // as tall as its cap. The subtraction is unsigned: if a exceeds d + rate_bits it wraps to a huge
  // value and passes, and the assertion below then stops the call.
  while (d > s.final_poly_bits && d + rate_bits - a >= cap_height) {
    // With arity 0 the degree never falls: the loop would append 0 for ever.
    if (a == 0) {
      // Checked inside the loop, so arity 0 is still accepted when no folding is needed and then
      // yields an empty schedule.
      platform::fatal("ConstantArityBits with arity_bits 0 cannot reduce degree_bits " + std::to_string(d) +
                      " to final_poly_bits " + std::to_string(s.final_poly_bits));
    }
    schedule.push_back(a);
    platform::assert_that(d >= a, "degree_bits >= arity_bits");
    d -= a;
  }
  return schedule;
}

// Holds the inputs that stay constant during the recursion; search walks the schedules and
// estimate prices each of them.
struct SizeSearch {
  uint64_t degree_bits;
  uint64_t rate_bits;
  uint64_t num_query_rounds;

  // The estimated proof size of a schedule in field elements, wrapping like the rest.
  uint64_t estimate(const std::vector<uint64_t>& arities) const {
    // Log2 of the codeword length before the current step; each arity lowers it.
    uint64_t layer_bits = degree_bits + rate_bits;
    uint64_t total = 0;
    for (uint64_t a : arities) {
      // A step costs, per query, the 2^a - 1 other values of the coset plus a path term of
      // layer_bits. With degree_bits 10, rate_bits 3 and 10 queries, [4] costs 4·10·(15 + 13) =
      // 1120 plus 4·2^6 = 256 for the final polynomial, 1376 in all, while the empty schedule
      // costs 4·2^10 = 4096.
      total += 4 * num_query_rounds * ((pow2_wrapping(a) - 1) + layer_bits);
      layer_bits -= a;
    }
    platform::assert_that(layer_bits >= rate_bits, "current_layer_bits >= rate_bits");
    return total + 4 * pow2_wrapping(layer_bits - rate_bits);
  }

  // Prices the prefix itself, then recursively each extension of it, and returns the cheapest. The
  // prefix is one shared scratch vector: every push is matched by a pop, so the caller gets it
  // back unchanged.
  MinSizeSchedule search(std::vector<uint64_t>& prefix, uint64_t max_arity_bits) const {
    uint64_t sum = 0;
    for (uint64_t a : prefix) sum += a;
    platform::assert_that(degree_bits + rate_bits - sum >= rate_bits, "current_layer_bits >= rate_bits");
    MinSizeSchedule best{prefix, estimate(prefix)};
    // Capping by the last entry visits only non-increasing schedules, and capping by the remaining
    // degree bits ends the recursion. With degree_bits 5 and prefix [3] the limit is min(3, 2) =
    // 2, so [3, 1] and [3, 2] are tried; once the sum reaches degree_bits the limit is 0.
    const uint64_t limit = std::min(prefix.empty() ? max_arity_bits : prefix.back(), degree_bits - sum);
    for (uint64_t next = 1; next <= limit; ++next) {
      prefix.push_back(next);
      MinSizeSchedule candidate = search(prefix, max_arity_bits);
      prefix.pop_back();
      if (candidate.estimated_size < best.estimated_size) best = std::move(candidate);
    }
    return best;
  }
};

}  // namespace

MinSizeSchedule min_size_arity_bits(uint64_t degree_bits, uint64_t rate_bits, uint64_t num_query_rounds,
                                    uint64_t max_arity_bits) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint64_t> prefix;
  MinSizeSchedule best = SizeSearch{degree_bits, rate_bits, num_query_rounds}.search(prefix, max_arity_bits);
  // The message strings are built only when logging is on; the result does not depend on it.
  if (platform::log_enabled()) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.3f", seconds);
    platform::log_message(platform::LogLevel::kDebug, kReductionStrategiesLogTarget,
                          std::string("min_size_arity_bits took ") + elapsed + "s");
    platform::log_message(platform::LogLevel::kDebug, kReductionStrategiesLogTarget,
                          "Smallest arity_bits " + debug_list(best.arity_bits) +
                              " results in estimated FRI proof size of " + std::to_string(best.estimated_size) +
                              " elements");
  }
  return best;
}

std::vector<uint64_t> FriReductionStrategy::reduction_arity_bits(uint64_t degree_bits, uint64_t rate_bits,
                                                                 uint64_t cap_height,
                                                                 uint64_t num_query_rounds) const {
  if (const auto* fixed = std::get_if<Fixed>(&v_)) return fixed->arity_bits;
  if (const auto* constant = std::get_if<ConstantArityBits>(&v_)) {
    return constant_arity_schedule(*constant, degree_bits, rate_bits, cap_height);
  }
  const auto& min = std::get<MinSize>(v_);
  // Only the schedule is passed on, without its estimate. cap_height plays no part in this choice,
  // unlike in the constant-arity loop.
  return min_size_arity_bits(degree_bits, rate_bits, num_query_rounds,
                             min.max_arity_bits.value_or(kDefaultMinSizeMaxArityBits))
      .arity_bits;
}

// The leading number tells the variants apart: Fixed([1, 2]) gives [0, 1, 2] and
// ConstantArityBits(4, 7) gives [1, 4, 7]. Renumbering them would change the transcript.
std::vector<uint64_t> FriReductionStrategy::serialize() const {
  if (const auto* fixed = std::get_if<Fixed>(&v_)) {
    std::vector<uint64_t> out{0};
    out.insert(out.end(), fixed->arity_bits.begin(), fixed->arity_bits.end());
    return out;
  }
  if (const auto* constant = std::get_if<ConstantArityBits>(&v_)) {
    return {1, constant->arity_bits, constant->final_poly_bits};
  }
  return {2, std::get<MinSize>(v_).max_arity_bits.value_or(0)};
}

std::string debug_list(const std::vector<uint64_t>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
  return text + "]";
}

std::string to_string(const FriReductionStrategy& strategy) {
  const auto& v = strategy.variant();
  if (const auto* fixed = std::get_if<FriReductionStrategy::Fixed>(&v)) {
    return "Fixed(" + debug_list(fixed->arity_bits) + ")";
  }
  if (const auto* constant = std::get_if<FriReductionStrategy::ConstantArityBits>(&v)) {
    return "ConstantArityBits(" + std::to_string(constant->arity_bits) + ", " +
           std::to_string(constant->final_poly_bits) + ")";
  }
  const auto& max = std::get<FriReductionStrategy::MinSize>(v).max_arity_bits;
  return "MinSize(" + (max ? "Some(" + std::to_string(*max) + ")" : std::string("None")) + ")";
}

std::ostream& operator<<(std::ostream& out, const FriReductionStrategy& strategy) {
  return out << to_string(strategy);
}

}  // namespace snark::fri
