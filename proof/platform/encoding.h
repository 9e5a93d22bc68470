// The compact binary record encoding: fixed-width little-endian integers and
// u64 length prefixes. One writer and one reader, used by every record of the
// proof library. Not thread-safe per object; objects are cheap and local.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "proof/platform/error.h"

namespace platform::encoding {

class Writer {
 public:
  template <class T>
  void put(T value) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void put_bytes(const void* data, size_t len) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + len);
  }
  // A u64 element count, then the elements.
  void put_len(size_t len) { put<uint64_t>(len); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t len) : p_(data), end_(data + len) {}
  explicit Reader(const std::vector<uint8_t>& v) : Reader(v.data(), v.size()) {}

  size_t remaining() const { return static_cast<size_t>(end_ - p_); }
  bool empty() const { return p_ == end_; }

  template <class T>
  Result<T> get() {
    static_assert(std::is_integral_v<T>);
    if (remaining() < sizeof(T)) return Error("unexpected end of input");
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(p_[i]) << (8 * i));
    p_ += sizeof(T);
    return static_cast<T>(u);
  }

  Status get_bytes(void* out, size_t len) {
    if (remaining() < len) return Error("unexpected end of input");
    std::memcpy(out, p_, len);
    p_ += len;
    return ok_status();
  }

  // A u64 element count, checked against the bytes that remain (each element
  // takes at least min_elem_size bytes) before anything is allocated.
  Result<size_t> get_len(size_t min_elem_size) {
    auto len = get<uint64_t>();
    if (!len.ok()) return std::move(len).error();
    uint64_t n = len.value();
    if (min_elem_size > 0 && n > remaining() / min_elem_size)
      return Error("length " + std::to_string(n) + " exceeds the remaining input");
    return static_cast<size_t>(n);
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace platform::encoding
