// The native duplex challenger.
#include "proof/snark/snark/iop/challenger.h"

#include <algorithm>

#include "proof/platform/fatal.h"

namespace snark::iop {

template <class H>
void Challenger<H>::duplexing() {
  platform::assert_that(input_len_ <= RATE, "self.input_buffer.len() <= H::Permutation::RATE");
  // Only the first input_len_ slots are overwritten: with 3 pending elements, slots 3 to 11 keep
  // what the last permutation left. With none pending the state is simply permuted again, which
  // yields fresh outputs.
  sponge_.set_from_slice(std::span<const F>(input_.data(), input_len_), 0);
  input_len_ = 0;
  sponge_.permute();
  const auto out = sponge_.squeeze();
  std::copy(out.begin(), out.end(), output_.begin());
  output_len_ = RATE;
}

template <class H>
void Challenger<H>::observe_element(F x) {
  // Outputs squeezed before x was seen are dropped, so every later challenge depends on x.
  output_len_ = 0;
  input_[input_len_++] = x;
  // Absorbing at once keeps input_len_ below RATE between calls, so the write above stays inside
  // the array.
  if (input_len_ == RATE) duplexing();
}

template <class H>
void Challenger<H>::observe_elements(std::span<const F> xs) {
  for (const F& x : xs) observe_element(x);
}

template <class H>
void Challenger<H>::observe_extension_element(const FE& x) {
  observe_elements(x.coeffs);
}

template <class H>
void Challenger<H>::observe_extension_elements(std::span<const FE> xs) {
  for (const FE& x : xs) observe_extension_element(x);
}

template <class H>
void Challenger<H>::observe_cap(const hash::MerkleCap<H>& cap) {
  for (const auto& digest : cap.digests) observe_hash(digest);
}

template <class H>
typename Challenger<H>::F Challenger<H>::get_challenge() {
  // Right after an eighth observation the input is empty and the output full, so this draw costs
  // no further permutation.
  if (input_len_ != 0 || output_len_ == 0) duplexing();
  return output_[--output_len_];
}

template <class H>
std::vector<typename Challenger<H>::F> Challenger<H>::collect_challenges(size_t n) {
  std::vector<F> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(get_challenge());
  return out;
}

template <class H>
typename Challenger<H>::FE Challenger<H>::get_extension_challenge() {
  // Separate statements fix the draw order; as two constructor arguments the calls would be
  // unsequenced relative to each other.
  const F c0 = get_challenge();
  const F c1 = get_challenge();
  return FE(c0, c1);
}

template <class H>
std::vector<typename Challenger<H>::FE> Challenger<H>::collect_extension_challenges(size_t n) {
  std::vector<FE> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(get_extension_challenge());
  return out;
}

#define LX_CHALLENGER_INSTANCE(H) \
  template class Challenger<H>;
// The header declares these instantiations extern, so other files link against the ones emitted
// here.
LX_FOR_EACH_HASHER(LX_CHALLENGER_INSTANCE)
#undef LX_CHALLENGER_INSTANCE

}  // namespace snark::iop
