// The AIRs the recursive verifier can check: a Stark that also builds its constraints in
// a circuit, eval_ext_circuit(builder, frame, consumer), on a frame of extension targets
// and into a RecursiveConstraintConsumer, emitting the constraints of
// eval_packed_generic in the same order with the same values.
#pragma once

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/constraint_consumer_circuit.h"

namespace stark::air {

template <class S>
using CircuitFrameOf = FrameOf<S, snark::iop::ExtensionTarget>;

template <class S>
concept CircuitStark = Stark<S> && requires(const S& stark, snark::plonk::CircuitBuilder& builder,
                                            const CircuitFrameOf<S>& frame,
                                            constraint_consumer::RecursiveConstraintConsumer& consumer) {
  stark.eval_ext_circuit(builder, frame, consumer);
};

}  // namespace stark::air

namespace stark {
using air::CircuitFrameOf;
using air::CircuitStark;
}  // namespace stark
