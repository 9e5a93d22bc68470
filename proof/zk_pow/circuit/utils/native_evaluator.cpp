/*
 * Instantiates the evaluator for both value types, which the header declares extern.
 */
#include "proof/zk_pow/circuit/utils/native_evaluator.h"

namespace zk_pow::circuit::utils::native_evaluator {

template class NativeEvaluator<GoldilocksField>;
template class NativeEvaluator<QuadraticExtension>;

}  // namespace zk_pow::circuit::utils::native_evaluator
