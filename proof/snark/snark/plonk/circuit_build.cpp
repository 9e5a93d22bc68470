/*
 * Turns a filled CircuitBuilder into the prover, verifier and common data of a circuit. First the
 * helpers append rows, connections and generators to the builder, ending with the padding that
 * fixes the row count at a power of two. Then the builder's state is taken out, and selectors,
 * constants, sigma polynomials, the commitment, the generators and the digest are derived from it.
 * The forest that comes with the sigma polynomials links the two halves of the prover data: its
 * parents key the generator watchers and become the representatives that a PartitionWitness
 * indexes. Rows added after the padding would break the degree that everything later relies on.
 */
#include "proof/snark/snark/plonk/circuit_build.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/log.h"
#include "proof/snark/field/cosets.h"
#include "proof/snark/field/fft.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/gadgets/lookup.h"
#include "proof/snark/snark/gates/constant.h"
#include "proof/snark/snark/gates/noop.h"
#include "proof/snark/snark/gates/public_input.h"
#include "proof/snark/snark/gates/selectors.h"
#include "proof/snark/snark/hash/hashing_circuit.h"
#include "proof/snark/snark/plonk/permutation_argument.h"
#include "proof/snark/snark/util/partial_products.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/snark/util/transpose.h"
#include "proof/snark/util/logarithms.h"

namespace snark::plonk {
namespace {

using snark_field::PolynomialValues;
using Columns = std::vector<PolynomialValues<F>>;

constexpr const char* kPreprocessTiming = "preprocess";
constexpr const char* kSigmaTiming = "generate sigma polynomials";
constexpr const char* kArityTooLarge = "FRI total reduction arity is too large.";
constexpr const char* kNoGates = "No gates?";
constexpr const char* kExpectedDataMismatch =
    "The expected circuit data passed to cyclic recursion method did not match the actual circuit";
constexpr const char* kFailedToBuild = "Failed to build circuit";
// Blinding rows per FRI query round, and the extra ones, of zero-knowledge circuits.
constexpr uint64_t kBlindingRowsPerQuery = 8;
constexpr uint64_t kBlindingRowsExtra = 8;
// The largest row count a circuit may pad to: the base field's two-adicity.
constexpr uint64_t kMaxDegreeBits = snark_field::GoldilocksField::TWO_ADICITY;

// Steps 2 and 3: the public inputs hashed into wires 0..3 of a public-input row, random
// values on the rest of that row.
void add_public_input_row(CircuitBuilder& builder) {
  // Held as a copy, because the builder itself is passed along with the list to the hash call.
  const std::vector<Target> public_inputs = builder.state().public_inputs;
  const std::vector<Target> hash = hash::hash_n_to_m_no_pad(builder, public_inputs);
  const uint64_t row = builder.add_gate(gates::PublicInputGate(), {});
  // These connections tie the row to the hash computed in the circuit, so the hash must have at
  // least kHashWires elements.
  for (uint64_t k = 0; k < gates::PublicInputGate::kHashWires; ++k) builder.connect(hash[k], Target::wire(row, k));
  for (uint64_t k = gates::PublicInputGate::kHashWires; k < builder.config().num_wires; ++k) {
    builder.add_simple_generator(iop::RandomValueGenerator{Target::wire(row, k)});
  }
}

// Steps 5 and 6: enough constant rows for every constant, each value (ascending) on a slot.
void place_constants(CircuitBuilder& builder) {
  const uint64_t num_constants = builder.config().num_constants;
  if (num_constants == 0 && !builder.state().constant_targets.empty()) {
    // A constant row without constants adds no slot: the loop below would never end.
    platform::fatal("a circuit with constants needs constant columns, but its CircuitConfig has num_constants 0");
  }
  const gates::GateRef constant_gate = gates::make_gate<gates::ConstantGate>(num_constants);
  // Relies on add_gate registering the new row's slots in constant_generators, which is how the
  // loop makes progress. Starting without slots, 5 constants at 2 per row take 3 rows and leave
  // one slot over.
  while (builder.state().constant_generators.size() < builder.state().constant_targets.size()) {
    builder.add_gate(constant_gate, {});
  }
  // Sorting by canonical value makes the slot assignment independent of the order in which the
  // container yields distinct constants: 7, 0 and 3 land on slots 0, 1 and 2 as 0, 3, 7. A
  // different assignment would change the constant columns, and with them the commitment and the
  // digest.
  std::vector<std::pair<F, Target>> values(builder.state().constant_targets.begin(),
                                           builder.state().constant_targets.end());
  std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    return a.first.to_canonical_u64() < b.first.to_canonical_u64();
  });
  // Copied before the loop, which goes on changing the builder.
  const std::vector<iop::ConstantGenerator> slots = builder.state().constant_generators;
  for (size_t i = 0; i < values.size() && i < slots.size(); ++i) {
    const auto& [value, target] = values[i];
    const iop::ConstantGenerator& slot = slots[i];
    // Three things must agree for one slot: the row constant that ends up in the constant columns,
    // the connection from the slot's wire to the target that stands for the constant, and a
    // generator that carries the value to that wire. The rows above were added with an empty
    // constant list, so this is where their constants get values.
    builder.set_row_constant(slot.row, slot.constant_index, value);
    builder.connect(Target::wire(slot.row, slot.wire_index), target);
    builder.add_simple_generator(iop::ConstantGenerator{slot.row, slot.constant_index, slot.wire_index, value});
  }
}

// Step 7.3: the zero-knowledge row count, doubled until the quotient's blinding fits;
// a reduction strategy without arities never fits, so the search stops at 2^32 rows.
uint64_t zero_knowledge_rows(const CircuitConfig& config, uint64_t n) {
  const fri::FriConfig& fri = config.fri_config;
  while (true) {
    // Needs a power of two: the caller passes one, and doubling keeps it so.
    const uint64_t degree_bits = snark_util::log2_strict(n);
    if (degree_bits > kMaxDegreeBits) {
      platform::fatal("zero-knowledge padding found no row count up to 2^" + std::to_string(kMaxDegreeBits) +
                      " for " + to_string(config));
    }
    // Computed anew for each candidate, as the reduction arities may change with the degree.
    const fri::FriParams params = fri.fri_params(degree_bits, true);
    uint64_t arities = 0, spread = 0;
    for (const uint64_t a : params.reduction_arity_bits) {
      arities += a;
      // An arity of 2^a adds 2^a - 1 to the spread, so arity bits {4, 4} give arities 8 and spread
      // 30.
      spread += (uint64_t{1} << a) - 1;
    }
    // Shifting a 64-bit value by 64 or more is undefined, so that case is set to 0 directly.
    const uint64_t reduced = arities >= 64 ? 0 : n >> arities;
    // With arity bits {4, 4} and 28 query rounds, n = 4096 needs 8 * (16 + 30 * 28) + 8 = 6856
    // rows and is too small. If the arities stay the same, n = 8192 needs 8 * (32 + 840) + 8 =
    // 6984 and is returned.
    if (n >= kBlindingRowsPerQuery * (reduced + spread * fri.num_query_rounds) + kBlindingRowsExtra) return n;
    n *= 2;
  }
}

// Step 7: blinding rows in zero-knowledge mode, then NoopGate rows up to a power of two.
void blind_and_pad(CircuitBuilder& builder) {
  const CircuitConfig& config = builder.config();
  const gates::GateRef noop = gates::make_gate<gates::NoopGate>();
  if (config.zero_knowledge) {
    // 28 query rounds give 8 * 28 + 8 = 232 terms. The first loop below adds one row per term and
    // the second adds two, 696 rows together, all counted before the padding size is chosen.
    const uint64_t blinding = kBlindingRowsPerQuery * config.fri_config.num_query_rounds + kBlindingRowsExtra;
    if (platform::log_enabled(platform::LogLevel::kDebug)) {
      platform::log_message(platform::LogLevel::kDebug, kCircuitBuilderLogTarget,
                            "Adding " + std::to_string(blinding) +
                                " blinding terms for witness polynomials || Original len: " +
                                std::to_string(builder.num_gates()));
    }
    // Single rows, with a random value on every wire, routed or not.
    for (uint64_t b = 0; b < blinding; ++b) {
      const uint64_t row = builder.add_gate(noop, {});
      for (uint64_t k = 0; k < config.num_wires; ++k) {
        builder.add_simple_generator(iop::RandomValueGenerator{Target::wire(row, k)});
      }
    }
    // Paired rows: the first gets random values on its routed wires and a copy generator repeats
    // them in the second, so both rows hold equal values column by column. Wires from
    // num_routed_wires on get no generator here.
    for (uint64_t b = 0; b < blinding; ++b) {
      const uint64_t first = builder.add_gate(noop, {});
      const uint64_t second = builder.add_gate(noop, {});
      for (uint64_t k = 0; k < config.num_routed_wires; ++k) {
        builder.add_simple_generator(iop::RandomValueGenerator{Target::wire(first, k)});
        builder.add_simple_generator(iop::CopyGenerator{Target::wire(first, k), Target::wire(second, k)});
      }
    }
  }
  // The smallest power of two that holds the rows so far, so 700 rows give 1024. Zero-knowledge
  // mode can raise it further but not lower it.
  uint64_t n = 1;
  while (n < builder.num_gates()) n *= 2;
  if (config.zero_knowledge) n = zero_knowledge_rows(config, n);
  while (builder.num_gates() < n) builder.add_gate(noop, {});
}

// Step 11: the distinct gates by (degree, id).
std::vector<gates::GateRef> sorted_gates(const CircuitBuilder::State& state) {
  // The set's own iteration order is replaced by a fixed one, since the selector columns and the
  // gate list in the common data both follow this order.
  std::vector<gates::GateRef> gates(state.gate_set.begin(), state.gate_set.end());
  std::sort(gates.begin(), gates.end(), gates::gate_order_less);
  return gates;
}

// Step 14: the rows' constants, padded with zeros to the widest gate's count, as columns.
Columns constant_polys(const std::vector<gates::GateRef>& gates, const std::vector<gates::GateInstance>& rows) {
  // An empty gate list stops here, before a width is derived from it.
  if (gates.empty()) platform::fatal(kNoGates);
  uint64_t width = 0;
  for (const gates::GateRef& g : gates) width = std::max(width, g->num_constants());
  // Starting from zero columns means that a row with fewer constants than the widest gate needs no
  // padding step. If the widest gate has 2 constants, a row without any contributes 0 to both
  // columns.
  Columns columns(width, PolynomialValues<F>::zero(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<F>& constants = rows[r].row_constants;
    for (size_t j = 0; j < constants.size() && j < width; ++j) columns[j].values[r] = constants[j];
  }
  return columns;
}

// Steps 20 and 21: the builder's generators, then every row's, a row with open slots
// keeping one generator per used operation.
std::vector<iop::WitnessGeneratorRef> collect_generators(CircuitBuilder::State& state) {
  std::map<uint64_t, uint64_t> incomplete;  // row -> next free operation
  for (const auto& [gate, slots] : state.open_slots) {
    for (const auto& [key, slot] : slots.current_slot) incomplete[slot.first] = slot.second;
  }
  // Moved out, so state.generators must not be read afterwards. The builder's generators come
  // first and the rows' follow in row order; generator_watchers stores positions in this list, so
  // it must not be reordered later.
  std::vector<iop::WitnessGeneratorRef> generators = std::move(state.generators);
  for (uint64_t row = 0; row < state.rows.size(); ++row) {
    const gates::GateInstance& instance = state.rows[row];
    std::vector<iop::WitnessGeneratorRef> gens = instance.gate_handle->generators(row, instance.row_constants);
    // Takes a gate's generators to be in operation order, one per operation. If a row's gate
    // yields 20 generators and its next free operation is 3, the generators of operations 0, 1 and
    // 2 remain. Rows that are not in the map keep their full list.
    if (const auto open = incomplete.find(row); open != incomplete.end() && open->second < gens.size()) {
      gens.resize(open->second);
    }
    for (iop::WitnessGeneratorRef& g : gens) generators.push_back(std::move(g));
  }
  return generators;
}

// Step 22: per representative, the ascending indices of the generators watching it.
std::map<size_t, std::vector<size_t>> generator_watchers(const std::vector<iop::WitnessGeneratorRef>& generators,
                                                         const Forest& forest) {
  // Collected as flat pairs and grouped after sorting. The pairs (5,1), (2,0), (5,0), (5,1) become
  // 2 -> [0] and 5 -> [0, 1].
  std::vector<std::pair<size_t, size_t>> watches;  // (representative, generator)
  const std::vector<uint64_t>& parents = forest.parents();
  for (size_t j = 0; j < generators.size(); ++j) {
    for (const Target& t : generators[j]->watch_list()) {
      // Reads one parent and takes it as the representative without walking further up, so the
      // forest must already be fully compressed. A target index outside the forest stops the
      // build.
      watches.emplace_back(parents[platform::checked_index(forest.target_index(t), parents.size())], j);
    }
  }
  std::sort(watches.begin(), watches.end());
  // A generator that watches several targets of one partition would otherwise be listed repeatedly
  // under that representative.
  watches.erase(std::unique(watches.begin(), watches.end()), watches.end());
  std::map<size_t, std::vector<size_t>> watchers;
  for (size_t i = 0; i < watches.size();) {
    const size_t rep = watches[i].first;
    std::vector<size_t> list;
    for (; i < watches.size() && watches[i].first == rep; ++i) list.push_back(watches[i].second);
    // Representatives arrive in ascending order, so the end is the right hint and each insertion
    // takes amortized constant time.
    watchers.emplace_hint(watchers.end(), rep, std::move(list));
  }
  return watchers;
}

// Step 27: H(cap elements ‖ H_pad(domain separator) elements ‖ degree_bits).
template <GenericConfig C>
typename C::Hash circuit_digest(const hash::MerkleCap<typename C::Hasher>& cap,
                                const std::optional<std::vector<F>>& domain_separator, uint64_t degree_bits) {
  using H = typename C::Hasher;
  // A missing separator is hashed like an empty one, so both yield the same digest.
  const std::vector<F> separator = domain_separator.value_or(std::vector<F>{});
  const typename C::Hash separator_digest = H::hash_pad(separator);
  std::vector<F> elements = cap.flatten();
  const std::vector<F> separator_elements = separator_digest.to_vec();
  elements.insert(elements.end(), separator_elements.begin(), separator_elements.end());
  elements.push_back(F::from_canonical_u64(degree_bits));
  return H::hash_no_pad(elements);
}

}  // namespace

// Consumes the builder. Without commit_fixed_columns the constant and sigma columns are computed
// but not committed, and the batch stays default-constructed; the remaining prover data is filled
// in either way. Inconsistent input ends in platform::fatal rather than an error result.
template <GenericConfig C>
CircuitData<C> build_with_options(CircuitBuilder builder, bool commit_fixed_columns) {
  util::TimingTree timing(kPreprocessTiming, platform::LogLevel::kTrace);
  // A copy, since the builder is moved from below while the configuration is needed to the end.
  const CircuitConfig config = builder.config();
  // Constants are placed after the public-input hash and the lookups, so that constants requested
  // by those steps get slots too. Padding comes last because it settles the row count.
  add_public_input_row(builder);
  gadgets::add_all_lookups(builder);
  place_constants(builder);
  blind_and_pad(builder);
  CircuitBuilder::State state = std::move(builder).into_state();

  const uint64_t degree = state.rows.size();
  const uint64_t degree_bits = snark_util::log2_strict(degree);
  const fri::FriParams fri_params = config.fri_config.fri_params(degree_bits, config.zero_knowledge);
  // Folding shrinks the domain of 2^(degree_bits + rate_bits) points by the total arity, and what
  // is left must still fill a Merkle cap of 2^cap_height digests. With 12 degree bits, 3 rate bits
  // and cap height 4, total arities up to 11 pass and 12 stops.
  if (fri_params.total_arities() + config.fri_config.cap_height > degree_bits + config.fri_config.rate_bits) {
    platform::fatal(kArityTooLarge);
  }
  const uint64_t quotient_degree_factor = config.max_quotient_degree_factor;

  const std::vector<gates::GateRef> gates = sorted_gates(state);
  // Opens the fixed column order: gate selectors, lookup selectors, lookup ends, gate constants,
  // then the sigma columns when they are committed.
  auto [columns, selectors_info] = gates::selector_polynomials(gates, state.rows, quotient_degree_factor + 1);
  uint64_t num_lookup_selectors = 0;
  if (!state.luts.empty()) {
    Columns lookup = gates::selectors_lookup(gates, state.rows, state.lookup_rows);
    Columns ends = gates::selector_ends_lookups(state.lookup_rows, state.rows);
    num_lookup_selectors = lookup.size() + ends.size();
    for (auto& c : lookup) columns.push_back(std::move(c));
    for (auto& c : ends) columns.push_back(std::move(c));
  }
  for (auto& c : constant_polys(gates, state.rows)) columns.push_back(std::move(c));
  // Counted before the sigma columns join, so num_constants covers the selector columns as well as
  // the gate constants.
  const uint64_t num_constants = columns.size();

  std::vector<F> subgroup = snark_field::types::two_adic_subgroup<F>(degree_bits);
  std::vector<F> k_is = snark_field::cosets::get_unique_coset_shifts(degree, config.num_routed_wires);
  timing.push(kSigmaTiming, platform::LogLevel::kDebug);
  SigmaVecs sigma = sigma_vecs(state, k_is, subgroup);
  timing.pop();

  const uint64_t lde_bits = degree_bits + config.fri_config.rate_bits;
  // Sized for the larger of the commitment's domain and the quotient's. With 12 degree bits and 3
  // rate bits, a quotient factor of 8 gives 15 bits, equal to lde_bits, whereas a factor of 16
  // gives 16 and the commitment then gets no table.
  const uint64_t table_bits =
      degree_bits + std::max<uint64_t>(config.fri_config.rate_bits, snark_util::log2_ceil(quotient_degree_factor));
  auto root_table = snark_field::fft::fft_root_table<F>(size_t{1} << table_bits);

  std::vector<std::vector<F>> sigma_rows;
  if (!sigma.sigma_polys.empty()) {
    std::vector<std::vector<F>> sigma_columns;
    // Copies the values, because the polynomials themselves may be moved into the commitment
    // below. After the transpose, each inner vector holds one row's values across the sigma
    // columns.
    for (const auto& p : sigma.sigma_polys) sigma_columns.push_back(p.values);
    sigma_rows = util::transpose(sigma_columns);
  }
  fri::oracle::PolynomialBatch<C> batch;
  if (commit_fixed_columns) {
    for (auto& s : sigma.sigma_polys) columns.push_back(std::move(s));
    // The commitment's transforms take the table only when it is sized for them.
    const auto* table = table_bits == lde_bits ? &root_table : nullptr;
    batch = fri::oracle::PolynomialBatch<C>::from_values(std::move(columns), config.fri_config.rate_bits, false,
                                                         config.fri_config.cap_height, timing, table);
  }

  std::vector<iop::WitnessGeneratorRef> generators = collect_generators(state);
  // Has to run while sigma.forest is intact, as its parents are moved into the prover data further
  // down.
  std::map<size_t, std::vector<size_t>> watchers = generator_watchers(generators, sigma.forest);

  uint64_t num_gate_constraints = 0;
  // The maximum over the gates, not their sum.
  for (const gates::GateRef& g : gates) num_gate_constraints = std::max(num_gate_constraints, g->num_constraints());
  const uint64_t num_partial_products =
      util::partial_products::num_partial_products(config.num_routed_wires, quotient_degree_factor);

  // If the commitment was skipped, this is the cap of an empty batch, and the digest then does not
  // depend on the fixed columns.
  hash::MerkleCap<typename C::Hasher> cap = batch.merkle_tree.cap();
  const typename C::Hash digest = circuit_digest<C>(cap, state.domain_separator, degree_bits);

  CommonCircuitData common{
      .config = config,
      .fri_params = fri_params,
      .gates = gates,
      .selectors_info = std::move(selectors_info),
      .quotient_degree_factor = quotient_degree_factor,
      .num_gate_constraints = num_gate_constraints,
      .num_constants = num_constants,
      .num_public_inputs = state.public_inputs.size(),
      .k_is = std::move(k_is),
      .num_partial_products = num_partial_products,
      .num_lookup_polys = num_lookup_polys(config, !state.luts.empty()),
      .num_lookup_selectors = num_lookup_selectors,
      .luts = state.luts,
  };
  // A mismatch is logged at once, but the stop is put off until the timings have been printed.
  bool failed = false;
  if (state.expected_common_data.has_value() && !(*state.expected_common_data == common)) {
    platform::log_message(platform::LogLevel::kWarn, kCircuitBuilderLogTarget, kExpectedDataMismatch);
    failed = true;
  }

  ProverOnlyCircuitData<C> prover;
  prover.generators = std::move(generators);
  prover.generator_watchers = std::move(watchers);
  prover.fixed_columns_batch = std::move(batch);
  prover.sigma_rows = std::move(sigma_rows);
  prover.subgroup = std::move(subgroup);
  prover.public_inputs = state.public_inputs;
  // The same parent values that key generator_watchers, so a representative found through this map
  // can be looked up there directly.
  prover.representatives = std::move(sigma.forest).into_parents();
  prover.fft_root_table = std::move(root_table);
  prover.circuit_digest = digest;
  prover.lookup_rows = state.lookup_rows;
  prover.lookup_pairs_by_table = state.lookup_pairs_by_table;

  timing.print();
  VerifierOnlyCircuitData<C> verifier{std::move(cap), digest};
  if (failed) platform::fatal(kFailedToBuild);
  return CircuitData<C>{std::move(prover), std::move(verifier), std::move(common)};
}

#define LX_CIRCUIT_BUILD_INSTANCE(C)                                \
  template CircuitData<C> build_with_options(CircuitBuilder, bool);
// The template's body lives in this source file, so each hash configuration needs its explicit
// instantiation here; one left out of the list would fail at link time.
LX_FOR_EACH_HASH_CONFIG(LX_CIRCUIT_BUILD_INSTANCE)
#undef LX_CIRCUIT_BUILD_INSTANCE

}  // namespace snark::plonk
