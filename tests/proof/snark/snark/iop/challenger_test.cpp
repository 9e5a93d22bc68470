/*
 * Checks the Fiat-Shamir challenger, which absorbs field elements into a permutation state and
 * draws challenges from it, natively and as a circuit. The first half compares Challenger for
 * Poseidon and BLAKE3 with fixed values and with Model, a minimal duplex that the tests step by
 * hand, one permutation at a time. The second half feeds one script to the native Poseidon
 * challenger and to RecursiveChallenger and compares the draws. Results depend on call order, so
 * both sides must observe and draw in the same sequence.
 */
#include "proof/snark/snark/iop/challenger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "proof/snark/snark/iop/challenger_circuit.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/circuit_run.h"

namespace {

using snark::hash::Blake3Hash;
using snark::hash::HashOut;
using snark::hash::PoseidonHash;
using snark::iop::Challenger;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

std::vector<GoldilocksField> counting(size_t n, uint64_t first = 1) {
  std::vector<GoldilocksField> out;
  for (size_t i = 0; i < n; ++i) out.push_back(GoldilocksField{first + i});
  return out;
}

// Advances the challenger by n draws, so a second call continues where the first stopped.
std::vector<uint64_t> draw(auto& challenger, size_t n) {
  std::vector<uint64_t> out;
  for (const auto& x : challenger.collect_challenges(n)) out.push_back(x.to_canonical_u64());
  return out;
}

TEST(Challenger, FreshDrawsAreSlotsSevenDownOfThePermutedZeroState) {
  Challenger<PoseidonHash> poseidon;
  EXPECT_EQ(draw(poseidon, 2), (std::vector<uint64_t>{0x1c687363b207df62, 0xd032648251ee0b3c}));
  Challenger<Blake3Hash> blake3;
  EXPECT_EQ(draw(blake3, 2), (std::vector<uint64_t>{0x75980b154dd75d8d, 0xf84352633ebc034a}));

  // A new challenger is needed because the one above has already given out two draws. The same two
  // constants return here, the first as coefficient 0 and the second as coefficient 1.
  Challenger<PoseidonHash> fresh;
  const QuadraticExtension e = fresh.get_extension_challenge();
  EXPECT_EQ(e, QuadraticExtension(GoldilocksField{0x1c687363b207df62}, GoldilocksField{0xd032648251ee0b3c}));
}

TEST(Challenger, ObservedElementsAreAbsorbedBeforeTheDraw) {
  Challenger<PoseidonHash> c;
  c.observe_elements(counting(3));
  // Three elements are fewer than the eight that trigger a permutation, so they wait in the buffer
  // until the draw absorbs them.
  EXPECT_EQ(c.input_buffer().size(), 3u);
  EXPECT_EQ(draw(c, 2), (std::vector<uint64_t>{0xac10d793d6f2d150, 0xdb027851a321db07}));
  EXPECT_TRUE(c.input_buffer().empty());
}

// One model of the duplex for both hashers: a state, pending inputs and pending outputs.
template <class H>
struct Model {
  typename H::Permutation state;
  std::vector<GoldilocksField> outputs;
  // Inputs overwrite the leading slots and leave the others as the last permutation left them.
  // Outputs still unread are replaced, which is how the model discards them after an observation.
  void duplex(const std::vector<GoldilocksField>& inputs) {
    state.set_from_slice(inputs, 0);
    state.permute();
    outputs.assign(state.squeeze().begin(), state.squeeze().end());
  }
  // Takes from the back, so the highest slot comes first. The vector must not be empty: duplex has
  // to run before the first pop and again after eight.
  GoldilocksField pop() {
    const GoldilocksField x = outputs.back();
    outputs.pop_back();
    return x;
  }
};

template <class H>
class ChallengerTest : public ::testing::Test {};
using Hashers = ::testing::Types<PoseidonHash, Blake3Hash>;
TYPED_TEST_SUITE(ChallengerTest, Hashers);

TYPED_TEST(ChallengerTest, EighthObservationAbsorbsAtOnce) {
  using H = TypeParam;
  Challenger<H> c;
  c.observe_elements(counting(8));
  EXPECT_TRUE(c.input_buffer().empty());
  Model<H> m;
  m.duplex(counting(8));
  EXPECT_EQ(c.sponge_state(), m.state);
  // The draw takes slot 7 of that permutation and permutes no further.
  EXPECT_EQ(c.get_challenge(), m.pop());
  EXPECT_EQ(c.sponge_state(), m.state);
}

TYPED_TEST(ChallengerTest, DrawsRunDownTheOutputsThenPermuteWithoutInput) {
  using H = TypeParam;
  Challenger<H> c;
  c.observe_elements(counting(2));
  Model<H> m;
  m.duplex(counting(2));
  for (int i = 0; i < 8; ++i) ASSERT_EQ(c.get_challenge(), m.pop());
  // The ninth draw permutes the state as it is: nothing overwritten.
  m.duplex({});
  EXPECT_EQ(c.get_challenge(), m.pop());
}

TYPED_TEST(ChallengerTest, ObservingAfterDrawsDiscardsTheRemainingOutputs) {
  using H = TypeParam;
  Challenger<H> c;
  c.observe_element(GoldilocksField{5});
  // Three of eight outputs are used, leaving five. Had they survived the next observation, the
  // draw below would return slot 4 of the old permutation instead of slot 7 of the new one.
  c.collect_challenges(3);
  c.observe_element(GoldilocksField{6});
  Model<H> m;
  m.duplex({GoldilocksField{5}});
  m.duplex({GoldilocksField{6}});
  EXPECT_EQ(c.get_challenge(), m.pop());
  EXPECT_EQ(c.get_challenge(), m.pop());
}

// Extension elements go in coefficient 0 first; a digest goes in as its element form,
// also a Poseidon digest in a BLAKE3 transcript; a cap digest by digest.
TYPED_TEST(ChallengerTest, ObservationFormsMatchTheirElements) {
  using H = TypeParam;
  const QuadraticExtension x(GoldilocksField{3}, GoldilocksField{4});
  const HashOut public_inputs_hash = PoseidonHash::hash_no_pad(counting(10));
  const snark::hash::MerkleTree<H> tree(counting(16 * 5), 5, 1);
  Challenger<H> a, b;
  a.observe_extension_elements(std::vector<QuadraticExtension>{x});
  a.observe_hash(public_inputs_hash);
  a.observe_cap(tree.cap());
  b.observe_elements(std::vector<GoldilocksField>{x.coeffs[0], x.coeffs[1]});
  b.observe_elements(public_inputs_hash.to_vec());
  b.observe_elements(tree.cap().flatten());
  EXPECT_EQ(a.collect_challenges(3), b.collect_challenges(3));
  EXPECT_EQ(a.get_extension_challenge(), b.get_extension_challenge());
}

}  // namespace

namespace {

using snark::iop::RecursiveChallenger;
using snark::iop::Target;

// One script step of a transcript: observe this many new elements, or draw this many
// challenges (as base or extension draws).
struct Observe {
  size_t count;
};
struct Draw {
  size_t count;
};
// Each draw adds two integers to the compared lists, so a count of 3 gives 6.
struct DrawExtension {
  size_t count;
};
using Step = std::variant<Observe, Draw, DrawExtension>;

struct TranscriptCase {
  const char* name;
  std::vector<Step> steps;
};

// Runs the script natively and in a circuit (observed values 1, 2, 3, ... as inputs) and
// returns both lists of drawn values.
std::pair<std::vector<uint64_t>, std::vector<uint64_t>> run_both(const std::vector<Step>& steps) {
  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  RecursiveChallenger circuit(builder);
  Challenger<PoseidonHash> native;
  std::vector<Target> inputs, drawn;
  std::vector<uint64_t> expected;
  // Runs on across steps without a reset, since the witness below gives inputs[i] the value i + 1.
  // With Observe{2}, Draw{2}, Observe{9}, the first element after the draws is inputs[2] and gets
  // 3 on both sides.
  uint64_t next_value = 1;
  for (const Step& step : steps) {
    if (const auto* o = std::get_if<Observe>(&step)) {
      for (size_t i = 0; i < o->count; ++i) {
        inputs.push_back(builder.add_virtual_target());
        circuit.observe_element(inputs.back());
        native.observe_element(GoldilocksField{next_value++});
      }
    } else if (const auto* d = std::get_if<Draw>(&step)) {
      for (const Target t : circuit.collect_challenges(builder, d->count)) drawn.push_back(t);
      for (const uint64_t v : draw(native, d->count)) expected.push_back(v);
    } else {
      const size_t n = std::get<DrawExtension>(step).count;
      for (const auto& e : circuit.collect_extension_challenges(builder, n)) {
        drawn.insert(drawn.end(), e.components.begin(), e.components.end());
      }
      for (const QuadraticExtension& e : native.collect_extension_challenges(n)) {
        expected.push_back(e.coeffs[0].to_canonical_u64());
        expected.push_back(e.coeffs[1].to_canonical_u64());
      }
    }
  }
  // Building consumes the builder, so the whole script must have been added by now. The targets
  // kept in inputs and drawn are still used to address the witness.
  const auto data = lx_test::build_circuit(std::move(builder));
  snark::iop::PartialWitness pw;
  for (size_t i = 0; i < inputs.size(); ++i) EXPECT_TRUE(pw.set_target(inputs[i], GoldilocksField{i + 1}).ok());
  const snark::iop::PartitionWitness witness = lx_test::generate(*data, pw);
  std::vector<uint64_t> got;
  for (const Target t : drawn) got.push_back(witness.get_target(t).to_canonical_u64());
  return {expected, got};
}

// The second list is the circuit's, so these constants, shared with the native tests, pin the
// circuit itself and not just its agreement with the native side.
TEST(RecursiveChallenger, FreshAndShortTranscriptsGiveTheKnownPoseidonDraws) {
  EXPECT_EQ(run_both({Draw{2}}).second, (std::vector<uint64_t>{0x1c687363b207df62, 0xd032648251ee0b3c}));
  EXPECT_EQ(run_both({Observe{3}, Draw{2}}).second, (std::vector<uint64_t>{0xac10d793d6f2d150, 0xdb027851a321db07}));
}

TEST(RecursiveChallenger, DrawsEqualTheNativeChallengerOnEveryTranscript) {
  // Counts fall on both sides of the eight-element block. 19 observations fill two blocks and
  // leave 3 over; 11 draws use up 8 outputs and need another permutation for the last 3. In the
  // extension case 3 draws take 6 values, the single observation discards the other 2, and 5 draws
  // take 10, crossing into a further permutation.
  const TranscriptCase cases[] = {
      {"eight then a draw", {Observe{8}, Draw{1}}},
      {"more than eight before a draw", {Observe{19}, Draw{3}}},
      {"more draws than one output buffer", {Observe{5}, Draw{11}}},
      {"observations discard remaining outputs", {Observe{2}, Draw{2}, Observe{9}, Draw{1}, Observe{16}, Draw{9}}},
      {"extension draws", {Observe{13}, DrawExtension{3}, Observe{1}, DrawExtension{5}}},
  };
  for (const TranscriptCase& c : cases) {
    const auto [expected, got] = run_both(c.steps);
    EXPECT_EQ(got, expected) << c.name;
  }
}

}  // namespace
