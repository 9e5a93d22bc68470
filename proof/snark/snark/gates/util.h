// StridedConstraintConsumer: writes the constraint values of one row of a batch into a
// caller-owned, constraint-major buffer (constraint j of row k at j·stride + k). It borrows
// the buffer and lives for one row's evaluation; one consumer belongs to one thread.
#pragma once

#include <cstddef>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/util/strided_view.h"

namespace snark::gates::util {

inline constexpr const char* kTooManyConstraints = "gate produced too many constraints";

class StridedConstraintConsumer {
 public:
  using F = snark_field::GoldilocksField;

  // Writes land at offset, offset + stride, ... up to the buffer's end. Stops unless
  // stride >= the packing width, offset < stride and the buffer length is a multiple of
  // stride.
  StridedConstraintConsumer(std::span<F> buffer, size_t stride, size_t offset)
      : buffer_(buffer.data()), next_position_(offset), stop_position_(offset + buffer.size()), stride_(stride) {
    platform::assert_that(stride >= ::snark::util::kPackingWidth, "stride >= P::WIDTH");
    platform::assert_that(offset < stride, "offset < stride");
    platform::assert_equal(buffer.size() % stride, 0);
  }

  // Stores the next constraint; one past the row's share stops.
  void one(F value) {
    if (next_position_ >= stop_position_) platform::fatal(kTooManyConstraints);
    buffer_[next_position_] = value;
    next_position_ += stride_;
  }
  void many(std::span<const F> values) {
    for (F v : values) one(v);
  }

  size_t next_position() const { return next_position_; }
  size_t stop_position() const { return stop_position_; }

 private:
  // Positions count from the buffer's start.
  F* buffer_;
  size_t next_position_;
  size_t stop_position_;
  size_t stride_;
};

}  // namespace snark::gates::util
