// The Poseidon permutation of 12 Goldilocks elements: its round layers written once
// over an arithmetic policy (base field, extension field, and later circuit variables),
// the definition, the fast computation, the native permutation, and the Poseidon sponge
// hasher. Pure functions over immutable tables; safe on every thread at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "proof/platform/fatal.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/hashing.h"
#include "proof/snark/snark/hash/poseidon_constants.h"
#include "proof/snark/snark/hash/poseidon_fast_tables.h"

// The circuit types named by PoseidonHash::permute_swapped, which is defined with the
// circuit forms (poseidon_circuit.cpp): native code needs none of them.
namespace snark::iop {
class Target;
struct BoolTarget;
}  // namespace snark::iop
namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::hash::poseidon {

using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;

template <class V>
using State = std::array<V, kWidth>;

// The arithmetic the layers are written in, for field values V: GoldilocksField, or
// QuadraticExtension, where a table value c acts as the base element (c, 0): added
// constants go to coefficient 0, products scale both coefficients, the S-box is the
// seventh power in the extension. A circuit policy offers the same five operations on
// circuit variables (and may hold the builder). A policy may also bring whole linear
// layers (mds_layer, fast_init_matrix_layer, mds_partial_layer_fast as members), which
// then replace the layers' multiply-adds.
template <class V>
struct FieldLayerOps {
  static V zero() { return V{}; }
  static V add_const(const V& x, uint64_t c);
  // c·x + acc.
  static V mul_add(uint64_t c, const V& x, const V& acc) { return acc + mul_const(c, x); }
  static V mul_const(uint64_t c, const V& x);
  // x^7 as x4 · x3 with x2 = x·x, x4 = x2·x2, x3 = x·x2.
  static V sbox(const V& x) {
    const V x2 = x * x;
    const V x4 = x2 * x2;
    const V x3 = x * x2;
    return x4 * x3;
  }
};

template <>
inline GoldilocksField FieldLayerOps<GoldilocksField>::add_const(const GoldilocksField& x, uint64_t c) {
  return x + GoldilocksField{c};
}
template <>
inline GoldilocksField FieldLayerOps<GoldilocksField>::mul_const(uint64_t c, const GoldilocksField& x) {
  return x * GoldilocksField{c};
}
template <>
inline QuadraticExtension FieldLayerOps<QuadraticExtension>::add_const(const QuadraticExtension& x, uint64_t c) {
  return {x.coeffs[0] + GoldilocksField{c}, x.coeffs[1]};
}
template <>
inline QuadraticExtension FieldLayerOps<QuadraticExtension>::mul_const(uint64_t c, const QuadraticExtension& x) {
  return x.scalar_mul(GoldilocksField{c});
}

// The linear layers of the native permutation on base-field states: each output one
// exact sum of products, reduced once. Values equal the multiply-add forms; words need not
// be canonical.
namespace native {
void mds_layer(State<GoldilocksField>& s);
void fast_init_matrix_layer(State<GoldilocksField>& s);
void mds_partial_layer_fast(State<GoldilocksField>& s, size_t k);
}  // namespace native

// The base-field policy with the native linear layers: what the Poseidon gate's base-field
// evaluation and its witness generator compute with.
struct NativeLayerOps : FieldLayerOps<GoldilocksField> {
  static void mds_layer(State<GoldilocksField>& s) { native::mds_layer(s); }
  static void fast_init_matrix_layer(State<GoldilocksField>& s) { native::fast_init_matrix_layer(s); }
  static void mds_partial_layer_fast(State<GoldilocksField>& s, size_t k) { native::mds_partial_layer_fast(s, k); }
};

// The layer descriptions over an arithmetic policy `ops`, in the order of operations
// that the circuit forms reproduce gate by gate.
namespace layers {

// s[i] += POSEIDON_ROUND_CONSTANTS[12·r + i]; a round counter above 29 is a checked stop.
template <class Ops, class V>
void constant_layer(Ops& ops, State<V>& s, size_t round_ctr) {
  for (size_t i = 0; i < kWidth; ++i) {
    const size_t at = platform::checked_index(kWidth * round_ctr + i, POSEIDON_ROUND_CONSTANTS.size());
    s[i] = ops.add_const(s[i], POSEIDON_ROUND_CONSTANTS[at]);
  }
}

template <class Ops, class V>
void sbox_layer(Ops& ops, State<V>& s) {
  for (V& x : s) x = ops.sbox(x);
}

// out[r] = sum_j CIRC[j]·s[(r + j) mod 12], then + DIAG[r]·s[r] (also when it is 0),
// one multiply-add at a time.
template <class Ops, class V>
void mds_layer_sums(Ops& ops, State<V>& s) {
  State<V> out;
  for (size_t r = 0; r < kWidth; ++r) {
    V acc = ops.zero();
    for (size_t j = 0; j < kWidth; ++j) acc = ops.mul_add(POSEIDON_MDS_CIRC[j], s[(r + j) % kWidth], acc);
    out[r] = ops.mul_add(POSEIDON_MDS_DIAG[r], s[r], acc);
  }
  s = out;
}

// The MDS layer: the policy's own whole-layer form when it has one (a native word form,
// a gate row in circuits), else the multiply-adds above.
template <class Ops, class V>
void mds_layer(Ops& ops, State<V>& s) {
  if constexpr (requires { ops.mds_layer(s); }) {
    ops.mds_layer(s);
  } else {
    mds_layer_sums(ops, s);
  }
}

template <class Ops, class V>
void fast_first_constant_layer(Ops& ops, State<V>& s) {
  for (size_t i = 0; i < kWidth; ++i) s[i] = ops.add_const(s[i], POSEIDON_FAST_FIRST_CONSTANTS[i]);
}

// new[0] = s[0]; new[c] = sum_{r=1..11} s[r]·INIT[r-1][c-1]. A policy may bring its own
// whole-layer form.
template <class Ops, class V>
void fast_init_matrix_layer(Ops& ops, State<V>& s) {
  if constexpr (requires { ops.fast_init_matrix_layer(s); }) {
    ops.fast_init_matrix_layer(s);
    return;
  }
  constexpr size_t n = kWidth - 1;
  State<V> out;
  out[0] = s[0];
  for (size_t c = 1; c < kWidth; ++c) {
    V acc = ops.zero();
    for (size_t r = 1; r < kWidth; ++r) acc = ops.mul_add(POSEIDON_FAST_INIT_MATRIX[n * (r - 1) + (c - 1)], s[r], acc);
    out[c] = acc;
  }
  s = out;
}

// The sparse layer of partial round k: new[0] = 25·s[0] + sum_i ROW[k][i]·s[i+1];
// new[i] = s[i] + COL[k][i-1]·s[0].
// A policy may bring its own whole-layer form.
template <class Ops, class V>
void mds_partial_layer_fast(Ops& ops, State<V>& s, size_t k) {
  if constexpr (requires { ops.mds_partial_layer_fast(s, k); }) {
    ops.mds_partial_layer_fast(s, k);
    return;
  }
  constexpr size_t n = kWidth - 1;
  const size_t base = n * platform::checked_index(k, kPartialRounds);
  State<V> out;
  V d = ops.mul_const(kMdsCorner, s[0]);
  for (size_t i = 1; i < kWidth; ++i) d = ops.mul_add(POSEIDON_FAST_ROW_COEFFS[base + i - 1], s[i], d);
  out[0] = d;
  for (size_t i = 1; i < kWidth; ++i) out[i] = ops.mul_add(POSEIDON_FAST_COLUMN_COEFFS[base + i - 1], s[0], s[i]);
  s = out;
}

// Four full rounds from `round_ctr`, which advances by 4.
template <class Ops, class V>
void full_rounds(Ops& ops, State<V>& s, size_t& round_ctr) {
  for (size_t i = 0; i < kHalfFullRounds; ++i, ++round_ctr) {
    constant_layer(ops, s, round_ctr);
    sbox_layer(ops, s);
    mds_layer(ops, s);
  }
}

// The 22 partial rounds in fast form; the counter advances by 22. When given,
// `sbox_inputs` receives s[0] entering each partial S-box (equal to the definition's).
template <class Ops, class V>
void partial_rounds_fast(Ops& ops, State<V>& s, size_t& round_ctr, std::array<V, kPartialRounds>* sbox_inputs) {
  fast_first_constant_layer(ops, s);
  fast_init_matrix_layer(ops, s);
  for (size_t k = 0; k < kPartialRounds; ++k) {
    if (sbox_inputs) (*sbox_inputs)[k] = s[0];
    s[0] = ops.add_const(ops.sbox(s[0]), POSEIDON_FAST_ROUND_CONSTANTS[k]);
    mds_partial_layer_fast(ops, s, k);
  }
  round_ctr += kPartialRounds;
}

// The fast computation: full rounds, fast partial rounds, full rounds.
template <class Ops, class V>
void permute_fast(Ops& ops, State<V>& s, std::array<V, kPartialRounds>* sbox_inputs) {
  size_t round_ctr = 0;
  full_rounds(ops, s, round_ctr);
  partial_rounds_fast(ops, s, round_ctr, sbox_inputs);
  full_rounds(ops, s, round_ctr);
}

}  // namespace layers

// The base-field and extension-field forms of the layers (V = GoldilocksField or
// QuadraticExtension): the Poseidon gate's witness generator and constraint evaluation.
template <class V>
void constant_layer_field(State<V>& s, size_t round_ctr) {
  FieldLayerOps<V> ops;
  layers::constant_layer(ops, s, round_ctr);
}
template <class V>
void sbox_layer_field(State<V>& s) {
  FieldLayerOps<V> ops;
  layers::sbox_layer(ops, s);
}
template <class V>
V sbox_monomial(const V& x) {
  return FieldLayerOps<V>::sbox(x);
}
template <class V>
void mds_layer_field(State<V>& s) {
  FieldLayerOps<V> ops;
  layers::mds_layer(ops, s);
}
template <class V>
void fast_first_constant_layer(State<V>& s) {
  FieldLayerOps<V> ops;
  layers::fast_first_constant_layer(ops, s);
}
template <class V>
void fast_init_matrix_layer(State<V>& s) {
  FieldLayerOps<V> ops;
  layers::fast_init_matrix_layer(ops, s);
}
template <class V>
void mds_partial_layer_fast_field(State<V>& s, size_t k) {
  FieldLayerOps<V> ops;
  layers::mds_partial_layer_fast(ops, s, k);
}
template <class V>
void full_rounds(State<V>& s, size_t& round_ctr) {
  FieldLayerOps<V> ops;
  layers::full_rounds(ops, s, round_ctr);
}

// The definition every computation of the permutation must match: for r = 0..29, add
// round r's constants, apply the S-box to all slots (full rounds r < 4 and r >= 26) or
// to s[0] (partial rounds), then the MDS layer. `sbox_inputs` receives s[0] entering each
// partial round's S-box. Extension values multiply table values as embedded base elements.
template <class V>
State<V> permute_definition(State<V> s, std::array<V, kPartialRounds>* sbox_inputs = nullptr) {
  FieldLayerOps<V> ops;
  for (size_t r = 0; r < kRounds; ++r) {
    layers::constant_layer(ops, s, r);
    const bool full = r < kHalfFullRounds || r >= kHalfFullRounds + kPartialRounds;
    if (full) {
      layers::sbox_layer(ops, s);
    } else {
      if (sbox_inputs) (*sbox_inputs)[r - kHalfFullRounds] = s[0];
      s[0] = ops.sbox(s[0]);
    }
    layers::mds_layer(ops, s);
  }
  return s;
}

// The fast computation through the layer functions (what the Poseidon gate evaluates).
template <class V>
State<V> permute_fast_layers(State<V> s, std::array<V, kPartialRounds>* sbox_inputs = nullptr) {
  FieldLayerOps<V> ops;
  layers::permute_fast(ops, s, sbox_inputs);
  return s;
}

// The native permutation: the fast computation with the state in locals; every output
// of a linear layer is one exact sum of products, reduced once. Any input words; outputs
// need not be canonical.
State<GoldilocksField> permute(const State<GoldilocksField>& input);

}  // namespace snark::hash::poseidon

namespace snark::hash {

// The Poseidon sponge state: permute and permute_n both apply the full permutation.
class PoseidonPermutation : public SpongeState<GoldilocksField> {
 public:
  using SpongeState::SpongeState;
  void permute() { state_ = poseidon::permute(state_); }
  void permute_n() { permute(); }
};

// The Poseidon hasher: element digests (HashOut, 32 bytes).
struct PoseidonHash {
  static constexpr size_t HASH_SIZE = HashOut::kBytes;
  using Hash = HashOut;
  using Permutation = PoseidonPermutation;

  // The first 4 outputs of the unpadded sponge; the empty list gives the zero digest.
  static HashOut hash_no_pad(std::span<const GoldilocksField> inputs);
  // compress(left, right).
  static HashOut two_to_one(const HashOut& left, const HashOut& right) {
    return compress<PoseidonPermutation>(left, right);
  }
  static HashOut hash_pad(std::span<const GoldilocksField> inputs) { return hash::hash_pad<PoseidonHash>(inputs); }
  // Up to 4 elements pass unhashed.
  static HashOut hash_or_noop(std::span<const GoldilocksField> inputs) {
    return hash::hash_or_noop<PoseidonHash>(inputs);
  }

  // The in-circuit permutation (defined in poseidon_circuit.cpp; callers include
  // poseidon_circuit.h): one PoseidonGate row without constants, `swap` connected to its
  // wire 24 and input i to wire i; the result is wires 12..23. With swap 1 the row
  // permutes (in[4..7], in[0..3], in[8..11]).
  static std::array<iop::Target, SPONGE_WIDTH> permute_swapped(const std::array<iop::Target, SPONGE_WIDTH>& inputs,
                                                                iop::BoolTarget swap, plonk::CircuitBuilder& builder);
};

}  // namespace snark::hash
