// ctest-labels: threaded
#include "proof/snark/stark/prover.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "proof/platform/par.h"
#include "proof/snark/snark/util/timing.h"
#include "tests/proof/snark/stark/native_checker.h"
#include "tests/proof/snark/stark/toy_air.h"
#include "tests/support/fatal.h"

namespace {

using lx_test::StarkCheckInputs;
using lx_test::StarkTrace;
using lx_test::ToyAir;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
using F = GoldilocksField;
using FE = QuadraticExtension;

constexpr size_t kDegreeBits = 5;
const std::vector<F> kDigest = {F{11}, F{22}, F{33}, F{44}};

stark::StarkConfig toy_config(uint64_t rate_bits = 1, uint32_t pow_bits = 2) {
  return lx_test::small_stark_config(rate_bits, 2, pow_bits, 4, lx_test::kToyPreprocessedColumns);
}

StarkCheckInputs toy_inputs(size_t degree_bits, std::vector<F> digest) {
  StarkCheckInputs inputs;
  inputs.degree_bits = degree_bits;
  inputs.preprocessed_digest = std::move(digest);
  inputs.preprocessed_columns = {lx_test::toy_counter_column(size_t{1} << degree_bits)};
  return inputs;
}

stark::prover::ProofAndZeta prove(const ToyAir& air, const stark::StarkConfig& config, StarkTrace trace,
                                  std::span<const F> digest, std::optional<snark::fri::FriParams> expected = {}) {
  snark::util::TimingTree timing;
  auto result = stark::prover::prove_and_get_zeta(air, config, std::move(trace.columns), trace.public_inputs,
                                                  std::move(expected), timing, digest);
  EXPECT_TRUE(result.ok()) << result.error().message();
  return std::move(result).value();
}

TEST(StarkProver, ToyProofsPassTheChecker) {
  for (const bool lookups : {true, false}) {
    for (const bool digest : {true, false}) {
      SCOPED_TRACE(std::string("lookups ") + (lookups ? "on" : "off") + ", digest " + (digest ? "4" : "none"));
      const ToyAir air{lookups};
      const std::vector<F> d = digest ? kDigest : std::vector<F>{};
      const auto proven = prove(air, toy_config(), lx_test::toy_trace(kDegreeBits, 7), d);
      const lx_test::StarkCheck check =
          lx_test::check_stark_proof(air, proven.proof_with_public_inputs, toy_config(), toy_inputs(kDegreeBits, d));
      EXPECT_TRUE(check.status.ok()) << check.status.error().message();
      EXPECT_EQ(check.record.zeta, proven.zeta);
    }
  }
}

}  // namespace
