// The proof library's error value: a message with an optional cause under it
// (a context chain), and the result type that carries either a value or one.
// Values are plain data: safe to move between threads, not shared.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>

namespace platform {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // The outermost message: what the flat entry points hand to their callers.
  const std::string& message() const { return message_; }
  // The error this one was raised in the context of, or null.
  const Error* cause() const { return cause_.get(); }

  // Wraps this error under a context message; the old error becomes the cause.
  Error context(std::string message) && {
    Error outer(std::move(message));
    outer.cause_ = std::make_shared<Error>(std::move(*this));
    return outer;
  }

  // Every message of the chain, outermost first, joined by ": ".
  std::string chain() const {
    std::string text = message_;
    for (const Error* c = cause(); c != nullptr; c = c->cause()) text += ": " + c->message();
    return text;
  }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

namespace detail {
template <class T>
std::string show(const T& value) {
  std::ostringstream out;
  if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, signed char> ||
                std::is_same_v<T, char>) {
    out << static_cast<int>(value);
  } else {
    out << value;
  }
  return out.str();
}
}  // namespace detail

// Bytes as a bracketed list of decimal values, "[1, 2, 3]": how check messages show digests.
inline void append_byte_list(std::string& text, const uint8_t* data, size_t len) {
  text.reserve(text.size() + 2 + 5 * len);
  text += '[';
  for (size_t i = 0; i < len; ++i) {
    if (i) text += ", ";
    char digits[3];
    const auto end = std::to_chars(digits, digits + sizeof digits, data[i]).ptr;
    text.append(digits, end);
  }
  text += ']';
}
inline std::string byte_list_text(const uint8_t* data, size_t len) {
  std::string text;
  append_byte_list(text, data, len);
  return text;
}
template <class Bytes>
std::string byte_list_text(const Bytes& bytes) {
  return byte_list_text(bytes.data(), bytes.size());
}

// "Condition failed: `cond` (left vs right)"
template <class L, class R>
Error condition_failed(const std::string& condition, const L& left, const R& right) {
  return Error("Condition failed: `" + condition + "` (" + detail::show(left) + " vs " +
               detail::show(right) + ")");
}

// "ensure_eq failed: message || left = L, right = R"
template <class L, class R>
Error ensure_eq_failed(const std::string& message, const L& left, const R& right) {
  return Error("ensure_eq failed: " + message + " || left = " + detail::show(left) +
               ", right = " + detail::show(right));
}

// A value or an error. Cheap ok(); the message exists only on failure.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

  // Wraps an error under a context message; a value passes unchanged.
  Result context(std::string message) && {
    if (ok()) return std::move(*this);
    return std::move(*this).error().context(std::move(message));
  }

 private:
  std::variant<T, Error> v_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace platform

// Returns the error of a Result from the enclosing function, else yields nothing.
#define LX_TRY_STATUS(expr)                                   \
  do {                                                        \
    auto lx_try_result_ = (expr);                             \
    if (!lx_try_result_.ok()) return std::move(lx_try_result_).error(); \
  } while (0)

// Binds the value of a Result to `lhs`, or returns its error.
#define LX_TRY_CONCAT_INNER(a, b) a##b
#define LX_TRY_CONCAT(a, b) LX_TRY_CONCAT_INNER(a, b)
#define LX_TRY_ASSIGN(lhs, expr) LX_TRY_ASSIGN_IMPL(LX_TRY_CONCAT(lx_try_tmp_, __LINE__), lhs, expr)
#define LX_TRY_ASSIGN_IMPL(tmp, lhs, expr)                   \
  auto tmp = (expr);                                         \
  if (!tmp.ok()) return std::move(tmp).error();              \
  lhs = std::move(tmp).value()
