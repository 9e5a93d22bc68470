// The native duplex challenger and its circuit form.
#include "proof/snark/snark/iop/challenger.h"

#include <algorithm>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::iop {

template <class H>
void Challenger<H>::duplexing() {
  platform::assert_that(input_len_ <= RATE, "self.input_buffer.len() <= H::Permutation::RATE");
  sponge_.set_from_slice(std::span<const F>(input_.data(), input_len_), 0);
  input_len_ = 0;
  sponge_.permute();
  const auto out = sponge_.squeeze();
  std::copy(out.begin(), out.end(), output_.begin());
  output_len_ = RATE;
}

template <class H>
void Challenger<H>::observe_element(F x) {
  output_len_ = 0;
  input_[input_len_++] = x;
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

template class Challenger<hash::PoseidonHash>;
template class Challenger<hash::Blake3Hash>;

RecursiveChallenger::RecursiveChallenger(plonk::CircuitBuilder& builder)
    : zero_(builder.constant(snark_field::GoldilocksField::ZERO)) {
  state_.fill(zero_);
}

void RecursiveChallenger::observe_element(Target target) {
  output_.clear();
  input_.push_back(target);
}

void RecursiveChallenger::observe_elements(std::span<const Target> targets) {
  for (const Target& t : targets) observe_element(t);
}

void RecursiveChallenger::observe_hash(const hash::HashOutTarget& hash) { observe_elements(hash.elements); }

void RecursiveChallenger::observe_cap(const hash::MerkleCapTarget& cap) {
  for (const hash::HashOutTarget& digest : cap.digests) observe_hash(digest);
}

void RecursiveChallenger::observe_extension_element(const ExtensionTarget& target) {
  observe_elements(target.components);
}

void RecursiveChallenger::observe_extension_elements(std::span<const ExtensionTarget> targets) {
  for (const ExtensionTarget& t : targets) observe_extension_element(t);
}

void RecursiveChallenger::permute(plonk::CircuitBuilder& builder) {
  state_ = hash::PoseidonHash::permute_swapped(state_, BoolTarget::new_unsafe(zero_), builder);
}

Target RecursiveChallenger::get_challenge(plonk::CircuitBuilder& builder) {
  if (!input_.empty()) {
    for (size_t start = 0; start < input_.size(); start += hash::RATE) {
      const size_t len = std::min(hash::RATE, input_.size() - start);
      std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(start), len, state_.begin());
      permute(builder);
    }
    input_.clear();
    output_.assign(state_.begin(), state_.begin() + hash::RATE);
  } else if (output_.empty()) {
    permute(builder);
    output_.assign(state_.begin(), state_.begin() + hash::RATE);
  }
  const Target challenge = output_.back();
  output_.pop_back();
  return challenge;
}

std::vector<Target> RecursiveChallenger::collect_challenges(plonk::CircuitBuilder& builder, size_t n) {
  std::vector<Target> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(get_challenge(builder));
  return out;
}

ExtensionTarget RecursiveChallenger::get_extension_challenge(plonk::CircuitBuilder& builder) {
  const Target c0 = get_challenge(builder);
  const Target c1 = get_challenge(builder);
  return ExtensionTarget{{c0, c1}};
}

std::vector<ExtensionTarget> RecursiveChallenger::collect_extension_challenges(plonk::CircuitBuilder& builder,
                                                                               size_t n) {
  std::vector<ExtensionTarget> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(get_extension_challenge(builder));
  return out;
}

}  // namespace snark::iop
