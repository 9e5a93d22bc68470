// Test oracle for the Goldilocks fields: arbitrary-precision models of the base field and
// of the quadratic extension, and a seeded source of raw words that favours the words
// where carries, borrows and second representatives show up.
#pragma once

#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <random>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"

namespace field_oracle {

using boost::multiprecision::cpp_int;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

inline const cpp_int kP = cpp_int(0xFFFFFFFF00000001ull);

inline cpp_int model(GoldilocksField x) { return cpp_int(x.value) % kP; }
inline uint64_t canonical_of(const cpp_int& v) { return static_cast<uint64_t>(((v % kP) + kP) % kP); }

// a0 + a1·X with X^2 = 7, both coordinates reduced.
struct ExtModel {
  cpp_int c0, c1;
};
inline ExtModel model(QuadraticExtension x) { return {model(x.coeffs[0]), model(x.coeffs[1])}; }
inline ExtModel mul(const ExtModel& a, const ExtModel& b) {
  return {(a.c0 * b.c0 + 7 * a.c1 * b.c1) % kP, (a.c0 * b.c1 + a.c1 * b.c0) % kP};
}
inline bool same(QuadraticExtension x, const ExtModel& m) {
  return x.coeffs[0].to_canonical_u64() == canonical_of(m.c0) &&
         x.coeffs[1].to_canonical_u64() == canonical_of(m.c1);
}

// Raw words: uniform ones, second representatives w + p, and the words next to 0, p, 2^64.
class WordSource {
 public:
  explicit WordSource(uint64_t seed) : rng_(seed) {}

  uint64_t next() {
    constexpr uint64_t kP64 = GoldilocksField::ORDER;
    static constexpr std::array<uint64_t, 8> kEdges = {
        0, 1, kP64 - 1, kP64, kP64 + 1, ~0ull, 0xFFFFFFFFull, 0x100000000ull};
    switch (rng_() % 4) {
      case 0: return kEdges[rng_() % kEdges.size()];
      case 1: return (rng_() % GoldilocksField::EPSILON) + kP64;  // a second representative
      default: return rng_();
    }
  }
  GoldilocksField element() { return GoldilocksField{next()}; }
  QuadraticExtension ext() { return {element(), element()}; }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

}  // namespace field_oracle
