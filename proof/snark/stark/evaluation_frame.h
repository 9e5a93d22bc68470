// The frame an AIR evaluates its constraints on: the row under evaluation, the next row
// (cyclically) and the public inputs. The frame borrows its three lists, so a frame at a
// quotient point reads the committed rows in place; the lists must outlive it. A frame is
// read-only and may be shared between threads.
#pragma once

#include <cstddef>
#include <span>

#include "proof/platform/fatal.h"

namespace stark::evaluation_frame {

// T is the value type of the rows (a base element on the quotient domain, an extension
// element at an extension point, a circuit target), U the type of the public inputs, N
// the column count and M the public-input count.
template <class T, class U, size_t N, size_t M>
class StarkFrame {
 public:
  static constexpr size_t COLUMNS = N;
  static constexpr size_t PUBLIC_INPUTS = M;

  // Checks the local, next and public-input lengths in that order (an equality stop
  // printing both lengths), then views the lists.
  static StarkFrame from_values(std::span<const T> local_values, std::span<const T> next_values,
                                std::span<const U> public_inputs) {
    platform::assert_equal(local_values.size(), N);
    platform::assert_equal(next_values.size(), N);
    platform::assert_equal(public_inputs.size(), M);
    return StarkFrame(local_values.template first<N>(), next_values.template first<N>(),
                      public_inputs.template first<M>());
  }

  std::span<const T, N> get_local_values() const { return local_values_; }
  std::span<const T, N> get_next_values() const { return next_values_; }
  std::span<const U, M> get_public_inputs() const { return public_inputs_; }

 private:
  StarkFrame(std::span<const T, N> local, std::span<const T, N> next, std::span<const U, M> public_inputs)
      : local_values_(local), next_values_(next), public_inputs_(public_inputs) {}

  std::span<const T, N> local_values_;
  std::span<const T, N> next_values_;
  std::span<const U, M> public_inputs_;
};

}  // namespace stark::evaluation_frame

namespace stark {
using evaluation_frame::StarkFrame;
}  // namespace stark
