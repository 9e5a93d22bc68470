// A native check of a STARK proof, for tests (the system verifies STARK proofs only inside
// the recursion circuit). It replays the prover's transcript with its own code, the dummy
// openings of the extra vanishing-polynomial evaluation included, then checks in this
// order, stopping at the first failure:
//   kCheckShape         the openings have the AIR's counts;
//   kCheckOpeningPoint  zeta is off the trace domain;
//   kCheckVanishing     vanishing_i(zeta) = Z_H(zeta)·Σ_k zeta^(k·n)·q_(f·i + k)(zeta) for
//                       every alpha i (f chunks per quotient polynomial);
//   kCheckPreprocessed  the openings of the preprocessed columns equal the columns
//                       rebuilt by the caller, evaluated at zeta and g·zeta;
//   kCheckFri           the landed fri_challenges and verify_fri_proof accept.
// The result names the failed check in its message ("<check>: <detail>") and records
// every draw, so tests can compare them with the prover's and the circuit's.
// Pure: the checker reads its arguments only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/fri_challenges.h"
#include "proof/snark/snark/fri/verifier.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/proof.h"
#include "proof/snark/stark/vanishing_poly.h"
#include "proof/snark/stark/verifier.h"

namespace lx_test {

// These names open the failure message, so a test can tell from the prefix which check stopped the
// run.
inline constexpr const char* kCheckShape = "opening shape";
inline constexpr const char* kCheckOpeningPoint = "opening point";
inline constexpr const char* kCheckVanishing = "vanishing polynomial";
inline constexpr const char* kCheckPreprocessed = "preprocessed openings";
inline constexpr const char* kCheckFri = "FRI";

// Every value the checker drew or computed for the transcript, in draw order.
struct StarkTranscriptRecord {
  // Betas and gammas are drawn in turn, one pair per challenge, but stored apart. Both lists stay
  // empty when the proof has no auxiliary cap.
  std::vector<snark_field::GoldilocksField> lookup_betas;
  std::vector<snark_field::GoldilocksField> lookup_gammas;
  std::vector<snark_field::GoldilocksField> first_alphas;
  std::vector<snark_field::QuadraticExtension> dummy_challenges;
  // Counts the generated values, which can exceed the openings needed because whole draws are
  // expanded.
  size_t num_dummy_values = 0;
  snark_field::QuadraticExtension x;
  std::vector<snark_field::QuadraticExtension> vanishing_at_x;
  std::vector<snark_field::GoldilocksField> alphas;
  snark_field::QuadraticExtension zeta;
  // Filled after the shape, opening point, vanishing and preprocessed checks have passed. Before
  // that it keeps its default value.
  snark::fri::FriChallenges fri_challenges;
};

// The status starts as ok and is replaced by the first failure. The record then holds what was
// drawn up to that point, and nothing at all after a shape failure.
struct StarkCheck {
  platform::Status status = platform::ok_status();
  StarkTranscriptRecord record;
};

// What the verifier knows besides the proof: the degree, the digest and the
// preprocessed columns it rebuilt (in config.preprocessed_columns order), and a forced
// FRI shape when the prover had one.
struct StarkCheckInputs {
  // The trace has n = 2^degree_bits rows. The value sets the power of zeta, the row generator and
  // the FRI parameters, so it must be the one the prover used.
  size_t degree_bits = 0;
  std::vector<snark_field::GoldilocksField> preprocessed_digest;
  // Entry k belongs to the trace column named by config.preprocessed_columns[k]. A different
  // number of entries is reported as a failure.
  std::vector<snark_field::PolynomialValues<snark_field::GoldilocksField>> preprocessed_columns;
  std::optional<size_t> final_poly_len;
  std::optional<size_t> max_num_query_steps;
};

namespace checker_detail {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using Challenger = snark::iop::Challenger<snark::hash::PoseidonHash>;

inline platform::Error failed(const char* check, const std::string& detail) {
  return platform::Error(std::string(check) + ": " + detail);
}

inline void observe_number(Challenger& challenger, uint64_t value) {
  challenger.observe_element(F::from_canonical_u64(value));
}

// The sequence of these values is part of the transcript. Moving, adding or leaving out one
// changes the challenges drawn afterwards, so it has to follow the prover's sequence exactly.
inline void observe_config(Challenger& challenger, const stark::StarkConfig& config) {
  const snark::fri::FriConfig& fri = config.fri_config;
  // A braced list in a range-for needs a single element type, hence the explicit uint64_t around
  // the proof-of-work bits.
  for (const uint64_t v : {config.security_bits, config.num_challenges, fri.rate_bits, fri.cap_height,
                           uint64_t{fri.proof_of_work_bits}}) {
    observe_number(challenger, v);
  }
  for (const uint64_t v : fri.reduction_strategy.serialize()) observe_number(challenger, v);
  observe_number(challenger, fri.num_query_rounds);
  // The length goes in before the column numbers, so it marks how many of the following elements
  // belong to the list.
  observe_number(challenger, config.preprocessed_columns.size());
  for (const uint64_t c : config.preprocessed_columns) observe_number(challenger, c);
}

inline void observe_cap(Challenger& challenger, const stark::proof::Cap& cap) {
  for (const auto& digest : cap.digests) {
    for (const F& e : digest.elements) challenger.observe_element(e);
  }
}

// ceil(total / 24) challenges, each r, r^4, r^16, ... (min(total, 25) values), split
// into local, next, auxiliary and the rest as auxiliary next values.
inline stark::StarkOpeningSet draw_dummy_openings(Challenger& challenger, size_t columns, size_t num_aux,
                                                  StarkTranscriptRecord& record) {
  // With 20 columns and 10 auxiliary ones the total is 60, so 3 draws of 25 powers make 75 values.
  // A total of 10 takes one draw and exactly 10 values, while 25 already takes two draws and 50
  // values.
  const size_t total = 2 * columns + 2 * num_aux;
  const size_t draws = (total + 23) / 24;
  const size_t per_draw = total < 25 ? total : 25;
  std::vector<FE> values;
  for (size_t d = 0; d < draws; ++d) {
    const FE c0_c1 = challenger.get_extension_challenge();
    record.dummy_challenges.push_back(c0_c1);
    FE power = c0_c1;
    for (size_t k = 0; k < per_draw; ++k) {
      values.push_back(power);
      // Raising to the fourth power each time turns r into r^4, then r^16, without another draw
      // from the transcript.
      power = power * power * power * power;
    }
  }
  record.num_dummy_values = values.size();
  stark::StarkOpeningSet dummy;
  dummy.local_values.assign(values.begin(), values.begin() + columns);
  dummy.next_values.assign(values.begin() + columns, values.begin() + 2 * columns);
  // Without auxiliary columns both optionals stay unset and surplus values are dropped. Otherwise
  // the surplus lands in the auxiliary next values: in the case of 75 values they take positions
  // 50 to 74, which is 25 entries and not 10. The evaluation result enters the transcript, so this
  // split matters.
  if (num_aux > 0) {
    dummy.auxiliary_values.emplace(values.begin() + 2 * columns, values.begin() + 2 * columns + num_aux);
    dummy.auxiliary_next_values.emplace(values.begin() + 2 * columns + num_aux, values.end());
  }
  return dummy;
}

// Has to run before anything else reads the proof. check_stark_proof later dereferences
// quotient_cap and quotient_values and indexes the opening lists without testing them again.
template <stark::Stark S>
platform::Status check_shape(const S& stark, const stark::StarkProof& proof, const stark::StarkConfig& config) {
  const stark::StarkOpeningSet& o = proof.openings;
  const size_t aux = stark::air::uses_lookups(stark) ? stark::air::num_lookup_helper_columns(stark, config) : 0;
  const size_t quotient = stark::air::num_quotient_polys<S>(config);
  // An absent list counts as length 0, so one comparison covers both a missing list and one of the
  // wrong length.
  auto size_or_zero = [](const auto& list) { return list.has_value() ? list->size() : size_t{0}; };
  if (o.local_values.size() != S::COLUMNS || o.next_values.size() != S::COLUMNS) {
    return failed(kCheckShape, "trace openings");
  }
  // The auxiliary cap and values must be present exactly when the AIR uses helper columns, since
  // the transcript replay branches on the cap alone.
  if (proof.auxiliary_cap.has_value() != (aux > 0) || o.auxiliary_values.has_value() != (aux > 0) ||
      size_or_zero(o.auxiliary_values) != aux || size_or_zero(o.auxiliary_next_values) != aux) {
    return failed(kCheckShape, "auxiliary openings");
  }
  if (!proof.quotient_cap.has_value() || size_or_zero(o.quotient_values) != quotient || o.ctl_zs_first.has_value()) {
    return failed(kCheckShape, "quotient openings");
  }
  return platform::ok_status();
}

// The opening structure, written out here rather than taken from the framework.
template <stark::Stark S>
snark::fri::FriInstanceInfo instance_of(size_t num_aux, size_t num_quotient, FE zeta, F g) {
  using snark::fri::FriPolynomialInfo;
  snark::fri::FriInstanceInfo instance;
  // The oracles are the trace, the auxiliary columns if there are some, and the quotient. The caps
  // handed to verify_fri_proof are listed in the same order, and the two must stay aligned.
  std::vector<size_t> sizes = {S::COLUMNS};
  if (num_aux > 0) sizes.push_back(num_aux);
  sizes.push_back(num_quotient);
  snark::fri::FriBatchInfo at_zeta{zeta, {}};
  snark::fri::FriBatchInfo at_next{zeta * g, {}};
  for (size_t oracle = 0; oracle < sizes.size(); ++oracle) {
    instance.oracles.push_back({sizes[oracle], false});
    for (size_t p = 0; p < sizes[oracle]; ++p) {
      at_zeta.polynomials.push_back({oracle, p});
      // The last oracle, the quotient, is opened at zeta alone. With sizes 4, 3 and 2 the batch at
      // zeta has 9 polynomials and the one at g·zeta has 7.
      if (oracle + 1 < sizes.size()) at_next.polynomials.push_back({oracle, p});
    }
  }
  instance.batches = {at_zeta, at_next};
  return instance;
}

}  // namespace checker_detail

// One challenger runs through the whole function, so observing and drawing must keep their order
// even where a value is merely recorded. Each failed check returns at once with the record filled
// so far.
template <stark::Stark S>
StarkCheck check_stark_proof(const S& stark, const stark::StarkProofWithPublicInputs& proof_with_pis,
                             const stark::StarkConfig& config, const StarkCheckInputs& inputs) {
  using namespace checker_detail;
  StarkCheck check;
  StarkTranscriptRecord& record = check.record;
  const stark::StarkProof& proof = proof_with_pis.proof;
  const stark::StarkOpeningSet& openings = proof.openings;
  if (platform::Status shape = check_shape(stark, proof, config); !shape.ok()) {
    check.status = std::move(shape);
    return check;
  }
  const size_t num_aux = openings.auxiliary_values.has_value() ? openings.auxiliary_values->size() : 0;

  Challenger challenger;
  for (const F& v : proof_with_pis.public_inputs) challenger.observe_element(v);
  for (const F& v : inputs.preprocessed_digest) challenger.observe_element(v);
  observe_config(challenger, config);
  observe_cap(challenger, proof.trace_cap);
  if (proof.auxiliary_cap.has_value()) {
    // The lookup challenges are drawn before the auxiliary cap is absorbed, because the helper
    // columns under that cap are computed from them. The gammas are only recorded, but skipping
    // their draws would shift the later ones.
    for (size_t i = 0; i < config.num_challenges; ++i) {
      record.lookup_betas.push_back(challenger.get_challenge());
      record.lookup_gammas.push_back(challenger.get_challenge());
    }
    observe_cap(challenger, *proof.auxiliary_cap);
  }
  for (size_t i = 0; i < config.num_challenges; ++i) record.first_alphas.push_back(challenger.get_challenge());
  const std::vector<stark::lookup::Lookup> lookups = stark.lookups();
  std::optional<std::span<const F>> betas;
  // The span points into the record's vector, so lookup_betas must not grow or move from here on.
  if (proof.auxiliary_cap.has_value()) betas = std::span<const F>(record.lookup_betas);
  {
    const stark::StarkOpeningSet dummy = draw_dummy_openings(challenger, S::COLUMNS, num_aux, record);
    record.x = challenger.get_extension_challenge();
    // This evaluation uses the dummy openings and first_alphas and proves nothing about the proof.
    // It is needed because its results are absorbed before the final alphas are drawn.
    record.vanishing_at_x = stark::vanishing_poly::compute_eval_vanishing_poly(
        stark, dummy, {}, betas, lookups, proof_with_pis.public_inputs, record.first_alphas, record.x,
        inputs.degree_bits, num_aux);
    for (const FE& v : record.vanishing_at_x) {
      // An extension element enters the transcript as its two base-field coefficients, the
      // constant one first.
      challenger.observe_element(v.coeffs[0]);
      challenger.observe_element(v.coeffs[1]);
    }
  }
  for (size_t i = 0; i < config.num_challenges; ++i) record.alphas.push_back(challenger.get_challenge());
  observe_cap(challenger, *proof.quotient_cap);
  record.zeta = challenger.get_extension_challenge();

  const FE zeta = record.zeta;
  const FE zeta_n = snark_field::types::exp_power_of_2(zeta, inputs.degree_bits);
  // Z_H(zeta) = zeta^n - 1 would be zero here, and the right side of the vanishing equation would
  // then vanish whatever the quotient openings are.
  if (zeta_n == FE::ONE) {
    check.status = failed(kCheckOpeningPoint, "zeta^n = 1");
    return check;
  }

  const std::vector<FE> vanishing = stark::vanishing_poly::compute_eval_vanishing_poly(
      stark, openings, {}, betas, lookups, proof_with_pis.public_inputs, record.alphas, zeta, inputs.degree_bits,
      num_aux);
  const size_t factor = stark::air::quotient_degree_factor<S>();
  const std::vector<FE>& quotient = *openings.quotient_values;
  for (size_t i = 0; i < vanishing.size(); ++i) {
    FE recombined = FE::ZERO;
    // Horner's rule from the highest chunk down; the decrement inside the condition lets the
    // unsigned k reach 0 and stop. With factor 2 and i = 1 the result is q_2 + zeta^n·q_3.
    for (size_t k = factor; k-- > 0;) recombined = recombined * zeta_n + quotient[factor * i + k];
    if (vanishing[i] != (zeta_n - F::ONE) * recombined) {
      check.status = failed(kCheckVanishing, "challenge " + std::to_string(i));
      return check;
    }
  }

  const stark::verifier::ColumnEvaluations expected =
      stark::verifier::eval_columns_at_zeta_and_next(inputs.preprocessed_columns, zeta, inputs.degree_bits);
  // The counts are compared first because the loop below indexes the expected values by the
  // config's positions. With no preprocessed columns both are 0 and the loop does nothing.
  if (expected.at_zeta.size() != config.preprocessed_columns.size()) {
    check.status = failed(kCheckPreprocessed, "column count");
    return check;
  }
  for (size_t k = 0; k < config.preprocessed_columns.size(); ++k) {
    const size_t c = config.preprocessed_columns[k];
    // The range test comes first, so a column number beyond the AIR's width ends as a failed check
    // before the openings are indexed.
    if (c >= S::COLUMNS || openings.local_values[c] != expected.at_zeta[k] ||
        openings.next_values[c] != expected.at_next[k]) {
      check.status = failed(kCheckPreprocessed, "column " + std::to_string(c));
      return check;
    }
  }

  const snark::fri::FriOpenings fri_openings = openings.to_fri_openings();
  // The openings must be absorbed before the FRI challenges are drawn from the same challenger,
  // since those challenges depend on them.
  snark::fri::observe_openings(challenger, fri_openings);
  const snark::fri::FriProof<stark::proof::Config>& fri_proof = proof.opening_proof;
  record.fri_challenges = snark::fri::fri_challenges<stark::proof::Config>(
      challenger, fri_proof.commit_phase_merkle_caps, fri_proof.final_poly, fri_proof.pow_witness, inputs.degree_bits,
      config.fri_config, inputs.final_poly_len, inputs.max_num_query_steps);
  // g generates the trace domain of 2^degree_bits points, so multiplying zeta by it moves the
  // opening point one row ahead.
  const F g = snark_field::types::primitive_root_of_unity<F>(inputs.degree_bits);
  const snark::fri::FriInstanceInfo instance = instance_of<S>(num_aux, quotient.size(), zeta, g);
  std::vector<stark::proof::Cap> caps = {proof.trace_cap};
  if (proof.auxiliary_cap.has_value()) caps.push_back(*proof.auxiliary_cap);
  caps.push_back(*proof.quotient_cap);
  const platform::Status fri = snark::fri::verify_fri_proof<stark::proof::Config>(
      instance, fri_openings, record.fri_challenges, caps, fri_proof, config.fri_params(inputs.degree_bits), {});
  // The verifier's own message is kept as the detail after the FRI prefix. On success the initial
  // ok status stands.
  if (!fri.ok()) check.status = failed(kCheckFri, fri.error().message());
  return check;
}

}  // namespace lx_test
