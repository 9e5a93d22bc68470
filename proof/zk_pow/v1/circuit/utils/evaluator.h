// The legacy chips state their constraints against the current evaluator interface and
// evaluate them with the current native evaluator: one implementation serves both.
#pragma once

#include "proof/zk_pow/circuit/utils/evaluator.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"

namespace zk_pow::v1::circuit::utils::evaluator {
using zk_pow::circuit::utils::evaluator::Evaluator;
}  // namespace zk_pow::v1::circuit::utils::evaluator

namespace zk_pow::v1::circuit::utils::native_evaluator {
using zk_pow::circuit::utils::native_evaluator::lift_base;
using zk_pow::circuit::utils::native_evaluator::NativeEvaluator;
}  // namespace zk_pow::v1::circuit::utils::native_evaluator
