// The base arithmetic gadgets: arithmetic, the one entry of every base-field operation
// c0·x·y + c1·z (folded when the result is known while building, reused from the builder's
// memo when repeated, else placed in a free slot of an ArithmeticGate row with matching
// constants; handed to arithmetic_extension when the configuration has no base gate), and
// add_const and inverse built on it. Gadgets mutate the builder: one thread at a time.
#pragma once

#include <cstdint>
#include <span>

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

// The exponent gadgets: base^power for a power given by bits, on one ExponentiationGate row
// of the widest shape the configuration routes (each call its own row), or, for a constant
// base and few bits, as a chain of base operations.
//
// base^(Σ bits_i·2^i), bits least significant first, the missing high bits zero. The bits
// must fit one row: more stop with a message naming both counts.
iop::Target exp_from_bits(plonk::CircuitBuilder& builder, iop::Target base, std::span<const iop::BoolTarget> bits);
// base^power for a constant base; here the bits come most significant first (the last is
// bit 0). Up to one arithmetic row's operations of bits take product·(1 + bit·(base^(2^k) − 1))
// steps, more an ExponentiationGate row.
iop::Target exp_from_bits_const_base(plonk::CircuitBuilder& builder, snark_field::GoldilocksField base,
                                     std::span<const iop::BoolTarget> bits);
// base^exponent, the exponent split into num_bits bits (which constrains it below
// 2^num_bits).
iop::Target exp(plonk::CircuitBuilder& builder, iop::Target base, iop::Target exponent, uint64_t num_bits);

}  // namespace snark::gadgets
