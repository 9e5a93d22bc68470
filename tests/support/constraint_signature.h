// Test helper: the emission signature of a constraint block (how many constraints of
// each kind it emits, and how many multiplications it costs) and a digest of the values
// it emits, in order with their kinds, on given rows. Two codes with the same signature
// and digest on arbitrary (non-vanishing) rows emit the same constraints in the same
// order; a digest is a BLAKE3 hash of the kinds and canonical values, as hex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

extern "C" {
#include <blake3.h>
}

#include "proof/platform/random.h"
#include "proof/snark/field/goldilocks_field.h"
#include "tests/support/recording_evaluator.h"

namespace lx_test {

struct ConstraintSignature {
  size_t every_row = 0, transition = 0, first_row = 0, last_row = 0;
  size_t multiplications = 0;

  size_t total() const { return every_row + transition + first_row + last_row; }
  bool operator==(const ConstraintSignature&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ConstraintSignature& s) {
  return os << "{every " << s.every_row << ", transition " << s.transition << ", first " << s.first_row << ", last "
            << s.last_row << ", muls " << s.multiplications << "}";
}

// The signature of what one evaluator recorded.
inline ConstraintSignature signature_of(const RecordingEvaluator<snark_field::GoldilocksField>& e) {
  ConstraintSignature s;
  for (const auto& r : e.records()) {
    switch (r.kind) {
      case ConstraintKind::kEveryRow:
        ++s.every_row;
        break;
      case ConstraintKind::kTransition:
        ++s.transition;
        break;
      case ConstraintKind::kFirstRow:
        ++s.first_row;
        break;
      case ConstraintKind::kLastRow:
        ++s.last_row;
        break;
    }
  }
  s.multiplications = e.multiplications();
  return s;
}

// Accumulates the kinds and values of several evaluations into one digest.
class ConstraintDigest {
 public:
  ConstraintDigest() { blake3_hasher_init(&hasher_); }

  void add(const RecordingEvaluator<snark_field::GoldilocksField>& e) {
    for (const auto& r : e.records()) {
      std::array<uint8_t, 9> bytes{};
      bytes[0] = static_cast<uint8_t>(r.kind);
      const uint64_t v = r.value.to_canonical_u64();
      for (size_t i = 0; i < 8; ++i) bytes[1 + i] = static_cast<uint8_t>(v >> (8 * i));
      blake3_hasher_update(&hasher_, bytes.data(), bytes.size());
    }
  }

  std::string hex() {
    std::array<uint8_t, 16> out{};
    blake3_hasher_finalize(&hasher_, out.data(), out.size());
    std::string s;
    char buf[3];
    for (uint8_t b : out) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      s += buf;
    }
    return s;
  }

 private:
  blake3_hasher hasher_{};
};

// A seeded table of `rows` x `width` uniform field values: rows on which no constraint
// vanishes by accident, so that the values tell every expression apart.
inline std::vector<snark_field::GoldilocksField> random_rows(uint64_t seed, size_t rows, size_t width) {
  auto rng = platform::random::ChaCha20Rng::from_u64(seed);
  std::vector<snark_field::GoldilocksField> cells(rows * width);
  for (auto& c : cells) c = snark_field::GoldilocksField::from_noncanonical_u64(rng.next_u64());
  return cells;
}

}  // namespace lx_test
