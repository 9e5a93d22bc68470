// The byte form of a PLONK proof (Write::write_opening_set, Write::write_proof).
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/snark/util/serialization_fields.h"

namespace snark::util::serialization {

// The order written here is the one read_compact_opening_set expects. It takes the list lengths
// from the common data, so a list of the wrong length shifts everything read after it.
void Write::write_opening_set(const plonk::OpeningSet& openings, std::span<const size_t> skip_oracles) {
  if (!is_skipped(skip_oracles, plonk::kConstantsSigmasOracle)) {
    write_field_ext_vec(openings.constants);
    write_field_ext_vec(openings.sigmas);
  }
  for (const auto* list : {&openings.wires, &openings.zs, &openings.zs_next, &openings.lookup_zs,
                           &openings.lookup_zs_next, &openings.partial_products, &openings.quotient_polys,
                           &openings.random_polys}) {
    write_field_ext_vec(*list);
  }
}

namespace {

// The bytes write_proof appends, so that the list grows once: a proof is written in many
// small pieces, and regrowing would copy it several times over.
template <plonk::GenericConfig C>
size_t proof_size(const plonk::Proof<C>& proof, std::span<const size_t> skip_oracles) {
  constexpr size_t kDigest = C::Hasher::Hash::kBytes;
  // One length byte plus the sibling digests: 10 siblings of 32 bytes each take 321 bytes.
  const auto path = [](const auto& merkle_proof) { return 1 + kDigest * merkle_proof.siblings.size(); };
  const plonk::OpeningSet& o = proof.openings;
  size_t size = kDigest * (proof.wires_cap.len() + proof.zs_partial_products_cap.len() + proof.quotient_polys_cap.len());
  // Counts extension elements, not bytes; the factor kFieldExtBytes is applied once at the end.
  size_t ext = o.wires.size() + o.zs.size() + o.zs_next.size() + o.lookup_zs.size() + o.lookup_zs_next.size() +
               o.partial_products.size() + o.quotient_polys.size() + o.random_polys.size();
  if (!is_skipped(skip_oracles, plonk::kConstantsSigmasOracle)) ext += o.constants.size() + o.sigmas.size();
  for (const auto& cap : proof.opening_proof.commit_phase_merkle_caps) size += kDigest * cap.len();
  for (const auto& round : proof.opening_proof.query_round_proofs) {
    const auto& evals_proofs = round.initial_trees_proof.evals_proofs;
    for (size_t oracle = 0; oracle < evals_proofs.size(); ++oracle) {
      // Leaf values are base field elements, whereas the folding steps below hold extension
      // elements, hence the two different factors.
      if (!is_skipped(skip_oracles, oracle)) size += kFieldBytes * evals_proofs[oracle].first.size() + path(evals_proofs[oracle].second);
    }
    for (const auto& step : round.steps) size += kFieldExtBytes * step.evals.size() + path(step.merkle_proof);
  }
  ext += proof.opening_proof.final_poly.coeffs.size();
  // The last kFieldBytes is the proof-of-work witness, a single base field element.
  return size + kFieldExtBytes * ext + kFieldBytes;
}

}  // namespace

// Caps first, then the openings, then the FRI proof. The same skip list has to reach the size
// count and both writers, or the openings and the query rounds would disagree about which oracles
// are present.
template <plonk::GenericConfig C>
platform::Status Write::write_proof(const plonk::Proof<C>& proof, std::span<const size_t> skip_oracles) {
  using H = typename C::Hasher;
  // Must come before the first write to be of use. A field added to the writes below also belongs
  // in proof_size, or the list may have to grow again midway.
  out_.reserve_more(proof_size(proof, skip_oracles));
  write_merkle_cap<H>(proof.wires_cap);
  write_merkle_cap<H>(proof.zs_partial_products_cap);
  write_merkle_cap<H>(proof.quotient_polys_cap);
  write_opening_set(proof.openings, skip_oracles);
  write_fri_proof<C>(proof.opening_proof, skip_oracles);
  return platform::ok_status();
}

#define LX_PROOF_SERIALIZATION_INSTANCE(C)            \
  template platform::Status Write::write_proof<C>(    \
    const plonk::Proof<C>&, std::span<const size_t>);
// Makes write_proof available to other files for each hash configuration, as its body is visible
// only here.
LX_FOR_EACH_HASH_CONFIG(LX_PROOF_SERIALIZATION_INSTANCE)
#undef LX_PROOF_SERIALIZATION_INSTANCE

}  // namespace snark::util::serialization
