/*
 * Turns a circuit's inputs into a proof. prove_maybe_warmup generates the witness, keeping the
 * generator schedule of a first successful run for later ones, and passes it to
 * prove_with_partition_witness. That commits in turn to the wires, to the Z's with partial
 * products and lookups, and to the quotient chunks, then opens everything with FRI. One challenger
 * runs through all the steps: each cap is observed before the challenges that follow it are drawn,
 * so moving a step changes the transcript and the verifier's replay no longer agrees. The quotient
 * is checked twice on the way, so that a witness violating a constraint ends in an error.
 */
#include "proof/snark/snark/plonk/prover.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/platform/par.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/fri_challenges.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/plonk/get_challenges.h"
#include "proof/snark/snark/plonk/prover_lookups.h"
#include "proof/snark/snark/plonk/prover_permutation.h"
#include "proof/snark/snark/plonk/plonk_common.h"
#include "proof/snark/snark/plonk/prover_quotient.h"
#include "proof/snark/snark/plonk/verifier.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Values = snark_field::PolynomialValues<F>;
using Coeffs = snark_field::PolynomialCoeffs<F>;
template <GenericConfig C>
using Batch = fri::oracle::PolynomialBatch<C>;

using util::timed;

// The values come in the order of prover_data.public_inputs, which is also the order they are
// hashed and returned in. A target without a value stops the program rather than giving an error
// result.
template <GenericConfig C>
std::vector<F> read_public_inputs(const ProverOnlyCircuitData<C>& prover_data, const iop::PartitionWitness& witness) {
  std::vector<F> values;
  values.reserve(prover_data.public_inputs.size());
  for (const iop::Target& target : prover_data.public_inputs) {
    const std::optional<F> value = witness.try_get_target(target);
    if (!value.has_value()) platform::fatal("a public input has no value");
    values.push_back(*value);
  }
  return values;
}

// Oracle 2: Z_0 .. Z_(N−1), the partial products of every challenge, then with lookup
// polynomials those of every challenge set.
template <GenericConfig C>
std::vector<Values> zs_partial_products_and_lookups(const iop::MatrixWitness& witness,
                                                    const PermutationChallenges& challenges,
                                                    const ProverOnlyCircuitData<C>& prover_data,
                                                    const CommonCircuitData& common, util::TimingTree& timing) {
  const size_t n = common.config.num_challenges;
  std::vector<std::vector<Values>> per_challenge = timed(timing, kPartialProductsLabel, [&] {
    std::vector<std::vector<Values>> lists;
    // Entry i of the lists belongs to challenge i; the regrouping below relies on that.
    for (size_t i = 0; i < n; ++i) {
      lists.push_back(wires_permutation_partial_products_and_zs<C>(witness, challenges.betas[i], challenges.gammas[i],
                                                                   prover_data, common));
    }
    return lists;
  });
  std::vector<Values> out;
  for (std::vector<Values>& list : per_challenge) {
    // Each list ends with its Z polynomial. Taking it off the back leaves just the partial
    // products, in order, for the second pass. Two lists {p0, p1, z} and {q0, q1, y} become z, y,
    // p0, p1, q0, q1, the layout OpeningSet::create slices by index.
    out.push_back(std::move(list.back()));
    list.pop_back();
  }
  for (std::vector<Values>& list : per_challenge) {
    for (Values& poly : list) out.push_back(std::move(poly));
  }
  if (has_lookup_polys(common)) {
    for (size_t i = 0; i < n; ++i) {
      // Each challenge index owns a run of kLookupChallengesPerIndex deltas; with 4 per index,
      // index 1 takes deltas 4 to 7.
      const std::span<const F> set =
          std::span<const F>(challenges.deltas).subspan(kLookupChallengesPerIndex * i, kLookupChallengesPerIndex);
      for (Values& poly : compute_lookup_polys<C>(witness, set, prover_data, common)) out.push_back(std::move(poly));
    }
  }
  return out;
}

// Where the quotient's domain is larger than its degree (a degree factor that is no power of
// two), a witness that violates a constraint leaves coefficients past the degree.
platform::Status check_quotient_degree(const std::vector<Coeffs>& quotients, const CommonCircuitData& common) {
  // With a degree factor of 6 and 1024 rows the limit is 6144, so coefficients 6144 and up must be
  // zero. A quotient with no more coefficients than the limit skips the inner loop.
  const uint64_t degree = common.quotient_degree_factor * common.degree();
  for (const Coeffs& quotient : quotients) {
    for (size_t i = degree; i < quotient.coeffs.size(); ++i) {
      if (quotient.coeffs[i] != F::ZERO) {
        return platform::Error("the quotient has coefficients past degree " + std::to_string(degree))
            .context(kQuotientNotDivisible);
      }
    }
  }
  return platform::ok_status();
}

// A witness that violates a constraint gives a vanishing polynomial that Z_H does not divide,
// and the quotient interpolated on the coset is then no quotient: at zeta the openings fail
// the verifier's identity (a satisfying witness always passes it; a violating one passes
// with a chance of about the degree over the extension field's size). The check is the
// verifier's own on values already at hand, so a witness it refuses never gets a proof.
platform::Status check_witness_satisfies(const OpeningSet& openings, const hash::HashOut& pi_hash,
                                         const PermutationChallenges& permutation, const std::vector<F>& alphas,
                                         FE zeta, const CommonCircuitData& common) {
  // The FRI challenges are left empty because they have not been drawn yet at this point of the
  // transcript.
  const ProofChallenges challenges{permutation.betas, permutation.gammas, alphas, permutation.deltas, {}, zeta};
  platform::Status identity = check_quotient_identity(openings, pi_hash, challenges, common);
  if (identity.ok()) return identity;
  return std::move(identity).error().context(kQuotientNotDivisible);
}

// The result points into prover_data and is null when no table was precomputed, so prover_data
// must outlive its use.
template <GenericConfig C>
const typename Batch<C>::RootTable* root_table(const ProverOnlyCircuitData<C>& prover_data) {
  return prover_data.fft_root_table.has_value() ? &*prover_data.fft_root_table : nullptr;
}

}  // namespace

// Takes the partition witness by value and uses it up. A failed check returns an error before the
// opening proof is begun; broken preconditions on the circuit or missing public inputs stop.
template <GenericConfig C>
platform::Result<ProofWithPublicInputs<C>> prove_with_partition_witness(const ProverOnlyCircuitData<C>& prover_data,
                                                                        const CommonCircuitData& common,
                                                                        iop::PartitionWitness partition_witness,
                                                                        util::TimingTree& timing) {
  check_lookup_shape(common);
  const CircuitConfig& config = common.config;
  const uint64_t rate_bits = config.fri_config.rate_bits;
  const uint64_t cap_height = config.fri_config.cap_height;
  const bool blinding = config.zero_knowledge;
  const auto* roots = root_table(prover_data);

  // The lookup wires have to be set before the witness is expanded, because the full witness is
  // built from the partition witness and then committed.
  fill_lookup_wires<C>(prover_data, common, partition_witness);
  // Read now, since full_witness below moves the partition witness away.
  std::vector<F> public_inputs = read_public_inputs(prover_data, partition_witness);
  const hash::HashOut pi_hash = public_inputs_hash(public_inputs);

  iop::MatrixWitness witness = timed(timing, kFullWitnessLabel, [&] { return std::move(partition_witness).full_witness(); });
  std::vector<Values> wire_values = timed(timing, kWirePolynomialsLabel, [&] {
    std::vector<Values> columns(witness.wire_values.size());
    platform::par::for_each_index(columns.size(), [&](size_t c) { columns[c] = Values(witness.wire_values[c]); });
    return columns;
  });
  Batch<C> wires_commitment = timed(timing, kWiresCommitmentLabel, [&] {
    return Batch<C>::from_values(std::move(wire_values), rate_bits, blinding, cap_height, timing, roots);
  });

  ChallengerFor<C> challenger;
  // The circuit digest, the public-input hash and the wires cap enter the transcript before the
  // betas and gammas are drawn; otherwise the wires could be chosen to fit those challenges.
  observe_proof_start<C>(challenger, common, prover_data.circuit_digest, pi_hash, wires_commitment.merkle_tree.cap());
  const PermutationChallenges permutation = draw_permutation_challenges<C>(challenger, common);
  // The degree factor must stay below the number of routed wires: a factor of 8 needs at least 9
  // of them.
  if (common.quotient_degree_factor >= config.num_routed_wires) platform::fatal(kRoutedWiresBelowDegree);

  std::vector<Values> zs_values = zs_partial_products_and_lookups<C>(witness, permutation, prover_data, common, timing);
  Batch<C> zs_commitment = timed(timing, kZsCommitmentLabel, [&] {
    return Batch<C>::from_values(std::move(zs_values), rate_bits, blinding, cap_height, timing, roots);
  });
  challenger.observe_cap(zs_commitment.merkle_tree.cap());
  // The alphas combine the constraints, so they are drawn only after the Z's, partial products and
  // lookups are fixed by their cap.
  const std::vector<F> alphas = challenger.collect_challenges(config.num_challenges);

  std::vector<Coeffs> quotients = timed(timing, kQuotientPolysLabel, [&] {
    return compute_quotient_polys<C>(common, prover_data, pi_hash, wires_commitment, zs_commitment, permutation.betas,
                                     permutation.gammas, permutation.deltas, alphas);
  });
  // Has to run before the split, which consumes the quotients and cuts them into chunks.
  LX_TRY_STATUS(check_quotient_degree(quotients, common));
  std::vector<Coeffs> chunks =
      timed(timing, kSplitQuotientLabel, [&] { return split_quotient_polys(std::move(quotients), common); });
  // The random polynomial goes after the last quotient chunk, where common.random_range() expects
  // it when the openings are made. Its length is the full degree, like that of a chunk.
  if (config.zero_knowledge) chunks.emplace_back(F::rand_vec(common.degree()));
  Batch<C> quotient_commitment = timed(timing, kQuotientCommitmentLabel, [&] {
    return Batch<C>::from_coeffs(std::move(chunks), rate_bits, blinding, cap_height, timing, roots);
  });

  challenger.observe_cap(quotient_commitment.merkle_tree.cap());
  // Drawn after the quotient cap, so zeta depends on all three caps and no committed polynomial
  // can be adapted to it.
  const FE zeta = challenger.get_extension_challenge();
  const FE g = snark_field::types::primitive_root_of_unity<FE>(common.degree_bits());
  LX_TRY_STATUS(check_opening_point(zeta, common.degree_bits()));

  OpeningSet openings = timed(timing, kOpeningSetLabel, [&] {
    return OpeningSet::create<C>(zeta, g, prover_data.fixed_columns_batch, wires_commitment, zs_commitment,
                                 quotient_commitment, common);
  });
  // Done before the openings are observed and the FRI proof is computed, so a refused witness does
  // not pay for that work.
  LX_TRY_STATUS(check_witness_satisfies(openings, pi_hash, permutation, alphas, zeta, common));
  // Goes through to_fri_openings so that the values enter the transcript in the order of the FRI
  // instance.
  fri::observe_openings(challenger, openings.to_fri_openings());
  const fri::FriInstanceInfo instance = common.get_fri_instance(zeta);
  // The position in this array is the oracle number the FRI instance refers to: 0 fixed columns, 1
  // wires, 2 Z's, 3 quotient. The entries are plain pointers, so the batches must stay in place
  // until prove_openings returns.
  const Batch<C>* oracles[] = {&prover_data.fixed_columns_batch, &wires_commitment, &zs_commitment,
                               &quotient_commitment};
  fri::FriProof<C> opening_proof = timed(timing, kOpeningProofsLabel, [&] {
    return Batch<C>::prove_openings(instance, oracles, challenger, common.fri_params, std::nullopt, std::nullopt,
                                    timing);
  });

  // The caps are copied out of the trees here, which has to happen before the batches are moved
  // away below.
  ProofWithPublicInputs<C> result{
      Proof<C>{wires_commitment.merkle_tree.cap(), zs_commitment.merkle_tree.cap(),
               quotient_commitment.merkle_tree.cap(), std::move(openings), std::move(opening_proof)},
      std::move(public_inputs)};
  // The batches are no longer needed; handing them over spares the caller the wait while their
  // memory is freed.
  platform::par::release_in_background(std::move(wires_commitment));
  platform::par::release_in_background(std::move(zs_commitment));
  platform::par::release_in_background(std::move(quotient_commitment));
  return result;
}

template <GenericConfig C>
platform::Result<ProofWithPublicInputs<C>> prove_maybe_warmup(ProverOnlyCircuitData<C>& prover_data,
                                                              const CommonCircuitData& common,
                                                              iop::PartialWitness inputs, util::TimingTree& timing) {
  // An empty schedule marks prover data that has not yet produced a proof through this function.
  const bool warm = !prover_data.generator_schedule.empty();
  iop::GeneratorSchedule recorded;
  std::optional<iop::PartitionWitness> witness;
  if (warm) {
    LX_TRY_ASSIGN(witness, iop::generate_partial_witness_fast<C>(std::move(inputs), prover_data, common));
  } else {
    LX_TRY_ASSIGN(iop::GeneratedWitness generated,
                  iop::generate_partial_witness<C>(std::move(inputs), prover_data, common, true));
    witness.emplace(std::move(generated.witness));
    recorded = std::move(generated.schedule);
  }
  LX_TRY_ASSIGN(ProofWithPublicInputs<C> proof,
                prove_with_partition_witness<C>(prover_data, common, std::move(*witness), timing));
  // Stored only after the proof succeeded, so a failed first run leaves the schedule empty and the
  // next call records it again. This writes to the caller's prover_data, so a first run needs it
  // to itself.
  if (!warm) prover_data.generator_schedule = std::move(recorded);
  return proof;
}

#define LX_PROVER_INSTANCE(C)                                                         \
  template platform::Result<ProofWithPublicInputs<C>> prove_maybe_warmup(             \
    ProverOnlyCircuitData<C>&, const CommonCircuitData&, iop::PartialWitness,         \
    util::TimingTree&);                                                               \
  template platform::Result<ProofWithPublicInputs<C>> prove_with_partition_witness(   \
    const ProverOnlyCircuitData<C>&, const CommonCircuitData&, iop::PartitionWitness, \
    util::TimingTree&);
// Both entry points are templates defined in this file, so each hash configuration has to be
// instantiated here for callers to link.
LX_FOR_EACH_HASH_CONFIG(LX_PROVER_INSTANCE)
#undef LX_PROVER_INSTANCE

}  // namespace snark::plonk
