// The copy-constraint partition of a circuit and the sigma permutation of its routed wire
// cells: Forest, a union-find over target indices (wires row-major, then virtual targets)
// whose compressed parents are the prover's representative map, and the sigma columns it
// yields. A forest is built and queried by one thread; get_sigma_polys fills its columns
// on the proof library's pool.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::plonk {

class Forest {
 public:
  // Every target its own class: parents 0, 1, ..., num_wires·degree + num_virtual - 1.
  Forest(uint64_t num_wires, uint64_t num_routed_wires, uint64_t degree, uint64_t num_virtual_targets);

  // row·num_wires + column for a wire, degree·num_wires + index for a virtual target.
  uint64_t target_index(Target target) const { return target.index(num_wires_, degree_); }
  // The class of y joins the class of x, under x's root; both paths walked are compressed.
  // A target outside the forest is a bounds stop.
  void merge(Target x, Target y);
  // Every entry points at its root.
  void compress_paths();
  // The num_routed_wires sigma columns of `degree` values: the routed cells of every class
  // form one cycle, the cell at column j, row i standing for k_is[j]·subgroup[i]. Call
  // after compress_paths. Stops when num_routed_wires·degree exceeds 2^32 - 1, the forest
  // holds 2^32 - 1 nodes or more, or degree is 0.
  std::vector<snark_field::PolynomialValues<snark_field::GoldilocksField>> get_sigma_polys(
      std::span<const snark_field::GoldilocksField> k_is, std::span<const snark_field::GoldilocksField> subgroup) const;

  const std::vector<uint64_t>& parents() const { return parents_; }
  // The parents, taken over (the prover's representative map).
  std::vector<uint64_t> into_parents() && { return std::move(parents_); }
  uint64_t num_wires() const { return num_wires_; }
  uint64_t num_routed_wires() const { return num_routed_wires_; }
  uint64_t degree() const { return degree_; }

 private:
  // The root of i, with the path from i pointed at it.
  uint64_t find(uint64_t i);

  std::vector<uint64_t> parents_;
  uint64_t num_wires_;
  uint64_t num_routed_wires_;
  uint64_t degree_;
};

struct SigmaVecs {
  std::vector<snark_field::PolynomialValues<snark_field::GoldilocksField>> sigma_polys;
  Forest forest;
};

// The forest of a builder's rows, virtual targets and copy constraints (merged in the order
// they were recorded), compressed, and its sigma columns.
SigmaVecs sigma_vecs(const CircuitBuilder::State& state, std::span<const snark_field::GoldilocksField> k_is,
                     std::span<const snark_field::GoldilocksField> subgroup);

}  // namespace snark::plonk
