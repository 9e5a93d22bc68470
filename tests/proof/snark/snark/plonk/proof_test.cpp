/*
 * Writes random proofs to bytes, reads them back, and checks that malformed bytes are refused.
 * Expected lengths and word positions come from a separately computed layout, so the encoding
 * isn't only compared with itself. The compact form leaves out the constants and sigmas, which is
 * why a proof read back is compared with as_read_back of the original. The last test checks in
 * which order opened values are grouped into FRI batches.
 */
#include "proof/snark/snark/plonk/proof.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "proof/snark/snark/util/serialization.h"
#include "tests/support/plonk_shapes.h"

namespace {

using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CommonCircuitData;
using snark::plonk::CompactProofWithPublicInputs;
using snark::plonk::OpeningSet;
using snark::plonk::PoseidonGoldilocksConfig;
using snark::plonk::Proof;
using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The smallest 64-bit word that is not a canonical field element.
constexpr uint64_t kP = F::ORDER;

// Varies zero knowledge, lookups, cap height and folding arities. Later tests pick shapes by
// index, and one computes a byte offset by hand from the first, so the order and values matter.
const lx_test::PlonkShape kShapes[] = {
    {.degree_bits = 4},
    {.degree_bits = 8, .zero_knowledge = true},
    {.degree_bits = 4, .lookups = true, .cap_height = 0, .arity_bits = {1, 1, 1}},
    {.degree_bits = 8, .zero_knowledge = true, .lookups = true, .cap_height = 2, .arity_bits = {3}},
};

// The digest size is passed in because it depends on the configuration's hash: 27 or 32 bytes.
template <class C>
void check_round_trips_and_lengths(size_t digest_bytes) {
  for (const lx_test::PlonkShape& shape : kShapes) {
    SCOPED_TRACE(testing::Message() << "degree bits " << shape.degree_bits << ", zk " << shape.zero_knowledge
                                    << ", lookups " << shape.lookups);
    const CommonCircuitData common = lx_test::made_up_common(shape);
    const Proof<C> proof = lx_test::random_proof<C>(common, 5);
    const CompactProofWithPublicInputs<C> compact{proof, {F{9}}};
    const std::vector<uint8_t> bytes = compact.to_proof_bytes();
    EXPECT_EQ(bytes.size(), lx_test::compact_layout(common, digest_bytes).length);

    auto read = CompactProofWithPublicInputs<C>::from_bytes(bytes, {F{9}}, common);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read->proof, lx_test::as_read_back(proof, common));
    EXPECT_EQ(read->public_inputs, std::vector<F>{F{9}});
    // Writing the read proof again must give the same bytes, which shows that reading loses
    // nothing the compact form holds.
    EXPECT_EQ(read->to_proof_bytes(), bytes);

    // The full form adds the constants and sigmas: their openings and, per round, their leaf
    // and path.
    snark::util::serialization::Write full;
    ASSERT_TRUE(full.write_proof<C>(proof, {}).ok());
    EXPECT_EQ(full.bytes().size(), lx_test::compact_layout(common, digest_bytes, false).length);
  }
}

TEST(CompactProofBytes, LengthFollowsTheCommonDataAndReadsBack) {
  check_round_trips_and_lengths<Blake3GoldilocksConfig>(27);
  check_round_trips_and_lengths<PoseidonGoldilocksConfig>(32);
}

// Cuts the input at each possible length from zero up, so reading stops once within every field of
// the layout. This shape has lookups and three folding steps, which bring in more kinds of field.
TEST(CompactProofBytes, EveryShortOrLongInputIsAnIoError) {
  const CommonCircuitData common = lx_test::made_up_common(kShapes[2]);
  const std::vector<uint8_t> bytes =
      CompactProofWithPublicInputs<Blake3GoldilocksConfig>{lx_test::random_proof<Blake3GoldilocksConfig>(common, 6), {}}
          .to_proof_bytes();
  for (size_t len = 0; len < bytes.size(); ++len) {
    const auto read = CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(
        std::span<const uint8_t>(bytes).first(len), {}, common);
    ASSERT_FALSE(read.ok()) << len;
    // The message is checked too, so a short input must fail as a read error and not through some
    // later check.
    ASSERT_EQ(read.error().message(), "IoError");
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  // One extra byte is also refused: the reader must consume the input exactly.
  EXPECT_FALSE((CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(longer, {}, common).ok()));
}

TEST(CompactProofBytes, TheWordPAtAnyElementPositionIsAnIoErrorAndPMinusOneIsRead) {
  for (const lx_test::PlonkShape& shape : {kShapes[0], kShapes[3]}) {
    const CommonCircuitData common = lx_test::made_up_common(shape);
    const std::vector<uint8_t> bytes = CompactProofWithPublicInputs<Blake3GoldilocksConfig>{
        lx_test::random_proof<Blake3GoldilocksConfig>(common, 8), {}}
                                           .to_proof_bytes();
    const lx_test::Layout layout = lx_test::compact_layout(common, 27);
    ASSERT_EQ(layout.length, bytes.size());
    // Each pass puts three different words into the same 8 bytes of a fresh copy, so only one
    // element is altered at a time.
    for (size_t offset : layout.word_offsets) {
      std::vector<uint8_t> tampered = bytes;
      // The order is equal to zero in the field, yet the word is refused instead of being reduced.
      // That leaves each element with a single encoding.
      lx_test::put_word(tampered, offset, kP);
      ASSERT_FALSE((CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(tampered, {}, common).ok()))
          << offset;
      lx_test::put_word(tampered, offset, ~uint64_t{0});
      ASSERT_FALSE((CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(tampered, {}, common).ok()));
      // The largest canonical value. Getting the same bytes back shows it was stored unchanged.
      lx_test::put_word(tampered, offset, kP - 1);
      const auto read = CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(tampered, {}, common);
      ASSERT_TRUE(read.ok()) << offset;
      ASSERT_EQ(read->to_proof_bytes(), tampered);
    }
  }
}

TEST(CompactProofBytes, PathLengthsAreReadFromTheirByteAndCheckedAgainstTheInput) {
  const CommonCircuitData common = lx_test::made_up_common(kShapes[0]);
  Proof<Blake3GoldilocksConfig> proof = lx_test::random_proof<Blake3GoldilocksConfig>(common, 9);
  // A longer path than the tree has still reads: the shape is the verifier's to check.
  auto& path = proof.opening_proof.query_round_proofs[1].initial_trees_proof.evals_proofs[2].second.siblings;
  // Repeats a digest to make one path a step longer than the others.
  path.push_back(path.front());
  const std::vector<uint8_t> bytes = CompactProofWithPublicInputs<Blake3GoldilocksConfig>{proof, {}}.to_proof_bytes();
  const auto read = CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(bytes, {}, common);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->proof, lx_test::as_read_back(proof, common));

  // A length byte of 255 with far fewer digests behind it.
  const size_t first_length_byte = 3 * 2 * 27 + 16 * (5 + 2 + 2 + 2 + 4) + 2 * 2 * 27 + 8 * 5;
  std::vector<uint8_t> tampered = bytes;
  // Confirms that the offset really lands on a path length before the byte is overwritten;
  // otherwise the test could pass by damaging another field.
  ASSERT_EQ(tampered[first_length_byte], common.fri_params.lde_bits() - 1);
  tampered[first_length_byte] = 255;
  EXPECT_FALSE((CompactProofWithPublicInputs<Blake3GoldilocksConfig>::from_bytes(tampered, {}, common).ok()));
}

TEST(OpeningSet, FriBatchesFollowTheInstanceOrder) {
  // Consecutive values from a separate starting number per list, so a list that is swapped,
  // dropped or doubled shows up in the comparison.
  auto values = [](uint64_t first, size_t n) {
    std::vector<FE> out;
    for (size_t i = 0; i < n; ++i) out.push_back(FE::from_canonical_u64(first + i));
    return out;
  };
  // Filled by position, so the order here follows the members of OpeningSet. The empty list is
  // lookup_zs, while lookup_zs_next does have values.
  OpeningSet set{values(0, 2),  values(10, 3), values(20, 4), values(30, 2), values(40, 2),
                 values(50, 2), values(60, 4), {},            values(70, 2), values(80, 1)};
  snark::fri::FriOpenings openings = set.to_fri_openings();
  ASSERT_EQ(openings.batches.size(), 2u);
  std::vector<FE> expected;
  // The first batch joins the lists in this order, with the random polynomials last.
  for (const auto* list : {&set.constants, &set.sigmas, &set.wires, &set.zs, &set.partial_products,
                           &set.quotient_polys, &set.random_polys}) {
    expected.insert(expected.end(), list->begin(), list->end());
  }
  EXPECT_EQ(openings.batches[0].values, expected);
  EXPECT_EQ(openings.batches[1].values, set.zs_next);  // no lookup_zs: lookup_zs_next is left out

  set.lookup_zs = values(90, 2);
  openings = set.to_fri_openings();
  // The lookup values belong between the quotient polynomials and the random ones. There is one
  // random value, so end() - 1 is the place just before it.
  expected.insert(expected.end() - 1, set.lookup_zs.begin(), set.lookup_zs.end());
  EXPECT_EQ(openings.batches[0].values, expected);
  // The second batch puts the lookup values after zs_next, and only when lookup_zs is not empty.
  std::vector<FE> next = set.zs_next;
  next.insert(next.end(), set.lookup_zs_next.begin(), set.lookup_zs_next.end());
  EXPECT_EQ(openings.batches[1].values, next);
}

}  // namespace
