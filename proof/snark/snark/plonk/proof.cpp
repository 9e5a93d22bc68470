/*
 * Evaluates the committed polynomials into an opening set, regroups that set for FRI, and converts
 * a proof to and from the compact bytes that leave out oracle 0. Reading walks one buffer front to
 * back: three caps, the openings, then the FRI proof, in the order Write::write_proof appends
 * them. Only the Merkle path lengths come from the bytes, so the common data must be that of the
 * circuit the proof was made for. A set just read holds zeros for the constants and sigmas;
 * fill_constants_sigmas_openings has to replace them once zeta is known, before to_fri_openings
 * regroups the set for checking.
 */
#include "proof/snark/snark/plonk/proof.h"

#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using util::serialization::Buffer;
using util::serialization::IoError;

using fri::oracle::open_range;

void append(std::vector<FE>& out, const std::vector<FE>& more) { out.insert(out.end(), more.begin(), more.end()); }

// The values one query round opens in each oracle's leaf, salt included.
std::vector<size_t> leaf_lengths(const CommonCircuitData& common) {
  std::vector<size_t> out;
  for (const fri::FriOracleInfo& oracle : common.fri_oracles()) {
    // Salt is counted only when the FRI parameters hide and this oracle is blinded; either flag
    // alone adds nothing. An oracle of 20 polynomials gives 20, or 20 + SALT_SIZE with both set.
    out.push_back(oracle.num_polys + (common.fri_params.hiding && oracle.blinding ? fri::SALT_SIZE : 0));
  }
  return out;
}

template <GenericConfig C>
platform::Result<hash::MerkleCap<typename C::Hasher>> read_cap(Buffer& buffer, const CommonCircuitData& common) {
  return buffer.read_merkle_cap<typename C::Hasher>(common.config.fri_config.cap_height);
}

platform::Result<OpeningSet> read_compact_opening_set(Buffer& buffer, const CommonCircuitData& common) {
  const uint64_t n = common.config.num_challenges;
  OpeningSet openings;
  // These two lists take no bytes from the buffer; the first opening in the input is a wire value.
  openings.constants.assign(common.num_constants, FE::ZERO);
  openings.sigmas.assign(common.config.num_routed_wires, FE::ZERO);
  // The reads follow write_opening_set, where the lookup lists come before the partial products,
  // and not the order of to_fri_openings. The lists carry no tags, so two swapped reads could
  // still succeed and leave the values in the wrong lists.
  LX_TRY_ASSIGN(openings.wires, buffer.read_field_ext_vec(common.config.num_wires));
  LX_TRY_ASSIGN(openings.zs, buffer.read_field_ext_vec(n));
  LX_TRY_ASSIGN(openings.zs_next, buffer.read_field_ext_vec(n));
  // With 2 challenges and 3 lookup polynomials this reads 6 values; without lookup polynomials the
  // count is 0 and the list stays empty.
  LX_TRY_ASSIGN(openings.lookup_zs, buffer.read_field_ext_vec(n * common.num_lookup_polys));
  LX_TRY_ASSIGN(openings.lookup_zs_next, buffer.read_field_ext_vec(n * common.num_lookup_polys));
  LX_TRY_ASSIGN(openings.partial_products, buffer.read_field_ext_vec(n * common.num_partial_products));
  LX_TRY_ASSIGN(openings.quotient_polys, buffer.read_field_ext_vec(common.num_quotient_polys()));
  LX_TRY_ASSIGN(openings.random_polys, buffer.read_field_ext_vec(common.config.zero_knowledge ? 1 : 0));
  return openings;
}

template <GenericConfig C>
platform::Result<fri::FriQueryRound<C>> read_compact_round(Buffer& buffer, const CommonCircuitData& common,
                                                           const std::vector<size_t>& leaves) {
  using H = typename C::Hasher;
  fri::FriQueryRound<C> round;
  auto& evals_proofs = round.initial_trees_proof.evals_proofs;
  evals_proofs.resize(leaves.size());  // the skipped oracle 0 stays empty
  // The loop index remains the oracle number, so leaves and evals_proofs line up with the full
  // oracle list even though oracle 0 has no bytes here.
  for (size_t oracle = kConstantsSigmasOracle + 1; oracle < leaves.size(); ++oracle) {
    LX_TRY_ASSIGN(evals_proofs[oracle].first, buffer.read_field_vec(leaves[oracle]));
    LX_TRY_ASSIGN(evals_proofs[oracle].second, buffer.read_merkle_proof<H>());
  }
  for (uint64_t arity_bits : common.fri_params.reduction_arity_bits) {
    fri::FriQueryStep<C> step;
    // A folding step opens a whole coset of 2^arity_bits evaluations, so arity_bits = 3 reads 8 of
    // them. The size_t one keeps the shift at full width.
    LX_TRY_ASSIGN(step.evals, buffer.read_field_ext_vec(size_t{1} << arity_bits));
    LX_TRY_ASSIGN(step.merkle_proof, buffer.read_merkle_proof<H>());
    round.steps.push_back(std::move(step));
  }
  return round;
}

template <GenericConfig C>
platform::Result<fri::FriProof<C>> read_compact_fri_proof(Buffer& buffer, const CommonCircuitData& common) {
  fri::FriProof<C> proof;
  // There is one commit-phase cap per reduction step, and all of them precede the first query
  // round.
  for (size_t s = 0; s < common.fri_params.reduction_arity_bits.size(); ++s) {
    LX_TRY_ASSIGN(auto cap, read_cap<C>(buffer, common));
    proof.commit_phase_merkle_caps.push_back(std::move(cap));
  }
  // The leaf lengths depend on the common data alone, so they are computed once and shared by all
  // rounds.
  const std::vector<size_t> leaves = leaf_lengths(common);
  for (uint64_t r = 0; r < common.config.fri_config.num_query_rounds; ++r) {
    LX_TRY_ASSIGN(auto round, read_compact_round<C>(buffer, common, leaves));
    proof.query_round_proofs.push_back(std::move(round));
  }
  LX_TRY_ASSIGN(proof.final_poly.coeffs, buffer.read_field_ext_vec(common.fri_params.final_poly_len()));
  LX_TRY_ASSIGN(proof.pow_witness, buffer.read_field());
  return proof;
}

}  // namespace

template <GenericConfig C>
OpeningSet OpeningSet::create(FE zeta, FE g, const fri::oracle::PolynomialBatch<C>& constants_sigmas,
                              const fri::oracle::PolynomialBatch<C>& wires,
                              const fri::oracle::PolynomialBatch<C>& zs_partial_products,
                              const fri::oracle::PolynomialBatch<C>& quotient, const CommonCircuitData& common) {
  const uint64_t n = common.config.num_challenges;
  const uint64_t k = common.num_constants;
  // Oracle 2 holds the Z's, then the partial products, then the lookup polynomials, as the prover
  // lays them out. With n = 2, 9 partial products and 3 lookup polynomials per challenge, zs_end
  // is 20 and lookup_end is 26: Z's in [0, 2), partial products in [2, 20), lookups in [20, 26).
  const uint64_t zs_end = n * (1 + common.num_partial_products);
  const uint64_t lookup_end = zs_end + n * common.num_lookup_polys;
  // Multiplying the point by g moves one row ahead in the trace, which gives the constraints
  // access to the next value of each accumulator.
  const FE g_zeta = g * zeta;
  // The quotient chunks end where the random range starts; without zero knowledge that range is
  // empty and random_polys stays empty.
  const util::IndexRange random = common.random_range();
  OpeningSet set;
  set.constants = open_range(constants_sigmas, 0, k, zeta);
  set.sigmas = open_range(constants_sigmas, k, k + common.config.num_routed_wires, zeta);
  set.wires = open_range(wires, 0, wires.polynomials.size(), zeta);
  set.zs = open_range(zs_partial_products, 0, n, zeta);
  set.zs_next = open_range(zs_partial_products, 0, n, g_zeta);
  set.partial_products = open_range(zs_partial_products, n, zs_end, zeta);
  set.quotient_polys = open_range(quotient, 0, random.start, zeta);
  set.lookup_zs = open_range(zs_partial_products, zs_end, lookup_end, zeta);
  set.lookup_zs_next = open_range(zs_partial_products, zs_end, lookup_end, g_zeta);
  set.random_polys = open_range(quotient, random.start, random.end, zeta);
  return set;
}

fri::FriOpenings OpeningSet::to_fri_openings() const {
  fri::FriOpeningBatch at_zeta;
  // FRI matches values to polynomials by position alone, so a change of order here needs the same
  // change in the common data's FRI instance and in OpeningSetTarget::to_fri_openings.
  for (const auto* list : {&constants, &sigmas, &wires, &zs, &partial_products, &quotient_polys}) {
    append(at_zeta.values, *list);
  }
  if (!lookup_zs.empty()) append(at_zeta.values, lookup_zs);
  if (!random_polys.empty()) append(at_zeta.values, random_polys);
  fri::FriOpeningBatch at_next{zs_next};
  // Both batches go by lookup_zs, so they agree on whether the proof has lookups.
  if (!lookup_zs.empty()) append(at_next.values, lookup_zs_next);
  return fri::FriOpenings{{std::move(at_zeta), std::move(at_next)}};
}

// The public inputs are not part of the result; the caller has to carry them separately and hand
// them back to from_bytes.
template <GenericConfig C>
std::vector<uint8_t> CompactProofWithPublicInputs<C>::to_proof_bytes() const {
  util::serialization::Write out;
  // write_proof has a single return, with an ok status; the test turns any error added there later
  // into a stop instead of returning partial bytes.
  if (!out.write_proof<C>(proof, kCompactSkipOracles).ok()) platform::fatal("Writing to a byte-vector cannot fail.");
  return out.take();
}

template <GenericConfig C>
platform::Result<CompactProofWithPublicInputs<C>> CompactProofWithPublicInputs<C>::from_bytes(
    std::span<const uint8_t> bytes, std::vector<F> public_inputs, const CommonCircuitData& common) {
  Buffer buffer(bytes);
  Proof<C> proof;
  LX_TRY_ASSIGN(proof.wires_cap, read_cap<C>(buffer, common));
  LX_TRY_ASSIGN(proof.zs_partial_products_cap, read_cap<C>(buffer, common));
  LX_TRY_ASSIGN(proof.quotient_polys_cap, read_cap<C>(buffer, common));
  LX_TRY_ASSIGN(proof.openings, read_compact_opening_set(buffer, common));
  LX_TRY_ASSIGN(proof.opening_proof, read_compact_fri_proof<C>(buffer, common));
  // Without this test leftover bytes would be dropped silently, and inputs of different lengths
  // would read as the same proof.
  if (buffer.remaining() != 0) return IoError();
  return CompactProofWithPublicInputs{std::move(proof), std::move(public_inputs)};
}

template <GenericConfig C>
void CompactProofWithPublicInputs<C>::fill_constants_sigmas_openings(
    OpeningSet& openings, FE zeta, std::span<const snark_field::PolynomialCoeffs<F>> constants_sigmas_polys,
    const CommonCircuitData& common) {
  const size_t k = common.num_constants;
  const size_t r = common.config.num_routed_wires;
  // Checked before the parallel loop, which indexes the span up to k + r - 1 without a test of its
  // own.
  platform::check_range(0, k + r, constants_sigmas_polys.size());
  // Sized beforehand so that each task writes only its own slot and no lock is needed.
  std::vector<FE> values(k + r);
  platform::par::for_each_index(values.size(), [&](size_t i) { values[i] = constants_sigmas_polys[i].eval(zeta); });
  // With k = 4 and r = 80, values 0 to 3 become the constants and 4 to 83 the sigmas.
  openings.constants.assign(values.begin(), values.begin() + k);
  openings.sigmas.assign(values.begin() + k, values.end());
}

// The template bodies live in this source file, so other files can link only against the instances
// listed here; a new template member defined above needs an entry too.
#define LX_PROOF_RECORD_INSTANCES(C)                                                                              \
  template OpeningSet OpeningSet::create<C>(FE, FE, const fri::oracle::PolynomialBatch<C>&,                   \
                                            const fri::oracle::PolynomialBatch<C>&,                           \
                                            const fri::oracle::PolynomialBatch<C>&,                           \
                                            const fri::oracle::PolynomialBatch<C>&, const CommonCircuitData&); \
  template std::vector<uint8_t> CompactProofWithPublicInputs<C>::to_proof_bytes() const;                      \
  template platform::Result<CompactProofWithPublicInputs<C>> CompactProofWithPublicInputs<C>::from_bytes(     \
      std::span<const uint8_t>, std::vector<F>, const CommonCircuitData&);                                    \
  template void CompactProofWithPublicInputs<C>::fill_constants_sigmas_openings(                              \
      OpeningSet&, FE, std::span<const snark_field::PolynomialCoeffs<F>>, const CommonCircuitData&);
LX_FOR_EACH_HASH_CONFIG(LX_PROOF_RECORD_INSTANCES)
#undef LX_PROOF_RECORD_INSTANCES

}  // namespace snark::plonk
