// PolynomialBatch: one committed oracle, its polynomials in coefficient form and the Merkle
// tree over the rows of their low-degree extension, for one hash configuration (both are
// instantiated in oracle.cpp), with the commitment and the FRI opening proof over several
// batches. A batch is immutable once committed and may be read from any thread; the
// commitment and the opening proof run their heavy loops on the proof library's pool and
// touch the challenger and the timing tree only from the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_tree.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/snark/util/timing.h"

namespace snark::fri::oracle {

// Timing labels of the commitment and the opening proof.
inline constexpr const char* kIfftLabel = "IFFT";
inline constexpr const char* kLdeLabel = "FFT + blinding";
inline constexpr const char* kTransposeLabel = "transpose LDEs";
inline constexpr const char* kMerkleTreeLabel = "build Merkle tree";
// "reduce batch of " t " polynomials" and "perform final FFT " length.
std::string reduce_batch_label(size_t num_polys);
std::string final_fft_label(size_t lde_len);

template <plonk::GenericConfig C>
struct PolynomialBatch {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  using RootTable = snark_field::fft::FftRootTable<F>;

  // The committed polynomials, all of 2^degree_log coefficients.
  std::vector<snark_field::PolynomialCoeffs<snark_field::GoldilocksField>> polynomials;
  // Leaf i is the row of LDE values at the bit-reversed point i (and salt when blinding).
  hash::MerkleTree<typename C::Hasher> merkle_tree;
  uint64_t degree_log = 0;
  // The LDE has 2^(degree_log + rate_bits) points.
  uint64_t rate_bits = 0;
  // Every leaf ends with SALT_SIZE random salt elements.
  bool blinding = false;

  // The batch of no polynomials: an empty tree and cap (what a default-constructed
  // batch holds).
  static PolynomialBatch empty() { return {}; }

  // Commits the polynomials (moved in; all of one power-of-two length 2^degree_log):
  // each is evaluated on the coset shift·(subgroup of order 2^(degree_log + rate_bits)),
  // timed kLdeLabel, with the caller's root table for that length when given (null for
  // none), straight into the bit-reversed rows of the tree's leaf buffer; with
  // `blinding` SALT_SIZE fresh operating-system random elements end every row. Then
  // the tree with cap_height, timed kMerkleTreeLabel (kTransposeLabel stays as an empty
  // scope between them: the rows need no separate transposition). Stops: an empty list,
  // a length that is not a power of two, a polynomial of another length ("assertion
  // `left == right` failed: Polynomial degrees inconsistent ..."), a cap height above
  // log2 of the number of rows.
  static PolynomialBatch from_coeffs(std::vector<snark_field::PolynomialCoeffs<F>> polynomials, uint64_t rate_bits,
                                     bool blinding, uint64_t cap_height, util::TimingTree& timing,
                                     const RootTable* fft_root_table);

  // The same for polynomials given by their values on the subgroup of order 2^degree_log:
  // inverse FFTs in parallel (timed kIfftLabel; the root table serves only the LDE), then
  // from_coeffs.
  static PolynomialBatch from_values(std::vector<snark_field::PolynomialValues<F>> values, uint64_t rate_bits,
                                     bool blinding, uint64_t cap_height, util::TimingTree& timing,
                                     const RootTable* fft_root_table);

  // The values of all committed polynomials at LDE point number index·step (the point
  // shift·w^(index·step)), salt stripped; borrowed from the tree's leaf. A point past
  // the LDE is a bounds stop.
  std::span<const F> get_lde_values(uint64_t index, uint64_t step) const;
  // The same row as an owned list (the packing width of the field is 1).
  std::vector<F> get_lde_values_packed(uint64_t index_start, uint64_t step) const;

  // The FRI proof of the instance's openings over `oracles` (one committed batch per
  // instance oracle, same order; only read, and alive for the call). Draws alpha, sums
  // per batch the quotients (C(X) - C(point)) / (X - point) of the alpha-combined
  // polynomials (under hiding parameters the last polynomial of batch 0 joins without
  // division), timing each combination with reduce_batch_label, evaluates the sum on
  // the coset of 2^rate_bits times its length (timed final_fft_label) and hands it to
  // fri_proof with the batches' trees and the two optional shape values. The caller
  // has absorbed the caps and openings before. A different number of oracles stops with
  // "assertion `left == right` failed: Number of oracles mismatch ..."; a polynomial
  // reference outside the batches is a bounds stop.
  static FriProof<C> prove_openings(const FriInstanceInfo& instance, std::span<const PolynomialBatch* const> oracles,
                                    iop::Challenger<typename C::Hasher>& challenger, const FriParams& params,
                                    std::optional<size_t> final_poly_len, std::optional<size_t> max_num_query_steps,
                                    util::TimingTree& timing);
};

// Every polynomial of batch.polynomials[begin, end) at `point`, in order, evaluated in
// parallel on the proof library's pool: the openings a prover records. A range outside
// the batch is a bounds stop.
template <plonk::GenericConfig C>
std::vector<snark_field::QuadraticExtension> open_range(const PolynomialBatch<C>& batch, size_t begin, size_t end,
                                                        snark_field::QuadraticExtension point);

inline constexpr const char* kOpeningPointInSubgroup = "Opening point is in the subgroup.";

// kOpeningPointInSubgroup when zeta^(2^degree_bits) = 1 (g·zeta needs no test: its n-th
// power is the same), success otherwise: the test every prover makes of its opening point.
platform::Status check_opening_point(snark_field::QuadraticExtension zeta, uint64_t degree_bits);

#define LX_ORACLE_INSTANCE(C)                                                    \
  extern template struct PolynomialBatch<C>;                                     \
  extern template std::vector<snark_field::QuadraticExtension> open_range(       \
    const PolynomialBatch<C>&, size_t, size_t, snark_field::QuadraticExtension);
LX_FOR_EACH_HASH_CONFIG(LX_ORACLE_INSTANCE)
#undef LX_ORACLE_INSTANCE

}  // namespace snark::fri::oracle
