// The legacy STARK's definition: its constants and preprocessed columns (generate_
// preprocessed returns the same indices in the same order), the stage-0 configuration's
// transcript numbers, the configuration built from the v1 parameters (its row vectors cut
// out of the row program), its errors as values, and the vanishing polynomial's order:
// the AIR's 1437 values, then 291 lookup constraints.
#include <gtest/gtest.h>

#include "tests/proof/support/pearl_stark_checks.h"
#include "tests/proof/support/v1_share_fixture.h"
#include "tests/proof/support/v1_stark_fixture.h"

namespace {

namespace ps = zk_pow::v1::circuit::pearl_stark;
using F = snark_field::GoldilocksField;

}  // namespace

TEST(V1PearlStark, DefinitionConstants) {
  EXPECT_EQ(ps::PearlStark::COLUMNS, 1330u);
  EXPECT_EQ(ps::PearlStark::PUBLIC_INPUTS, 40u);
  EXPECT_EQ(ps::PearlStark::CONSTRAINT_DEGREE, 3u);
  EXPECT_EQ(ps::PearlStark::preprocessed_indices(), (std::vector<uint64_t>{11, 61, 89, 1187}));
  const auto pre = lx_test::fixture_value(
      zk_pow::v1::circuit::pearl_preprocess::generate_preprocessed(lx_test::mined_v1_trace().share.compiled));
  std::vector<uint64_t> columns;
  for (const auto& [c, values] : pre.columns) columns.push_back(c);
  EXPECT_EQ(columns, ps::PearlStark::preprocessed_indices());
  const ps::PearlStark stark;
  EXPECT_EQ(stark.lookups(), ps::lookups());
  EXPECT_EQ(stark.lookups().size(), 15u);
  const auto config = ps::stark_config(2, 18);
  EXPECT_EQ(stark::air::num_lookup_helper_columns(stark, config), 246u);
  EXPECT_EQ(stark::air::num_quotient_polys<ps::PearlStark>(config), 6u);
  EXPECT_EQ(stark.acc_seed, (lx_test::v1pt::Accumulators{}));
}

// 120, 3, rate, 5, pow, 1, 4, 7, rounds, then the four columns.
TEST(V1PearlStark, StageZeroConfiguration) {
  struct Case {
    uint64_t rate, pow, rounds;
  };
  for (const Case c : {Case{2, 18, 51}, Case{1, 18, 102}, Case{1, 2, 118}}) {
    const stark::StarkConfig config = ps::stark_config(c.rate, c.pow);
    EXPECT_EQ(config.fri_config.num_query_rounds, c.rounds);
    snark::iop::Challenger<snark::hash::PoseidonHash> a, b;
    config.observe(a);
    for (uint64_t v : {uint64_t{120}, uint64_t{3}, c.rate, uint64_t{5}, c.pow, uint64_t{1}, uint64_t{4}, uint64_t{7},
                       c.rounds, uint64_t{4}, uint64_t{11}, uint64_t{61}, uint64_t{89}, uint64_t{1187}})
      b.observe_element(F{v});
    EXPECT_EQ(a.get_challenge(), b.get_challenge()) << c.rate << " " << c.pow;
  }
}

// new_with_params: the parameters compiled and laid out; the three row vectors are the
// program's parts, row for row; a share whose corrections need more rows than the
// formula gives fails with the length message, as a value.
TEST(V1PearlStark, NewWithParams) {
  const auto& share = lx_test::mined_v1_trace().share;
  const ps::PearlStark stark = lx_test::v1_stark(share);
  const auto& config = *stark.config;
  const auto program = lx_test::fixture_value(zk_pow::v1::circuit::pearl_program::structure_proof(share.compiled));
  EXPECT_EQ(config.program, program);
  EXPECT_EQ(config.num_rows(), 8192u);
  ASSERT_EQ(config.blake_rows.size(), program.size());
  for (size_t r = 0; r < program.size(); ++r) {
    ASSERT_EQ(config.blake_rows[r], program[r].blake) << r;
    ASSERT_EQ(config.jackpot_rows[r], program[r].jackpot) << r;
    ASSERT_EQ(config.matmul_rows[r], program[r].matmul) << r;
  }
  EXPECT_EQ(config.compiled.job_key, share.compiled.job_key);

  const auto long_share = lx_test::make_v1_pearl_share(3, 64, 64, 1088, 32);
  const auto refused = ps::PearlStark::new_with_params(long_share.parsed.public_params);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "structure_proof length 2750 does not match expected num rows 2720");
}

// Through the framework's vanishing polynomial a row pair folds the AIR's 1437 values and
// then 291 lookup constraints (3 × (82 helper columns + 15)): the fold of both equals the
// AIR's fold times alpha^291 plus the lookups'.
TEST(V1PearlStark, VanishingPolynomialFoldsTheAirThenTheLookups) {
  lx_test::expect_vanishing_folds_air_then_lookups<ps::PearlStark>(
      lx_test::mined_v1_trace(), lx_test::V1Layout::kMatmulAccumulators, 246, 291);
}
