// The memo keys of the arithmetic gadgets: one base operation c0·x·y + c1·z and one
// extension operation of the same shape, as the builder's operation memos see them.
// Constants compare and hash by canonical value, targets by identity. Plain values.
#pragma once

#include <cstddef>
#include <functional>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::gadgets {

struct BaseOperationKey {
  snark_field::GoldilocksField const_0;
  snark_field::GoldilocksField const_1;
  iop::Target x;
  iop::Target y;
  iop::Target z;
  bool operator==(const BaseOperationKey&) const = default;
};

struct ExtensionOperationKey {
  snark_field::GoldilocksField const_0;
  snark_field::GoldilocksField const_1;
  iop::ExtensionTarget x;
  iop::ExtensionTarget y;
  iop::ExtensionTarget z;
  bool operator==(const ExtensionOperationKey&) const = default;
};

// The five fields in order, constants by canonical value.
struct BaseOperationKeyHash {
  size_t operator()(const BaseOperationKey& k) const noexcept {
    const std::hash<iop::Target> h;
    uint64_t acc = iop::mix_words(k.const_0.to_canonical_u64(), k.const_1.to_canonical_u64());
    acc = iop::mix_words(acc, h(k.x));
    acc = iop::mix_words(acc, h(k.y));
    return iop::mix_words(acc, h(k.z));
  }
};

struct ExtensionOperationKeyHash {
  size_t operator()(const ExtensionOperationKey& k) const noexcept {
    const std::hash<iop::ExtensionTarget> h;
    uint64_t acc = iop::mix_words(k.const_0.to_canonical_u64(), k.const_1.to_canonical_u64());
    acc = iop::mix_words(acc, h(k.x));
    acc = iop::mix_words(acc, h(k.y));
    return iop::mix_words(acc, h(k.z));
  }
};

}  // namespace snark::gadgets
