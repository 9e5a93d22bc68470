// ctest-labels: slow
// The legacy chips of columns 0..1186 on the standard configuration's share (8 x 16
// tile, k 4096, rank 128, 2^14 rows): every constraint vanishes on every row pair, the
// wrap included; the BLAKE3 columns hold the library's compressions, and the rows that
// output hash_a and hash_b hold the library's keyed hashes of the zero-padded matrices.
#include <gtest/gtest.h>

#include "proof/pearl_blake3/merkle.h"
#include "tests/proof/support/blake3_tree_reference.h"
#include "tests/proof/support/v1_blake3_checks.h"
#include "tests/proof/support/v1_trace_fixture.h"

namespace {

TEST(V1Blake3ChipSlow, StandardShareVanishes) {
  const lx_test::ProofFixture f = lx_test::make_proof(0, 1024, 1024, 0, 0, 4096, 128);
  const auto header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(f.header).value();
  const auto t = lx_test::make_v1_blake_trace(lx_test::v1_pearl_share(f.proof, header));
  ASSERT_EQ(t.rows, 16384u);
  const auto pis = lx_test::v1_public_inputs(t);
  lx_test::RecordingEvaluator<snark_field::GoldilocksField> e;
  for (size_t r = 0; r < t.rows; ++r) {
    e.clear();
    lx_test::eval_v1_through_blake(e, t.row(r), t.next_row(r), std::span<const snark_field::GoldilocksField>(pis));
    ASSERT_EQ(e.records().size(), 56u + 1262);
    ASSERT_EQ(e.failing_indices(r == 0, r + 1 == t.rows), std::vector<size_t>{}) << "row pair " << r;
  }
  lx_test::check_v1_blake_trace(t);
  // The roots by the library alone.
  const uint8_t* key = t.share.compiled.job_key.data();
  const auto root_a = lx_test::keyed_hash(pearl_blake3::merkle::pad_to_chunk_boundary(f.a), key);
  const auto root_b = lx_test::keyed_hash(pearl_blake3::merkle::pad_to_chunk_boundary(f.bt), key);
  namespace bit = zk_pow::v1::circuit::pearl_layout::control_bit;
  size_t found = 0;
  for (size_t r = 0; r < t.rows; ++r) {
    const uint64_t control = t.row(r)[lx_test::V1Layout::kControlWord].to_canonical_u64();
    const auto out = lx_test::v1_words<8>(t, r, lx_test::V1Layout::kXorOutputs);
    if ((control >> bit::kIsHashA) & 1) {
      EXPECT_EQ(out, lx_test::digest_words(root_a));
      ++found;
    }
    if ((control >> bit::kIsHashB) & 1) {
      EXPECT_EQ(out, lx_test::digest_words(root_b));
      ++found;
    }
  }
  EXPECT_EQ(found, 2u);
}

}  // namespace
