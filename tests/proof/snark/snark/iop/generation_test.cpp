// ctest-labels: threaded
#include "proof/snark/snark/iop/generation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

#include "proof/platform/par.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"
#include "tests/support/recursion_example.h"

namespace {

using snark::iop::CopyGenerator;
using snark::iop::F;
using snark::iop::GeneratedValues;
using snark::iop::PartialWitness;
using snark::iop::PartitionWitness;
using snark::iop::SimpleGeneratorAdapter;
using snark::iop::Target;
using Config = snark::plonk::PoseidonGoldilocksConfig;

// target := value, with no dependencies.
struct SetGenerator {
  Target target;
  F value;
  std::string id() const { return "SetGenerator"; }
  std::string debug_text() const { return "SetGenerator"; }
  std::vector<Target> dependencies() const { return {}; }
  platform::Status run_once(const PartitionWitness&, GeneratedValues& out) const { return out.set_target(target, value); }
  platform::Status serialize(snark::util::serialization::Write&, const snark::plonk::CommonCircuitData&) const {
    return platform::ok_status();
  }
};

// Every output := input + offset.
struct OffsetGenerator {
  Target input;
  std::vector<Target> outputs;
  uint64_t offset;
  std::string id() const { return "OffsetGenerator"; }
  std::string debug_text() const { return "OffsetGenerator"; }
  std::vector<Target> dependencies() const { return {input}; }
  platform::Status run_once(const PartitionWitness& w, GeneratedValues& out) const {
    for (const Target& t : outputs) (void)out.set_target(t, w.get_target(input) + F{offset});
    return platform::ok_status();
  }
  platform::Status serialize(snark::util::serialization::Write&, const snark::plonk::CommonCircuitData&) const {
    return platform::ok_status();
  }
};

// A circuit put together by hand: 4 wires, 8 rows, 64 virtual targets; partitions are
// made by pointing a target's representative at another's index.
class HandCircuit {
 public:
  static constexpr uint64_t kWires = 4, kDegreeBits = 3, kVirtual = 8192;

  HandCircuit() : common_(lx_test::bare_common_data(config())) {
    common_.fri_params.degree_bits = kDegreeBits;
    prover_.representatives.resize(kWires * (1u << kDegreeBits) + kVirtual);
    std::iota(prover_.representatives.begin(), prover_.representatives.end(), 0);
  }

  static Target v(uint64_t i) { return Target::virtual_target(i); }
  uint64_t index(Target t) const { return t.index(kWires, 1u << kDegreeBits); }
  // b joins a's partition (a must be its own representative).
  void same_partition(Target a, Target b) { prover_.representatives[index(b)] = index(a); }

  template <class G>
  size_t add(G generator) {
    prover_.generators.push_back(std::make_unique<SimpleGeneratorAdapter<G>>(std::move(generator)));
    const size_t j = prover_.generators.size() - 1;
    for (const Target& t : prover_.generators[j]->watch_list()) {
      prover_.generator_watchers[prover_.representatives[index(t)]].push_back(j);
    }
    return j;
  }

  platform::Result<snark::iop::GeneratedWitness> record(const PartialWitness& inputs, bool on = true) const {
    return snark::iop::generate_partial_witness(inputs, prover_, common_, on);
  }
  platform::Result<PartitionWitness> replay(const PartialWitness& inputs) const {
    return snark::iop::generate_partial_witness_fast(inputs, prover_, common_);
  }
  void set_schedule(snark::iop::GeneratorSchedule schedule) { prover_.generator_schedule = std::move(schedule); }
  const snark::iop::WitnessStorageCache& cache() const { return prover_.witness_storage; }

 private:
  static snark::plonk::CircuitConfig config() {
    snark::plonk::CircuitConfig c = lx_test::small_test_config();
    c.num_wires = kWires;
    c.num_routed_wires = kWires;
    return c;
  }

  snark::plonk::ProverOnlyCircuitData<Config> prover_;
  snark::plonk::CommonCircuitData common_;
};

PartialWitness inputs_of(std::initializer_list<std::pair<Target, uint64_t>> values) {
  PartialWitness pw;
  for (const auto& [t, v] : values) EXPECT_TRUE(pw.set_target(t, F{v}).ok());
  return pw;
}

TEST(GeneratePartialWitness, WithoutGeneratorsBothDriversReturnTheSeededWitness) {
  const HandCircuit c;
  const PartialWitness inputs = inputs_of({{HandCircuit::v(3), 8}});
  auto recorded = c.record(inputs);
  ASSERT_TRUE(recorded.ok());
  EXPECT_TRUE(recorded->schedule.empty());
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(3)), F{8});
  auto replayed = c.replay(inputs);
  ASSERT_TRUE(replayed.ok());
  EXPECT_EQ(replayed->values(), recorded->witness.values());
}

TEST(GeneratePartialWitness, RoundsEqualWritesAndTheSchedule) {
  HandCircuit c;
  // Round 1: generators 1 and 2 (0 waits for v0); two equal writes of one partition.
  c.same_partition(HandCircuit::v(10), HandCircuit::v(11));
  c.add(OffsetGenerator{HandCircuit::v(10), {HandCircuit::v(20)}, 1});  // 0: round 2
  c.add(SetGenerator{HandCircuit::v(10), F{5}});                        // 1
  c.add(SetGenerator{HandCircuit::v(11), F{5}});                        // 2: changes nothing
  c.add(OffsetGenerator{HandCircuit::v(20), {HandCircuit::v(21)}, 1});  // 3: round 3
  auto recorded = c.record(PartialWitness{});
  ASSERT_TRUE(recorded.ok()) << recorded.error().message();
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(11)), F{5});
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(21)), F{7});
  EXPECT_EQ(recorded->schedule, (snark::iop::GeneratorSchedule{{1, 2}, {0}, {3}}));

  auto unrecorded = c.record(PartialWitness{}, false);
  ASSERT_TRUE(unrecorded.ok());
  EXPECT_TRUE(unrecorded->schedule.empty());
  EXPECT_EQ(unrecorded->witness.values(), recorded->witness.values());

  c.set_schedule(recorded->schedule);
  auto replayed = c.replay(PartialWitness{});
  ASSERT_TRUE(replayed.ok());
  EXPECT_EQ(replayed->values(), recorded->witness.values());
}

// The recording pass tells the replay which rounds gave each partition values from one
// generator only (those are written without claiming entries). A replay that finds a
// round trusted so wrongly gave a partition a second value runs again, claiming, and
// puts the facts right; one whose lists changed trusts nothing of them.
TEST(GeneratePartialWitness, RoundFactsComeFromTheRecordingAndWrongOnesArePutRight) {
  ::setenv(platform::par::kThreadsEnv, "8", 1);
  const platform::par::ThreadLimit limit(8);
  HandCircuit c;
  c.same_partition(HandCircuit::v(10), HandCircuit::v(11));
  c.add(OffsetGenerator{HandCircuit::v(10), {HandCircuit::v(20)}, 1});
  c.add(SetGenerator{HandCircuit::v(10), F{5}});
  c.add(SetGenerator{HandCircuit::v(11), F{5}});
  c.add(OffsetGenerator{HandCircuit::v(20), {HandCircuit::v(21)}, 1});
  auto recorded = c.record(PartialWitness{});
  ASSERT_TRUE(recorded.ok());
  const std::vector<snark::iop::RoundFacts> facts = c.cache().round_facts();
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_FALSE(facts[0].one_writer_per_partition);  // v10 and v11: one partition
  EXPECT_TRUE(facts[1].one_writer_per_partition);
  EXPECT_TRUE(facts[2].one_writer_per_partition);
  EXPECT_NE(facts[0].list_hash, facts[1].list_hash);
  c.set_schedule(recorded->schedule);

  std::vector<snark::iop::RoundFacts> wrong = facts;
  wrong[0].one_writer_per_partition = true;
  c.cache().keep_round_facts(wrong);
  auto replayed = c.replay(PartialWitness{});
  ASSERT_TRUE(replayed.ok());
  EXPECT_EQ(replayed->values(), recorded->witness.values());
  EXPECT_EQ(c.cache().round_facts(), facts);

  std::vector<snark::iop::RoundFacts> other_lists = facts;
  for (auto& f : other_lists) {
    f.list_hash ^= 1;
    f.one_writer_per_partition = true;
  }
  c.cache().keep_round_facts(other_lists);
  replayed = c.replay(PartialWitness{});
  ASSERT_TRUE(replayed.ok());
  EXPECT_EQ(replayed->values(), recorded->witness.values());
  EXPECT_EQ(c.cache().round_facts(), facts);
}

TEST(GeneratePartialWitness, AGeneratorThatNeverRunsIsAnErrorAndSeedingFillsPartitions) {
  HandCircuit c;
  c.add(OffsetGenerator{HandCircuit::v(0), {HandCircuit::v(1)}, 1});
  auto missing = c.record(PartialWitness{});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "1 generators weren't run");

  // An input fills its partition, here through the other target of it.
  c.same_partition(HandCircuit::v(0), HandCircuit::v(2));
  auto seeded = c.record(inputs_of({{HandCircuit::v(2), 3}}));
  ASSERT_TRUE(seeded.ok());
  EXPECT_EQ(seeded->witness.get_target(HandCircuit::v(0)), F{3});
  EXPECT_EQ(seeded->witness.get_target(HandCircuit::v(1)), F{4});

  EXPECT_FATAL((void)c.record(inputs_of({{HandCircuit::v(HandCircuit::kVirtual), 1}})),
               "index out of bounds: the len is 8224 but the index is 8224");
}

// A value that meets a partition already set to another value is the conflict error, on
// every road a value takes: a generator's output against the caller's input, two
// generators of one round, two inputs of one partition; the replay reports it as the
// event-driven pass does. Equal values are no conflict.
TEST(GeneratePartialWitness, AValueUnlikeTheOneSetIsTheConflictError) {
  struct Case {
    const char* name;
    std::function<void(HandCircuit&)> build;
    std::initializer_list<std::pair<Target, uint64_t>> inputs;
    snark::iop::GeneratorSchedule schedule;  // what the replay runs
    std::string message;                     // empty: no error
  };
  const Case cases[] = {
      {"generator against input", [](HandCircuit& c) { c.add(OffsetGenerator{HandCircuit::v(0), {HandCircuit::v(1)}, 1}); },
       {{HandCircuit::v(0), 3}, {HandCircuit::v(1), 9}}, {{0}},
       "Target VirtualTarget { index: 1 } was set twice with different values: 9 != 4"},
      {"generator equal to input", [](HandCircuit& c) { c.add(OffsetGenerator{HandCircuit::v(0), {HandCircuit::v(1)}, 1}); },
       {{HandCircuit::v(0), 3}, {HandCircuit::v(1), 4}}, {{0}}, ""},
      {"two generators of one round",
       [](HandCircuit& c) {
         c.same_partition(HandCircuit::v(10), HandCircuit::v(11));
         c.add(SetGenerator{HandCircuit::v(10), F{5}});
         c.add(SetGenerator{HandCircuit::v(11), F{6}});
       },
       {}, {{0, 1}}, "Target VirtualTarget { index: 11 } was set twice with different values: 5 != 6"},
      {"two equal inputs of one partition", [](HandCircuit& c) { c.same_partition(HandCircuit::v(0), HandCircuit::v(2)); },
       {{HandCircuit::v(0), 3}, {HandCircuit::v(2), 3}}, {}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HandCircuit c;
    k.build(c);
    const PartialWitness inputs = inputs_of(k.inputs);
    auto recorded = c.record(inputs);
    EXPECT_EQ(recorded.ok() ? "" : recorded.error().message(), k.message);
    c.set_schedule(k.schedule);
    auto replayed = c.replay(inputs);
    EXPECT_EQ(replayed.ok() ? "" : replayed.error().message(), k.message);
  }
  // Two inputs of one partition with different values: which one is older is the map's
  // order, the error is not.
  HandCircuit c;
  c.same_partition(HandCircuit::v(0), HandCircuit::v(2));
  auto seeded = c.record(inputs_of({{HandCircuit::v(0), 3}, {HandCircuit::v(2), 4}}));
  ASSERT_FALSE(seeded.ok());
  EXPECT_NE(seeded.error().message().find("was set twice with different values"), std::string::npos);
}

TEST(GeneratePartialWitness, AGeneratorListedTwiceInARoundRunsOnce) {
  HandCircuit c;
  c.add(SetGenerator{HandCircuit::v(0), F{1}});  // 0
  c.add(SetGenerator{HandCircuit::v(1), F{2}});  // 1
  // 2 watches v0 and v1: both set in round 1, so it is queued twice for round 2.
  struct PairSum {
    Target a, b, out;
    std::string id() const { return "PairSum"; }
    std::string debug_text() const { return "PairSum"; }
    std::vector<Target> dependencies() const { return {a, b}; }
    platform::Status run_once(const PartitionWitness& w, GeneratedValues& o) const {
      return o.set_target(out, w.get_target(a) + w.get_target(b));
    }
    platform::Status serialize(snark::util::serialization::Write&, const snark::plonk::CommonCircuitData&) const {
      return platform::ok_status();
    }
  };
  c.add(PairSum{HandCircuit::v(0), HandCircuit::v(1), HandCircuit::v(2)});
  auto recorded = c.record(PartialWitness{});
  ASSERT_TRUE(recorded.ok());
  EXPECT_EQ(recorded->schedule, (snark::iop::GeneratorSchedule{{0, 1}, {2}}));
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(2)), F{3});
}

// The replay of a round in which many generators write one partition and generators rewrite
// partitions set in an earlier round, all with equal values; on 8 threads (plain threads
// under ThreadSanitizer) it must equal the recording pass exactly, and one writer of
// another value must be the conflict error on both roads.
TEST(GeneratePartialWitnessFast, RacingWritersGiveTheRecordedWitness) {
  ::setenv(platform::par::kThreadsEnv, "8", 1);  // read by the sanitizer build's own threads
  const platform::par::ThreadLimit limit(8);
  HandCircuit c;
  c.same_partition(HandCircuit::v(0), HandCircuit::v(1));
  // Round 1: 2000 writers; every tenth writes 100 into the partition of v0 and v1 (each in
  // a chunk of its own), the others 99 + j into a target of their own. Round 2 pushes 6000
  // values, enough to be applied in parallel.
  constexpr uint64_t kWriters = 2000, kRewriters = 2000;
  for (uint64_t j = 0; j < kWriters; ++j) {
    if (j % 10 == 0) {
      c.add(SetGenerator{HandCircuit::v(j % 20 == 0 ? 0 : 1), F{100}});
    } else {
      c.add(SetGenerator{HandCircuit::v(2 + j), F{99 + j}});
    }
  }
  // Round 2: watchers of v0 rewrite values of round 1 and v1 (equal values) and each sets a
  // new target.
  for (uint64_t j = 0; j < kRewriters; ++j) {
    c.add(OffsetGenerator{HandCircuit::v(0), {HandCircuit::v(3 + j), HandCircuit::v(3 + kWriters + j)}, j});
    c.add(OffsetGenerator{HandCircuit::v(0), {HandCircuit::v(1)}, 0});
  }
  auto recorded = c.record(PartialWitness{});
  ASSERT_TRUE(recorded.ok()) << recorded.error().message();
  ASSERT_EQ(recorded->schedule.size(), 2u);
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(1)), F{100});
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(3)), F{100});
  EXPECT_EQ(recorded->witness.get_target(HandCircuit::v(3 + kWriters + 5)), F{105});
  c.set_schedule(recorded->schedule);
  for (int repeat = 0; repeat < 10; ++repeat) {
    auto replayed = c.replay(PartialWitness{});
    ASSERT_TRUE(replayed.ok());
    ASSERT_EQ(replayed->values(), recorded->witness.values()) << "repeat " << repeat;
  }

  const uint32_t other = static_cast<uint32_t>(c.add(SetGenerator{HandCircuit::v(1), F{101}}));
  const std::string conflict = "Target VirtualTarget { index: 1 } was set twice with different values: 100 != 101";
  auto refused = c.record(PartialWitness{});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), conflict);
  snark::iop::GeneratorSchedule schedule = recorded->schedule;
  schedule[0].push_back(other);
  c.set_schedule(schedule);
  auto replayed = c.replay(PartialWitness{});
  ASSERT_FALSE(replayed.ok());
  EXPECT_EQ(replayed.error().message(), conflict);
}

TEST(GeneratePartialWitnessFast, AScheduleThatNoLongerFitsItsInputsFallsBackToTheEventDrivenPass) {
  HandCircuit c;
  c.add(OffsetGenerator{HandCircuit::v(0), {HandCircuit::v(1)}, 1});  // 0
  c.add(OffsetGenerator{HandCircuit::v(1), {HandCircuit::v(2)}, 1});  // 1
  c.add(OffsetGenerator{HandCircuit::v(5), {HandCircuit::v(0)}, 1});  // 2
  // Recorded with both inputs given: generator 2 runs in round 1 and its equal write of v0
  // changes nothing.
  auto recorded = c.record(inputs_of({{HandCircuit::v(0), 4}, {HandCircuit::v(5), 3}}));
  ASSERT_TRUE(recorded.ok());
  EXPECT_EQ(recorded->schedule, (snark::iop::GeneratorSchedule{{0, 2}, {1}}));
  c.set_schedule(recorded->schedule);

  // Only v5 given: v0 comes from generator 2, which the schedule ran beside generator 0.
  const PartialWitness other = inputs_of({{HandCircuit::v(5), 3}});
  auto fallback = c.replay(other);
  ASSERT_TRUE(fallback.ok());
  auto expected = c.record(other, false);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(fallback->values(), expected->witness.values());
  EXPECT_EQ(fallback->get_target(HandCircuit::v(2)), F{6});

  // Nothing given: the event-driven pass's error.
  auto failed = c.replay(PartialWitness{});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "3 generators weren't run");
}

// A generator that needs a value of its own round is not ready, on one thread and on
// eight, whether its block runs before or after the one that sets the value: the replay
// falls back and says so. Round 1 has 64 setters, the last of which the reader needs.
TEST(GeneratePartialWitnessFast, AValueOfTheSameRoundIsNotSeen) {
  ::setenv(platform::par::kThreadsEnv, "8", 1);
  HandCircuit c;
  constexpr uint32_t kSetters = 64;
  for (uint64_t j = 0; j < kSetters; ++j) c.add(SetGenerator{HandCircuit::v(j), F{j}});
  const size_t reader = c.add(OffsetGenerator{HandCircuit::v(kSetters - 1), {HandCircuit::v(100)}, 1});
  auto recorded = c.record(PartialWitness{});
  ASSERT_TRUE(recorded.ok());
  snark::iop::GeneratorSchedule schedule = recorded->schedule;
  ASSERT_EQ(schedule.size(), 2u);
  // The reader first, then beside the setters.
  schedule[0].insert(schedule[0].begin(), static_cast<uint32_t>(reader));
  schedule.pop_back();
  c.set_schedule(schedule);
  for (const size_t threads : {1, 8}) {
    const platform::par::ThreadLimit limit(threads);
    const lx_test::LogCapture log(platform::LogLevelFilter::kDebug);
    auto replayed = c.replay(PartialWitness{});
    ASSERT_TRUE(replayed.ok());
    EXPECT_EQ(replayed->values(), recorded->witness.values());
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"The recorded schedule does not fit the inputs (1 generators not "
                                                     "ready): running the event-driven pass"}))
        << threads << " threads";
  }
  schedule[0].erase(schedule[0].begin());
  schedule[0].push_back(static_cast<uint32_t>(reader));
  c.set_schedule(schedule);
  const lx_test::LogCapture log(platform::LogLevelFilter::kDebug);
  ASSERT_TRUE(c.replay(PartialWitness{}).ok());
  EXPECT_EQ(log.texts().size(), 1u) << "the reader last";
}

// A fatal stop inside a replayed round (here a schedule index past the generator list, in
// the middle of a round of many blocks) reaches the caller on eight threads; the other
// workers do not wait for the block that stopped.
TEST(GeneratePartialWitnessFast, AStopInARoundReachesTheCaller) {
  ::setenv(platform::par::kThreadsEnv, "8", 1);
  const platform::par::ThreadLimit limit(8);
  HandCircuit c;
  for (uint64_t j = 0; j < 256; ++j) c.add(SetGenerator{HandCircuit::v(j), F{j}});
  std::vector<uint32_t> round(256);
  std::iota(round.begin(), round.end(), 0u);
  round[130] = 9999;
  c.set_schedule({round, {0}});
  EXPECT_FATAL((void)c.replay(PartialWitness{}), "index out of bounds: the len is 256 but the index is 9999");
}

// Random wire values as a function of the target, so that two passes compare cell for cell.
F value_of_target(Target t) {
  return F{snark::iop::mix_words(t.first_word() * 2 + (t.is_wire() ? 1 : 0), t.second_word()) % F::ORDER};
}

// A recursion circuit (an inner proof verified inside a zero-knowledge outer circuit): its
// replay gives the event-driven pass's witness cell for cell, on one thread and on eight
// (plain threads under ThreadSanitizer), for the inner proof the schedule was recorded
// with and for another one, and again on the storage the previous witness left behind.
TEST(GeneratePartialWitnessFast, ARecursionCircuitReplaysToTheEventDrivenWitness) {
  ::setenv(platform::par::kThreadsEnv, "8", 1);
  snark::iop::set_random_value_source(&value_of_target);
  const lx_test::RecursionSizes sizes = lx_test::ci_recursion_sizes();
  lx_test::InnerProofCase inner = lx_test::make_inner_case(sizes.inner_config, sizes.inner_degree_bits, 1);
  const auto second = lx_test::prove_inner(inner.circuit, 2);
  lx_test::OuterCircuit outer = lx_test::build_outer_circuit(sizes.outer_config, inner.common());
  auto& prover = outer.data->prover_part;
  const auto& common = outer.data->common;
  const auto outer_inputs = [&](const auto& proof) {
    auto pw = outer.witness(proof, inner.verifier());
    EXPECT_TRUE(pw.ok());
    return pw.ok() ? std::move(pw).value() : PartialWitness{};
  };

  auto recorded = snark::iop::generate_partial_witness(outer_inputs(inner.proof), prover, common, true);
  ASSERT_TRUE(recorded.ok()) << recorded.error().message();
  prover.generator_schedule = recorded->schedule;
  ASSERT_GT(prover.generator_schedule.size(), 1u);
  const lx_test::LogCapture log;  // a replay that falls back says so
  using InnerProof = snark::plonk::ProofWithPublicInputs<lx_test::InnerConfig>;
  const InnerProof* const proofs[] = {&inner.proof, &second};
  for (const InnerProof* proof : proofs) {
    auto expected = snark::iop::generate_partial_witness(outer_inputs(*proof), prover, common, false);
    ASSERT_TRUE(expected.ok());
    const auto expected_values = expected->witness.values();
    for (const size_t threads : {1, 8, 8}) {
      const platform::par::ThreadLimit limit(threads);
      auto replayed = snark::iop::generate_partial_witness_fast(outer_inputs(*proof), prover, common);
      ASSERT_TRUE(replayed.ok());
      EXPECT_TRUE(replayed->values() == expected_values) << threads << " threads, proof " << (proof == &second ? 2 : 1);
    }
  }
  EXPECT_TRUE(log.texts().empty());
  snark::iop::set_random_value_source(nullptr);
}

}  // namespace
