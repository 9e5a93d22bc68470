// The framework's in-circuit operations that every AIR with eval_ext_circuit is
// instantiated for: beside the AIR, a header writes LX_STARK_AIR_CIRCUIT_INSTANCES(extern,
// Air) and exactly one .cpp LX_STARK_AIR_CIRCUIT_INSTANCES(, Air), so the verifier
// circuit's templates are compiled once per AIR.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/snark/stark/get_challenges_circuit.h"
#include "proof/snark/stark/recursive_verifier_circuit.h"
#include "proof/snark/stark/vanishing_poly_circuit.h"

// An `extern` qualifier yields explicit instantiation declarations, which suppress implicit
// instantiation in including files; an empty one yields the definitions they link to. Use it at
// global scope with a fully qualified Air. The function names start with `stark::` rather than
// `::stark::` because a leading `::` would be parsed as a continuation of the return type before
// it. Each parameter list must match its template's declaration exactly, including Air by value in
// verify_stark_proof_circuit and by const reference in the others, so a signature change has to be
// repeated here. The last declaration has no semicolon; the use supplies it.
#define LX_STARK_AIR_CIRCUIT_INSTANCES(qualifier, Air)                                                                \
  qualifier template ::stark::StarkProofWithPublicInputsTarget                                                        \
  stark::recursive_verifier::add_virtual_stark_proof_with_pis<Air>(::snark::plonk::CircuitBuilder&, const Air&,      \
                                                                    const ::stark::StarkConfig&, uint64_t, size_t);   \
  qualifier template ::snark::iop::ExtensionTarget stark::recursive_verifier::verify_stark_proof_circuit<Air>(       \
      ::snark::plonk::CircuitBuilder&, Air, const ::stark::StarkProofWithPublicInputsTarget&,                        \
      const ::stark::StarkConfig&, std::optional<uint64_t>, const ::stark::PreprocessedDataTarget*);                 \
  qualifier template ::stark::challenges::StarkProofChallengesTarget stark::challenges::get_challenges<Air>(         \
      const ::stark::StarkProofWithPublicInputsTarget&, ::snark::plonk::CircuitBuilder&, const Air&,                 \
      ::snark::iop::RecursiveChallenger&, const std::optional<::stark::lookup::GrandProductChallengeSetTarget>&,     \
      const ::stark::cross_table_lookup::CtlDataTarget*, uint64_t, bool, const ::stark::StarkConfig&,                \
      std::span<const ::snark::iop::Target>);                                                                        \
  qualifier template std::vector<::snark::iop::ExtensionTarget>                                                       \
  stark::vanishing_poly::compute_eval_vanishing_poly_circuit<Air>(                                                    \
      ::snark::plonk::CircuitBuilder&, const Air&, const ::stark::StarkOpeningSetTarget&,                            \
      std::optional<std::span<const ::stark::cross_table_lookup::CtlCheckVarsTarget>>,                               \
      std::optional<std::span<const ::snark::iop::Target>>, std::span<const ::snark::iop::Target>,                   \
      std::vector<::snark::iop::Target>, ::snark::iop::ExtensionTarget, uint64_t, ::snark::iop::Target, size_t)
