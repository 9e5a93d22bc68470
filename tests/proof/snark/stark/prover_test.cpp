// ctest-labels: threaded
#include "proof/snark/stark/prover.h"

#include <gtest/gtest.h>

#include <array>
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

// Runs the STARK prover on small and wide example AIRs and holds the results against an
// independent native checker. Most tests build a trace, prove it with fixed parameters, then hand
// the proof to the checker together with inputs made by the test itself, so the checker never
// learns the degree, digest or preprocessed column from the proof. Agreement is judged on
// acceptance and, in several tests, on zeta, which depends on the transcript before it. Other
// tests cover the prover's refusals, its helpers for sparse traces, FRI shapes and dummy openings,
// and its independence from the thread count.
constexpr size_t kDegreeBits = 5;
// Four elements, since the prover takes a digest of exactly four elements or an empty one. The
// values are distinct, so a changed or misplaced element is a different digest.
const std::vector<F> kDigest = {F{11}, F{22}, F{33}, F{44}};

// The rate decides which constraint degrees the prover accepts: at most 2^rate_bits + 1. The
// default rate of 1 allows degree 3, which the toy AIR needs; a rate of 0 allows only 2, and the
// prover then stops. Prover and checker must be given equal configs, as both derive their
// challenges and FRI parameters from them.
stark::StarkConfig toy_config(uint64_t rate_bits = 1, uint32_t pow_bits = 2) {
  return lx_test::small_stark_config(rate_bits, 2, pow_bits, 4, lx_test::kToyPreprocessedColumns);
}

// Builds what the checker is told, apart from the proof, so that a test can falsify either side
// alone. The counter column gets 2^degree_bits values, 32 for degree bits 5, and has to match the
// trace length that was proved.
StarkCheckInputs toy_inputs(size_t degree_bits, std::vector<F> digest) {
  StarkCheckInputs inputs;
  inputs.degree_bits = degree_bits;
  inputs.preprocessed_digest = std::move(digest);
  inputs.preprocessed_columns = {lx_test::toy_counter_column(size_t{1} << degree_bits)};
  return inputs;
}

// The trace is taken by value because its columns are moved into the prover. Moving that one
// member leaves trace.public_inputs intact for the same call. With `expected` unset, the FRI shape
// follows from the config alone.
stark::prover::ProofAndZeta prove(const ToyAir& air, const stark::StarkConfig& config, StarkTrace trace,
                                  std::span<const F> digest, std::optional<snark::fri::FriParams> expected = {}) {
  snark::util::TimingTree timing;
  auto result = stark::prover::prove_and_get_zeta(air, config, std::move(trace.columns), trace.public_inputs,
                                                  std::move(expected), timing, digest);
  // The streamed message is evaluated only when the expectation fails, so error() is not asked of
  // a successful result.
  EXPECT_TRUE(result.ok()) << result.error().message();
  return std::move(result).value();
}

// Covers the four combinations of lookups and digest, because each of the two changes what enters
// the transcript: lookups add the auxiliary commitment and its challenges, the digest adds four
// elements.
TEST(StarkProver, ToyProofsPassTheChecker) {
  for (const bool lookups : {true, false}) {
    for (const bool digest : {true, false}) {
      SCOPED_TRACE(std::string("lookups ") + (lookups ? "on" : "off") + ", digest " + (digest ? "4" : "none"));
      const ToyAir air{lookups};
      // An empty vector is how the prover and the checker are both told that there is no digest.
      const std::vector<F> d = digest ? kDigest : std::vector<F>{};
      const auto proven = prove(air, toy_config(), lx_test::toy_trace(kDegreeBits, 7), d);
      const lx_test::StarkCheck check =
          lx_test::check_stark_proof(air, proven.proof_with_public_inputs, toy_config(), toy_inputs(kDegreeBits, d));
      EXPECT_TRUE(check.status.ok()) << check.status.error().message();
      // The checker draws zeta from its own transcript. Equality shows that both sides absorbed
      // the same data in the same order up to that point, and points to the transcript when a
      // proof is refused.
      EXPECT_EQ(check.record.zeta, proven.zeta);
    }
  }
}

// The lookup helpers read only some columns, so the others can be dropped before they are
// computed. Dropped columns become a single zero instead of vanishing from the list, which keeps
// the remaining column indices valid.
TEST(StarkProver, SparseTraceKeepsWhatTheLookupsReadAndColumnZero) {
  const StarkTrace trace = lx_test::toy_trace(kDegreeBits, 2);
  const std::vector<snark_field::PolynomialValues<F>> sparse =
      stark::prover::create_sparse_trace_for_lookups(ToyAir{}.lookups(), trace.columns, ToyAir::COLUMNS);
  // The list keeps its full length; the loop below indexes it by the original column numbers, so a
  // shorter list must end the test here.
  ASSERT_EQ(sparse.size(), ToyAir::COLUMNS);
  for (size_t c = 0; c < ToyAir::COLUMNS; ++c) {
    const bool read = c <= lx_test::toy::kLookedNext;  // table, multiplicity, the looking columns and the filter
    EXPECT_EQ(sparse[c], read ? trace.columns[c] : snark_field::PolynomialValues<F>({F::ZERO})) << c;
  }
  // Without lookups only column 0 is kept.
  const auto bare = stark::prover::create_sparse_trace_for_lookups({}, trace.columns, ToyAir::COLUMNS);
  EXPECT_EQ(bare[0], trace.columns[0]);
  // A length of 1 tells the placeholder from a full column of zeros, which would have 32 values.
  EXPECT_EQ(bare[1].len(), 1u);

  // Two rows of three cells turn into three columns of two values: {1, 4}, {2, 5} and {3, 6}. The
  // unequal dimensions make a missing transposition visible in the column count.
  const std::vector<std::array<F, 3>> rows = {{F{1}, F{2}, F{3}}, {F{4}, F{5}, F{6}}};
  const auto columns = stark::prover::trace_rows_to_poly_values<3>(rows);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[1].values, (std::vector<F>{F{2}, F{5}}));
  EXPECT_EQ(columns[2].values, (std::vector<F>{F{3}, F{6}}));
}

// One change to the trace before proving, to the proof after it, or to what the checker
// is told, and the check that must reject it.
struct Tamper {
  // Shown through SCOPED_TRACE, so a failure names its table row.
  const char* name;
  // Applied before proving, so the commitments and openings are consistently made from a bad
  // trace. Null in this and the next two members means nothing is changed at that stage. As a
  // plain function pointer it takes only lambdas without captures.
  void (*trace)(StarkTrace&);
  // Applied to the finished proof; the trace behind it stays valid.
  void (*proof)(stark::StarkProofWithPublicInputs&);
  // Applied to the checker's inputs only; trace and proof stay valid.
  void (*inputs)(StarkCheckInputs&);
  std::string expected;  // the whole message, or a prefix ending in ": "
};

// Adding one changes every field element, even the largest, which wraps to zero. A tampering built
// on this can therefore never leave the value as it was.
void bump(F& x) { x = x + F::ONE; }
void bump(FE& x) { x = x + F::ONE; }

// Each row states which check has to refuse, not just that one does. That also fixes the order of
// the checks: a changed opening of a constrained column would upset FRI as well, yet it must be
// reported by the vanishing check, which therefore runs first.
TEST(StarkProver, EveryTamperingIsRejectedAtItsCheck) {
  using namespace lx_test::toy;
  // The whole message, including the index of the first challenge whose identity fails.
  const std::string vanishing = std::string(lx_test::kCheckVanishing) + ": challenge 0";
  // An opening of kFree passes the vanishing check because no constraint reads that column, so
  // only FRI can notice it. A changed trace cap leaves all openings alone but shifts the
  // challenges drawn after it, so the identity fails before FRI looks at a Merkle path.
  const std::vector<Tamper> table = {
      {"a cell breaking a Fibonacci step", [](StarkTrace& t) { bump(t.columns[kFibB].values[10]); }, nullptr, nullptr,
       vanishing},
      {"a looked-up value outside the table",
       [](StarkTrace& t) {
         t.columns[kLooked].values[3] = F{16};
         // The cube cell follows the changed value, 16·16·16 = 4096, so the row's cube relation
         // still holds and the failure comes from the lookup alone.
         t.columns[kCube].values[3] = F{16 * 16 * 16};
       },
       nullptr, nullptr, vanishing},
      {"a filtered-in row outside the table",
       [](StarkTrace& t) {
         // The loop has no bound of its own: it ends at the first row whose filter is one, so the
         // toy trace must contain such a row.
         for (size_t r = 0;; ++r) {
           // Rows with a filter of zero do not take part in the lookup; a bad value there would
           // not be the case this row is about.
           if (t.columns[kFilter].values[r].is_one()) {
             t.columns[kFiltered].values[r] = F{99};
             return;
           }
         }
       },
       nullptr, nullptr, vanishing},
      {"a multiplicity", [](StarkTrace& t) { bump(t.columns[kMultiplicity].values[2]); }, nullptr, nullptr, vanishing},
      {"an opening of a constrained column", nullptr,
       [](stark::StarkProofWithPublicInputs& p) { bump(p.proof.openings.local_values[kFibA]); }, nullptr, vanishing},
      {"an auxiliary opening", nullptr,
       [](stark::StarkProofWithPublicInputs& p) { bump((*p.proof.openings.auxiliary_next_values)[2]); }, nullptr,
       vanishing},
      {"a quotient opening", nullptr,
       [](stark::StarkProofWithPublicInputs& p) { bump((*p.proof.openings.quotient_values)[1]); }, nullptr, vanishing},
      {"an opening of the unconstrained column", nullptr,
       [](stark::StarkProofWithPublicInputs& p) { bump(p.proof.openings.next_values[kFree]); }, nullptr,
       std::string(lx_test::kCheckFri) + ": "},
      {"a trace cap digest", nullptr,
       [](stark::StarkProofWithPublicInputs& p) { bump(p.proof.trace_cap.digests[1].elements[2]); }, nullptr,
       vanishing},
      {"a public input", nullptr, [](stark::StarkProofWithPublicInputs& p) { bump(p.public_inputs[1]); }, nullptr,
       vanishing},
      {"degree bits + 1", nullptr, nullptr, [](StarkCheckInputs& i) { ++i.degree_bits; }, vanishing},
      {"degree bits - 1", nullptr, nullptr, [](StarkCheckInputs& i) { --i.degree_bits; }, vanishing},
      {"the digest", nullptr, nullptr, [](StarkCheckInputs& i) { bump(i.preprocessed_digest[3]); }, vanishing},
      {"a wrong preprocessed column", nullptr, nullptr,
       [](StarkCheckInputs& i) { bump(i.preprocessed_columns[0].values[5]); },
       std::string(lx_test::kCheckPreprocessed) + ": column 9"},
      {"the final FRI polynomial", nullptr,
       [](stark::StarkProofWithPublicInputs& p) { bump(p.proof.opening_proof.final_poly.coeffs[0]); }, nullptr,
       std::string(lx_test::kCheckFri) + ": "},
  };
  const ToyAir air;
  const stark::StarkConfig config = toy_config();
  for (const Tamper& t : table) {
    SCOPED_TRACE(t.name);
    // A new trace for every row, because tampering alters it and proving consumes it. Nothing
    // carries over from one case to the next.
    StarkTrace trace = lx_test::toy_trace(kDegreeBits, 3);
    if (t.trace != nullptr) t.trace(trace);
    // Proving is expected to succeed even on a tampered trace: the prover does not verify its own
    // witness, so refusal is left to the checker.
    auto proven = prove(air, config, std::move(trace), kDigest);
    StarkCheckInputs inputs = toy_inputs(kDegreeBits, kDigest);
    // Proof and inputs are changed only after proving; done earlier, the change would be proved
    // along with the rest or be overwritten.
    if (t.proof != nullptr) t.proof(proven.proof_with_public_inputs);
    if (t.inputs != nullptr) t.inputs(inputs);
    const lx_test::StarkCheck check = lx_test::check_stark_proof(air, proven.proof_with_public_inputs, config, inputs);
    // An assertion instead of an expectation, since error() is read next. A case that is wrongly
    // accepted ends the test, and the rows after it do not run.
    ASSERT_FALSE(check.status.ok());
    const std::string& message = check.status.error().message();
    // A trailing ": " marks a prefix: the FRI check adds a detail of its own that the table does
    // not pin down. Other rows must match in full.
    if (t.expected.ends_with(": ")) {
      EXPECT_TRUE(message.starts_with(t.expected)) << message;
    } else {
      EXPECT_EQ(message, t.expected);
    }
  }
}

// Both refusals are ordinary error results, not fatal stops. The empty timing tree is the evidence
// that no work was started, as the trace commitment is the first phase to be timed.
TEST(StarkProver, InputErrorsComeBeforeAnyCommitment) {
  const ToyAir air;
  {
    StarkTrace trace = lx_test::toy_trace(kDegreeBits, 1);
    // One column fewer than the AIR declares, with the remaining ones untouched, so only the count
    // is wrong.
    trace.columns.pop_back();
    snark::util::TimingTree timing;
    const auto result = stark::prover::prove_and_get_zeta(air, toy_config(), std::move(trace.columns),
                                                          trace.public_inputs, std::nullopt, timing, kDigest);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Trace poly values length mismatch");
    EXPECT_TRUE(timing.children().empty());
  }
  {
    StarkTrace trace = lx_test::toy_trace(kDegreeBits, 1);
    snark::util::TimingTree timing;
    // Three elements are neither of the accepted lengths, 0 and 4.
    const std::vector<F> three(kDigest.begin(), kDigest.begin() + 3);
    const auto result = stark::prover::prove_and_get_zeta(air, toy_config(), std::move(trace.columns),
                                                          trace.public_inputs, std::nullopt, timing, three);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "preprocessed_digest must be empty or exactly 4 elements");
    EXPECT_TRUE(timing.children().empty());
  }
}

// Compares the complete ordered list of top-level scopes, so a phase that is added, renamed, moved
// or nested under another one has to be reflected here. The default toy AIR has lookups, which is
// why the helper and auxiliary phases appear.
TEST(StarkProver, PhasesAreTimedUnderTheirScopes) {
  snark::util::TimingTree timing;
  StarkTrace trace = lx_test::toy_trace(kDegreeBits, 1);
  ASSERT_TRUE(stark::prover::prove_and_get_zeta(ToyAir{}, toy_config(), std::move(trace.columns), trace.public_inputs,
                                                std::nullopt, timing, kDigest)
                  .ok());
  std::vector<std::string> names;
  for (const auto& child : timing.children()) names.push_back(child.name());
  EXPECT_EQ(names, (std::vector<std::string>{"compute trace commitment", "compute lookup helper columns",
                                             "compute auxiliary polynomials commitment", "compute quotient polys",
                                             "split quotient polys", "compute quotient commitment",
                                             "compute openings proof"}));
}

// These are caller mistakes that stop the prover through the fatal path instead of coming back as
// an error result.
TEST(StarkProver, MisconfigurationsStop) {
  // Each call builds its own trace, because proving moves the columns away.
  auto prove_with = [](const stark::StarkConfig& config) {
    StarkTrace trace = lx_test::toy_trace(kDegreeBits, 1);
    snark::util::TimingTree timing;
    (void)stark::prover::prove_and_get_zeta(ToyAir{}, config, std::move(trace.columns), trace.public_inputs,
                                            std::nullopt, timing, kDigest);
  };
  // A rate of 0 gives a blowup factor of 1 and a limit of 2. The default rate gives 2 and a limit
  // of 3, under which the same AIR proves, so its constraints have degree 3.
  EXPECT_FATAL(prove_with(toy_config(0)), "The degree of the Stark constraints must be <= blowup_factor + 1");
  stark::StarkConfig fixed = toy_config();
  // Two folds of 4 bits each remove 8 bits, more than the 5 degree bits of the trace can supply.
  fixed.fri_config.reduction_strategy = snark::fri::FriReductionStrategy::fixed({4, 4});
  EXPECT_FATAL(prove_with(fixed), "FRI total reduction arity is too large.");
}

// A fixed FRI shape: degree bits 5 with arities [1, 1] under ConstantArityBits(1, 2) asks
// for a final polynomial of 8 coefficients and two steps; the real schedule [1, 1, 1]
// has 4 coefficients, so four zero coefficients are absorbed after them.
TEST(StarkProver, AHandMadeFixedShapeProvesAndChecks) {
  const stark::StarkConfig config = toy_config();
  snark::fri::FriParams expected = config.fri_params(kDegreeBits);
  // The rest of the test rests on this schedule: three folds of one bit take 2^5 coefficients down
  // to 2^2 = 4. With another schedule the numbers below would not hold.
  ASSERT_EQ(expected.reduction_arity_bits, (std::vector<uint64_t>{1, 1, 1}));
  // One fold fewer leaves 2^(5-2) = 8 coefficients in the final polynomial.
  expected.reduction_arity_bits = {1, 1};
  const stark::prover::FriShape shape = stark::prover::extract_fri_shape(expected, config.fri_config);
  EXPECT_EQ(shape.final_poly_len, 8u);
  EXPECT_EQ(shape.num_reduction_steps, 2u);

  const ToyAir air;
  const auto proven = prove(air, config, lx_test::toy_trace(kDegreeBits, 5), kDigest, expected);
  StarkCheckInputs inputs = toy_inputs(kDegreeBits, kDigest);
  // The checker must be told the shape, since the proof itself has the real schedule and only the
  // padding in the transcript differs.
  inputs.final_poly_len = shape.final_poly_len;
  inputs.max_num_query_steps = shape.num_reduction_steps;
  const lx_test::StarkCheck check = lx_test::check_stark_proof(air, proven.proof_with_public_inputs, config, inputs);
  EXPECT_TRUE(check.status.ok()) << check.status.error().message();
  // Without the shape the checker's FRI transcript differs.
  EXPECT_FALSE(lx_test::check_stark_proof(air, proven.proof_with_public_inputs, config, toy_inputs(kDegreeBits, kDigest))
                   .status.ok());

  // The unmodified schedule is refused: three folds leave 2^(5-3) = 4 coefficients, the left side,
  // where the reduction strategy calls for 8, the right side.
  snark::fri::FriParams three_steps = config.fri_params(kDegreeBits);
  EXPECT_FATAL(stark::prover::extract_fri_shape(three_steps, config.fri_config),
               "assertion `left == right` failed\n  left: 4\n right: 8");
  snark::fri::FriConfig fixed = config.fri_config;
  // The arities equal those of the accepted shape, so it is the kind of strategy that is refused,
  // not its numbers.
  fixed.reduction_strategy = snark::fri::FriReductionStrategy::fixed({1, 1});
  EXPECT_FATAL(stark::prover::extract_fri_shape(expected, fixed), "FRI Reduction Strategy is not ConstantArityBits");
  snark::fri::FriParams other = expected;
  // The config carried inside the parameters must equal the one being proved under. A single extra
  // query round is enough to stop the prover, with the parameters' config on the left and the
  // prover's on the right.
  other.config.num_query_rounds += 1;
  EXPECT_FATAL(prove(air, config, lx_test::toy_trace(kDegreeBits, 5), kDigest, other),
               "assertion `left == right` failed\n  left: " + snark::fri::to_string(other.config) +
                   "\n right: " + snark::fri::to_string(config.fri_config));
}

// The dummy openings: ceil(V / 24) draws of min(V, 25) values, V = 2·(columns + aux).
TEST(StarkProver, DummyOpeningsDrawByTwentyFourAndGiveTwentyFive) {
  struct Case {
    // `total` is V, `draws` the number of extension challenges, and `values` what those draws
    // yield before the lists are filled.
    size_t columns, aux, total, draws, values;
  };
  // For 1336 and 18: V = 2·1354 = 2708, ceil(2708 / 24) = 113 draws, 113·25 = 2825 values. With 12
  // and 0, V = 24 fits one draw of 24; one auxiliary column raises V to 26, which takes two draws
  // and gives 50. The small cases sit on both sides of that step.
  for (const Case& c : {Case{1336, 0, 2672, 112, 2800}, Case{1336, 18, 2708, 113, 2825}, Case{11, 0, 22, 1, 22},
                        Case{11, 9, 40, 2, 50}, Case{12, 0, 24, 1, 24}, Case{12, 1, 26, 2, 50}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.aux) + " aux");
    const stark::prover::DummyOpeningSizes sizes = stark::prover::dummy_opening_sizes(c.columns, c.aux);
    EXPECT_EQ(sizes.total, c.total);
    EXPECT_EQ(sizes.num_challenges, c.draws);
    EXPECT_EQ(sizes.num_values, c.values);
    snark::iop::Challenger<snark::hash::PoseidonHash> challenger;
    const stark::StarkOpeningSet dummy = stark::prover::get_dummy_polys(challenger, c.columns, c.aux);
    // Without auxiliary columns any surplus is dropped: 1336 columns give 2800 values, of which
    // 2·1336 = 2672 are kept.
    EXPECT_EQ(dummy.local_values.size(), c.columns);
    EXPECT_EQ(dummy.next_values.size(), c.columns);
    EXPECT_EQ(dummy.auxiliary_values.has_value(), c.aux > 0);
    if (c.aux > 0) {
      EXPECT_EQ(dummy.auxiliary_values->size(), c.aux);
      // The last list takes all that is left over, so it can be longer than aux: for 1336 and 18
      // it gets 2825 - 2672 - 18 = 135 values.
      EXPECT_EQ(dummy.auxiliary_next_values->size(), c.values - 2 * c.columns - c.aux);
    }
    // The values are r, r^4, r^16, ... of each draw, and the draws the next challenges.
    snark::iop::Challenger<snark::hash::PoseidonHash> replay;
    // A second challenger that starts in the same state repeats the draws, so the dummy values can
    // be checked without looking into the function.
    const FE r0 = replay.get_extension_challenge();
    EXPECT_EQ(dummy.local_values[0], r0);
    EXPECT_EQ(dummy.local_values[1], r0 * r0 * r0 * r0);
    (void)replay.collect_extension_challenges(c.draws - 1);
    // The replay has skipped the other draws - 1 challenges. If the next challenge agrees, the
    // function consumed exactly `draws` of them; one more or fewer would shift everything drawn
    // later.
    EXPECT_EQ(challenger.get_challenge(), replay.get_challenge());
  }
  snark::iop::Challenger<snark::hash::PoseidonHash> challenger;
  EXPECT_EQ(stark::prover::get_dummy_polys(challenger, 1336, 18).auxiliary_next_values->size(), 135u);
}

// The wide AIRs prove and pass the checker, whose own count of dummy draws (112 without
// lookups, 113 with 18 helper columns) reaches the prover's zeta.
TEST(StarkProver, WideAirsProveAndTheCheckersDummyCountMatches) {
  struct Case {
    lx_test::WideLookups mode;
    // The last case has V = 2·(1336 + 252) = 3176, and ceil(3176 / 24) = 133 draws.
    size_t aux, draws;
  };
  for (const Case& c : {Case{lx_test::WideLookups::kNone, 0, 112}, Case{lx_test::WideLookups::kTwo, 18, 113},
                        Case{lx_test::WideLookups::kPearlShaped, 252, 133}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const lx_test::WideAir air{c.mode};
    const stark::StarkConfig config = lx_test::small_stark_config(1, 2, 0, 2, {0});
    // Guards the case table: the expected draws follow from this column count, so a change in the
    // helper layout shows up here first.
    EXPECT_EQ(stark::air::num_lookup_helper_columns(air, config), c.aux);
    StarkTrace trace = lx_test::wide_trace(kDegreeBits, c.mode, 9);
    snark::util::TimingTree timing;
    auto result = stark::prover::prove_and_get_zeta(air, config, std::move(trace.columns), trace.public_inputs,
                                                    std::nullopt, timing, {});
    ASSERT_TRUE(result.ok()) << result.error().message();
    StarkCheckInputs inputs;
    inputs.degree_bits = kDegreeBits;
    inputs.preprocessed_columns = {lx_test::toy_counter_column(size_t{1} << kDegreeBits)};
    const lx_test::StarkCheck check =
        lx_test::check_stark_proof(air, result->proof_with_public_inputs, config, inputs);
    EXPECT_TRUE(check.status.ok()) << check.status.error().message();
    // The checker counts its draws independently of the prover. A wrong count on either side would
    // move the transcript and show in the zeta comparison below.
    EXPECT_EQ(check.record.dummy_challenges.size(), c.draws);
    EXPECT_EQ(check.record.zeta, result->zeta);
  }
}

// Reruns and thread counts: everything before the proof-of-work grind is the same. The
// grind returns the first witness any thread finds, so only a one-thread run repeats
// the whole FRI proof.
TEST(StarkProver, ProofsDoNotDependOnRunsOrThreads) {
  const ToyAir air;
  const stark::StarkConfig config = toy_config(2, 4);
  // Every call makes the same 64-row trace from one seed, so only the digest and the thread count
  // can differ between runs.
  auto run = [&](std::span<const F> digest) { return prove(air, config, lx_test::toy_trace(6, 21), digest); };
  stark::prover::ProofAndZeta one_thread;
  stark::prover::ProofAndZeta one_thread_again;
  {
    // The limit lasts until the closing brace. The pooled run comes after it and so uses the
    // normal number of threads.
    platform::par::ThreadLimit limit(1);
    one_thread = run(kDigest);
    one_thread_again = run(kDigest);
  }
  const stark::prover::ProofAndZeta pooled = run(kDigest);
  EXPECT_EQ(one_thread.zeta, one_thread_again.zeta);
  // The full comparison, including the proof-of-work witness and the query rounds, is valid only
  // between the two one-thread runs.
  EXPECT_EQ(one_thread.proof_with_public_inputs, one_thread_again.proof_with_public_inputs);
  const stark::StarkProof& a = one_thread.proof_with_public_inputs.proof;
  const stark::StarkProof& b = pooled.proof_with_public_inputs.proof;
  EXPECT_EQ(one_thread.zeta, pooled.zeta);
  // From here on only parts fixed before the grind are compared. The witness and the query rounds
  // are left out, because the query indices are drawn after the witness and change with it.
  EXPECT_EQ(a.trace_cap, b.trace_cap);
  EXPECT_EQ(a.auxiliary_cap, b.auxiliary_cap);
  EXPECT_EQ(a.quotient_cap, b.quotient_cap);
  EXPECT_EQ(a.openings, b.openings);
  EXPECT_EQ(a.opening_proof.commit_phase_merkle_caps, b.opening_proof.commit_phase_merkle_caps);
  EXPECT_EQ(a.opening_proof.final_poly, b.opening_proof.final_poly);
  // The pooled proof may carry another witness than the one-thread proof, so its validity is shown
  // separately.
  EXPECT_TRUE(lx_test::check_stark_proof(air, pooled.proof_with_public_inputs, config, toy_inputs(6, kDigest)).status.ok());

  // The trace is the same and only the digest is missing, so a different zeta shows that the
  // digest enters the transcript before zeta is drawn.
  EXPECT_NE(run({}).zeta, pooled.zeta);
}

}  // namespace
