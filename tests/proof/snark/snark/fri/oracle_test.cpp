/*
 * Checks polynomial commitments and the opening proofs built on them. Polynomials are committed
 * from coefficients or from values, and the Merkle leaves are compared with direct evaluation on
 * the shifted domain; salted and unsalted commitments are compared with each other. For opening
 * proofs, the final polynomial is recomputed from the committed polynomials, the claimed openings
 * and a replayed transcript, then compared at one point. Names of the timed stages and the stops
 * on inconsistent shapes are checked as well.
 */
#include "proof/snark/snark/fri/oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proof/snark/field/fft.h"
#include "proof/snark/field/types.h"
#include "tests/support/fatal.h"
#include "tests/support/fri_opening.h"

namespace {

using lx_test::FriShape;
using lx_test::make_fri_opening;
using lx_test::SeededField;
using snark::fri::FriReductionStrategy;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::PoseidonGoldilocksConfig;
using snark::util::TimingTree;
using snark_field::GoldilocksField;
using snark_field::PolynomialCoeffs;
using snark_field::PolynomialValues;
using snark_field::QuadraticExtension;
using Batch = snark::fri::oracle::PolynomialBatch<Blake3GoldilocksConfig>;

// 2^4 coefficients at 2 rate bits give 2^6 = 64 leaves, and a cap of height 2 holds 4 digests.
constexpr size_t kDegreeLog = 4;
constexpr uint64_t kRateBits = 2;
constexpr uint64_t kCapHeight = 2;

std::vector<PolynomialCoeffs<GoldilocksField>> random_polys(size_t count, uint64_t seed) {
  SeededField random(seed);
  std::vector<PolynomialCoeffs<GoldilocksField>> out;
  for (size_t i = 0; i < count; ++i) out.push_back(random.polynomial(size_t{1} << kDegreeLog));
  return out;
}

// Collects the names of the direct children in order, and expects each of them to have been ended,
// so a stage left running shows up in the callers.
std::vector<std::string> child_names(const TimingTree& tree) {
  std::vector<std::string> names;
  for (const TimingTree& child : tree.children()) {
    EXPECT_TRUE(child.ended_at().has_value()) << child.name();
    names.push_back(child.name());
  }
  return names;
}

TEST(PolynomialBatch, RowsHoldEveryPolynomialAtItsCosetPoint) {
  const GoldilocksField shift = snark_field::fft::coset_shift<GoldilocksField>();
  const GoldilocksField w = snark_field::types::primitive_root_of_unity<GoldilocksField>(kDegreeLog + kRateBits);
  for (const bool blinding : {false, true}) {
    const auto polys = random_polys(3, 7);
    TimingTree timing;
    const Batch batch = Batch::from_coeffs(polys, kRateBits, blinding, kCapHeight, timing, nullptr);
    EXPECT_EQ(batch.degree_log, kDegreeLog);
    // Blinding appends 4 salt elements to each leaf: 3 + 4 = 7.
    EXPECT_EQ(batch.merkle_tree.leaf_len(), blinding ? 7u : 3u);
    for (const uint64_t step : {uint64_t{1}, uint64_t{1} << kRateBits}) {
      // The shift keeps index * step below the 64 domain points: step 1 reaches index 63 and step
      // 4 reaches index 15. Going up by 3 samples the rows while still including both ends.
      for (uint64_t index = 0; (index * step) >> (kDegreeLog + kRateBits) == 0; index += 3) {
        const GoldilocksField x = shift * snark_field::types::exp_u64(w, index * step);
        const auto row = batch.get_lde_values(index, step);
        // The row has one value per polynomial even when the leaf is longer, so salt must not leak
        // into what callers evaluate with.
        ASSERT_EQ(row.size(), polys.size());
        for (size_t k = 0; k < polys.size(); ++k) EXPECT_EQ(row[k], polys[k].eval(x)) << index << " " << step;
        EXPECT_EQ(batch.get_lde_values_packed(index, step), std::vector<GoldilocksField>(row.begin(), row.end()));
      }
    }
    // Step 2^rate_bits walks the subgroup of order 2^degree_log, shifted.
    const GoldilocksField g = snark_field::types::primitive_root_of_unity<GoldilocksField>(kDegreeLog);
    EXPECT_EQ(batch.get_lde_values(5, uint64_t{1} << kRateBits)[1], polys[1].eval(shift * snark_field::types::exp_u64(g, 5)));
  }
}

TEST(PolynomialBatch, SaltIsFreshPerCommitment) {
  const auto polys = random_polys(2, 8);
  TimingTree timing;
  const Batch a = Batch::from_coeffs(polys, kRateBits, true, kCapHeight, timing, nullptr);
  const Batch b = Batch::from_coeffs(polys, kRateBits, true, kCapHeight, timing, nullptr);
  size_t equal_salts = 0;
  for (size_t i = 0; i < a.merkle_tree.num_leaves(); ++i) {
    const auto la = a.merkle_tree.leaf(i), lb = b.merkle_tree.leaf(i);
    // The first 2 entries are the polynomial values, which must not depend on the salt; what
    // follows them is the salt.
    EXPECT_TRUE(std::equal(la.begin(), la.begin() + 2, lb.begin()));
    // Adds 1 for a leaf whose whole salt repeats in the other commitment; the total must stay 0
    // over all leaves.
    equal_salts += std::equal(la.begin() + 2, la.end(), lb.begin() + 2);
  }
  EXPECT_EQ(equal_salts, 0u);
  EXPECT_NE(a.merkle_tree.cap(), b.merkle_tree.cap());
  // Without blinding nothing random enters the leaves, so the same polynomials must give the same
  // cap again.
  const Batch c = Batch::from_coeffs(polys, kRateBits, false, kCapHeight, timing, nullptr);
  const Batch d = Batch::from_coeffs(polys, kRateBits, false, kCapHeight, timing, nullptr);
  EXPECT_EQ(c.merkle_tree.cap(), d.merkle_tree.cap());
}

TEST(PolynomialBatch, ValuesRootTablesAndCoefficientsCommitAlike) {
  const auto polys = random_polys(3, 9);
  std::vector<PolynomialValues<GoldilocksField>> values;
  for (const auto& p : polys) values.push_back(p.fft());
  TimingTree timing("root", platform::LogLevel::kDebug);
  const Batch from_values = Batch::from_values(values, kRateBits, false, kCapHeight, timing, nullptr);
  // The names are read before the later commitments, because those record into the same tree and
  // would add children.
  EXPECT_EQ(child_names(timing),
            (std::vector<std::string>{"IFFT", "FFT + blinding", "transpose LDEs", "build Merkle tree"}));
  EXPECT_EQ(from_values.polynomials, polys);

  // The table has to match the extended size, 2^(4 + 2) = 64, and not the 16 coefficients. Passing
  // it may change only the speed, never the leaves.
  const auto table = snark_field::fft::fft_root_table<GoldilocksField>(size_t{1} << (kDegreeLog + kRateBits));
  const Batch with_table = Batch::from_coeffs(polys, kRateBits, false, kCapHeight, timing, &table);
  const Batch plain = Batch::from_coeffs(polys, kRateBits, false, kCapHeight, timing, nullptr);
  EXPECT_EQ(from_values.merkle_tree.cap(), plain.merkle_tree.cap());
  EXPECT_EQ(with_table.merkle_tree.cap(), plain.merkle_tree.cap());
  EXPECT_TRUE(std::ranges::equal(with_table.merkle_tree.leaf_values(), plain.merkle_tree.leaf_values()));

  const Batch empty = Batch::empty();
  EXPECT_TRUE(empty.polynomials.empty());
  EXPECT_EQ(empty.merkle_tree.num_leaves(), 0u);
  EXPECT_EQ(empty.merkle_tree.cap().len(), 0u);
}

TEST(PolynomialBatch, ShapeMistakesStop) {
  auto polys = random_polys(2, 10);
  // The first polynomial keeps 16 coefficients and sets the expected degree, so the shortened one
  // is reported as left: 8.
  polys[1].coeffs.resize(8);
  TimingTree timing;
  EXPECT_FATAL(Batch::from_coeffs(polys, kRateBits, false, kCapHeight, timing, nullptr),
               "assertion `left == right` failed: Polynomial degrees inconsistent\n  left: 8\n right: 16");

  auto opening = make_fri_opening<Blake3GoldilocksConfig>(FriShape{});
  auto oracles = opening.oracles();
  // The instance still describes 3 oracles while 2 are passed.
  oracles.pop_back();
  auto challenger = opening.transcript();
  EXPECT_FATAL(Batch::prove_openings(opening.instance, oracles, challenger, opening.params, std::nullopt,
                                     std::nullopt, timing),
               "assertion `left == right` failed: Number of oracles mismatch\n  left: 2\n right: 3");
}

// F starts at 0; per batch F = F·alpha^u + Σ_(j<u) alpha^j (f_j(X) - f_j(z)) / (X - z), and
// under hiding, right after batch 0, F = F·alpha + the set-apart polynomial. Without
// folding steps the final polynomial is F itself; compared at a random point.
template <class C>
void expect_closed_form(bool hiding) {
  FriShape shape;
  shape.hiding = hiding;
  const auto opening = make_fri_opening<C>(shape);
  // A fresh transcript repeats the prover's state before the opening, so the first extension
  // challenge drawn from it is the alpha the prover used.
  auto challenger = opening.transcript();
  const QuadraticExtension alpha = challenger.get_extension_challenge();
  const QuadraticExtension r = SeededField(99).extension();
  QuadraticExtension expected = QuadraticExtension::ZERO;
  for (size_t b = 0; b < opening.instance.batches.size(); ++b) {
    const auto& batch = opening.instance.batches[b];
    const size_t t = batch.polynomials.size();
    // Under hiding the last polynomial of batch 0 is set apart: it gets no quotient and no claimed
    // value is read for it.
    const size_t u = b == 0 && hiding ? t - 1 : t;
    QuadraticExtension quotient = QuadraticExtension::ZERO;
    for (size_t j = 0; j < u; ++j) {
      const auto& info = batch.polynomials[j];
      const auto& f = opening.batches[info.oracle_index].polynomials[info.polynomial_index];
      quotient += snark_field::types::exp_u64(alpha, j) * (f.eval(r) - opening.openings.batches[b].values[j]) /
                  (r - batch.point);
    }
    // The earlier sum moves up by as many powers as this batch has quotients, so no two terms
    // share a power of alpha. A hiding batch of t = 3 multiplies by alpha^2 here and by alpha once
    // more below, alpha^3 in total.
    expected = expected * snark_field::types::exp_u64(alpha, u) + quotient;
    if (u < t) {
      const auto& info = batch.polynomials[u];
      expected = expected * alpha + opening.batches[info.oracle_index].polynomials[info.polynomial_index].eval(r);
    }
  }
  // With no folding the final polynomial keeps the full 2^degree_bits coefficients.
  EXPECT_EQ(opening.proof.final_poly.len(), size_t{1} << shape.degree_bits);
  EXPECT_EQ(opening.proof.final_poly.eval(r), expected) << (hiding ? "hiding" : "not hiding");
}

TEST(PolynomialBatch, OpeningProofCombinesTheBatchesInClosedForm) {
  for (const bool hiding : {false, true}) {
    expect_closed_form<PoseidonGoldilocksConfig>(hiding);
    expect_closed_form<Blake3GoldilocksConfig>(hiding);
  }
}

TEST(PolynomialBatch, OpeningProofTimesItsStages) {
  FriShape shape;
  shape.strategy = FriReductionStrategy::fixed({2});
  const auto opening = make_fri_opening<Blake3GoldilocksConfig>(shape);
  const std::vector<std::string> names = child_names(opening.timing);
  // The first nine children are recorded before the proving stages start. Adding a commitment to
  // the shape, or a timed stage to a commitment, moves this offset.
  const std::vector<std::string> proving(names.begin() + 9, names.end());
  EXPECT_EQ(proving, (std::vector<std::string>{"reduce batch of 9 polynomials", "reduce batch of 2 polynomials",
                                               "perform final FFT 256", "fold codewords in the commitment phase",
                                               "find proof-of-work witness"}));
}

}  // namespace
