/*
 * Turns copy constraints into sigma columns in three steps that must run in order: merge the
 * targets of each constraint, compress the forest, then link the routed cells of each class into a
 * cycle. The last step reads parents directly as roots, so a merge after compression calls for
 * another compression first. Sigma positions are column-major, while forest nodes are row-major.
 */
#include "proof/snark/snark/plonk/permutation_argument.h"

#include <utility>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"

namespace snark::plonk {
namespace {

using F = snark_field::GoldilocksField;

constexpr uint64_t kNone = 0xFFFFFFFFu;  // no position seen yet; also the width bound

}  // namespace

Forest::Forest(uint64_t num_wires, uint64_t num_routed_wires, uint64_t degree, uint64_t num_virtual_targets)
    : parents_(num_wires * degree + num_virtual_targets),
      num_wires_(num_wires),
      num_routed_wires_(num_routed_wires),
      degree_(degree) {
  for (uint64_t i = 0; i < parents_.size(); ++i) parents_[i] = i;
}

// Walks twice: up to the root, then again from i, pointing each node passed at that root. With
// parents 3→2→1→1, find(3) returns 1 and leaves both 3 and 2 pointing at 1.
uint64_t Forest::find(uint64_t i) {
  uint64_t root = platform::checked_index(i, parents_.size());
  while (parents_[root] != root) root = platform::checked_index(parents_[root], parents_.size());
  while (parents_[i] != root) i = std::exchange(parents_[i], root);
  return root;
}

void Forest::merge(Target x, Target y) {
  const uint64_t rx = find(target_index(x));
  const uint64_t ry = find(target_index(y));
  if (rx != ry) parents_[ry] = rx;
}

void Forest::compress_paths() {
  for (uint64_t i = 0; i < parents_.size(); ++i) (void)find(i);
}

std::vector<snark_field::PolynomialValues<F>> Forest::get_sigma_polys(std::span<const F> k_is,
                                                                      std::span<const F> subgroup) const {
  // Keeps each position below kNone, so it fits 32 bits and cannot be mistaken for the empty
  // marker.
  platform::assert_that(num_routed_wires_ * degree_ <= kNone, "num_routed_wires * degree <= u32::MAX");
  platform::assert_that(parents_.size() < kNone, "parents.len() < u32::MAX");
  const uint64_t cells = num_routed_wires_ * degree_;
  std::vector<uint32_t> sigma(cells);
  for (uint64_t p = 0; p < cells; ++p) sigma[p] = static_cast<uint32_t>(p);
  std::vector<uint32_t> last(parents_.size(), static_cast<uint32_t>(kNone));
  if (degree_ == 0) platform::fatal("chunk size must be non-zero");

  // Row by row, column by column: each cell is spliced into the cycle of its class.
  for (uint64_t i = 0; i < degree_; ++i) {
    for (uint64_t j = 0; j < num_routed_wires_; ++j) {
      const uint32_t p = static_cast<uint32_t>(j * degree_ + i);
      const uint64_t r = parents_[i * num_wires_ + j];
      // The new cell is still a cycle of its own, so the swap inserts it into the class's cycle.
      // For cells 0, 2, 5 the first swap gives 0→2→0 and the second 0→2→5→0. A class with one
      // routed cell keeps it fixed.
      if (last[r] != kNone) std::swap(sigma[p], sigma[last[r]]);
      last[r] = p;
    }
  }

  std::vector<snark_field::PolynomialValues<F>> columns(num_routed_wires_);
  platform::par::for_each_index(num_routed_wires_, [&](size_t j) {
    std::vector<F> values(degree_);
    for (uint64_t i = 0; i < degree_; ++i) {
      const uint32_t q = sigma[j * degree_ + i];
      // Undoes the column-major numbering: with degree 4, q = 9 is column 2, row 1, hence
      // k_is[2]·subgroup[1].
      values[i] = platform::at_checked(k_is, q / degree_) * platform::at_checked(subgroup, q % degree_);
    }
    columns[j] = snark_field::PolynomialValues<F>(std::move(values));
  });
  platform::par::release_in_background(std::move(sigma));
  platform::par::release_in_background(std::move(last));
  return columns;
}

SigmaVecs sigma_vecs(const CircuitBuilder::State& state, std::span<const F> k_is, std::span<const F> subgroup) {
  Forest forest(state.config.num_wires, state.config.num_routed_wires, state.rows.size(), state.num_virtual_targets);
  // Virtual targets have no sigma cell, yet they join classes: two wires copied to the same one
  // end up in one cycle.
  for (const CopyConstraint& constraint : state.copy_constraints) forest.merge(constraint.pair.first, constraint.pair.second);
  forest.compress_paths();
  std::vector<snark_field::PolynomialValues<F>> sigma = forest.get_sigma_polys(k_is, subgroup);
  return SigmaVecs{std::move(sigma), std::move(forest)};
}

}  // namespace snark::plonk
