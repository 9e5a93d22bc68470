// The lookup argument inside the recursive verifier: the circuit forms of Column, Filter
// and the challenge combination, the batched helper-column constraints and every lookup
// constraint of an AIR, built on extension targets that stand for the openings at zeta
// and g·zeta and folded into a RecursiveConstraintConsumer. Each constraint takes the
// value of its native twin (lookup.h) for the same openings; its gadget calls, their
// constants and operand order are fixed, since they decide the circuit's gates. Beside
// them, the byte form of a challenge set of targets.
// Everything extends the builder it is given: one thread at a time.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "proof/snark/stark/lookup.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace stark::lookup {

using constraint_consumer::RecursiveConstraintConsumer;
using snark::iop::ExtensionTarget;
using snark::iop::Target;
using snark::plonk::CircuitBuilder;

// A challenge pair and a challenge set of targets.
using GrandProductChallengeTarget = GrandProductChallenge<Target>;
using GrandProductChallengeSetTarget = GrandProductChallengeSet<Target>;

// The bytes of one entry: two targets of 9 (virtual) or 17 (wire) bytes each.
inline constexpr size_t kMinChallengeEntryBytes = 18;

// The lookup values of one evaluation in circuit: every lookup helper column at the
// point and at the next point (the layout of lookup_helper_columns), and the lookup
// challenges (the betas of the challenge set drawn in the circuit).
struct LookupCheckVarsTarget {
  std::vector<ExtensionTarget> local;
  std::vector<ExtensionTarget> next;
  std::vector<Target> challenges;
};

// Σ f·local[c] + Σ f·next[c] + constant: every (value, K(f)) pair first, local terms then
// next terms, then acc = K(constant) and acc <- value·K(f) + acc per pair. No terms give
// K(constant) without any product. An index outside a row stops.
ExtensionTarget eval_with_next_circuit(const Column& column, CircuitBuilder& builder,
                                       std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next);
// The local terms and the constant only, built like eval_with_next_circuit: how the
// table and frequency columns are read.
ExtensionTarget eval_local_circuit(const Column& column, CircuitBuilder& builder, std::span<const ExtensionTarget> local);
// Σ a·b over the product pairs (a evaluated first) plus Σ c over the linear terms: the
// products, then the linear terms, each list summed by add_many_extension, then
// one·products + linear. No terms at all give a target of value zero.
ExtensionTarget eval_filter_circuit(const Filter& filter, CircuitBuilder& builder,
                                    std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next);
// Σ terms_i·beta^i (a reducer over (beta, 0)) + gamma, as one·reduced + (gamma, 0).
ExtensionTarget combine_circuit(const GrandProductChallengeTarget& challenge, CircuitBuilder& builder,
                                std::span<const ExtensionTarget> terms);

// The batch constraints of looking entries (each a list of values, combined with the
// challenge) against helper values h_j, batches of d - 1 entries (d = 0: 1; d = 1 stops
// on the division by zero): one entry C0·h_j - W0; two entries (C0·h_j - W0)·C1 - W1·C0.
// As many batches as the helper values, the looking batches and the filter batches
// allow; a filter batch shorter than its looking batch stops on the index, a batch of
// other length with kOtherDegreesNotImplemented. Nothing without helper values.
void eval_helper_columns_circuit(CircuitBuilder& builder, std::span<const Filter> filters,
                                 std::span<const std::vector<ExtensionTarget>> entries,
                                 std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next,
                                 std::span<const ExtensionTarget> helper_values, size_t constraint_degree,
                                 const GrandProductChallengeTarget& challenge, RecursiveConstraintConsumer& consumer);

namespace detail {
// Every lookup constraint of `lookups` on a row pair, in the native order: per lookup, per
// challenge, the batch constraints, Z = 0 on the first row, then (Z' - Z)·(t + x) -
// ((Σ h)·(t + x) - m) on every row. The looking columns are evaluated once per lookup.
void eval_lookups_circuit(CircuitBuilder& builder, std::span<const Lookup> lookups,
                          std::span<const ExtensionTarget> local, std::span<const ExtensionTarget> next,
                          const LookupCheckVarsTarget& vars, size_t constraint_degree,
                          RecursiveConstraintConsumer& consumer);
}  // namespace detail

// Every lookup constraint of the AIR (its lookups built afresh) on the frame's rows.
template <class S, size_t N, size_t M>
void eval_ext_lookups_circuit(CircuitBuilder& builder, const S& stark,
                              const StarkFrame<ExtensionTarget, ExtensionTarget, N, M>& frame,
                              const LookupCheckVarsTarget& vars, RecursiveConstraintConsumer& consumer) {
  const std::vector<Lookup> lookups = stark.lookups();
  detail::eval_lookups_circuit(builder, lookups, frame.get_local_values(), frame.get_next_values(), vars,
                               S::CONSTRAINT_DEGREE, consumer);
}

// A u64 count, then per pair beta then gamma as targets (tag 0 and the index, or tag 1,
// the row and the column).
void to_buffer(const GrandProductChallengeSetTarget& set, snark::util::serialization::Write& out);
// The same form back. The count is checked against the bytes left before anything is
// reserved (an entry takes at least kMinChallengeEntryBytes); a short input or a tag
// other than 0 and 1 is IoError.
snark::util::serialization::IoResult<GrandProductChallengeSetTarget> from_buffer(
    snark::util::serialization::Buffer& in);

}  // namespace stark::lookup
