// Three committed batches (one never salted, two salted under hiding parameters) opened
// at zeta and g·zeta, with their FRI proof and the verifier's replay of the transcript:
// the shared setting of the FRI tests. Deterministic per seed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/random.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/fri_challenges.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/fri/verifier.h"
#include "proof/snark/snark/util/timing.h"

namespace lx_test {

using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::QuadraticExtension;

// Polynomials per oracle; oracle 0 is never blinded.
inline constexpr size_t kFriOraclePolys[] = {3, 4, 2};

// The defaults give polynomials of 2^6 = 64 coefficients and no salting. The shape fixes the FRI
// parameters as well as the random values, so two tests with equal shapes get the same polynomials
// and the same zeta.
struct FriShape {
  uint64_t degree_bits = 6;
  uint64_t rate_bits = 2;
  uint64_t cap_height = 1;
  uint32_t proof_of_work_bits = 0;
  snark::fri::FriReductionStrategy strategy = snark::fri::FriReductionStrategy::fixed({});
  uint64_t num_query_rounds = 3;
  bool hiding = false;
  // This and the next field go both to the prover and to the parameterless challenges(), so that
  // the two sides run the transcript alike.
  std::optional<size_t> final_poly_len;
  std::optional<size_t> max_num_query_steps;
  uint64_t seed = 1;
};

// Every value comes from one stream, so it depends on the seed and on all draws before it. Adding
// or reordering a draw changes everything after it.
class SeededField {
 public:
  explicit SeededField(uint64_t seed) : rng_(platform::random::ChaCha20Rng::from_u64(seed)) {}
  GoldilocksField element() {
    return GoldilocksField::uniform_from_words([this] { return rng_.next_u64(); });
  }
  QuadraticExtension extension() {
    // Takes two elements from the stream, c0 first.
    const GoldilocksField c0 = element();
    return {c0, element()};
  }
  PolynomialCoeffs<GoldilocksField> polynomial(size_t len) {
    std::vector<GoldilocksField> c(len);
    for (auto& x : c) x = element();
    return PolynomialCoeffs<GoldilocksField>(std::move(c));
  }

 private:
  platform::random::ChaCha20Rng rng_;
};

template <class C>
struct FriOpening {
  using H = typename C::Hasher;
  using Batch = snark::fri::oracle::PolynomialBatch<C>;

  // Sets only the shape and the parameters. The remaining members start empty and are filled by
  // make_fri_opening, in an order where each step reads the earlier ones.
  FriOpening(FriShape s, snark::fri::FriParams p) : shape(std::move(s)), params(std::move(p)) {}

  FriShape shape;
  snark::fri::FriParams params;
  std::vector<Batch> batches;
  snark::fri::FriInstanceInfo instance;
  snark::fri::FriOpenings openings;
  snark::fri::FriProof<C> proof;
  snark::util::TimingTree timing;

  // The pointers refer to elements of `batches`, so they dangle once that vector reallocates or is
  // destroyed.
  std::vector<const Batch*> oracles() const {
    std::vector<const Batch*> out;
    for (const Batch& b : batches) out.push_back(&b);
    return out;
  }
  std::vector<snark::hash::MerkleCap<H>> caps() const {
    std::vector<snark::hash::MerkleCap<H>> out;
    for (const Batch& b : batches) out.push_back(b.merkle_tree.cap());
    return out;
  }
  // A fresh challenger after what the caller absorbs before the opening proof.
  snark::iop::Challenger<H> transcript() const {
    // Caps go in by oracle order, then the openings. Prover and replay both start from this state;
    // a different order here would have to be matched by any verifier that builds its own
    // transcript.
    snark::iop::Challenger<H> challenger;
    for (const Batch& b : batches) challenger.observe_cap(b.merkle_tree.cap());
    snark::fri::observe_openings(challenger, openings);
    return challenger;
  }
  // Starts from a new transcript on each call, so repeated calls agree. The two optionals come
  // from the caller and may differ from the shape's.
  snark::fri::FriChallenges challenges(std::optional<size_t> final_poly_len, std::optional<size_t> max_steps) const {
    snark::iop::Challenger<H> challenger = transcript();
    return snark::fri::fri_challenges<C>(challenger, proof.commit_phase_merkle_caps, proof.final_poly,
                                         proof.pow_witness, params.degree_bits, params.config, final_poly_len,
                                         max_steps);
  }
  snark::fri::FriChallenges challenges() const { return challenges(shape.final_poly_len, shape.max_num_query_steps); }
  platform::Status verify(const snark::fri::FriChallenges& ch, const snark::fri::FriProof<C>& p,
                          std::span<const size_t> skip_oracles = {}) const {
    // Uses the true openings; verify_with lets a test claim others. Neither derives `ch` again, so
    // a changed proof is still checked against the challenges passed in.
    return verify_with(ch, p, openings, skip_oracles);
  }
  platform::Status verify_with(const snark::fri::FriChallenges& ch, const snark::fri::FriProof<C>& p,
                               const snark::fri::FriOpenings& claimed, std::span<const size_t> skip_oracles = {}) const {
    // The caps come from the committed batches, not from the proof under test.
    const auto initial_caps = caps();
    return snark::fri::verify_fri_proof<C>(instance, claimed, ch, initial_caps, p, params, skip_oracles);
  }
};

// The instance: batch 0 at zeta opens every polynomial of every oracle (its last, the
// one set apart under hiding, is oracle 2's last); batch 1 at g·zeta opens oracle 1's
// first two.
inline snark::fri::FriInstanceInfo fri_test_instance(QuadraticExtension zeta, uint64_t degree_bits) {
  using snark::fri::FriPolynomialInfo;
  snark::fri::FriInstanceInfo instance;
  snark::fri::FriBatchInfo at_zeta{zeta, {}};
  for (size_t o = 0; o < std::size(kFriOraclePolys); ++o) {
    // The flag depends on position alone: false, true, true, even when the shape is not hiding.
    instance.oracles.push_back({kFriOraclePolys[o], o != 0});
    // Order is oracle, then index, giving 3 + 4 + 2 = 9 entries. The opened values must follow the
    // same order.
    for (const auto& p : FriPolynomialInfo::from_range(o, 0, kFriOraclePolys[o])) at_zeta.polynomials.push_back(p);
  }
  // g has order 2^degree_bits, 64 by default, so g·zeta is zeta moved one step along the trace
  // subgroup.
  const QuadraticExtension g = snark_field::types::primitive_root_of_unity<QuadraticExtension>(degree_bits);
  instance.batches = {at_zeta, {g * zeta, FriPolynomialInfo::from_range(1, 0, 2)}};
  return instance;
}

template <class C>
FriOpening<C> make_fri_opening(const FriShape& shape) {
  const snark::fri::FriConfig config{shape.rate_bits, shape.cap_height, shape.proof_of_work_bits, shape.strategy,
                                     shape.num_query_rounds};
  FriOpening<C> out(shape, config.fri_params(shape.degree_bits, shape.hiding));
  // Draw order is all polynomials, oracle by oracle, then zeta. With the default shape that is 9 ·
  // 64 = 576 base elements before zeta's two.
  SeededField random(shape.seed);
  const size_t degree = size_t{1} << shape.degree_bits;
  for (size_t o = 0; o < std::size(kFriOraclePolys); ++o) {
    std::vector<PolynomialCoeffs<GoldilocksField>> polys;
    for (size_t i = 0; i < kFriOraclePolys[o]; ++i) polys.push_back(random.polynomial(degree));
    // Salting needs both the hiding shape and an oracle other than 0.
    out.batches.push_back(FriOpening<C>::Batch::from_coeffs(std::move(polys), shape.rate_bits, shape.hiding && o != 0,
                                                            shape.cap_height, out.timing, nullptr));
  }
  out.instance = fri_test_instance(random.extension(), shape.degree_bits);
  for (const auto& batch : out.instance.batches) {
    snark::fri::FriOpeningBatch values;
    for (const auto& p : batch.polynomials) {
      // Evaluates the batch's own coefficients at the point, walking the instance's list so that
      // value i belongs to polynomial i: 9 values for zeta, 2 for g·zeta.
      values.values.push_back(out.batches[p.oracle_index].polynomials[p.polynomial_index].eval(batch.point));
    }
    out.openings.batches.push_back(values);
  }
  // Must come after the loops above, since it absorbs the caps and the openings.
  auto challenger = out.transcript();
  out.proof = FriOpening<C>::Batch::prove_openings(out.instance, out.oracles(), challenger, out.params,
                                                   shape.final_poly_len, shape.max_num_query_steps, out.timing);
  return out;
}

}  // namespace lx_test
