// The legacy pearl trace's column layout (1330 columns, 40 public inputs) and its
// control-word bits: the layout traits record beside the current one.
#pragma once

#include "proof/zk_pow/circuit/pearl_layout_v1.h"

namespace zk_pow::v1::circuit::pearl_layout {
using zk_pow::circuit::pearl_layout_v1::PearlLayout;
namespace control_bit = zk_pow::circuit::pearl_layout_v1::control_bit;
}  // namespace zk_pow::v1::circuit::pearl_layout
