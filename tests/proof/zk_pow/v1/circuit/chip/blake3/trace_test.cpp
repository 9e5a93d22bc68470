// The legacy BLAKE3 chip's trace of a mined share: every compression's output row against
// the library's compression of the instruction's inputs, the round messages against the
// permutation, the rows that carry the two roots and the jackpot hash (under d2) against
// the public values, and the round and initial-state constraints vanishing on every row
// pair, the wrap included.
#include <gtest/gtest.h>

#include "proof/zk_pow/api/proof_hashes.h"
#include "tests/proof/support/blake3_chip_oracle.h"
#include "tests/proof/support/v1_trace_fixture.h"
#include "tests/proof/support/v1_blake3_checks.h"

namespace {

TEST(V1Blake3Trace, MinedShareCompressionsAndPublicHashes) {
  const auto t = lx_test::make_v1_blake_trace(lx_test::mined_v1_share(3));
  ASSERT_EQ(t.rows, 8192u);
  lx_test::check_v1_blake_trace(t);
  lx_test::check_v1_blake_rounds(t);
}

}  // namespace
