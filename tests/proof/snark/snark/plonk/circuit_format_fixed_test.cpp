// The circuit format held by fixed values. A built circuit's digest and its verifier-data
// bytes are what stored verifier keys and the peers that verify our proofs rely on: the
// gate ids fix the gate order, the order fixes the selector columns, those fix the
// constants cap, and the cap enters the digest. A reworded gate id that moves a gate in the
// sort, a changed sort or a moved column would change every digest and verifier key
// without failing any other test (the id texts themselves are held by the gate tests), so
// these values are written down here. Never update them to make a change pass: only a
// deliberate, announced format change may touch them. The compact proof length holds the
// proof's byte layout the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/prover.h"
#include "proof/snark/snark/util/timing.h"
#include "tests/support/b3sum.h"
#include "tests/support/circuit_run.h"
#include "tests/support/demo_circuit.h"
#include "tests/support/recursion_example.h"

namespace {

using snark::util::serialization::gate_serialization::DefaultGateSerializer;

// What is held of one built circuit and one proof of it.
struct Fixed {
  std::string circuit_digest;       // hex of the digest's bytes
  std::string verifier_data_blake3;  // hex BLAKE3 of the verifier-data bytes
  size_t compact_proof_bytes = 0;
};

std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

template <class C>
Fixed fixed_values(const snark::plonk::CircuitData<C>& data, const snark::plonk::ProofWithPublicInputs<C>& proof) {
  const auto digest = data.verifier_part.circuit_digest.to_bytes();
  const auto bytes = data.verifier_data().to_bytes(DefaultGateSerializer());
  if (!bytes.ok()) platform::fatal("verifier data: " + bytes.error().message());
  const auto compact = snark::plonk::CompactProofWithPublicInputs<C>::from(proof).to_proof_bytes();
  return Fixed{hex(digest), lx_test::b3sum_hex(bytes.value().data(), bytes.value().size()), compact.size()};
}

template <class C>
snark::plonk::ProofWithPublicInputs<C> prove(snark::plonk::CircuitData<C>& data, snark::iop::PartialWitness pw) {
  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_maybe_warmup<C>(data.prover_part, data.common, std::move(pw), timing);
  if (!proof.ok()) platform::fatal("proof: " + proof.error().message());
  return std::move(proof).value();
}

template <class C>
Fixed demo_values(bool zero_knowledge) {
  lx_test::DemoCircuit demo = lx_test::demo_circuit(zero_knowledge);
  const lx_test::DemoTargets targets = demo.targets;
  auto data = lx_test::build_circuit<C>(std::move(demo.builder), true);
  const auto proof = prove<C>(*data, targets.inputs(snark_field::GoldilocksField{3}, snark_field::GoldilocksField{4}));
  return fixed_values(*data, proof);
}

void expect_fixed(const Fixed& got, const Fixed& want, const char* what) {
  EXPECT_EQ(got.circuit_digest, want.circuit_digest) << what;
  EXPECT_EQ(got.verifier_data_blake3, want.verifier_data_blake3) << what;
  EXPECT_EQ(got.compact_proof_bytes, want.compact_proof_bytes) << what;
}

TEST(CircuitFormatFixed, DemoCircuitInBothConfigurations) {
  using snark::plonk::Blake3GoldilocksConfig;
  using snark::plonk::PoseidonGoldilocksConfig;
  expect_fixed(demo_values<PoseidonGoldilocksConfig>(false),
               {"f14e1518554ba51724893270a8d8c5dec557757c7e5f31ea3db7b93e01a7abd3",
                "77f23a1302a54ede97df9f944d5f1a3523fd7369be4b21e7c239448019a63d7c", 7118},
               "Poseidon");
  expect_fixed(demo_values<PoseidonGoldilocksConfig>(true),
               {"540f363df16be0d78681dee5bb1a56178d58bdb36e9840b3f76a04c45994b076",
                "d463ae9c95338dbe73bb0e6ee00a30309878c64c2c616c47aaf43c42e90ac73e", 10096},
               "Poseidon, zero knowledge");
  expect_fixed(demo_values<Blake3GoldilocksConfig>(false),
               {"b725cd07ef4fed56a05411b05b33fb4b6f039d5ac01dec74707385",
                "71d62c270846d9948bdd8854017b20d589e0079761ccfd7c9ca71df90ce17901", 6908},
               "Blake3");
  expect_fixed(demo_values<Blake3GoldilocksConfig>(true),
               {"248399e65bfeee6065395d9c977d38b5d8f24a9fcdd10d016999f5",
                "242f9c57ae3c9883e21aa5b92acf2a1f992cbabb834f35cd601d89c43fe41e46", 9656},
               "Blake3, zero knowledge");
}

// The inner circuit (Poseidon) at CI size and the outer one (Blake3, zero knowledge) that
// verifies its proof.
TEST(CircuitFormatFixed, RecursionExampleInnerAndOuterCircuits) {
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  lx_test::InnerProofCase inner = lx_test::make_inner_case(sizes.inner_config, sizes.inner_degree_bits, 1);
  expect_fixed(fixed_values(*inner.circuit.data, inner.proof),
               {"4665de6ad6e6b9ea91538cb93a239b2a9305ec04928c21b723e353aa7d921fb2",
                "d845cc50a92f54a0f9a391c789e58c9413ca65ee3d8be89f79b97c8f3361c0fd", 23027},
               "inner");

  lx_test::OuterCircuit outer = lx_test::build_outer_circuit(sizes.outer_config, inner.common());
  auto pw = outer.witness(inner.proof, inner.verifier());
  ASSERT_TRUE(pw.ok()) << pw.error().message();
  const auto outer_proof = prove<lx_test::OuterConfig>(*outer.data, std::move(pw).value());
  expect_fixed(fixed_values(*outer.data, outer_proof),
               {"0c599f9a8d080051ba6a0efb2748b5fc2e0003bed926fa21fe60ee",
                "d17c068a10ca0efb0b5a86067ff9e4a9105beedafa94f959989a2ce5f4ddc685", 29543},
               "outer");
}

}  // namespace
