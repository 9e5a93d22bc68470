// ctest-labels: slow
// The recursion example end to end at CI sizes: an inner Poseidon proof verified inside a
// zero-knowledge Blake3 outer circuit, whose witness satisfies every constraint and whose
// proof verifies natively in compact form.
#include "proof/snark/snark/recursion/recursive_verifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "proof/snark/snark/iop/generation.h"
#include "proof/snark/snark/plonk/verifier.h"
#include "tests/support/recursion_example.h"
#include "tests/support/satisfiability.h"

namespace {

using lx_test::InnerConfig;
using lx_test::OuterConfig;
using F = snark_field::GoldilocksField;

TEST(RecursionExample, OuterProofOfAnInnerProofVerifies) {
  const auto t0 = std::chrono::steady_clock::now();
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  lx_test::InnerCircuit inner = lx_test::build_inner_circuit(sizes.inner_config, sizes.inner_degree_bits);
  const auto inner_proof = lx_test::prove_inner(inner, 1);
  ASSERT_TRUE(snark::plonk::verify<InnerConfig>(inner_proof, inner.data->verifier_part, inner.data->common).ok());
  const auto t1 = std::chrono::steady_clock::now();
  lx_test::OuterCircuit outer = lx_test::build_outer_circuit(sizes.outer_config, inner.data->common);
  std::printf("outer degree bits %lu\n", (unsigned long)outer.data->common.degree_bits());
  const auto t2 = std::chrono::steady_clock::now();
  auto pw = outer.witness(inner_proof, inner.data->verifier_part);
  ASSERT_TRUE(pw.ok()) << pw.error().message();
  auto generated = snark::iop::generate_partial_witness<OuterConfig>(pw.value(), outer.data->prover_part, outer.data->common, false);
  ASSERT_TRUE(generated.ok()) << generated.error().message();
  const auto pis = lx_test::OuterCircuit::public_inputs(inner_proof, inner.data->verifier_part);
  const auto violation = lx_test::check_satisfiability(*outer.data, std::move(generated).value().witness.full_witness(), pis);
  EXPECT_FALSE(violation.has_value()) << violation->text();
  const auto t3 = std::chrono::steady_clock::now();
  snark::util::TimingTree timing;
  auto outer_proof = snark::plonk::prove_maybe_warmup<OuterConfig>(outer.data->prover_part, outer.data->common, std::move(pw).value(), timing);
  ASSERT_TRUE(outer_proof.ok()) << outer_proof.error().message();
  EXPECT_EQ(outer_proof.value().public_inputs, pis);
  auto compact = snark::plonk::CompactProofWithPublicInputs<OuterConfig>::from(std::move(outer_proof).value());
  EXPECT_TRUE(std::move(compact).verify(outer.data->verifier_part, outer.data->common, outer.data->prover_part.fixed_columns_batch.polynomials).ok());
  const auto t4 = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) { return (long)std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count(); };
  std::printf("inner %ld build %ld witness+check %ld prove %ld\n", ms(t0, t1), ms(t1, t2), ms(t2, t3), ms(t3, t4));
}

}  // namespace
