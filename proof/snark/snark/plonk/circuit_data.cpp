/*
 * Derives from a circuit's common data the sizes and orderings that its proofs follow: quotient
 * chunks, the polynomials in each FRI oracle, the opening points and the number of field elements
 * in a proof. num_quotient_polys is the base of most of it, feeding the random range, the oracle
 * list, both opening batches and the element count, so these must change together. The rest
 * compares common data, renders it as text and hands byte conversion to the serialization buffers.
 * The templates are instantiated at the end for the listed hash configurations.
 */
#include "proof/snark/snark/plonk/circuit_data.h"

#include "proof/platform/fatal.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using fri::FriPolynomialInfo;

// Shifting a 64-bit value by 64 or more is undefined in C++, so exponents are tested against this
// before they are used.
constexpr uint64_t kShiftBits = 64;

std::string bool_text(bool b) { return b ? "true" : "false"; }

void append(std::vector<FriPolynomialInfo>& out, std::vector<FriPolynomialInfo> more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Tables are held through pointers, so equal handles (or two nulls) match at once and otherwise
// the entries are compared. Two circuits built separately can thus be equal without sharing
// tables; a null matches only a null.
bool same_tables(const std::vector<gates::LookupTable>& a, const std::vector<gates::LookupTable>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!a[i] || !b[i] || *a[i] != *b[i]) return false;
  }
  return true;
}

template <class T, class Show>
std::string list_text(const std::vector<T>& items, Show show) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + show(items[i]);
  return text + "]";
}

}  // namespace

std::string to_string(const CircuitConfig& c) {
  return "CircuitConfig { num_wires: " + std::to_string(c.num_wires) +
         ", num_routed_wires: " + std::to_string(c.num_routed_wires) +
         ", num_constants: " + std::to_string(c.num_constants) +
         ", use_base_arithmetic_gate: " + bool_text(c.use_base_arithmetic_gate) +
         ", security_bits: " + std::to_string(c.security_bits) +
         ", num_challenges: " + std::to_string(c.num_challenges) +
         ", zero_knowledge: " + bool_text(c.zero_knowledge) +
         ", max_quotient_degree_factor: " + std::to_string(c.max_quotient_degree_factor) +
         ", fri_config: " + fri::to_string(c.fri_config) + " }";
}

// One polynomial more than the lookups per row divided by the degree, rounded up. With 80 routed
// wires and a factor of 8, 40 lookups over degree 7 give 6, plus 1 makes 7. A factor of 1 makes
// the divisor zero, which is why the division goes through checked_div.
uint64_t num_lookup_polys(const CircuitConfig& config, bool has_tables) {
  if (!has_tables) return 0;
  const uint64_t per_row = config.num_routed_wires / 2;
  const uint64_t degree = config.max_quotient_degree_factor - 1;
  return platform::checked_div(per_row + degree - 1, degree) + 1;
}

// Example: degree_bits 12, arity bits {4, 4} and 28 query rounds. The steps fold away 15 + 15 =
// 30, the final degree is 4096 >> 8 = 16, and the result is (16 + 30 * 28) * 4 + 4 = 3428.
uint64_t quotient_chunk_blinding_degree(const fri::FriConfig& config, const fri::FriParams& params) {
  platform::assert_that(params.degree_bits < kShiftBits, "degree_bits < 64");
  uint64_t arity_sum = 0, folded_away = 0;
  for (uint64_t a : params.reduction_arity_bits) {
    platform::assert_that(a < kShiftBits, "arity_bits < 64");
    arity_sum += a;
    folded_away += (uint64_t{1} << a) - 1;
  }
  const uint64_t final_degree = (uint64_t{1} << params.degree_bits) >> (arity_sum % kShiftBits);
  // Huge round counts (data read from bytes) saturate instead of wrapping to a small degree.
  uint64_t spread = 0, degree = 0;
  // The chain runs left to right and stops at the first overflow, each step using the result of
  // the one before. The UINT64_MAX returned then fails the bound in num_quotient_polys, whose n is
  // at most 2^63.
  if (__builtin_mul_overflow(folded_away, config.num_query_rounds, &spread) ||
      __builtin_add_overflow(final_degree, spread, &degree) || __builtin_mul_overflow(degree, uint64_t{4}, &degree) ||
      __builtin_add_overflow(degree, uint64_t{4}, &degree)) {
    return UINT64_MAX;
  }
  return degree;
}

uint64_t CommonCircuitData::degree() const {
  platform::assert_that(degree_bits() < kShiftBits, "degree_bits < 64");
  return uint64_t{1} << degree_bits();
}

// Blinding takes room in each chunk, so zero-knowledge mode needs more chunks. With n = 4096,
// blinding 3428 and factor 8, a chunk carries 668 and 32768 / 668 rounds up to 50 per challenge;
// without zero knowledge it would be 8.
uint64_t CommonCircuitData::num_quotient_polys() const {
  if (!config.zero_knowledge) return quotient_degree_factor * config.num_challenges;
  const uint64_t blinding = quotient_chunk_blinding_degree(config.fri_config, fri_params);
  const uint64_t n = degree();
  // Also keeps the subtraction below from wrapping and the divisor from being zero.
  platform::assert_that(blinding < n, "chunk_deg > 0");
  const uint64_t chunk_deg = n - blinding;
  const uint64_t chunks = (quotient_degree_factor * n + chunk_deg - 1) / chunk_deg;
  return chunks * config.num_challenges;
}

// In zero-knowledge mode one extra polynomial sits directly after the quotient chunks in the same
// oracle; otherwise the range is empty.
util::IndexRange CommonCircuitData::random_range() const {
  const uint64_t start = num_quotient_polys();
  return {start, start + (config.zero_knowledge ? 1 : 0)};
}

// The counts must equal the ends of the ranges opened in fri_all_polys, oracle by oracle. The flag
// marks blinding, which query_round_elements combines with the hiding setting to decide on salt;
// the constants and sigmas carry none.
std::vector<fri::FriOracleInfo> CommonCircuitData::fri_oracles() const {
  return {
      {num_constants + config.num_routed_wires, false},
      {config.num_wires, true},
      {config.num_challenges * (num_partial_products + num_lookup_polys + 1), true},
      {num_quotient_polys() + (config.zero_knowledge ? 1 : 0), true},
  };
}

// The list is not grouped by oracle: lookup polynomials share an oracle with the Zs but come after
// the quotient chunks, and the random polynomial is last. With 2 challenges, 9 partial products
// and 7 lookup polynomials, the first Zs range is 0 to 20 and the lookup range 20 to 34.
std::vector<FriPolynomialInfo> CommonCircuitData::fri_all_polys() const {
  const uint64_t zs_partial_products = config.num_challenges * (num_partial_products + 1);
  const uint64_t lookup_end = config.num_challenges * (num_partial_products + 1 + num_lookup_polys);
  const util::IndexRange random = random_range();
  std::vector<FriPolynomialInfo> polys;
  append(polys, FriPolynomialInfo::from_range(kConstantsSigmasOracle, 0, num_constants + config.num_routed_wires));
  append(polys, FriPolynomialInfo::from_range(kWiresOracle, 0, config.num_wires));
  append(polys, FriPolynomialInfo::from_range(kZsPartialProductsOracle, 0, zs_partial_products));
  append(polys, FriPolynomialInfo::from_range(kQuotientOracle, 0, random.start));
  append(polys, FriPolynomialInfo::from_range(kZsPartialProductsOracle, zs_partial_products, lookup_end));
  append(polys, FriPolynomialInfo::from_range(kQuotientOracle, random.start, random.end));
  return polys;
}

// Partial products are left out of this batch. In the example of 2 challenges, 9 partial products
// and 7 lookup polynomials it holds 0 to 2 and 20 to 34 of the one oracle.
std::vector<FriPolynomialInfo> CommonCircuitData::fri_next_batch_polys() const {
  const uint64_t zs_partial_products = config.num_challenges * (num_partial_products + 1);
  const uint64_t lookup_end = config.num_challenges * (num_partial_products + 1 + num_lookup_polys);
  std::vector<FriPolynomialInfo> polys = FriPolynomialInfo::from_range(kZsPartialProductsOracle, 0,
                                                                        config.num_challenges);
  append(polys, FriPolynomialInfo::from_range(kZsPartialProductsOracle, zs_partial_products, lookup_end));
  return polys;
}

fri::FriInstanceInfo CommonCircuitData::get_fri_instance(FE zeta) const {
  // g generates the subgroup of size 2^degree_bits, so multiplying by it steps from one row to the
  // next. The second batch therefore opens its polynomials at the row after zeta.
  const FE g = snark_field::types::primitive_root_of_unity<FE>(degree_bits());
  return fri::FriInstanceInfo{
      fri_oracles(),
      {fri::FriBatchInfo{zeta, fri_all_polys()}, fri::FriBatchInfo{g * zeta, fri_next_batch_polys()}},
  };
}

namespace {

constexpr uint64_t kElementsPerExtension = 2;

// Overflow sticks at the maximum, so an oversized parameter gives a huge count and cannot wrap
// round to a small one.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? ~uint64_t{0} : sum;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? ~uint64_t{0} : product;
}

uint64_t saturating_pow2(uint64_t bits) { return bits >= 64 ? ~uint64_t{0} : uint64_t{1} << bits; }

// The elements of one query round: each oracle's leaf and Merkle path, then each folding
// step's coset values (extension) and its shorter path.
uint64_t query_round_elements(const CommonCircuitData& common) {
  const fri::FriParams& params = common.fri_params;
  const uint64_t cap_height = params.config.cap_height;
  // A Merkle path stops at the cap: 15 LDE bits and cap height 4 leave 11 digests. A cap as high
  // as the tree leaves no path.
  uint64_t path = params.lde_bits() > cap_height ? params.lde_bits() - cap_height : 0;
  uint64_t total = 0;
  for (const fri::FriOracleInfo& oracle : common.fri_oracles()) {
    const uint64_t salt = params.hiding && oracle.blinding ? fri::SALT_SIZE : 0;
    total = saturating_add(total, saturating_add(oracle.num_polys, salt));
    total = saturating_add(total, saturating_mul(path, hash::NUM_HASH_OUT_ELTS));
  }
  for (const uint64_t arity_bits : params.reduction_arity_bits) {
    // The path shrinks before it is counted, since each step's tree is smaller by the arity. From
    // 11, an arity of 4 bits adds 16 extension values (32 elements) and a path of 7 digests.
    path = path > arity_bits ? path - arity_bits : 0;
    total = saturating_add(total, saturating_mul(kElementsPerExtension, saturating_pow2(arity_bits)));
    total = saturating_add(total, saturating_mul(path, hash::NUM_HASH_OUT_ELTS));
  }
  return total;
}

}  // namespace

uint64_t CommonCircuitData::proof_elements() const {
  const uint64_t challenges = config.num_challenges;
  const uint64_t cap = saturating_mul(saturating_pow2(config.fri_config.cap_height), hash::NUM_HASH_OUT_ELTS);
  uint64_t openings = saturating_add(num_constants, saturating_add(config.num_routed_wires, config.num_wires));
  // Per challenge, Z and each lookup polynomial are opened at both points and each partial product
  // at one, matching the two batches of get_fri_instance.
  const uint64_t per_challenge = saturating_add(2, saturating_add(saturating_mul(2, num_lookup_polys), num_partial_products));
  openings = saturating_add(openings, saturating_mul(challenges, per_challenge));
  openings = saturating_add(openings, saturating_add(num_quotient_polys(), config.zero_knowledge ? 1 : 0));

  // One cap for each of the wires, Zs and quotient oracles. The constants and sigmas are fixed
  // with the circuit, so their cap is not counted as part of the proof.
  uint64_t total = saturating_mul(3, cap);
  // Openings are counted in extension values up to here and become base-field elements by
  // doubling.
  total = saturating_add(total, saturating_mul(kElementsPerExtension, openings));
  // Every folding step commits to its own tree and so adds one more cap.
  total = saturating_add(total, saturating_mul(fri_params.reduction_arity_bits.size(), cap));
  total = saturating_add(total, saturating_mul(config.fri_config.num_query_rounds, query_round_elements(*this)));
  total = saturating_add(total, saturating_mul(kElementsPerExtension, fri_params.final_poly_len()));
  total = saturating_add(total, 1);  // the proof-of-work witness
  return saturating_add(total, num_public_inputs);
}

// The tables go through same_tables because comparing the vectors directly would compare pointers,
// not entries. A new field of the common data must be added here too, or circuits that differ in
// it would count as equal.
bool operator==(const CommonCircuitData& a, const CommonCircuitData& b) {
  return a.config == b.config && a.fri_params == b.fri_params && a.gates == b.gates &&
         a.selectors_info == b.selectors_info && a.quotient_degree_factor == b.quotient_degree_factor &&
         a.num_gate_constraints == b.num_gate_constraints && a.num_constants == b.num_constants &&
         a.num_public_inputs == b.num_public_inputs && a.k_is == b.k_is &&
         a.num_partial_products == b.num_partial_products && a.num_lookup_polys == b.num_lookup_polys &&
         a.num_lookup_selectors == b.num_lookup_selectors && same_tables(a.luts, b.luts);
}

std::string to_string(const CommonCircuitData& c) {
  return "CommonCircuitData { config: " + to_string(c.config) + ", fri_params: " + fri::to_string(c.fri_params) +
         ", gates: " + list_text(c.gates, [](const gates::GateRef& g) { return g->id(); }) +
         ", selectors_info: " + gates::to_string(c.selectors_info) +
         ", quotient_degree_factor: " + std::to_string(c.quotient_degree_factor) +
         ", num_gate_constraints: " + std::to_string(c.num_gate_constraints) +
         ", num_constants: " + std::to_string(c.num_constants) +
         ", num_public_inputs: " + std::to_string(c.num_public_inputs) +
         ", k_is: " + gates::field_list_text(c.k_is) +
         ", num_partial_products: " + std::to_string(c.num_partial_products) +
         ", num_lookup_polys: " + std::to_string(c.num_lookup_polys) +
         ", num_lookup_selectors: " + std::to_string(c.num_lookup_selectors) +
         ", luts: " + list_text(c.luts, gates::lut_text) + " }";
}

// Copies the verifier part and the common data; the circuit itself is unchanged and stays usable
// for proving.
template <GenericConfig C>
VerifierCircuitData<C> CircuitData<C>::verifier_data() const {
  return VerifierCircuitData<C>{verifier_part, common};
}

// A failed write leaves through LX_TRY_STATUS before take(), so the caller gets an error instead
// of partly written bytes.
platform::Result<std::vector<uint8_t>> CommonCircuitData::to_bytes(const GateSerializer& gate_serializer) const {
  util::serialization::Write out;
  LX_TRY_STATUS(out.write_common_circuit_data(*this, gate_serializer));
  return out.take();
}

platform::Result<CommonCircuitData> CommonCircuitData::from_bytes(std::vector<uint8_t> bytes,
                                                                  const GateSerializer& gate_serializer) {
  util::serialization::Buffer buffer(bytes);
  return buffer.read_common_circuit_data(gate_serializer);
}

template <GenericConfig C>
platform::Result<std::vector<uint8_t>> VerifierCircuitData<C>::to_bytes(const GateSerializer& gate_serializer) const {
  util::serialization::Write out;
  LX_TRY_STATUS(out.write_verifier_circuit_data<C>(*this, gate_serializer));
  return out.take();
}

template <GenericConfig C>
platform::Result<VerifierCircuitData<C>> VerifierCircuitData<C>::from_bytes(std::vector<uint8_t> bytes,
                                                                            const GateSerializer& gate_serializer) {
  util::serialization::Buffer buffer(bytes);
  return buffer.read_verifier_circuit_data<C>(gate_serializer);
}

#define LX_CIRCUIT_DATA_INSTANCE(C)           \
  template struct VerifierOnlyCircuitData<C>; \
  template struct ProverOnlyCircuitData<C>;   \
  template struct VerifierCircuitData<C>;     \
  template struct CircuitData<C>;
// The member templates above are defined in this source file, so other sources can link only
// against the configurations instantiated here. A configuration added to the list macro gets its
// instances without further edits.
LX_FOR_EACH_HASH_CONFIG(LX_CIRCUIT_DATA_INSTANCE)
#undef LX_CIRCUIT_DATA_INSTANCE

}  // namespace snark::plonk
