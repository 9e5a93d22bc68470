// The field of the secp256k1 group order n. Plain values.
#pragma once

#include "proof/snark/field/secp256k1_field.h"

namespace snark_field::secp256k1_scalar {

struct ScalarModulus {
  static constexpr std::array<uint32_t, 8> DIGITS = {0xD0364141, 0xBFD25E8C, 0xAF48A03B, 0xBAAEDCE6,
                                                     0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

using Secp256K1Scalar = secp256k1::Secp256K1Field<ScalarModulus>;

}  // namespace snark_field::secp256k1_scalar

namespace snark_field::secp256k1 {
extern template struct Secp256K1Field<secp256k1_scalar::ScalarModulus>;
}  // namespace snark_field::secp256k1
