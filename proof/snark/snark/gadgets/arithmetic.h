// The base arithmetic gadgets: arithmetic, the one entry of every base-field operation
// c0·x·y + c1·z (folded when the result is known while building, reused from the builder's
// memo when repeated, else placed in a free slot of an ArithmeticGate row with matching
// constants; handed to arithmetic_extension when the configuration has no base gate), and
// add_const and inverse built on it. Gadgets mutate the builder: one thread at a time.
#pragma once

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gadgets {

// c0·x·y + c1·z.
iop::Target arithmetic(plonk::CircuitBuilder& builder, snark_field::GoldilocksField const_0,
                       snark_field::GoldilocksField const_1, iop::Target multiplicand_0, iop::Target multiplicand_1,
                       iop::Target addend);
// x + c.
iop::Target add_const(plonk::CircuitBuilder& builder, iop::Target x, snark_field::GoldilocksField c);
// 1 / x, through the extension quotient (x = 0 makes witness generation stop).
iop::Target inverse(plonk::CircuitBuilder& builder, iop::Target x);

}  // namespace snark::gadgets
