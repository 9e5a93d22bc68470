// Shared rules of the fixed-size record byte forms: the length check and the
// round-trip rule every reader applies. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "proof/platform/error.h"

namespace zk_pow::api::proof_utils {

// "Expected N bytes, got M": the reader of a fixed-size record was given the wrong length.
inline platform::Error length_mismatch(size_t expected, size_t got) {
  return platform::Error("Expected " + std::to_string(expected) + " bytes, got " +
                         std::to_string(got));
}

// A record read from bytes must write back to exactly those bytes; this is the
// error when it does not.
inline platform::Error round_trip_mismatch(const std::string& type_name) {
  return platform::Error(type_name +
                         " round-trip mismatch: deserialized form does not re-serialize to the "
                         "original bytes");
}

}  // namespace zk_pow::api::proof_utils
