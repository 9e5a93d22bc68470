// The rejection table of common circuit data that no build produces: each case breaks one
// guarantee of a built circuit's data; the check names it, and the data written to bytes
// reads back as IoError. Then the refusals that only bytes can carry (a lookup gate's
// table index past the tables, a verifier cap unlike the configuration's).
#include "proof/snark/snark/plonk/common_data_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proof/snark/snark/gates/gate_serialization.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/gates/lookup.h"
#include "proof/snark/snark/plonk/circuit_build.h"
#include "proof/snark/snark/util/serialization.h"
#include "tests/support/byte_forms.h"
#include "tests/support/circuit_config.h"
#include "tests/support/every_gate.h"

namespace {

using snark::gates::GateKind;
using snark::gates::GateRef;
using snark::gates::make_gate;
using snark::plonk::Blake3GoldilocksConfig;
using snark::plonk::CommonCircuitData;
using snark::util::serialization::Buffer;
using snark::util::serialization::check_built_shape;
using snark::util::serialization::Write;
using snark::util::serialization::gate_serialization::DefaultGateSerializer;

// Used for both writing and reading, so a refusal on reading comes from the data and not from a
// gate type that one side does not know.
const DefaultGateSerializer kGates;

// A zero-knowledge circuit of every gate type and a table, built once.
const snark::plonk::CircuitData<Blake3GoldilocksConfig>& built() {
  // Built on the first call and then shared by all the tests of the process. It is handed out as
  // const, and a test that wants to break something changes its own copy, so the order of the
  // tests does not matter.
  static const auto data = std::make_unique<snark::plonk::CircuitData<Blake3GoldilocksConfig>>(
      snark::plonk::build_with_options<Blake3GoldilocksConfig>(
          lx_test::every_gate_builder(lx_test::small_test_config(true), true), true));
  return *data;
}

// The position of the first gate of `kind` in the common data's list.
size_t position_of(const CommonCircuitData& common, GateKind kind) {
  // The first match wins. If there is none, the failure is recorded without stopping the caller
  // and 0 is returned, so the test fails even though it goes on.
  for (size_t g = 0; g < common.gates.size(); ++g) {
    if (common.gates[g]->as_any() == kind) return g;
  }
  ADD_FAILURE() << "no gate of that kind";
  return 0;
}

// The gate changes in place: the list keeps its length and order, so the selector indices and
// groups still fit and the new gate's own properties are what the check meets.
void replace_gate(CommonCircuitData& c, GateKind kind, GateRef gate) { c.gates[position_of(c, kind)] = std::move(gate); }

// The cast relies on position_of having matched the kind. Callers read slots, hash and row from
// the result while building the replacement, which is complete before replace_gate overwrites the
// list entry.
const snark::gates::LookupTableGate& table_gate(const CommonCircuitData& c) {
  return static_cast<const snark::gates::LookupTableGate&>(*c.gates[position_of(c, GateKind::kLookupTable)]);
}

const snark::gates::LookupGate& lookup_gate(const CommonCircuitData& c) {
  return static_cast<const snark::gates::LookupGate&>(*c.gates[position_of(c, GateKind::kLookup)]);
}

// Applies one change to both copies of the FRI configuration. Changing one alone gives the refusal
// for FRI parameters of another configuration, as the case that raises only
// fri_params.config.rate_bits shows, and would hide the rule under test.
void set_fri(CommonCircuitData& c, const std::function<void(snark::fri::FriConfig&)>& change) {
  change(c.config.fri_config);
  change(c.fri_params.config);
}

// The baseline for the refusals below: since the unchanged data passes, each refusal is due to the
// change its case makes. The gate count catches a builder that stops covering a gate type.
TEST(CommonDataChecks, BuiltDataPasses) {
  EXPECT_TRUE(check_built_shape(built().common).ok());
  EXPECT_EQ(built().common.gates.size(), 16u);
}

// Each case must break its rule without tripping a different one first, because the whole message
// is compared. That is why some cases change several fields together, such as both quotient degree
// factors.
TEST(CommonDataChecks, DataNoBuildProducesIsRefused) {
  struct Case {
    const char* what;
    // Edits a private copy of the built data in place.
    std::function<void(CommonCircuitData&)> change;
    // The message without the prefix that all of them share, which is added when comparing.
    std::string message;
  };
  const std::string base = "common circuit data ";
  const Case cases[] = {
      {"too many wires", [](CommonCircuitData& c) { c.config.num_wires = (uint64_t{1} << 16) + 1; },
       "has more than 2^16 wires"},
      {"too many constant columns", [](CommonCircuitData& c) { c.config.num_constants = uint64_t{1} << 40; },
       "has more than 2^16 constant columns"},
      {"more routed wires than wires", [](CommonCircuitData& c) { c.config.num_routed_wires = c.config.num_wires + 1; },
       "routes more wires than it has"},
      {"a quotient degree factor of 0",
       [](CommonCircuitData& c) { c.config.max_quotient_degree_factor = c.quotient_degree_factor = 0; },
       "has a quotient degree factor of 0"},
      {"a quotient degree factor unlike the configuration's", [](CommonCircuitData& c) { c.quotient_degree_factor = 4; },
       "has a quotient degree factor other than its configuration's"},
      {"FRI parameters of another configuration", [](CommonCircuitData& c) { c.fri_params.config.rate_bits += 1; },
       "has FRI parameters of another FRI configuration"},
      {"hiding without zero knowledge", [](CommonCircuitData& c) { c.fri_params.hiding = false; },
       "hides unlike its zero_knowledge"},
      {"33 degree bits", [](CommonCircuitData& c) { c.fri_params.degree_bits = 33; }, "has more than 2^32 rows"},
      {"an extension beyond 2^32 points", [](CommonCircuitData& c) { set_fri(c, [](auto& f) { f.rate_bits = 40; }); },
       "extends beyond the field's 2^32 roots of unity"},
      {"a rate that wraps past 64 bits",
       [](CommonCircuitData& c) { set_fri(c, [](auto& f) { f.rate_bits = ~uint64_t{0}; }); },
       "extends beyond the field's 2^32 roots of unity"},
      {"a quotient degree beyond 2^32 points",
       [](CommonCircuitData& c) { c.config.max_quotient_degree_factor = c.quotient_degree_factor = uint64_t{1} << 30; },
       "has a quotient degree beyond the field's 2^32 roots of unity"},
      {"arities folding past the degree",
       [](CommonCircuitData& c) { c.fri_params.reduction_arity_bits = {c.fri_params.degree_bits + 1}; },
       "folds more than degree_bits"},
      {"a 64-bit arity", [](CommonCircuitData& c) { c.fri_params.reduction_arity_bits = {1, 64}; },
       "folds more than degree_bits"},
      {"a cap above the folded extension", [](CommonCircuitData& c) { set_fri(c, [](auto& f) { f.cap_height = 30; }); },
       "has arity bits and cap height beyond its extension"},
      {"no zero-knowledge chunk degree",
       [](CommonCircuitData& c) { set_fri(c, [](auto& f) { f.num_query_rounds = uint64_t{1} << 62; }); },
       "leaves no zero-knowledge quotient chunk degree"},
      {"a k_is short of the routed wires", [](CommonCircuitData& c) { c.k_is.pop_back(); },
       "has k_is unlike its routed wires"},
      {"an empty table", [](CommonCircuitData& c) { c.luts.push_back(std::make_shared<const std::vector<snark::gates::LookupEntry>>()); },
       "has an empty lookup table"},
      {"no gates", [](CommonCircuitData& c) { c.gates.clear(); }, "has no gates"},
      {"a gate wider than the wires",
       [](CommonCircuitData& c) { replace_gate(c, GateKind::kArithmetic, make_gate<snark::gates::ArithmeticGate>(40)); },
       "has a gate wider than num_wires: ArithmeticGate { num_ops: 40 }"},
      {"a gate whose wire count would wrap to 0",
       [](CommonCircuitData& c) {
         // At 4 wires an operation, 2^62 operations need 2^64 wires, which is 0 in 64 bits and
         // would look narrower than any circuit. The size must be refused before the product is
         // taken, hence "sized beyond" here and "wider than" for 40 operations.
         replace_gate(c, GateKind::kArithmetic, make_gate<snark::gates::ArithmeticGate>(uint64_t{1} << 62));
       },
       "has a gate sized beyond num_wires: ArithmeticGate { num_ops: 4611686018427387904 }"},
      {"a gate with more constants than the configuration",
       [](CommonCircuitData& c) { replace_gate(c, GateKind::kConstant, make_gate<snark::gates::ConstantGate>(3)); },
       "has a gate with more constants than num_constants: ConstantGate { num_consts: 3 }"},
      {"an exponentiation gate without bits",
       [](CommonCircuitData& c) {
         // A size of 0 passes every upper bound, so it needs a refusal of its own.
         replace_gate(c, GateKind::kExponentiation, make_gate<snark::gates::ExponentiationGate>(0));
       },
       "has an exponentiation gate without bits"},
      {"a random-access gate of 33 bits",
       [](CommonCircuitData& c) {
         // With 0 copies the gate takes no wires for its lists, so the bound on the bits
         // themselves has to refuse it and not the wire count.
         replace_gate(c, GateKind::kRandomAccess, make_gate<snark::gates::RandomAccessGate>(33, 0, 0));
       },
       "has a random-access gate of more than 32 bits"},
      {"random-access copies whose wire count would wrap",
       [](CommonCircuitData& c) {
         // 32 bits is the largest size the bit bound lets through. Lists of 2^32 entries times
         // 2^32 copies make 2^64, which wraps to 0, so the number of copies must be bounded before
         // multiplying.
         replace_gate(c, GateKind::kRandomAccess,
                      make_gate<snark::gates::RandomAccessGate>(32, uint64_t{1} << 32, 0));
       },
       "has a gate sized beyond num_wires: " +
           snark::gates::RandomAccessGate(32, uint64_t{1} << 32, 0).id()},
      {"table rows past the circuit's rows",
       [](CommonCircuitData& c) {
         // Rows run from 0 to degree() - 1, so degree() is the first row outside. The table, slots
         // and hash come from the circuit's own table and configuration and stay right, which
         // leaves the row as the one fault.
         replace_gate(c, GateKind::kLookupTable,
                      make_gate<snark::gates::LookupTableGate>(snark::gates::LookupTableGate::new_from_table(
                          c.config, c.luts[0], c.degree())));
       },
       "has a lookup table gate whose rows start past the circuit's rows"},
      // The lookup gates' fields a build derives from the wires, the table and the rows.
      {"a table gate of more slots than the routed wires hold",
       [](CommonCircuitData& c) {
         const auto& t = table_gate(c);
         // Only the slot count moves; the table, its hash and the row are carried over. The lookup
         // gate's case below takes one slot away instead, so between them the cases cover a count
         // that is too high and one that is too low.
         replace_gate(c, GateKind::kLookupTable,
                      make_gate<snark::gates::LookupTableGate>(t.lut(), t.num_slots() + 4, t.hash(), t.last_lut_row()));
       },
       "has a lookup table gate of other slots than its routed wires hold"},
      {"a table gate hashing another table",
       [](CommonCircuitData& c) {
         const auto& t = table_gate(c);
         snark::gates::LutHash hash = t.hash();
         // One flipped bit in byte 0 is enough to part the hash from the table the gate still
         // holds.
         hash[0] ^= 1;
         replace_gate(c, GateKind::kLookupTable,
                      make_gate<snark::gates::LookupTableGate>(t.lut(), t.num_slots(), hash, t.last_lut_row()));
       },
       "has a lookup table gate whose hash is not its table's"},
      {"table rows ending past the circuit's rows",
       [](CommonCircuitData& c) {
         // A table of two rows whose lower row is the circuit's last.
         const uint64_t slots = table_gate(c).num_slots();
         // One entry more than a row holds forces a second row: with 10 slots, 11 entries fill one
         // row and start another. The first row is then still inside the circuit and the second is
         // not, unlike the case above whose rows start outside.
         const auto table = std::make_shared<const std::vector<snark::gates::LookupEntry>>(
             lx_test::linear_entries(static_cast<uint16_t>(slots + 1)));
         const auto hash = snark::gates::lut_hash(*table);
         // The circuit's table list, the lookup gate and the table gate all move to the new table
         // and its hash. If one kept the old table, a mismatch between them could be refused
         // before the rows are looked at.
         c.luts[0] = table;
         replace_gate(c, GateKind::kLookup, make_gate<snark::gates::LookupGate>(table, lookup_gate(c).num_slots(), hash));
         replace_gate(c, GateKind::kLookupTable,
                      make_gate<snark::gates::LookupTableGate>(table, slots, hash, c.degree() - 1));
       },
       "has a lookup table gate whose rows end past the circuit's rows"},
      {"a lookup gate of fewer slots than the routed wires hold",
       [](CommonCircuitData& c) {
         const auto& g = lookup_gate(c);
         replace_gate(c, GateKind::kLookup, make_gate<snark::gates::LookupGate>(g.lut(), g.num_slots() - 1, g.hash()));
       },
       "has a lookup gate of other slots than its routed wires hold"},
      {"a lookup gate hashing another table",
       [](CommonCircuitData& c) {
         const auto& g = lookup_gate(c);
         snark::gates::LutHash hash = g.hash();
         // The highest bit of byte 31, where the table gate's case flips the lowest bit of byte 0,
         // so the two cases touch different ends of the hash.
         hash[31] ^= 0x80;
         replace_gate(c, GateKind::kLookup, make_gate<snark::gates::LookupGate>(g.lut(), g.num_slots(), hash));
       },
       "has a lookup gate whose hash is not its table's"},
      {"a selector index per gate", [](CommonCircuitData& c) { c.selectors_info.selector_indices.pop_back(); },
       "has a selector index count unlike its gates"},
      {"a gap before the first group", [](CommonCircuitData& c) { c.selectors_info.groups[0].start = 1; },
       "has selector groups that do not cover the gates in order"},
      {"groups short of the gates", [](CommonCircuitData& c) { c.selectors_info.groups.back().end -= 1; },
       "has selector groups that do not cover the gates in order"},
      {"a group index past the groups", [](CommonCircuitData& c) { c.selectors_info.selector_indices[0] = 99; },
       "has a gate outside its selector group"},
      {"lookup tables with a quotient degree factor of 1",
       [](CommonCircuitData& c) { c.config.max_quotient_degree_factor = c.quotient_degree_factor = 1; },
       "has lookup tables that no lookup row can hold"},
      {"a constraint count", [](CommonCircuitData& c) { c.num_gate_constraints += 1; },
       "has a constraint count unlike its gates'"},
      {"a partial-product count", [](CommonCircuitData& c) { c.num_partial_products += 1; },
       "has a partial-product count unlike its configuration's"},
      {"a lookup polynomial count", [](CommonCircuitData& c) { c.num_lookup_polys = 0; },
       "has a lookup polynomial count unlike its tables'"},
      {"a lookup selector count", [](CommonCircuitData& c) { c.num_lookup_selectors += 1; },
       "has a lookup selector count unlike its tables'"},
      {"a constant column count", [](CommonCircuitData& c) { c.num_constants -= 1; },
       "has a constant column count unlike its selectors' and gates'"},
      {"challenges whose oracle would wrap", [](CommonCircuitData& c) { c.config.num_challenges = uint64_t{1} << 63; },
       "opens more polynomials than 64 bits count"},
      // Counts that size the targets of a circuit verifying the proof (one flipped bit makes
      // 2 challenges 2 + 2^22).
      {"more security than the extension field holds", [](CommonCircuitData& c) { c.config.security_bits = 129; },
       "asks for more than 128 bits of security"},
      {"challenges beyond the security", [](CommonCircuitData& c) { c.config.num_challenges = 2 + (uint64_t{1} << 22); },
       "has more challenges than its security needs"},
      {"public inputs beyond any proof", [](CommonCircuitData& c) { c.num_public_inputs = uint64_t{1} << 40; },
       "sizes proofs of more than 2^22 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that no change carries over to the next one.
    CommonCircuitData common = built().common;
    c.change(common);
    const platform::Status status = check_built_shape(common);
    ASSERT_FALSE(status.ok());
    // The direct check gives the full reason, compared word for word so that a refusal for some
    // other rule does not count.
    EXPECT_EQ(status.error().message(), base + c.message);

    Write out;
    // Writing does not refuse the broken data, so the same fault reaches the reader, which must
    // refuse it too. The reader reports a plain IoError without the reason.
    ASSERT_TRUE(out.write_common_circuit_data(common, kGates).ok());
    Buffer in(out.bytes());
    const auto read = in.read_common_circuit_data(kGates);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "IoError");
  }
}

// Each gate type bounds its own size parameters before its counts are taken: a parameter
// beyond num_wires is refused by name, whether the counts it sizes would wrap (to 0 or to
// a small value) or only exceed the wires. A type whose check went missing would pass or
// be refused as merely wider.
TEST(CommonDataChecks, EverySizedGateTypeBoundsItsParameters) {
  namespace g = snark::gates;
  const CommonCircuitData& common = built().common;
  const uint64_t huge = uint64_t{1} << 62;
  const uint64_t over = common.config.num_wires + 1;
  // The hash matches the table, so the two lookup gates below are wrong in their slot count alone.
  const g::LutHash hash = g::lut_hash(*common.luts[0]);
  // The sizes are picked to wrap in different ways: 2^62 becomes 0 when multiplied by 4, 2^63 when
  // doubled, and 2^64 - 1 when 1 is added. The value one above num_wires wraps nothing and tests
  // the plain bound.
  const GateRef gates[] = {
      make_gate<g::ArithmeticExtensionGate>(huge),
      make_gate<g::MulExtensionGate>(huge),
      make_gate<g::BaseSumGate>(~uint64_t{0}),
      make_gate<g::ConstantGate>(over),
      make_gate<g::ExponentiationGate>(uint64_t{1} << 63),
      make_gate<g::ReducingGate>(huge),
      make_gate<g::ReducingExtensionGate>(huge),
      make_gate<g::LookupGate>(common.luts[0], huge, hash),
      make_gate<g::LookupTableGate>(common.luts[0], huge, hash, 0),
      make_gate<g::RandomAccessGate>(1, 0, over),
  };
  for (const GateRef& gate : gates) {
    SCOPED_TRACE(gate->id());
    // Called on the gate alone, without placing it in the common data, so no check on the list,
    // the selectors or the counts can answer in its stead.
    const platform::Status status =
        snark::util::serialization::check_gate_fits(*gate, common.config, common.degree_bits());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "common circuit data has a gate sized beyond num_wires: " + gate->id());
  }
}

// Serializes the data and expects that to succeed; a failure is recorded but the bytes are still
// returned.
std::vector<uint8_t> written(const CommonCircuitData& common) {
  Write out;
  EXPECT_TRUE(out.write_common_circuit_data(common, kGates).ok());
  return out.take();
}

TEST(CommonDataChecks, ALookupGatesTableIndexPastTheTables) {
  const CommonCircuitData& common = built().common;
  std::vector<uint8_t> bytes = written(common);
  // The gate is written alone to learn its exact bytes, which are then searched for in the whole
  // record. This finds the gate without knowing the layout of the fields before it.
  Write gate;
  ASSERT_TRUE(kGates.write_gate(gate, common.gates[position_of(common, GateKind::kLookup)], common).ok());
  const auto at = std::search(bytes.begin(), bytes.end(), gate.bytes().begin(), gate.bytes().end());
  // Without a match the write below would land past the end of the buffer, so the test has to stop
  // here.
  ASSERT_NE(at, bytes.end());
  *(at + 4 + 8) = 1;  // the table index after the tag and num_slots: past the one table
  Buffer in(bytes);
  EXPECT_FALSE(in.read_common_circuit_data(kGates).ok());
}

TEST(CommonDataChecks, AVerifierCapUnlikeTheConfiguration) {
  // verifier_data() returns a copy, so the shared circuit keeps its own cap.
  auto verifier = built().verifier_data();
  auto& digests = verifier.verifier_part.fixed_columns_cap.digests;
  digests.insert(digests.end(), digests.begin(), digests.end());
  // Writing succeeds with the changed cap, which leaves the refusal to from_bytes.
  const auto bytes = verifier.to_bytes(kGates);
  ASSERT_TRUE(bytes.ok());
  EXPECT_FALSE((snark::plonk::VerifierCircuitData<Blake3GoldilocksConfig>::from_bytes(*bytes, kGates).ok()));
}

}  // namespace
