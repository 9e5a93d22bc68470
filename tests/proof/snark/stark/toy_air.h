// Test AIRs of the STARK framework, with trace generators that satisfy them, shared by the
// framework's tests and benchmark and by later tests of the pearl prover and of the
// recursive verifier.
//
// ToyAir (11 columns, 2 public inputs, constraint degree 3): every kind of constraint and
// lookup the framework handles, on traces of 16 rows or more.
//   0  range table: 0, 1, ..., 15, then 15 to the end (first row 0, steps of 0 or 1, last 15)
//   1  multiplicity of each table row
//   2  looked up on every row
//   3  looked up where column 4 is 1 (elsewhere it holds values outside the table)
//   4  the 0/1 filter of column 3
//   5  looked up through the next row (row r looks up row r + 1, the last row row 0)
//   6, 7  a Fibonacci pair starting at the two public inputs
//   8  the cube of column 2 (the degree-3 constraint)
//   9  the row index: the preprocessed column (kToyPreprocessedColumns)
//   10 free: no constraint reads it
// With use_lookups false the AIR declares no lookup (its columns stay the same).
//
// WideAir (1336 columns, 48 public inputs): the pearl AIR's width with simple constraints
// (a counter table, a Fibonacci pair, cube chains x' = x^3 bound to public inputs) and a
// choice of lookups: none, two of 3 and 4 looking columns (18 helper columns with three
// challenges), or the pearl shape (looking counts 8, 10, 16, 64, 8, 8, 8 and eight of 1:
// 252 helper columns), all against the counter table.
//
// Traces are deterministic per seed. The AIR values are plain and read-only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/random.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/config.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/air_instances.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "proof/snark/stark/lookup.h"

namespace lx_test {

using StarkF = snark_field::GoldilocksField;
using StarkValues = snark_field::PolynomialValues<StarkF>;

// A trace and the public inputs it satisfies.
struct StarkTrace {
  std::vector<StarkValues> columns;
  std::vector<StarkF> public_inputs;
};

// ---- ToyAir ----

namespace toy {
inline constexpr size_t kTable = 0;
inline constexpr size_t kMultiplicity = 1;
inline constexpr size_t kLooked = 2;
inline constexpr size_t kFiltered = 3;
inline constexpr size_t kFilter = 4;
inline constexpr size_t kLookedNext = 5;
inline constexpr size_t kFibA = 6;
inline constexpr size_t kFibB = 7;
inline constexpr size_t kCube = 8;
inline constexpr size_t kCounter = 9;
inline constexpr size_t kFree = 10;
inline constexpr size_t kColumns = 11;
inline constexpr uint64_t kTableMax = 15;
}  // namespace toy

inline const std::vector<uint64_t> kToyPreprocessedColumns = {toy::kCounter};

struct ToyAir {
  static constexpr size_t COLUMNS = toy::kColumns;
  static constexpr size_t PUBLIC_INPUTS = 2;
  static constexpr size_t CONSTRAINT_DEGREE = 3;

  bool use_lookups = true;

  // One lookup: columns 2 (weight 1), 3 (weight column 4) and 5 of the next row against
  // the table in column 0 with multiplicities in column 1.
  std::vector<stark::lookup::Lookup> lookups() const {
    using stark::lookup::Column;
    using stark::lookup::Filter;
    if (!use_lookups) return {};
    return {stark::lookup::Lookup{
        {Column::single(toy::kLooked), Column::single(toy::kFiltered), Column::single_next_row(toy::kLookedNext)},
        Column::single(toy::kTable),
        Column::single(toy::kMultiplicity),
        {Filter(), Filter::from_column(Column::single(toy::kFilter)), Filter()}}};
  }

  // In this order: table first row, table step, table last row, filter is a bit,
  // Fibonacci steps (two), Fibonacci start (two), cube, counter start, counter step.
  template <class P>
  void eval_packed_generic(const stark::StarkFrame<P, P, COLUMNS, PUBLIC_INPUTS>& frame,
                           stark::constraint_consumer::ConstraintConsumer<P>& consumer) const {
    const auto local = frame.get_local_values();
    const auto next = frame.get_next_values();
    const auto pis = frame.get_public_inputs();
    const P one = P{} + StarkF::ONE;
    const P table_step = next[toy::kTable] - local[toy::kTable];
    consumer.constraint_first_row(local[toy::kTable]);
    consumer.constraint_transition(table_step * (table_step - one));
    consumer.constraint_last_row(local[toy::kTable] - StarkF::from_canonical_u64(toy::kTableMax));
    consumer.constraint(local[toy::kFilter] * (local[toy::kFilter] - one));
    consumer.constraint_transition(next[toy::kFibA] - local[toy::kFibB]);
    consumer.constraint_transition(next[toy::kFibB] - local[toy::kFibA] - local[toy::kFibB]);
    consumer.constraint_first_row(local[toy::kFibA] - pis[0]);
    consumer.constraint_first_row(local[toy::kFibB] - pis[1]);
    consumer.constraint(local[toy::kCube] - local[toy::kLooked] * local[toy::kLooked] * local[toy::kLooked]);
    consumer.constraint_first_row(local[toy::kCounter]);
    consumer.constraint_transition(next[toy::kCounter] - local[toy::kCounter] - one);
  }

  // The same constraints in the same order as circuit gates (toy_air_circuit_instances.cpp).
  void eval_ext_circuit(
      snark::plonk::CircuitBuilder& builder,
      const stark::StarkFrame<snark::iop::ExtensionTarget, snark::iop::ExtensionTarget, COLUMNS, PUBLIC_INPUTS>& frame,
      stark::constraint_consumer::RecursiveConstraintConsumer& consumer) const;
};
static_assert(stark::Stark<ToyAir>);

// The row-index column, as the verifier rebuilds it.
inline StarkValues toy_counter_column(size_t rows) {
  std::vector<StarkF> values(rows);
  for (size_t r = 0; r < rows; ++r) values[r] = StarkF::from_canonical_usize(r);
  return StarkValues(std::move(values));
}

// A satisfying trace of 2^degree_bits rows (at least 16): random looked-up values in
// [0, 15] and their multiplicities, a random filter, Fibonacci from two random inputs.
inline StarkTrace toy_trace(size_t degree_bits, uint64_t seed) {
  const size_t n = size_t{1} << degree_bits;
  platform::random::ChaCha20Rng rng = platform::random::ChaCha20Rng::from_u64(seed);
  auto small = [&] { return rng.next_u64() % (toy::kTableMax + 1); };
  std::vector<std::vector<StarkF>> c(toy::kColumns, std::vector<StarkF>(n));
  std::vector<uint64_t> counts(toy::kTableMax + 1, 0);
  for (size_t r = 0; r < n; ++r) {
    c[toy::kTable][r] = StarkF::from_canonical_u64(std::min<uint64_t>(r, toy::kTableMax));
    const uint64_t a = small();
    const bool counted = rng.next_u64() % 2 == 1;
    const uint64_t b = counted ? small() : 1000 + r;
    const uint64_t d = small();
    c[toy::kLooked][r] = StarkF::from_canonical_u64(a);
    c[toy::kFilter][r] = StarkF::from_bool(counted);
    c[toy::kFiltered][r] = StarkF::from_canonical_u64(b);
    c[toy::kLookedNext][r] = StarkF::from_canonical_u64(d);
    c[toy::kCube][r] = StarkF::from_canonical_u64(a * a * a);
    c[toy::kCounter][r] = StarkF::from_canonical_usize(r);
    c[toy::kFree][r] = StarkF::from_noncanonical_u64(rng.next_u64());
    ++counts[a];
    ++counts[d];
    if (counted) ++counts[b];
  }
  for (uint64_t v = 0; v <= toy::kTableMax; ++v) c[toy::kMultiplicity][v] = StarkF::from_canonical_u64(counts[v]);
  const StarkF a0 = StarkF::from_canonical_u64(rng.next_u64() % 1000);
  const StarkF b0 = StarkF::from_canonical_u64(rng.next_u64() % 1000);
  c[toy::kFibA][0] = a0;
  c[toy::kFibB][0] = b0;
  for (size_t r = 1; r < n; ++r) {
    c[toy::kFibA][r] = c[toy::kFibB][r - 1];
    c[toy::kFibB][r] = c[toy::kFibA][r - 1] + c[toy::kFibB][r - 1];
  }
  StarkTrace trace;
  for (auto& column : c) trace.columns.emplace_back(std::move(column));
  trace.public_inputs = {a0, b0};
  return trace;
}

// ---- WideAir ----

enum class WideLookups { kNone, kTwo, kPearlShaped };

namespace wide {
inline constexpr size_t kColumns = 1336;
inline constexpr size_t kPublicInputs = 48;
inline constexpr size_t kTable = 0;  // the row index
inline constexpr size_t kFibA = 1;
inline constexpr size_t kFibB = 2;
inline constexpr size_t kFirstFrequency = 3;  // one per lookup, up to 15
inline constexpr size_t kFirstLooking = 18;   // 130 looking columns
inline constexpr size_t kFirstChain = 148;    // cube chains to the end
inline constexpr size_t kChainInputs = kPublicInputs - 2;
// Looking columns per lookup.
inline const std::vector<size_t> kTwoLookups = {3, 4};
inline const std::vector<size_t> kPearlShapedLookups = {8, 10, 16, 64, 8, 8, 8, 1, 1, 1, 1, 1, 1, 1, 1};

inline const std::vector<size_t>& looking_counts(WideLookups mode) {
  static const std::vector<size_t> none;
  return mode == WideLookups::kNone ? none : mode == WideLookups::kTwo ? kTwoLookups : kPearlShapedLookups;
}
}  // namespace wide

struct WideAir {
  static constexpr size_t COLUMNS = wide::kColumns;
  static constexpr size_t PUBLIC_INPUTS = wide::kPublicInputs;
  static constexpr size_t CONSTRAINT_DEGREE = 3;

  WideLookups mode = WideLookups::kNone;

  // Lookup k reads its share of the looking columns against the counter table, with
  // frequency column kFirstFrequency + k.
  std::vector<stark::lookup::Lookup> lookups() const {
    using stark::lookup::Column;
    std::vector<stark::lookup::Lookup> out;
    size_t next_looking = wide::kFirstLooking;
    const std::vector<size_t>& counts = wide::looking_counts(mode);
    for (size_t k = 0; k < counts.size(); ++k) {
      stark::lookup::Lookup lookup{{}, Column::single(wide::kTable), Column::single(wide::kFirstFrequency + k), {}};
      for (size_t i = 0; i < counts[k]; ++i) {
        lookup.looking.push_back(Column::single(next_looking++));
        lookup.filters.emplace_back();
      }
      out.push_back(std::move(lookup));
    }
    return out;
  }

  // Counter start and step, Fibonacci start and steps, then per cube chain its step and,
  // for the first 46 chains, its start value from the public inputs.
  template <class P>
  void eval_packed_generic(const stark::StarkFrame<P, P, COLUMNS, PUBLIC_INPUTS>& frame,
                           stark::constraint_consumer::ConstraintConsumer<P>& consumer) const {
    const auto local = frame.get_local_values();
    const auto next = frame.get_next_values();
    const auto pis = frame.get_public_inputs();
    consumer.constraint_first_row(local[wide::kTable]);
    consumer.constraint_transition(next[wide::kTable] - local[wide::kTable] - StarkF::ONE);
    consumer.constraint_first_row(local[wide::kFibA] - pis[0]);
    consumer.constraint_first_row(local[wide::kFibB] - pis[1]);
    consumer.constraint_transition(next[wide::kFibA] - local[wide::kFibB]);
    consumer.constraint_transition(next[wide::kFibB] - local[wide::kFibA] - local[wide::kFibB]);
    for (size_t c = wide::kFirstChain; c < COLUMNS; ++c) {
      const P& x = local[c];
      consumer.constraint_transition(next[c] - x * x * x);
      if (c - wide::kFirstChain < wide::kChainInputs) consumer.constraint_first_row(x - pis[2 + c - wide::kFirstChain]);
    }
  }
};
static_assert(stark::Stark<WideAir>);

// A satisfying trace of 2^degree_bits rows for the mode: looked-up values uniform among
// the row indices, frequencies counted, cube chains from random starts.
inline StarkTrace wide_trace(size_t degree_bits, WideLookups mode, uint64_t seed) {
  const size_t n = size_t{1} << degree_bits;
  platform::random::ChaCha20Rng rng = platform::random::ChaCha20Rng::from_u64(seed);
  std::vector<std::vector<StarkF>> c(wide::kColumns, std::vector<StarkF>(n, StarkF::ZERO));
  for (size_t r = 0; r < n; ++r) c[wide::kTable][r] = StarkF::from_canonical_usize(r);
  StarkTrace trace;
  trace.public_inputs.resize(wide::kPublicInputs);
  trace.public_inputs[0] = StarkF::from_canonical_u64(rng.next_u64() % 1000);
  trace.public_inputs[1] = StarkF::from_canonical_u64(rng.next_u64() % 1000);
  c[wide::kFibA][0] = trace.public_inputs[0];
  c[wide::kFibB][0] = trace.public_inputs[1];
  for (size_t r = 1; r < n; ++r) {
    c[wide::kFibA][r] = c[wide::kFibB][r - 1];
    c[wide::kFibB][r] = c[wide::kFibA][r - 1] + c[wide::kFibB][r - 1];
  }
  const std::vector<size_t>& counts = wide::looking_counts(mode);
  size_t looking = wide::kFirstLooking;
  for (size_t k = 0; k < counts.size(); ++k) {
    std::vector<uint64_t> frequency(n, 0);
    for (size_t i = 0; i < counts[k]; ++i, ++looking) {
      for (size_t r = 0; r < n; ++r) {
        const uint64_t v = rng.next_u64() % n;
        c[looking][r] = StarkF::from_canonical_u64(v);
        ++frequency[v];
      }
    }
    for (size_t r = 0; r < n; ++r) c[wide::kFirstFrequency + k][r] = StarkF::from_canonical_u64(frequency[r]);
  }
  for (size_t col = wide::kFirstChain; col < wide::kColumns; ++col) {
    StarkF x = StarkF::from_noncanonical_u64(rng.next_u64());
    if (col - wide::kFirstChain < wide::kChainInputs) trace.public_inputs[2 + col - wide::kFirstChain] = x;
    for (size_t r = 0; r < n; ++r) {
      c[col][r] = x;
      x = x * x * x;
    }
  }
  for (auto& column : c) trace.columns.emplace_back(std::move(column));
  return trace;
}

// ---- Configurations ----

// A small configuration for tests: 3 challenges, ConstantArityBits(1, 2) folding.
inline stark::StarkConfig small_stark_config(uint64_t rate_bits, uint64_t cap_height, uint32_t pow_bits,
                                             uint64_t query_rounds, std::vector<uint64_t> preprocessed_columns) {
  return stark::StarkConfig{
      100, 3,
      snark::fri::FriConfig{rate_bits, cap_height, pow_bits,
                            snark::fri::FriReductionStrategy::constant_arity_bits(1, 2), query_rounds},
      std::move(preprocessed_columns)};
}

}  // namespace lx_test

LX_STARK_AIR_INSTANCES(extern, lx_test::ToyAir);
LX_STARK_AIR_INSTANCES(extern, lx_test::WideAir);
