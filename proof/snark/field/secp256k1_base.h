// The coordinate field of secp256k1, m = 2^256 - 2^32 - 977. Plain values.
#pragma once

#include "proof/snark/field/secp256k1_field.h"

namespace snark_field::secp256k1_base {

struct BaseModulus {
  static constexpr std::array<uint32_t, 8> DIGITS = {0xFFFFFC2F, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF,
                                                     0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

using Secp256K1Base = secp256k1::Secp256K1Field<BaseModulus>;

}  // namespace snark_field::secp256k1_base

namespace snark_field::secp256k1 {
extern template struct Secp256K1Field<secp256k1_base::BaseModulus>;
}  // namespace snark_field::secp256k1
