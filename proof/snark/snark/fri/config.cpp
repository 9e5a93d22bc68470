// FRI parameters: derived values, native transcript forms and debug texts.
#include "proof/snark/snark/fri/config.h"

#include <algorithm>

#include "proof/platform/fatal.h"

namespace snark::fri {
namespace {

using snark_field::GoldilocksField;

// The returned lambda keeps a reference to the challenger, so it must not outlive it; the observe
// methods below use it up within one statement.
template <class H>
auto native_observer(iop::Challenger<H>& challenger) {
  return [&challenger](uint64_t value) { challenger.observe_element(GoldilocksField::from_noncanonical_u64(value)); };
}

}  // namespace

FriParams FriConfig::fri_params(uint64_t degree_bits, bool hiding) const {
  // The braces fill FriParams by position, so this list must follow the order in which the struct
  // declares its fields.
  return FriParams{*this, hiding, degree_bits,
                   reduction_strategy.reduction_arity_bits(degree_bits, rate_bits, cap_height, num_query_rounds)};
}

template <class H>
void FriConfig::observe(iop::Challenger<H>& challenger) const {
  for_each_transcript_number(*this, native_observer(challenger));
}

template <class H>
void FriParams::observe(iop::Challenger<H>& challenger) const {
  // Passing a FriParams picks the overload that emits the configuration's numbers first, so a
  // caller that also ran config.observe would absorb them twice.
  for_each_transcript_number(*this, native_observer(challenger));
}

uint64_t FriParams::total_arities() const {
  uint64_t sum = 0;
  for (uint64_t a : reduction_arity_bits) sum += a;
  return sum;
}

std::optional<uint64_t> FriParams::max_arity_bits() const {
  // For an empty range max_element returns the end iterator, which must not be dereferenced.
  if (reduction_arity_bits.empty()) return std::nullopt;
  return *std::max_element(reduction_arity_bits.begin(), reduction_arity_bits.end());
}

uint64_t FriParams::final_poly_bits() const {
  // Summed without wrapping, so that no huge schedule can pass for a small one.
  uint64_t sum = 0;
  bool overflow = false;
  // The flag is only ever or-ed, so a later addition that fits cannot clear it. Arities 2^63, 2^63
  // and 3 wrap to a sum of 3, which would pass the comparison with degree_bits 10 if the overflow
  // were forgotten.
  for (uint64_t a : reduction_arity_bits) overflow |= __builtin_add_overflow(sum, a, &sum);
  if (overflow || sum > degree_bits) {
    platform::fatal("reduction_arity_bits " + debug_list(reduction_arity_bits) + " fold more than degree_bits " +
                    std::to_string(degree_bits));
  }
  // Cannot go below zero after the check above: degree_bits 13 with arities 4 and 4 leaves 5.
  return degree_bits - sum;
}

uint64_t FriParams::final_poly_len() const {
  const uint64_t bits = final_poly_bits();
  // Shifting a 64-bit value by 64 or more is undefined, so 63 is the largest exponent let through;
  // an exponent of 5 gives 32 coefficients.
  if (bits >= 64) platform::fatal("final_poly_bits " + std::to_string(bits) + " is too large for a polynomial length");
  return uint64_t{1} << bits;
}

std::string to_string(const FriConfig& c) {
  return "FriConfig { rate_bits: " + std::to_string(c.rate_bits) + ", cap_height: " + std::to_string(c.cap_height) +
         ", proof_of_work_bits: " + std::to_string(c.proof_of_work_bits) +
         ", reduction_strategy: " + to_string(c.reduction_strategy) +
         ", num_query_rounds: " + std::to_string(c.num_query_rounds) + " }";
}

std::string to_string(const FriParams& p) {
  return "FriParams { config: " + to_string(p.config) + ", hiding: " + (p.hiding ? "true" : "false") +
         ", degree_bits: " + std::to_string(p.degree_bits) +
         ", reduction_arity_bits: " + debug_list(p.reduction_arity_bits) + " }";
}

std::ostream& operator<<(std::ostream& out, const FriConfig& config) { return out << to_string(config); }
std::ostream& operator<<(std::ostream& out, const FriParams& params) { return out << to_string(params); }

// The observe bodies are visible only in this file and the header declares these instances extern,
// so each hasher in the list needs its definition here to link.
#define LX_CONFIG_INSTANCE(H)                                  \
  template void FriConfig::observe(iop::Challenger<H>&) const; \
  template void FriParams::observe(iop::Challenger<H>&) const;
LX_FOR_EACH_HASHER(LX_CONFIG_INSTANCE)
#undef LX_CONFIG_INSTANCE

}  // namespace snark::fri
