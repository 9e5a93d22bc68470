/*
 * Checks the generators that fill in a witness, both the built-in ones and a hand-written one
 * behind the adapter. A generator reads values from a partition witness and pushes target and
 * value pairs into a separate buffer, which the tests inspect; the witness itself stays as the
 * test set it. The adapter adds the decision of when to run: its dependencies must hold values
 * first. Serialized forms are compared byte by byte. The random generator consults a process-wide
 * source that a test may install and then has to remove.
 */
#include "proof/snark/snark/iop/generator.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "proof/snark/snark/plonk/circuit_data.h"
#include "tests/support/circuit_config.h"

namespace {

using snark::iop::ConstantGenerator;
using snark::iop::CopyGenerator;
using snark::iop::F;
using snark::iop::GeneratedValues;
using snark::iop::PartitionWitness;
using snark::iop::RandomValueGenerator;
using snark::iop::SimpleGeneratorAdapter;
using snark::iop::Target;

// A witness over 2 rows of 3 wires and 4 virtual targets, every target its own partition.
struct SmallWitness {
  // Declared before the witness because members are initialized in declaration order and the
  // witness is constructed from this list.
  std::vector<size_t> representatives;
  PartitionWitness witness;
  SmallWitness() : representatives(make_identity()), witness(3, 2, representatives) {}
  static std::vector<size_t> make_identity() {
    // Ten slots: wires take 0 to 5 by row * 3 + column and virtual target v sits at 6 + v, so wire
    // (1, 2) is slot 5 and virtual target 3 is slot 9.
    std::vector<size_t> reps(3 * 2 + 4);
    std::iota(reps.begin(), reps.end(), 0);
    return reps;
  }
};

// c := a + b, failing when a holds zero.
struct SumGenerator {
  Target a, b, c;
  std::string id() const { return "SumGenerator"; }
  std::string debug_text() const { return "SumGenerator"; }
  std::vector<Target> dependencies() const { return {a, b}; }
  platform::Status run_once(const PartitionWitness& w, GeneratedValues& out) const {
    // Fails before anything is pushed, so a failed run leaves the output untouched.
    if (w.get_target(a).is_zero()) return platform::Error("zero");
    return out.set_target(c, w.get_target(a) + w.get_target(b));
  }
  platform::Status serialize(snark::util::serialization::Write& dst, const snark::plonk::CommonCircuitData&) const {
    // One recognizable byte: finding it alone in the output shows that the adapter adds no framing
    // of its own.
    dst.write_u8(42);
    return platform::ok_status();
  }
};

// Uses a new writer for each call, so the bytes belong to one generator. The check is an EXPECT
// because ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> serialized(const snark::iop::WitnessGenerator& g) {
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  snark::util::serialization::Write dst;
  EXPECT_TRUE(g.serialize(dst, common).ok());
  return dst.bytes();
}

TEST(SimpleGeneratorAdapter, RunsOnceEveryDependencyIsSetAndDropsRunErrors) {
  SmallWitness w;
  const Target a = Target::virtual_target(0), b = Target::wire(1, 2), c = Target::virtual_target(3);
  const SimpleGeneratorAdapter<SumGenerator> gen(SumGenerator{a, b, c});
  EXPECT_EQ(gen.id(), "SumGenerator");
  EXPECT_EQ(gen.watch_list(), (std::vector<Target>{a, b}));
  EXPECT_EQ(gen.debug_text(),
            "SimpleGeneratorAdapter { _phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField>, inner: "
            "SumGenerator }");
  EXPECT_EQ(serialized(gen), std::vector<uint8_t>{42});

  GeneratedValues out;
  EXPECT_FALSE(gen.run(w.witness, out));  // nothing set
  (void)w.witness.set_target_returning_rep(b, F{5});
  EXPECT_FALSE(gen.run(w.witness, out));  // a still missing
  (void)w.witness.set_target_returning_rep(a, F{0});
  // The result is false here just as for a missing dependency, so a caller cannot tell the two
  // cases apart by it.
  EXPECT_FALSE(gen.run(w.witness, out));  // run_once fails: the error is dropped
  EXPECT_TRUE(out.is_empty());

  // Partition a already holds 0 in the first witness and cannot take another value, so the
  // successful run needs a new one.
  SmallWitness fresh;
  (void)fresh.witness.set_target_returning_rep(a, F{2});
  (void)fresh.witness.set_target_returning_rep(b, F{5});
  EXPECT_TRUE(gen.run(fresh.witness, out));
  // The same buffer went through the three unsuccessful runs, so the single entry, 2 + 5 = 7,
  // comes from this run.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.target_values()[0], std::make_pair(c, F{7}));
}

TEST(BuiltInGenerators, IdsDependenciesRunsAndBytes) {
  SmallWitness w;
  (void)w.witness.set_target_returning_rep(Target::wire(1, 2), F{99});

  // The constant is given in non-canonical form, ORDER + 5; the debug text and the serialized
  // bytes below both show it reduced to 5.
  const ConstantGenerator constant{.row = 1, .constant_index = 1, .wire_index = 2, .constant = F{F::ORDER + 5}};
  const CopyGenerator copy{.src = Target::wire(1, 2), .dst = Target::virtual_target(3)};
  const RandomValueGenerator random{.target = Target::virtual_target(2)};
  EXPECT_EQ(constant.id(), "ConstantGenerator");
  EXPECT_EQ(copy.id(), "CopyGenerator");
  EXPECT_EQ(random.id(), "RandomValueGenerator");
  EXPECT_TRUE(constant.dependencies().empty());
  EXPECT_EQ(copy.dependencies(), std::vector<Target>{Target::wire(1, 2)});
  EXPECT_TRUE(random.dependencies().empty());
  EXPECT_EQ(constant.debug_text(), "ConstantGenerator { row: 1, constant_index: 1, wire_index: 2, constant: 5 }");
  EXPECT_EQ(copy.debug_text(),
            "CopyGenerator { src: Wire(Wire { row: 1, column: 2 }), dst: VirtualTarget { index: 3 } }");

  GeneratedValues out;
  // The constant goes to wire (1, 2), which holds 99 in the witness. It lands in the buffer only,
  // so the copy that follows still reads 99 and not 5.
  ASSERT_TRUE(constant.run_once(w.witness, out).ok());
  ASSERT_TRUE(copy.run_once(w.witness, out).ok());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.target_values()[0], std::make_pair(Target::wire(1, 2), F{5}));
  EXPECT_EQ(out.target_values()[1], std::make_pair(Target::virtual_target(3), F{99}));

  const SimpleGeneratorAdapter<ConstantGenerator> constant_gen(constant);
  // Row, constant index and wire index as 8-byte little-endian words, then the field element in
  // the same width.
  EXPECT_EQ(serialized(constant_gen),
            (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  //
                                  5, 0, 0, 0, 0, 0, 0, 0}));
  // Targets: tag 1, row, column for a wire; tag 0, index for a virtual target.
  EXPECT_EQ(serialized(SimpleGeneratorAdapter<CopyGenerator>(copy)),
            (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  //
                                  0, 3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(serialized(SimpleGeneratorAdapter<RandomValueGenerator>(random)),
            (std::vector<uint8_t>{0, 2, 0, 0, 0, 0, 0, 0, 0}));
}

// Distinguishes targets by both words; wire (0, 1) gives 0 * 1000 + 1 + 1 = 2.
F value_of_index(Target t) { return F{t.first_word() * 1000 + t.second_word() + 1}; }

TEST(RandomValueGenerator, DrawsCanonicalValuesOrFromAnInstalledSource) {
  SmallWitness w;
  const RandomValueGenerator random{.target = Target::wire(0, 1)};
  GeneratedValues out;
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(random.run_once(w.witness, out).ok());  // past two cache refills
  // Looks at the stored word without reducing it, so a value that is merely equivalent modulo
  // ORDER would not pass.
  for (const auto& [t, v] : out.target_values()) EXPECT_LT(v.to_noncanonical_u64(), F::ORDER);
  EXPECT_NE(out.target_values()[0].second, out.target_values()[1].second);

  snark::iop::set_random_value_source(&value_of_index);
  // Emptied so that entry 0 is the value drawn from the installed source.
  out.clear();
  ASSERT_TRUE(random.run_once(w.witness, out).ok());
  // The source outlives the test unless removed, and would then feed later tests in the same
  // process.
  snark::iop::set_random_value_source(nullptr);
  EXPECT_EQ(out.target_values()[0].second, F{2});
}

}  // namespace
