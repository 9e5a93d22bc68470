/*
 * Checks and prepares what the prove and verify drivers hand to the circuit code.
 * check_tile_limits has to come first for a pattern, since largest_offset expands it in full and
 * its memory grows with the product of the counts. The other steps stand alone: they share no
 * state, and those that can refuse their input report it through a Status or Result.
 */
#include "proof/zk_pow/api/driver_steps.h"

#include <string>

#include "proof/zk_pow/circuit/pearl_program.h"

namespace zk_pow::api::driver_steps {

namespace {

// Counts up to 2^32 − 1 each: the product of three fits only as a saturated u64.
uint64_t saturated_size(const proof::PeriodicPattern& pattern) {
  uint64_t size = 1;
  for (const proof::PatternLevel& level : pattern.levels) {
    // Two 32-bit counts fit in 64 bits, so only the third can saturate; by then an earlier zero
    // has made size 0, and a zero third count skips the division. A zero at any level therefore
    // gives 0, not UINT64_MAX.
    if (level.count != 0 && size > UINT64_MAX / level.count) return UINT64_MAX;
    size *= level.count;
  }
  return size;
}

bool expands_to_nothing(const proof::PeriodicPattern& pattern) { return saturated_size(pattern) == 0; }

std::string index_list(std::span<const uint64_t> indices) {
  std::string text = "[";
  for (size_t i = 0; i < indices.size(); ++i) text += (i ? ", " : "") + std::to_string(indices[i]);
  return text + "]";
}

}  // namespace

platform::Status check_tile_limits(const proof::PeriodicPattern& rows, const proof::PeriodicPattern& cols, uint32_t k,
                                   uint32_t rank) {
  if (expands_to_nothing(rows)) return platform::Error("rows_pattern expands to no offsets");
  if (expands_to_nothing(cols)) return platform::Error("cols_pattern expands to no offsets");
  return circuit::pearl_program::check_tile_shape(k, rank, saturated_size(rows), saturated_size(cols));
}

uint32_t largest_offset(const proof::PeriodicPattern& pattern) {
  const std::vector<uint32_t> offsets = pattern.to_list();
  return offsets.empty() ? 0 : *std::max_element(offsets.begin(), offsets.end());
}

platform::Result<FE> extension_zeta(const proof::ZKProof& proof) {
  LX_TRY_ASSIGN(const FE zeta, proof.zeta());
  // With a zero second coefficient zeta is a plain Goldilocks element, which is refused even
  // though it decoded correctly.
  if (zeta.coeffs[1].is_zero()) return platform::Error(kZetaInBaseField);
  return zeta;
}

platform::Result<std::vector<snark_field::PolynomialValues<F>>> preprocessed_in_order(
    std::vector<std::pair<size_t, std::vector<F>>> columns, std::span<const uint64_t> expected) {
  // Compares indices only, so columns that share an index keep their incoming order and the field
  // values are not looked at.
  std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint64_t> indices;
  for (const auto& [index, values] : columns) indices.push_back(index);
  // The four-iterator form compares lengths too, so a missing, extra or repeated column is refused
  // as well as a wrong index.
  if (!std::equal(indices.begin(), indices.end(), expected.begin(), expected.end())) {
    return platform::Error("generate_preprocessed returned columns " + index_list(indices) +
                           " but preprocessed_indices() expects " + index_list(expected));
  }
  std::vector<snark_field::PolynomialValues<F>> out;
  out.reserve(columns.size());
  for (auto& [index, values] : columns) out.emplace_back(std::move(values));
  return out;
}

proof::PrivateProofParams warmup_private_params(uint32_t h, uint32_t w, uint32_t strip_len) {
  proof::PrivateProofParams priv;
  priv.s_a.assign(h, proof::ByteRow(strip_len, 0));
  priv.s_b.assign(w, proof::ByteRow(strip_len, 0));
  return priv;
}

}  // namespace zk_pow::api::driver_steps
