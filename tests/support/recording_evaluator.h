// Test helper: an evaluator that computes the constraints like the native one but keeps
// every emitted value with its kind and emission index instead of folding it, and
// counts the multiplications the native evaluator would do (a filtered form costs one
// more for its filter). Over base or extension values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "proof/zk_pow/circuit/utils/evaluator.h"
#include "proof/zk_pow/circuit/utils/native_evaluator.h"

namespace lx_test {

enum class ConstraintKind { kEveryRow, kTransition, kFirstRow, kLastRow };

inline const char* kind_name(ConstraintKind k) {
  switch (k) {
    case ConstraintKind::kEveryRow:
      return "every row";
    case ConstraintKind::kTransition:
      return "transition";
    case ConstraintKind::kFirstRow:
      return "first row";
    case ConstraintKind::kLastRow:
      return "last row";
  }
  return "?";
}

template <class P>
struct RecordedConstraint {
  size_t index = 0;
  ConstraintKind kind = ConstraintKind::kEveryRow;
  P value{};

  // Whether the constraint binds a row that is (or is not) the first or the last.
  bool applies(bool first_row, bool last_row) const {
    switch (kind) {
      case ConstraintKind::kEveryRow:
        return true;
      case ConstraintKind::kTransition:
        return !last_row;
      case ConstraintKind::kFirstRow:
        return first_row;
      case ConstraintKind::kLastRow:
        return last_row;
    }
    return true;
  }
};

template <class P>
class RecordingEvaluator : public zk_pow::circuit::utils::evaluator::Evaluator<RecordingEvaluator<P>, P, P> {
 public:
  P add(P a, P b) { return a + b; }
  P sub(P a, P b) { return a - b; }
  P mul(P a, P b) {
    ++multiplications_;
    return a * b;
  }
  P i32(int32_t c) {
    return zk_pow::circuit::utils::native_evaluator::lift_base<P>(
        snark_field::GoldilocksField::from_noncanonical_i64(c));
  }
  P u64(uint64_t c) {
    return zk_pow::circuit::utils::native_evaluator::lift_base<P>(
        snark_field::GoldilocksField::from_noncanonical_u64(c));
  }
  P scalar(P s) { return s; }

  void constraint(P c) { record(ConstraintKind::kEveryRow, c); }
  void constraint_transition(P c) { filtered(ConstraintKind::kTransition, c); }
  void constraint_first_row(P c) { filtered(ConstraintKind::kFirstRow, c); }
  void constraint_last_row(P c) { filtered(ConstraintKind::kLastRow, c); }

  const std::vector<RecordedConstraint<P>>& records() const { return records_; }
  size_t multiplications() const { return multiplications_; }
  void clear() {
    records_.clear();
    multiplications_ = 0;
  }

  // The records that bind this row but do not vanish.
  std::vector<RecordedConstraint<P>> failures(bool first_row, bool last_row) const {
    std::vector<RecordedConstraint<P>> out;
    for (const auto& r : records_)
      if (r.applies(first_row, last_row) && !r.value.is_zero()) out.push_back(r);
    return out;
  }
  // The emission indices of those records.
  std::vector<size_t> failing_indices(bool first_row, bool last_row) const {
    std::vector<size_t> out;
    for (const auto& r : failures(first_row, last_row)) out.push_back(r.index);
    return out;
  }

 private:
  void record(ConstraintKind kind, P c) { records_.push_back({records_.size(), kind, c}); }
  void filtered(ConstraintKind kind, P c) {
    ++multiplications_;
    record(kind, c);
  }

  std::vector<RecordedConstraint<P>> records_;
  size_t multiplications_ = 0;
};

}  // namespace lx_test
