// The Fiat-Shamir challenger: a duplex sponge (width 12, rate 8, overwrite mode) over the
// transcript hasher's permutation, for PoseidonHash and Blake3Hash (instantiated in
// challenger.cpp). A challenger is a single-threaded value owned by one prover or verifier
// run; copy it to search from its state on other threads. Its circuit form,
// RecursiveChallenger, is in challenger_circuit.h.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/hash/poseidon.h"

namespace snark::iop {

template <class H>
class Challenger {
 public:
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  using Permutation = typename H::Permutation;
  static constexpr size_t RATE = hash::RATE;

  // A zero sponge state and empty buffers.
  Challenger() = default;

  // Empties the output buffer and queues x; the eighth queued element is absorbed at once.
  void observe_element(F x);
  void observe_elements(std::span<const F> xs);
  // Each extension element as coefficient 0, then coefficient 1.
  void observe_extension_element(const FE& x);
  void observe_extension_elements(std::span<const FE> xs);
  // The digest's element form: 4 elements for both digest types, also for a PoseidonHash
  // digest observed by a Blake3Hash challenger (the public-inputs hash).
  template <hash::GenericHashOut Digest>
  void observe_hash(const Digest& digest) {
    observe_elements(digest.to_vec());
  }
  void observe_cap(const hash::MerkleCap<H>& cap);

  // One challenge: absorbs pending input (or refills an empty output buffer by
  // permuting), then hands out the output buffer from slot 7 down.
  F get_challenge();
  // n successive challenges, in draw order.
  std::vector<F> collect_challenges(size_t n);
  // Two successive draws: coefficient 0, then coefficient 1.
  FE get_extension_challenge();
  std::vector<FE> collect_extension_challenges(size_t n);

  // The sponge state and the observed elements not yet absorbed (at most 7 between
  // calls): what the proof-of-work search copies into its template state.
  const Permutation& sponge_state() const { return sponge_; }
  std::span<const F> input_buffer() const { return {input_.data(), input_len_}; }

 private:
  // Overwrites slots 0.. with the pending input, permutes, and refills the output buffer
  // with slots 0..7.
  void duplexing();

  Permutation sponge_;
  std::array<F, RATE> input_{};
  size_t input_len_ = 0;
  std::array<F, RATE> output_{};
  size_t output_len_ = 0;
};

#define LX_CHALLENGER_INSTANCE(H)      \
  extern template class Challenger<H>;
LX_FOR_EACH_HASHER(LX_CHALLENGER_INSTANCE)
#undef LX_CHALLENGER_INSTANCE

}  // namespace snark::iop
