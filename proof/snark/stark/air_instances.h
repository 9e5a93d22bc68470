// The one list of framework operations that every AIR is instantiated for. Beside an AIR,
// its header writes LX_STARK_AIR_INSTANCES(extern, Air) and exactly one .cpp writes
// LX_STARK_AIR_INSTANCES(, Air), so the heavy templates are compiled once per AIR and
// everything else the operations call is instantiated with them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "proof/snark/stark/prover.h"
#include "proof/snark/stark/quotient.h"
#include "proof/snark/stark/vanishing_poly.h"

#define LX_STARK_AIR_INSTANCES(qualifier, Air)                                                                        \
  qualifier template ::platform::Result<::stark::prover::ProofAndZeta> stark::prover::prove_and_get_zeta<Air>(      \
      Air, const ::stark::StarkConfig&, std::vector<::stark::prover::Values>, std::span<const ::stark::prover::F>,   \
      std::optional<::snark::fri::FriParams>, ::snark::util::TimingTree&, std::span<const ::stark::prover::F>);      \
  qualifier template std::vector<::stark::prover::Coeffs> stark::prover::compute_quotient_polys<Air>(              \
      const Air&, const ::stark::proof::Commitment&, const ::stark::proof::Commitment*,                              \
      std::optional<std::span<const ::stark::prover::F>>, std::span<const ::stark::lookup::Lookup>,                  \
      const ::stark::cross_table_lookup::CtlData*, std::span<const ::stark::prover::F>,                              \
      std::span<const ::stark::prover::F>, size_t, size_t, const ::stark::StarkConfig&);                             \
  qualifier template std::vector<::stark::vanishing_poly::FE> stark::vanishing_poly::compute_eval_vanishing_poly<  \
      Air>(const Air&, const ::stark::StarkOpeningSet&,                                                              \
           std::span<const ::stark::cross_table_lookup::CtlCheckVars<::stark::vanishing_poly::FE>>,                 \
           std::optional<std::span<const ::stark::vanishing_poly::F>>, std::span<const ::stark::lookup::Lookup>,     \
           std::span<const ::stark::vanishing_poly::F>, std::span<const ::stark::vanishing_poly::F>,                 \
           ::stark::vanishing_poly::FE, size_t, size_t)
