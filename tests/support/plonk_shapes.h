// Common data of made-up PLONK circuits (no gates) and proofs of exactly their shapes
// filled with seeded random values, for the record, byte and transcript tests that need
// the shapes but no proving; and an independent walk of the compact byte layout.
// Deterministic per seed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/plonk/proof.h"
#include "tests/support/fri_opening.h"

namespace lx_test {

// Builds common circuit data directly from a few shape parameters, with no circuit behind it, and
// fills a proof whose vectors have the lengths that data prescribes. made_up_common turns a shape
// into the data, and random_proof draws its values from a single seeded generator, so the order of
// draws fixes the result. compact_layout derives the serialized positions from the same data
// without looking at a proof, which lets the two be compared. as_read_back and put_word serve the
// byte side: one gives the expected decoded proof, the other overwrites one word in the bytes.
struct PlonkShape {
  uint64_t degree_bits = 8;
  bool zero_knowledge = false;
  bool lookups = false;
  uint64_t cap_height = 1;
  std::vector<uint64_t> arity_bits = {2, 1};
  uint64_t num_query_rounds = 2;
};

// W = 5 wires (3 routed), K = 2 constants, N = 2 challenges, P = 1 partial product,
// quotient degree factor 2; with lookups one table, Λ = 2 and 5 lookup selectors.
inline snark::plonk::CommonCircuitData made_up_common(const PlonkShape& shape) {
  snark::plonk::CircuitConfig config{
      .num_wires = 5,
      .num_routed_wires = 3,
      .num_constants = 2,
      .num_challenges = 2,
      .zero_knowledge = shape.zero_knowledge,
      .max_quotient_degree_factor = 2,
      .fri_config = {.rate_bits = 2,
                     .cap_height = shape.cap_height,
                     .proof_of_work_bits = 0,
                     .reduction_strategy = snark::fri::FriReductionStrategy::fixed(shape.arity_bits),
                     .num_query_rounds = shape.num_query_rounds},
  };
  // The FRI parameters are derived before config is moved into the result below; in the other
  // order they would be read from a moved-from config.
  snark::fri::FriParams params = config.fri_config.fri_params(shape.degree_bits, shape.zero_knowledge);
  snark::plonk::CommonCircuitData common{
      .config = std::move(config),
      .fri_params = std::move(params),
      .gates = {},
      .selectors_info = {},
      .quotient_degree_factor = 2,
      .num_constants = 2,
      .num_public_inputs = 1,
      .k_is = {snark_field::GoldilocksField{1}, snark_field::GoldilocksField{7}, snark_field::GoldilocksField{49}},
      .num_partial_products = 1,
      .luts = {},
  };
  // Only a lookup shape carries a table, here with three pairs; otherwise both counts keep their
  // defaults and the table list stays empty.
  if (shape.lookups) {
    common.num_lookup_polys = 2;
    common.num_lookup_selectors = 5;
    common.luts.push_back(std::make_shared<const std::vector<snark::gates::LookupEntry>>(
        std::vector<snark::gates::LookupEntry>{{0, 1}, {1, 2}, {2, 4}}));
  }
  return common;
}

// A HashOut is filled with whole field elements, while a byte digest takes one draw per byte and
// keeps its low eight bits. The two kinds may advance the generator by different amounts, so
// values drawn after a digest need not agree between configurations for one seed.
template <snark::plonk::GenericConfig C>
typename C::Hash random_digest(SeededField& rng) {
  typename C::Hash digest;
  if constexpr (std::is_same_v<typename C::Hash, snark::hash::HashOut>) {
    for (auto& e : digest.elements) e = rng.element();
  } else {
    for (auto& b : digest.bytes) b = static_cast<uint8_t>(rng.element().to_canonical_u64());
  }
  return digest;
}

// A cap holds 2^height digests: 2 at height 1, and a single root at height 0.
template <snark::plonk::GenericConfig C>
snark::hash::MerkleCap<typename C::Hasher> random_cap(SeededField& rng, uint64_t height) {
  snark::hash::MerkleCap<typename C::Hasher> cap;
  for (uint64_t i = 0; i < (uint64_t{1} << height); ++i) cap.digests.push_back(random_digest<C>(rng));
  return cap;
}

// For n = 0 the generator is not touched, so an absent section adds no draws of its own.
inline std::vector<snark_field::QuadraticExtension> random_extensions(SeededField& rng, size_t n) {
  std::vector<snark_field::QuadraticExtension> out(n);
  for (auto& x : out) x = rng.extension();
  return out;
}

// The callers compute len as a difference of unsigned numbers, so the shape's arities must not
// fold the domain below cap_height bits.
template <snark::plonk::GenericConfig C>
snark::hash::MerkleProof<typename C::Hasher> random_path(SeededField& rng, size_t len) {
  snark::hash::MerkleProof<typename C::Hasher> path;
  for (size_t i = 0; i < len; ++i) path.siblings.push_back(random_digest<C>(rng));
  return path;
}

// A proof of exactly the common data's shapes (every count, leaf length and path length),
// random everywhere; oracle 0 is present as in a prover's proof.
template <snark::plonk::GenericConfig C>
snark::plonk::Proof<C> random_proof(const snark::plonk::CommonCircuitData& common, uint64_t seed) {
  SeededField rng(seed);
  const uint64_t n = common.config.num_challenges;
  const uint64_t cap_height = common.config.fri_config.cap_height;
  snark::plonk::Proof<C> proof;
  proof.wires_cap = random_cap<C>(rng, cap_height);
  proof.zs_partial_products_cap = random_cap<C>(rng, cap_height);
  proof.quotient_polys_cap = random_cap<C>(rng, cap_height);
  auto& o = proof.openings;
  o.constants = random_extensions(rng, common.num_constants);
  o.sigmas = random_extensions(rng, common.config.num_routed_wires);
  o.wires = random_extensions(rng, common.config.num_wires);
  o.zs = random_extensions(rng, n);
  o.zs_next = random_extensions(rng, n);
  // Counts per challenge are multiplied out: 2 challenges with 1 partial product give 2 values,
  // and with 2 lookup polynomials each lookup vector below gets 4.
  o.partial_products = random_extensions(rng, n * common.num_partial_products);
  o.quotient_polys = random_extensions(rng, common.num_quotient_polys());
  o.lookup_zs = random_extensions(rng, n * common.num_lookup_polys);
  o.lookup_zs_next = random_extensions(rng, n * common.num_lookup_polys);
  o.random_polys = random_extensions(rng, common.config.zero_knowledge ? 1 : 0);

  const snark::fri::FriParams& params = common.fri_params;
  auto& fri = proof.opening_proof;
  for (size_t s = 0; s < params.reduction_arity_bits.size(); ++s) {
    fri.commit_phase_merkle_caps.push_back(random_cap<C>(rng, cap_height));
  }
  for (uint64_t r = 0; r < common.config.fri_config.num_query_rounds; ++r) {
    snark::fri::FriQueryRound<C> round;
    for (const snark::fri::FriOracleInfo& oracle : common.fri_oracles()) {
      // Salt lengthens a leaf only when the parameters hide and this oracle is blinded; either
      // flag alone leaves the leaf at num_polys.
      const size_t leaf = oracle.num_polys + (params.hiding && oracle.blinding ? snark::fri::SALT_SIZE : 0);
      std::vector<snark_field::GoldilocksField> values(leaf);
      for (auto& v : values) v = rng.element();
      round.initial_trees_proof.evals_proofs.emplace_back(values, random_path<C>(rng, params.lde_bits() - cap_height));
    }
    uint64_t bits = params.lde_bits();
    for (uint64_t a : params.reduction_arity_bits) {
      // The arity is subtracted first because a step's leaf holds a whole coset, which makes its
      // tree shorter. From 10 bits with cap height 1, arity bits 2 and 1 give 4 values with 7
      // siblings, then 2 values with 6.
      bits -= a;
      round.steps.push_back({random_extensions(rng, size_t{1} << a), random_path<C>(rng, bits - cap_height)});
    }
    fri.query_round_proofs.push_back(std::move(round));
  }
  fri.final_poly.coeffs = random_extensions(rng, params.final_poly_len());
  fri.pow_witness = rng.element();
  return proof;
}

// The layout of the compact bytes walked from the common data alone: the offset of every
// base-field word (openings, leaves, step values, final coefficients, the witness) and the
// total length. An independent transcription of the byte table.
struct Layout {
  // Offsets ascend, each the start of an eight-byte word; digests and single bytes in between only
  // move the position on.
  std::vector<size_t> word_offsets;
  size_t length = 0;
};

// With compact false the walk also counts the constants and sigmas openings and puts their leaf
// first in each round. digest_bytes must be the serialized size of the hash in use.
inline Layout compact_layout(const snark::plonk::CommonCircuitData& common, size_t digest_bytes, bool compact = true) {
  Layout layout;
  size_t at = 0;
  auto digests = [&](size_t count) { at += count * digest_bytes; };
  auto words = [&](size_t count) {
    for (size_t i = 0; i < count; ++i, at += 8) layout.word_offsets.push_back(at);
  };
  const size_t caps = size_t{1} << common.config.fri_config.cap_height;
  const size_t w = common.config.num_wires, n = common.config.num_challenges;
  const size_t k_r = common.num_constants + common.config.num_routed_wires;
  const size_t lambda = common.num_lookup_polys, p = common.num_partial_products;
  const size_t q = common.num_quotient_polys(), z = common.config.zero_knowledge ? 1 : 0;
  const size_t salt = common.fri_params.hiding ? 4 : 0;
  const size_t lde_bits = common.fri_params.lde_bits(), cap = common.config.fri_config.cap_height;
  digests(3 * caps);
  if (!compact) words(2 * k_r);
  // An opening is an extension element of two words, hence the factor 2. Without lookups or zero
  // knowledge, and with q = 4, the sum is 5 + 2 + 2 + 2 + 4 = 15 elements, or 30 words.
  words(2 * (w + n + n + n * lambda + n * lambda + n * p + q + z));
  digests(caps * common.fri_params.reduction_arity_bits.size());
  for (uint64_t r = 0; r < common.config.fri_config.num_query_rounds; ++r) {
    // Salt goes on these three leaves but not on the k_r leaf inserted below. The middle one has 1
    // + p + lambda values per challenge: 2 · (1 + 1 + 2) = 8 with lookups, before salt.
    std::vector<size_t> leaves = {w + salt, n * (1 + p + lambda) + salt, q + z + salt};
    if (!compact) leaves.insert(leaves.begin(), k_r);
    for (size_t leaf : leaves) {
      words(leaf);
      // One byte stands between the leaf words and the path digests, so later word offsets need
      // not be multiples of eight.
      at += 1;
      digests(lde_bits - cap);
    }
    size_t bits = lde_bits;
    for (uint64_t a : common.fri_params.reduction_arity_bits) {
      bits -= a;
      words(2 * (size_t{1} << a));
      at += 1;
      digests(bits - cap);
    }
  }
  words(2 * common.fri_params.final_poly_len());
  words(1);
  layout.length = at;
  return layout;
}

// What from_bytes gives back for a written proof: zero constants and sigmas, empty oracle-0
// entries.
template <class C>
snark::plonk::Proof<C> as_read_back(snark::plonk::Proof<C> proof, const snark::plonk::CommonCircuitData& common) {
  proof.openings.constants.assign(common.num_constants, snark_field::QuadraticExtension::ZERO);
  proof.openings.sigmas.assign(common.config.num_routed_wires, snark_field::QuadraticExtension::ZERO);
  // Entry 0 is emptied in place, not erased, which keeps the other oracles at their indices; each
  // round must have at least one entry.
  for (auto& round : proof.opening_proof.query_round_proofs) round.initial_trees_proof.evals_proofs[0] = {};
  return proof;
}

// Writes the lowest byte first: 0x0102 becomes 02 01 and six zero bytes. The buffer must already
// reach offset + 8, and the word is not reduced, so values at or above the field order can be
// written too.
inline void put_word(std::vector<uint8_t>& bytes, size_t offset, uint64_t word) {
  for (size_t i = 0; i < 8; ++i) bytes[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

}  // namespace lx_test
