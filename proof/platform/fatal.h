// Stops for violated preconditions of the proof stack. A stop throws FatalError, whose
// what() is exactly the message; the library never catches it, so an uncaught one ends
// the process with its text, and a thread-pool task carries it to the caller.
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class FatalError : public std::logic_error {
 public:
  explicit FatalError(const std::string& message) : std::logic_error(message) {}
};

[[noreturn]] inline void fatal(const std::string& message) { throw FatalError(message); }

// The stop of an index at or past a length, in the form every bounds stop of the stack uses.
[[noreturn]] inline void fatal_index(size_t index, size_t len) {
  fatal("index out of bounds: the len is " + std::to_string(len) + " but the index is " +
        std::to_string(index));
}

// index < len, or the bounds stop.
inline size_t checked_index(size_t index, size_t len) {
  if (index >= len) fatal_index(index, len);
  return index;
}

// [begin, end) inside [0, len), or the range stop.
inline void check_range(size_t begin, size_t end, size_t len) {
  if (begin > end) {
    fatal("slice index starts at " + std::to_string(begin) + " but ends at " +
          std::to_string(end));
  }
  if (end > len) {
    fatal("range end index " + std::to_string(end) + " out of range for slice of length " +
          std::to_string(len));
  }
}

// [begin, len) inside [0, len), or the stop of a range start past the end.
inline void check_range_from(size_t begin, size_t len) {
  if (begin > len) {
    fatal("range start index " + std::to_string(begin) + " out of range for slice of length " +
          std::to_string(len));
  }
}

// Element `index` of a container with size() and operator[], or the bounds stop.
template <class Container>
decltype(auto) at_checked(Container& c, size_t index) {
  return c[checked_index(index, c.size())];
}

// a / b for unsigned integers; a zero divisor stops instead of trapping.
template <class T>
T checked_div(T a, T b) {
  if (b == 0) fatal("attempt to divide by zero");
  return a / b;
}

template <class T>
T checked_rem(T a, T b) {
  if (b == 0) fatal("attempt to calculate the remainder with a divisor of zero");
  return a % b;
}

// A failed internal assertion, in the text the stack's stops use.
inline void assert_that(bool condition, const char* condition_text) {
  if (!condition) fatal(std::string("assertion failed: ") + condition_text);
}

// An equality assertion on two counts; the stop names the message and both sides:
// "assertion `left == right` failed: <message>\n  left: <left>\n right: <right>".
inline void assert_equal(uint64_t left, uint64_t right, const char* message) {
  if (left == right) return;
  fatal(std::string("assertion `left == right` failed: ") + message + "\n  left: " +
        std::to_string(left) + "\n right: " + std::to_string(right));
}

// The same assertion without a message:
// "assertion `left == right` failed\n  left: <left>\n right: <right>".
inline void assert_equal(uint64_t left, uint64_t right) {
  if (left == right) return;
  fatal("assertion `left == right` failed\n  left: " + std::to_string(left) + "\n right: " +
        std::to_string(right));
}

}  // namespace platform
