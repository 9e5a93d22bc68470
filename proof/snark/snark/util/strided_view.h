// PackedStridedView: a read-only view of every stride-th base-field value of a borrowed
// list, starting at an offset; how one row is read out of a value-major batch without
// copying. The view never owns its data: the list must outlive it. Plain value; reads are
// safe from any thread while nobody writes the list.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "proof/platform/error.h"
#include "proof/platform/fatal.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/packed.h"

namespace snark::util {

// The packed element type of base-field evaluation is the field itself: one lane.
inline constexpr size_t kPackingWidth = snark_field::packed::PackedField<snark_field::GoldilocksField>::WIDTH;

inline constexpr const char* kTryFromPackedStridedViewErrorText = "TryFromPackedStridedViewError";

// The failed conversion of a view into a fixed-size array of another length. A unit error:
// its text is kTryFromPackedStridedViewErrorText.
class TryFromPackedStridedViewError : public platform::Error {
 public:
  TryFromPackedStridedViewError() : platform::Error(kTryFromPackedStridedViewErrorText) {}
};

class PackedStridedViewIter;

class PackedStridedView {
 public:
  using F = snark_field::GoldilocksField;

  // The view of data[offset], data[offset + stride], ... with |data| / stride elements.
  // Stops unless stride >= the packing width, |data| is a multiple of stride, and
  // offset + the packing width <= stride.
  PackedStridedView(std::span<const F> data, size_t stride, size_t offset);

  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  size_t stride() const { return stride_; }

  // Element k; k at or past the length stops.
  F operator[](size_t k) const {
    if (k >= length_) platform::fatal("invalid memory access in PackedStridedView");
    return base_[start_ + k * stride_];
  }

  // The elements begin .. end - 1 as a view with the same stride; a bound past the length
  // stops. A range whose begin lies above its end is taken as empty.
  PackedStridedView view(size_t begin, size_t end) const;

  // The N elements when the view holds exactly N, else TryFromPackedStridedViewError.
  template <size_t N>
  platform::Result<std::array<F, N>> try_into() const {
    if (length_ != N) return TryFromPackedStridedViewError();
    std::array<F, N> out{};
    for (size_t k = 0; k < N; ++k) out[k] = base_[start_ + k * stride_];
    return out;
  }
  // The same as an optional, for callers that only need to know whether it fits.
  template <size_t N>
  std::optional<std::array<F, N>> try_into_array() const {
    auto values = try_into<N>();
    if (!values.ok()) return std::nullopt;
    return std::move(values).value();
  }

  // A double-ended iterator over the elements, first to last.
  PackedStridedViewIter into_iter() const;

 private:
  PackedStridedView(const F* base, size_t start, size_t length, size_t stride)
      : base_(base), start_(start), length_(length), stride_(stride) {}

  const F* base_;
  size_t start_;
  size_t length_;
  size_t stride_;
};

// Walks a view from both ends: next() yields the element at the front and advances by the
// stride, next_back() moves the end back by the stride and yields the element there; both
// yield nothing once the two positions meet.
class PackedStridedViewIter {
 public:
  using F = snark_field::GoldilocksField;

  PackedStridedViewIter(const F* base, size_t position, size_t end, size_t stride)
      : base_(base), position_(position), end_(end), stride_(stride) {}

  std::optional<F> next() {
    if (position_ == end_) return std::nullopt;
    const F value = base_[position_];
    position_ += stride_;
    return value;
  }
  std::optional<F> next_back() {
    if (position_ == end_) return std::nullopt;
    end_ -= stride_;
    return base_[end_];
  }

 private:
  const F* base_;
  size_t position_;
  size_t end_;
  size_t stride_;
};

inline PackedStridedViewIter PackedStridedView::into_iter() const {
  return PackedStridedViewIter(base_, start_, start_ + length_ * stride_, stride_);
}

inline PackedStridedView::PackedStridedView(std::span<const F> data, size_t stride, size_t offset)
    : base_(data.data()), start_(offset), length_(0), stride_(stride) {
  if (stride < kPackingWidth) {
    platform::fatal("stride (got " + std::to_string(stride) + ") must be at least P::WIDTH (" +
                    std::to_string(kPackingWidth) + ")");
  }
  if (data.size() % stride != 0) {  // the message is built only on failure: views are made per row
    const std::string message = "data.len() (" + std::to_string(data.size()) +
                                ") must be a multiple of stride (got " + std::to_string(stride) + ")";
    platform::assert_equal(data.size() % stride, 0, message.c_str());
  }
  if (offset + kPackingWidth > stride) {
    platform::fatal("offset (got " + std::to_string(offset) + ") + P::WIDTH (" + std::to_string(kPackingWidth) +
                    ") cannot be greater than stride (got " + std::to_string(stride) + ")");
  }
  length_ = data.size() / stride;
}

inline PackedStridedView PackedStridedView::view(size_t begin, size_t end) const {
  if (begin > length_ || end > length_) platform::fatal("Invalid access");
  const size_t length = end > begin ? end - begin : 0;
  return PackedStridedView(base_, start_ + begin * stride_, length, stride_);
}

}  // namespace snark::util
