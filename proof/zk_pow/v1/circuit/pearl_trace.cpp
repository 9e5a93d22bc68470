/*
 * Binds the shared trace code to the legacy rules and layout. check_private_shapes reports a bad
 * shape as an error value, so it belongs before generate_trace, whose caller in the STARK stops
 * the process on the same mismatch.
 */
#include "proof/zk_pow/v1/circuit/pearl_trace.h"

#include <optional>
#include <utility>

namespace zk_pow::v1::circuit::pearl_trace {

platform::Status check_private_shapes(const api::proof::CompiledPublicParams& compiled,
                                      const api::proof::PrivateProofParams& priv) {
  return cur::check_private_shapes_of<Rules>(compiled, priv);
}

platform::Result<PearlTrace> generate_trace(const Accumulators& acc_seed, const Config& config,
                                            std::span<const stark::lookup::Lookup> lookups,
                                            const api::proof::PublicProofParams& pub,
                                            api::proof::PrivateProofParams priv, snark::util::TimingTree& timing,
                                            const RandomSource& random) {
  // Only hash_a and hash_b are supplied here; the third slot is explicitly empty.
  const cur::PublicHashes hashes{pub.hash_a, pub.hash_b, std::nullopt};
  // priv is taken by value and moved on, so the strips are not copied again here.
  return cur::generate_trace_of<Rules>(acc_seed, config, lookups, hashes, std::move(priv), timing, random);
}

void fill_lookup_table_frequencies(std::span<Row> trace, std::span<const stark::lookup::Lookup> lookups) {
  cur::fill_lookup_table_frequencies_of<pearl_layout::PearlLayout>(trace, lookups);
}

}  // namespace zk_pow::v1::circuit::pearl_trace
