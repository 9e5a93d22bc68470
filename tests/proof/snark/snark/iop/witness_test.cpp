#include "proof/snark/snark/iop/witness.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

namespace {

using snark::iop::ExtensionTarget;
using snark::iop::F;
using snark::iop::FE;
using snark::iop::GeneratedValues;
using snark::iop::MatrixWitness;
using snark::iop::PartialWitness;
using snark::iop::PartitionWitness;
using snark::iop::Target;

constexpr uint64_t kP = F::ORDER;

TEST(PartialWitness, AConflictNamesTheTargetAndBothValuesAndKeepsTheNewer) {
  PartialWitness pw;
  const Target t = Target::virtual_target(3);
  ASSERT_TRUE(pw.set_target(t, F{5}).ok());
  EXPECT_TRUE(pw.set_target(t, F{5 + kP}).ok());  // the same canonical value
  const platform::Status conflict = pw.set_target(t, F{7});
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error().message(), "Target VirtualTarget { index: 3 } was set twice with different values: 5 != 7");
  EXPECT_EQ(pw.try_get_target(t), std::optional<F>(F{7}));

  const Target w = Target::wire(1, 2);
  ASSERT_TRUE(pw.set_target(w, F{kP + 1}).ok());
  EXPECT_EQ(pw.set_target(w, F{2}).error().message(),
            "Target Wire(Wire { row: 1, column: 2 }) was set twice with different values: 1 != 2");
}

TEST(PartialWitness, StructuredSettersStopAtTheFirstConflict) {
  PartialWitness pw;
  const ExtensionTarget et{{Target::virtual_target(0), Target::virtual_target(1)}};
  ASSERT_TRUE(pw.set_target(et[0], F{9}).ok());
  const platform::Status s = pw.set_extension_target(et, FE(F{8}, F{4}));
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(pw.try_get_target(et[1]).has_value());  // component 1 was not reached
}

snark::hash::HashOutTarget hash_target(uint64_t first) {
  snark::hash::HashOutTarget t;
  for (uint64_t i = 0; i < 4; ++i) t.elements[i] = Target::virtual_target(first + i);
  return t;
}

TEST(PartialWitness, CapsSetTheDigestsOfTheShorterList) {
  PartialWitness pw;
  const snark::hash::MerkleCapTarget cap_target{{hash_target(0), hash_target(4), hash_target(8), hash_target(12)}};
  const snark::hash::MerkleCap<snark::hash::PoseidonHash> cap{
      {snark::hash::HashOut{{F{1}, F{2}, F{3}, F{4}}}, snark::hash::HashOut{{F{5}, F{6}, F{7}, F{8}}}}};
  ASSERT_TRUE(pw.set_cap_target(cap_target, cap).ok());
  EXPECT_EQ(pw.size(), 8u);
  EXPECT_EQ(pw.try_get_target(Target::virtual_target(7)), std::optional<F>(F{8}));
  EXPECT_FALSE(pw.try_get_target(Target::virtual_target(8)).has_value());

  // A conflict in the second element stops the hash setter there.
  PartialWitness other;
  ASSERT_TRUE(other.set_target(Target::virtual_target(1), F{9}).ok());
  EXPECT_EQ(other.set_hash_target(hash_target(0), cap.digests[0]).error().message(),
            "Target VirtualTarget { index: 1 } was set twice with different values: 9 != 2");
  EXPECT_FALSE(other.try_get_target(Target::virtual_target(2)).has_value());
}

TEST(GeneratedValues, PushesInOrderWithoutChecks) {
  GeneratedValues out = GeneratedValues::empty();
  const Target t = Target::virtual_target(0);
  ASSERT_TRUE(out.set_target(t, F{1}).ok());
  ASSERT_TRUE(out.set_target(t, F{2}).ok());
  ASSERT_TRUE(out.set_extension_target({{Target::wire(0, 0), Target::wire(0, 1)}}, FE(F{3}, F{4})).ok());
  const std::vector<std::pair<Target, F>> expected = {
      {t, F{1}}, {t, F{2}}, {Target::wire(0, 0), F{3}}, {Target::wire(0, 1), F{4}}};
  EXPECT_EQ(out.target_values(), expected);
}

TEST(GeneratedValues, ExtensionWiresFillAtMostTwoColumnsOfTheRun) {
  struct Case {
    uint64_t begin, end;
    size_t pushed;
  };
  for (const Case c : {Case{4, 4, 0}, Case{4, 5, 1}, Case{4, 6, 2}, Case{4, 9, 2}, Case{6, 4, 0}}) {
    GeneratedValues out;
    out.set_ext_wires(2, c.begin, c.end, FE(F{10}, F{11}));
    ASSERT_EQ(out.size(), c.pushed) << c.begin << ".." << c.end;
    if (c.pushed > 0) {
      EXPECT_EQ(out.target_values()[0], std::make_pair(Target::wire(2, c.begin), F{10}));
    }
    if (c.pushed > 1) {
      EXPECT_EQ(out.target_values()[1], std::make_pair(Target::wire(2, c.begin + 1), F{11}));
    }
  }
}

// Two columns, two rows, two virtual targets: index = row·2 + column, virtual v at 4 + v.
// Wire (0, 1) and virtual target 1 share the representative 1; wire (1, 1) is alone.
struct SmallCircuit {
  std::vector<size_t> representatives = {0, 1, 2, 3, 4, 1};
  PartitionWitness witness{2, 2, representatives};
};

// A partition is set once: the same value again (also in another representation) is
// kept without a representative, another value is the conflict error and changes nothing.
TEST(PartitionWitness, SettingOneTargetSetsItsWholePartitionOnce) {
  SmallCircuit c;
  EXPECT_EQ(c.witness.set_target_returning_rep(Target::virtual_target(1), F{6}).value(), std::optional<size_t>(1));
  EXPECT_EQ(c.witness.get_target(Target::wire(0, 1)), F{6});
  EXPECT_EQ(c.witness.set_target_returning_rep(Target::wire(0, 1), F{F::ORDER + 6}).value(), std::nullopt);
  const auto conflict = c.witness.set_target_returning_rep(Target::wire(0, 1), F{99});
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error().message(),
            "Target Wire(Wire { row: 0, column: 1 }) was set twice with different values: 6 != 99");
  EXPECT_EQ(c.witness.get_target(Target::virtual_target(1)), F{6});
  EXPECT_TRUE(c.witness.contains(Target::wire(0, 1)));
  EXPECT_FALSE(c.witness.contains(Target::wire(1, 1)));
  ASSERT_TRUE(c.witness.set_target_returning_rep(Target::wire(0, 0), F{5}).value().has_value());
  EXPECT_EQ(c.witness.get_wires(0, 0, 2), (std::vector<F>{F{5}, F{6}}));
}

TEST(PartitionWitness, ReadsAndWritesOutsideTheMapsStop) {
  SmallCircuit c;
  EXPECT_FATAL(c.witness.get_target(Target::wire(1, 1)), "no value for Wire(Wire { row: 1, column: 1 })");
  EXPECT_FATAL(c.witness.get_target(Target::virtual_target(2)), "index out of bounds: the len is 6 but the index is 6");
  EXPECT_FATAL((void)c.witness.set_target_returning_rep(Target::virtual_target(9), F{1}),
               "index out of bounds: the len is 6 but the index is 13");
}

TEST(PartitionWitness, FullWitnessLeavesUnsetCellsZero) {
  SmallCircuit c;
  ASSERT_TRUE(c.witness.set_target_returning_rep(Target::virtual_target(1), F{6}).value().has_value());
  ASSERT_TRUE(c.witness.set_target_returning_rep(Target::wire(1, 0), F{8}).value().has_value());
  const MatrixWitness m = std::move(c.witness).full_witness();
  ASSERT_EQ(m.wire_values.size(), 2u);
  EXPECT_EQ(m.wire_values[0], (std::vector<F>{F{0}, F{8}}));
  EXPECT_EQ(m.wire_values[1], (std::vector<F>{F{6}, F{0}}));
}

// A replayed round's values stay unseen until it ends. A value that meets the one its
// partition holds (set before the round, or earlier by the same block) is kept when equal
// and a conflict otherwise; the values other blocks give one partition in the round are
// settled after it against the one stored, and the partition keeps that one.
TEST(PartitionWitness, ARoundsValuesAppearWhenItEndsAndOnlyEqualValuesMeet) {
  using Write = PartitionWitness::RoundWrite;
  SmallCircuit c;
  ASSERT_TRUE(c.witness.set_target_returning_rep(Target::virtual_target(1), F{6}).value().has_value());
  c.witness.begin_round(true);
  EXPECT_EQ(c.witness.set_in_round(1, F{6}, 0), Write::kKept);
  EXPECT_EQ(c.witness.set_in_round(1, F{9}, 0), Write::kConflict);
  EXPECT_EQ(c.witness.set_in_round(3, F{7}, 2), Write::kStored);
  EXPECT_FALSE(c.witness.contains(Target::wire(1, 1)));
  EXPECT_EQ(c.witness.set_in_round(3, F{7}, 2), Write::kRepeated);
  EXPECT_EQ(c.witness.set_in_round(3, F{8}, 2), Write::kConflict);
  EXPECT_EQ(c.witness.set_in_round(3, F{7}, 1), Write::kContested);
  EXPECT_EQ(c.witness.set_in_round(3, F{4}, 3), Write::kContested);
  EXPECT_EQ(c.witness.set_in_round(2, F{3}, 3), Write::kStored);
  c.witness.end_round();
  EXPECT_TRUE(c.witness.settle_contested(3, F{7}));
  EXPECT_FALSE(c.witness.settle_contested(3, F{4}));
  EXPECT_EQ(c.witness.get_target(Target::wire(1, 1)), F{7});
  EXPECT_EQ(c.witness.get_target(Target::wire(1, 0)), F{3});
  EXPECT_EQ(c.witness.get_target(Target::wire(0, 1)), F{6});
  // The next round sees them and cannot change them.
  c.witness.begin_round(false);
  EXPECT_EQ(c.witness.set_in_round(3, F{7}, 0), Write::kKept);
  EXPECT_EQ(c.witness.set_in_round(3, F{1}, 0), Write::kConflict);
  c.witness.end_round();
  EXPECT_EQ(c.witness.get_target(Target::wire(1, 1)), F{7});
}

// Witnesses of one circuit take their storage from its cache: one on kept storage starts
// empty (nothing the last witness set, in a round or not, shows through), and two alive at
// once do not share.
TEST(PartitionWitness, KeptStorageStartsEmptyAndLiveWitnessesDoNotShare) {
  const std::vector<size_t> representatives = {0, 1, 2, 3, 4, 1};
  const snark::iop::WitnessStorageCache cache;
  const std::vector<std::optional<F>> empty(representatives.size());
  {
    PartitionWitness first(2, 2, representatives, cache);
    ASSERT_TRUE(first.set_target_returning_rep(Target::virtual_target(1), F{6}).value().has_value());
    first.begin_round(false);
    ASSERT_EQ(first.set_in_round(3, F{7}, 0), PartitionWitness::RoundWrite::kStored);
    first.end_round();
  }
  PartitionWitness second(2, 2, representatives, cache);
  EXPECT_EQ(second.values(), empty);
  PartitionWitness third(2, 2, representatives, cache);
  ASSERT_TRUE(second.set_target_returning_rep(Target::wire(0, 0), F{1}).value().has_value());
  ASSERT_TRUE(third.set_target_returning_rep(Target::wire(0, 0), F{2}).value().has_value());
  EXPECT_EQ(second.get_target(Target::wire(0, 0)), F{1});
  EXPECT_EQ(third.get_target(Target::wire(0, 0)), F{2});
  (void)std::move(second).full_witness();  // hands its storage back
  const PartitionWitness fourth(2, 2, representatives, cache);
  EXPECT_EQ(fourth.values(), empty);
}

TEST(MatrixWitness, GetWireTestsTheColumnFirst) {
  MatrixWitness m;
  m.wire_values = {{F{1}, F{2}, F{3}, F{4}}, {F{5}, F{6}, F{7}, F{8}}};
  EXPECT_EQ(m.get_wire(3, 0), F{4});
  EXPECT_FATAL(m.get_wire(10, 2), "index out of bounds: the len is 2 but the index is 2");
  EXPECT_FATAL(m.get_wire(4, 1), "index out of bounds: the len is 4 but the index is 4");
}

}  // namespace
