// The compact binary record encoding: fixed-width little-endian integers and
// u64 length prefixes. One writer and one reader, used by every record of the
// proof library. Not thread-safe per object; objects are cheap and local.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "proof/platform/error.h"

namespace platform::encoding {

// `value` as sizeof(T) little-endian bytes at `out` (one store on little-endian hosts).
template <class T>
inline void store_le(uint8_t* out, T value) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  const U u = static_cast<U>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &u, sizeof(U));
  } else {
    for (size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
  }
}

// The integer of sizeof(T) little-endian bytes at `in`.
template <class T>
inline T load_le(const uint8_t* in) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U u = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&u, in, sizeof(U));
  } else {
    for (size_t i = 0; i < sizeof(U); ++i) u |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
  }
  return static_cast<T>(u);
}

// Two sinks for records whose size is worked out before they are written: the same field
// code runs over a ByteCount (which only adds up the bytes) and then over a ByteFill at
// room of exactly that size, which stores with no bounds test. Both are one word, meant to
// be passed by value and handed back (`out = put_x(out, ...)`): a position in a local the
// compiler keeps in a register, where one reached through a reference would have to be
// reloaded after every byte store, since such a store may alias anything.
class ByteCount {
 public:
  template <class T>
  void put(T) {
    static_assert(std::is_integral_v<T>);
    bytes_ += sizeof(T);
  }
  void put_bytes(const void*, size_t len) { bytes_ += len; }
  size_t bytes() const { return bytes_; }

 private:
  size_t bytes_ = 0;
};

class ByteFill {
 public:
  // `at` has room for every byte the record puts.
  explicit ByteFill(uint8_t* at) : at_(at) {}

  template <class T>
  void put(T value) {
    store_le(at_, value);
    at_ += sizeof(T);
  }
  void put_bytes(const void* data, size_t len) {
    if (len != 0) std::memcpy(at_, data, len);
    at_ += len;
  }
  // Just past the last byte put.
  uint8_t* end() const { return at_; }

 private:
  uint8_t* at_;
};

// The bytes live in a list grown ahead of the writes (by doubling, or by reserve_more) and
// trimmed to what was written when it is handed out, so that an append of a few bytes is
// a bounds test and a store.
class Writer {
 public:
  template <class T>
  void put(T value) {
    store_le(extend(sizeof(T)), value);
  }
  void put_bytes(const void* data, size_t len) {
    if (len != 0) std::memcpy(extend(len), data, len);
  }
  // Room for `len` more bytes without regrowing.
  void reserve_more(size_t len) {
    if (bytes_.size() - used_ < len) bytes_.resize(used_ + len);
  }
  // Appends `len` bytes for the caller to fill at once and returns where they start; the
  // pointer is valid until the next append. When the list has to grow, it takes room for
  // `room_after` more bytes too (what the caller expects to append next).
  uint8_t* extend(size_t len, size_t room_after = 0) {
    if (bytes_.size() - used_ < len) grow(len + room_after);
    uint8_t* out = bytes_.data() + used_;
    used_ += len;
    return out;
  }
  // A u64 element count, then the elements.
  void put_len(size_t len) { put<uint64_t>(len); }

  // The written bytes; the reference shows them until the next append.
  const std::vector<uint8_t>& bytes() const {
    bytes_.resize(used_);
    return bytes_;
  }
  std::vector<uint8_t> take() {
    bytes_.resize(used_);
    used_ = 0;
    std::vector<uint8_t> out = std::move(bytes_);
    bytes_.clear();
    return out;
  }

 private:
  static constexpr size_t kFirstRoom = 256;

  void grow(size_t len) { bytes_.resize(std::max({used_ + len, 2 * used_, kFirstRoom})); }

  // The first used_ bytes are written; the rest is room.
  mutable std::vector<uint8_t> bytes_;
  size_t used_ = 0;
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
    const T value = load_le<T>(p_);
    p_ += sizeof(T);
    return value;
  }

  Status get_bytes(void* out, size_t len) {
    if (remaining() < len) return Error("unexpected end of input");
    std::memcpy(out, p_, len);
    p_ += len;
    return ok_status();
  }

  // The next `len` bytes, passed over; null (nothing consumed) when fewer remain. For
  // readers that decode fixed-width values in place without a result per value.
  const uint8_t* take(size_t len) {
    if (remaining() < len) return nullptr;
    const uint8_t* at = p_;
    p_ += len;
    return at;
  }

  // Passes over `len` bytes; fails like get_bytes when fewer remain.
  Status skip(size_t len) {
    if (remaining() < len) return Error("unexpected end of input");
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
