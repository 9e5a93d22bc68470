// How a FRI folding schedule (the arity bits of each folding step) is chosen: given
// explicitly, a constant arity down to a final degree, or the schedule of smallest
// estimated proof size. Plain values; the functions are pure apart from two debug log
// lines of the size search.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace snark::fri {

// The target of the size search's log lines.
inline constexpr const char* kReductionStrategiesLogTarget = "snark::fri::reduction_strategies";
// The largest arity bits the size search tries when none is given.
inline constexpr uint64_t kDefaultMinSizeMaxArityBits = 4;

class FriReductionStrategy {
 public:
  // The arity bits of every folding step, given explicitly.
  struct Fixed {
    std::vector<uint64_t> arity_bits;
    friend bool operator==(const Fixed&, const Fixed&) = default;
  };
  // Fold by 2^arity_bits while the degree is above 2^final_poly_bits (and the cap
  // condition lets it).
  struct ConstantArityBits {
    uint64_t arity_bits = 0;
    uint64_t final_poly_bits = 0;
    friend bool operator==(const ConstantArityBits&, const ConstantArityBits&) = default;
  };
  // The non-increasing schedule of smallest estimated proof size with entries up to
  // max_arity_bits (4 when absent).
  struct MinSize {
    std::optional<uint64_t> max_arity_bits;
    friend bool operator==(const MinSize&, const MinSize&) = default;
  };
  using Variant = std::variant<Fixed, ConstantArityBits, MinSize>;

  FriReductionStrategy(Fixed v) : v_(std::move(v)) {}              // NOLINT: a strategy is its variant
  FriReductionStrategy(ConstantArityBits v) : v_(v) {}             // NOLINT
  FriReductionStrategy(MinSize v) : v_(v) {}                       // NOLINT
  static FriReductionStrategy fixed(std::vector<uint64_t> arity_bits) { return Fixed{std::move(arity_bits)}; }
  static FriReductionStrategy constant_arity_bits(uint64_t arity_bits, uint64_t final_poly_bits) {
    return ConstantArityBits{arity_bits, final_poly_bits};
  }
  static FriReductionStrategy min_size(std::optional<uint64_t> max_arity_bits) { return MinSize{max_arity_bits}; }

  const Variant& variant() const { return v_; }

  // The folding schedule for polynomials of 2^degree_bits coefficients. Fixed: its list,
  // unchecked. ConstantArityBits: arity_bits while d > final_poly_bits and
  // d + rate_bits - arity_bits >= cap_height (wrapping), stopping with "assertion failed:
  // degree_bits >= arity_bits" when a step would fold below one coefficient, and with a
  // stop at once for arity_bits 0 when the loop would never end. MinSize: the
  // depth-first search of smallest estimate (ties keep the earlier candidate), logged at
  // debug level.
  std::vector<uint64_t> reduction_arity_bits(uint64_t degree_bits, uint64_t rate_bits, uint64_t cap_height,
                                             uint64_t num_query_rounds) const;

  // The transcript form: [0, entries...], [1, arity_bits, final_poly_bits] or [2, value
  // or 0].
  std::vector<uint64_t> serialize() const;

  friend bool operator==(const FriReductionStrategy&, const FriReductionStrategy&) = default;

 private:
  Variant v_;
};

// The schedule and estimated proof size (in field elements) of the MinSize search.
struct MinSizeSchedule {
  std::vector<uint64_t> arity_bits;
  uint64_t estimated_size = 0;
};
MinSizeSchedule min_size_arity_bits(uint64_t degree_bits, uint64_t rate_bits, uint64_t num_query_rounds,
                                    uint64_t max_arity_bits);

// Debug forms: "[4, 4]", "Fixed([1, 2])", "ConstantArityBits(4, 7)", "MinSize(Some(4))",
// "MinSize(None)".
std::string debug_list(const std::vector<uint64_t>& values);
std::string to_string(const FriReductionStrategy& strategy);
std::ostream& operator<<(std::ostream& out, const FriReductionStrategy& strategy);

}  // namespace snark::fri
