// The legacy chips state their constraints against the current evaluator interface and
// evaluate them with the current native and symbolic evaluators: one implementation
// serves both versions.
#pragma once

#include "proof/zk_pow/circuit/utils/evaluator.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"
#include "proof/zk_pow/circuit/utils/symbolic_evaluator.h"

namespace zk_pow::v1::circuit::utils::evaluator {
using zk_pow::circuit::utils::evaluator::Evaluator;
}  // namespace zk_pow::v1::circuit::utils::evaluator

namespace zk_pow::v1::circuit::utils::native_evaluator {
using zk_pow::circuit::utils::native_evaluator::lift_base;
using zk_pow::circuit::utils::native_evaluator::NativeEvaluator;
}  // namespace zk_pow::v1::circuit::utils::native_evaluator

namespace zk_pow::v1::circuit::utils::symbolic_evaluator {
using zk_pow::circuit::utils::symbolic_evaluator::SymbolicEvaluator;
}  // namespace zk_pow::v1::circuit::utils::symbolic_evaluator
