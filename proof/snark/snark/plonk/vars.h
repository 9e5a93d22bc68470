// The row views handed to gate evaluation: EvaluationVars (one point in the extension
// field), EvaluationVarsBase (one base-field row of a batch, through strided views),
// EvaluationVarsBaseBatch (a value-major batch of base-field rows) and EvaluationTargets
// (one row in circuit form). Views borrow everything they show: the lists and the
// public-inputs hash must outlive them. Plain values, safe to read from many threads.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/algebra.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/hash_types_circuit.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/util/range.h"
#include "proof/snark/snark/util/strided_view.h"

namespace snark::plonk {

namespace vars_detail {

// The extension values of a two-column range; any other length stops.
inline void check_pair_range(const util::IndexRange& range, size_t len) {
  platform::check_range(range.start, range.end, len);
  if (range.size() != iop::kExtensionDegree) {
    platform::fatal("a two-column range was expected, got " + util::to_string(range));
  }
}

}  // namespace vars_detail

// One point in the extension field: the row's constants (selector columns, then lookup
// selector columns, then the gate's constants), its wires by column, the public-inputs hash.
struct EvaluationVars {
  std::span<const snark_field::QuadraticExtension> local_constants;
  std::span<const snark_field::QuadraticExtension> local_wires;
  const hash::HashOut* public_inputs_hash = nullptr;

  // Column accessors; a column past the list stops.
  snark_field::QuadraticExtension local_constant(size_t i) const {
    return platform::at_checked(local_constants, i);
  }
  snark_field::QuadraticExtension local_wire(size_t i) const {
    return platform::at_checked(local_wires, i);
  }
  // The view without its first n constants; stops when fewer remain.
  EvaluationVars remove_prefix(size_t n) const {
    platform::check_range_from(n, local_constants.size());
    return EvaluationVars{local_constants.subspan(n), local_wires, public_inputs_hash};
  }
  // The two wires of a two-column range as one algebra element.
  snark_field::extension::ExtensionAlgebra get_local_ext_algebra(util::IndexRange range) const {
    vars_detail::check_pair_range(range, local_wires.size());
    return snark_field::extension::ExtensionAlgebra(local_wires[range.start], local_wires[range.start + 1]);
  }
};

// One base-field row of a batch: wire k is element k of its view.
struct EvaluationVarsBase {
  util::PackedStridedView local_constants;
  util::PackedStridedView local_wires;
  const hash::HashOut* public_inputs_hash = nullptr;

  // Two consecutive wire columns as one extension value; a range past the wires stops with
  // "Invalid access", one of another length with a failed expectation.
  snark_field::QuadraticExtension get_local_ext(util::IndexRange range) const {
    const util::PackedStridedView pair = local_wires.view(range.start, range.end);
    const auto values = pair.try_into_array<iop::kExtensionDegree>();
    if (!values.has_value()) platform::fatal("a two-column range was expected, got " + util::to_string(range));
    return snark_field::QuadraticExtension((*values)[0], (*values)[1]);
  }
};

// The packed form of a row view. The packing width of the base field is 1, so a packed
// row is a row.
using EvaluationVarsBasePacked = EvaluationVarsBase;

class EvaluationVarsBaseBatchIter;
class EvaluationVarsBaseBatchIterPacked;

// A batch of rows in the base field, value-major: value j of row k at j·batch_size + k.
// A plain copyable view; owns nothing.
class EvaluationVarsBaseBatch {
 public:
  using F = snark_field::GoldilocksField;

  // Stops when batch_size is 0 (division by zero) or when a list length is not a multiple
  // of it (equality assertion on the remainder).
  EvaluationVarsBaseBatch(size_t batch_size, std::span<const F> local_constants, std::span<const F> local_wires,
                          const hash::HashOut* public_inputs_hash)
      : batch_size_(batch_size),
        local_constants_(local_constants),
        local_wires_(local_wires),
        public_inputs_hash_(public_inputs_hash) {
    platform::assert_equal(platform::checked_rem(local_constants.size(), batch_size), 0);
    platform::assert_equal(platform::checked_rem(local_wires.size(), batch_size), 0);
  }

  size_t len() const { return batch_size_; }
  std::span<const F> local_constants() const { return local_constants_; }
  std::span<const F> local_wires() const { return local_wires_; }
  const hash::HashOut* public_inputs_hash() const { return public_inputs_hash_; }

  // Drops the first n constants of every row (the first n·batch_size values).
  void remove_prefix(size_t n) {
    platform::check_range_from(n * batch_size_, local_constants_.size());
    local_constants_ = local_constants_.subspan(n * batch_size_);
  }

  // The view of row k: strided views with stride batch_size and offset k.
  EvaluationVarsBase view(size_t k) const {
    return EvaluationVarsBase{util::PackedStridedView(local_constants_, batch_size_, k),
                              util::PackedStridedView(local_wires_, batch_size_, k), public_inputs_hash_};
  }

  // The rows one by one from row 0.
  EvaluationVarsBaseBatchIter iter() const;
  // The packed iterator from row 0 and the scalar iterator from row
  // batch_size − (batch_size mod packing width): together they visit every row once. With
  // the width of 1 the scalar iterator yields nothing.
  std::pair<EvaluationVarsBaseBatchIterPacked, EvaluationVarsBaseBatchIter> pack() const;

 private:
  size_t batch_size_;
  std::span<const F> local_constants_;
  std::span<const F> local_wires_;
  const hash::HashOut* public_inputs_hash_;
};

// The rows of a batch from a start row on: next() yields row i and advances while i is
// below the batch size.
class EvaluationVarsBaseBatchIter {
 public:
  EvaluationVarsBaseBatchIter(const EvaluationVarsBaseBatch& batch, size_t start) : batch_(batch), next_row_(start) {}

  std::optional<EvaluationVarsBase> next() {
    if (next_row_ >= batch_.len()) return std::nullopt;
    return batch_.view(next_row_++);
  }

 private:
  EvaluationVarsBaseBatch batch_;
  size_t next_row_;
};

// The packed rows of a batch: next() yields the packed row at i while i + width fits in
// the batch, then advances by the width.
class EvaluationVarsBaseBatchIterPacked {
 public:
  EvaluationVarsBaseBatchIterPacked(const EvaluationVarsBaseBatch& batch, size_t start)
      : batch_(batch), next_row_(start) {}

  std::optional<EvaluationVarsBasePacked> next() {
    if (next_row_ + util::kPackingWidth > batch_.len()) return std::nullopt;
    const EvaluationVarsBasePacked row = batch_.view(next_row_);
    next_row_ += util::kPackingWidth;
    return row;
  }

 private:
  EvaluationVarsBaseBatch batch_;
  size_t next_row_;
};

inline EvaluationVarsBaseBatchIter EvaluationVarsBaseBatch::iter() const { return EvaluationVarsBaseBatchIter(*this, 0); }

inline std::pair<EvaluationVarsBaseBatchIterPacked, EvaluationVarsBaseBatchIter> EvaluationVarsBaseBatch::pack() const {
  const size_t scalar_start = batch_size_ - batch_size_ % util::kPackingWidth;
  return {EvaluationVarsBaseBatchIterPacked(*this, 0), EvaluationVarsBaseBatchIter(*this, scalar_start)};
}

// One row in circuit form, read by the in-circuit evaluation of a gate.
struct EvaluationTargets {
  std::span<const iop::ExtensionTarget> local_constants;
  std::span<const iop::ExtensionTarget> local_wires;
  const hash::HashOutTarget* public_inputs_hash = nullptr;

  iop::ExtensionTarget local_constant(size_t i) const;
  iop::ExtensionTarget local_wire(size_t i) const;
  EvaluationTargets remove_prefix(size_t n) const {
    platform::check_range_from(n, local_constants.size());
    return EvaluationTargets{local_constants.subspan(n), local_wires, public_inputs_hash};
  }
  iop::ExtensionAlgebraTarget get_local_ext_algebra(util::IndexRange range) const {
    vars_detail::check_pair_range(range, local_wires.size());
    return iop::ExtensionAlgebraTarget{{local_wires[range.start], local_wires[range.start + 1]}};
  }
};

}  // namespace snark::plonk
