// The interface through which the framework talks to one AIR, as a compile-time concept
// (no virtual dispatch: every framework operation is a template over the AIR), and the
// values derived from it once for all AIRs: quotient sizes, lookup helper counts and the
// opening structure handed to FRI. AIR values are read-only during a proof; the derived
// functions are pure.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/fri/structure.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/constraint_consumer.h"
#include "proof/snark/stark/evaluation_frame.h"
#include "proof/snark/stark/lookup.h"

namespace stark::air {

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;

// The frame of an AIR with row values P; the public inputs have the row type too (lifted
// to the extension at an extension point).
template <class S, class P>
using FrameOf = StarkFrame<P, P, S::COLUMNS, S::PUBLIC_INPUTS>;

// An AIR:
// - COLUMNS and PUBLIC_INPUTS: the trace width and the public-input count;
// - CONSTRAINT_DEGREE: the largest degree of any constraint it emits (3 for every AIR of
//   the system; the quotient and the lookup batches are laid out for it);
// - lookups(): its lookup list, built fresh on every call;
// - eval_packed_generic(frame, consumer): emits every constraint of one row pair, for
//   base values (the quotient domain) and extension values (an extension point), in
//   the same order in both.
template <class S>
concept Stark = requires(const S& stark, const FrameOf<S, F>& base_frame,
                         constraint_consumer::ConstraintConsumer<F>& base_consumer,
                         const FrameOf<S, FE>& extension_frame,
                         constraint_consumer::ConstraintConsumer<FE>& extension_consumer) {
  { S::COLUMNS } -> std::convertible_to<size_t>;
  { S::PUBLIC_INPUTS } -> std::convertible_to<size_t>;
  { S::CONSTRAINT_DEGREE } -> std::convertible_to<size_t>;
  { stark.lookups() } -> std::same_as<std::vector<lookup::Lookup>>;
  stark.eval_packed_generic(base_frame, base_consumer);
  stark.eval_packed_generic(extension_frame, extension_consumer);
};

// Chunks per quotient polynomial: max(1, degree - 1).
template <Stark S>
constexpr size_t quotient_degree_factor() {
  return std::max<size_t>(1, S::CONSTRAINT_DEGREE - 1);
}

// Chunks over all challenges: the size of the quotient oracle.
template <Stark S>
size_t num_quotient_polys(const StarkConfig& config) {
  return quotient_degree_factor<S>() * config.num_challenges;
}

template <Stark S>
bool uses_lookups(const S& stark) {
  return !stark.lookups().empty();
}

// (Σ over lookups of num_helper_columns(degree)) × number of challenges: the width of
// the auxiliary oracle.
template <Stark S>
size_t num_lookup_helper_columns(const S& stark, const StarkConfig& config) {
  size_t per_challenge = 0;
  for (const lookup::Lookup& l : stark.lookups()) per_challenge += l.num_helper_columns(S::CONSTRAINT_DEGREE);
  return per_challenge * config.num_challenges;
}

// What the opening proof opens where: oracle 0 the trace, with lookups oracle 1 the
// auxiliary polynomials (cross-table helpers, lookup helpers, cross-table Zs), then the
// quotient chunks, none blinded; at zeta every trace, auxiliary and quotient polynomial,
// at g·zeta every trace and auxiliary polynomial.
template <Stark S>
snark::fri::FriInstanceInfo fri_instance(const S& stark, FE zeta, F g, size_t num_ctl_helper_polys,
                                         std::span<const size_t> num_ctl_zs, const StarkConfig& config) {
  using snark::fri::FriPolynomialInfo;
  snark::fri::FriInstanceInfo instance;
  std::vector<FriPolynomialInfo> at_zeta = FriPolynomialInfo::from_range(0, 0, S::COLUMNS);
  std::vector<FriPolynomialInfo> at_next = at_zeta;
  instance.oracles.push_back({S::COLUMNS, false});
  auto add_oracle = [&](size_t num_polys, bool opened_at_next) {
    const size_t index = instance.oracles.size();
    instance.oracles.push_back({num_polys, false});
    for (const FriPolynomialInfo& p : FriPolynomialInfo::from_range(index, 0, num_polys)) {
      at_zeta.push_back(p);
      if (opened_at_next) at_next.push_back(p);
    }
  };
  if (uses_lookups(stark)) {
    size_t num_ctl_z_polys = 0;
    for (const size_t z : num_ctl_zs) num_ctl_z_polys += z;
    add_oracle(num_ctl_helper_polys + num_lookup_helper_columns(stark, config) + num_ctl_z_polys, true);
  }
  const size_t num_quotient = num_quotient_polys<S>(config);
  if (num_quotient > 0) add_oracle(num_quotient, false);
  instance.batches.push_back({zeta, std::move(at_zeta)});
  instance.batches.push_back({zeta * g, std::move(at_next)});
  return instance;
}

}  // namespace stark::air

namespace stark {
using air::FrameOf;
using air::Stark;
}  // namespace stark
