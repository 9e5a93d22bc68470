// The partial-product check in a circuit.
#include "proof/snark/snark/util/partial_products_circuit.h"

#include <algorithm>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/gadgets/arithmetic_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/snark/util/partial_products.h"

namespace snark::util::partial_products {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

std::vector<iop::ExtensionTarget> check_partial_products_circuit(plonk::CircuitBuilder& builder,
                                                                 std::span<const iop::ExtensionTarget> numerators,
                                                                 std::span<const iop::ExtensionTarget> denominators,
                                                                 std::span<const iop::ExtensionTarget> partials,
                                                                 iop::ExtensionTarget z_x, iop::ExtensionTarget z_gx,
                                                                 uint64_t max_degree) {
  // Comes first because both chunk counts divide by max_degree.
  check_chunk_size(max_degree);
  const size_t numerator_chunks = (numerators.size() + max_degree - 1) / max_degree;
  const size_t denominator_chunks = (denominators.size() + max_degree - 1) / max_degree;
  const size_t pairs = partials.size() + 1;
  // Chunk counts are compared, not lengths: at max degree 4, 9 numerators and 10 denominators both
  // make 3 chunks and agree, given 2 partials. Empty lists make 0 chunks and stop here, since
  // there is always at least one pair.
  if (numerator_chunks != denominator_chunks || numerator_chunks != pairs) {
    platform::fatal(std::string(kListEndedEarly) + ": " + std::to_string(numerator_chunks) + " numerator chunks, " +
                    std::to_string(denominator_chunks) + " denominator chunks, " + std::to_string(pairs) +
                    " accumulator pairs");
  }
  // The count test above keeps k below the number of chunks, so begin lies inside the list and
  // only the last chunk can be shorter than max_degree.
  auto chunk = [&](std::span<const iop::ExtensionTarget> values, size_t k) {
    const size_t begin = k * max_degree;
    return values.subspan(begin, std::min<size_t>(values.size(), begin + max_degree) - begin);
  };
  std::vector<iop::ExtensionTarget> out;
  out.reserve(pairs);
  for (size_t k = 0; k < pairs; ++k) {
    // With partials p0 and p1 the pairs are (z_x, p0), (p0, p1), (p1, z_gx); with no partials the
    // single pair is (z_x, z_gx).
    const iop::ExtensionTarget prev = k == 0 ? z_x : partials[k - 1];
    const iop::ExtensionTarget next = k + 1 == pairs ? z_gx : partials[k];
    const iop::ExtensionTarget num = gadgets::mul_many_extension(builder, chunk(numerators, k));
    const iop::ExtensionTarget den = gadgets::mul_many_extension(builder, chunk(denominators, k));
    const iop::ExtensionTarget zero = builder.constant_extension(QuadraticExtension::ZERO);
    // Computes 1·next·den + 0·zero: the multiply-add serves as a plain product, and zero only
    // fills the addend.
    const iop::ExtensionTarget next_den =
        gadgets::arithmetic_extension(builder, GoldilocksField::ONE, GoldilocksField::ZERO, next, den, zero);
    // Computes 1·prev·num + (−1)·next_den. The target is only returned, not constrained to zero
    // here, so the caller has to do that.
    out.push_back(gadgets::arithmetic_extension(builder, GoldilocksField::ONE, GoldilocksField::NEG_ONE, prev, num,
                                                next_den));
  }
  return out;
}

}  // namespace snark::util::partial_products
