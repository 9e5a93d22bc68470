// The two hash configurations of the prover as compile-time types, and the hasher
// interface they are built from. FRI, PLONK, STARK and circuit code is written once as a
// template over a configuration and instantiated for both (LX_FOR_EACH_HASH_CONFIG).
// They are facts of hashing and live with the hashes, so that the native layers need
// nothing of PLONK; their namespace stays snark::plonk, the module the configurations
// have always been named in. Types only; no state.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/blake3_perm.h"
#include "proof/snark/snark/hash/hash_types.h"
#include "proof/snark/snark/hash/hashing.h"
#include "proof/snark/snark/hash/poseidon.h"

namespace snark::plonk {

// A hasher: its digest type and size in bytes, its sponge permutation, and the sponge
// hashes over field elements.
template <class H>
concept Hasher = hash::GenericHashOut<typename H::Hash> && hash::SpongePermutation<typename H::Permutation> &&
                 requires(std::span<const snark_field::GoldilocksField> xs, const typename H::Hash& d) {
                   { H::HASH_SIZE } -> std::convertible_to<size_t>;
                   { H::hash_no_pad(xs) } -> std::same_as<typename H::Hash>;
                   { H::two_to_one(d, d) } -> std::same_as<typename H::Hash>;
                   { H::hash_pad(xs) } -> std::same_as<typename H::Hash>;
                   { H::hash_or_noop(xs) } -> std::same_as<typename H::Hash>;
                 };

static_assert(Hasher<hash::PoseidonHash>);
static_assert(Hasher<hash::Blake3Hash>);

// Everything hashed with Poseidon: Merkle trees, transcript, public inputs, circuits.
struct PoseidonGoldilocksConfig {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  static constexpr size_t D = 2;
  // Merkle trees, the transcript and the proof-of-work search.
  using Hasher = hash::PoseidonHash;
  // The public-inputs hash and all hashing inside circuits.
  using InnerHasher = hash::PoseidonHash;
  using Hash = Hasher::Hash;
  using Permutation = Hasher::Permutation;
  static constexpr size_t HASH_SIZE = Hasher::HASH_SIZE;
};

// Merkle trees and transcript with BLAKE3 (27-byte digests); the public-inputs hash and
// circuits stay with Poseidon. The outermost proof of the system uses it.
struct Blake3GoldilocksConfig {
  using F = snark_field::GoldilocksField;
  using FE = snark_field::QuadraticExtension;
  static constexpr size_t D = 2;
  using Hasher = hash::Blake3Hash;
  using InnerHasher = hash::PoseidonHash;
  using Hash = Hasher::Hash;
  using Permutation = Hasher::Permutation;
  static constexpr size_t HASH_SIZE = Hasher::HASH_SIZE;
};

// A hash configuration.
template <class C>
concept GenericConfig = Hasher<typename C::Hasher> && Hasher<typename C::InnerHasher> &&
                        std::same_as<typename C::F, snark_field::GoldilocksField> &&
                        std::same_as<typename C::FE, snark_field::QuadraticExtension> && C::D == 2;

static_assert(GenericConfig<PoseidonGoldilocksConfig>);
static_assert(GenericConfig<Blake3GoldilocksConfig>);

}  // namespace snark::plonk

// The one list of the hash configurations, for explicit instantiation: M(C) once per
// configuration, fully qualified so that it expands in any namespace. A template written
// over a configuration instantiates (or declares extern) with
//   #define LX_FOO_INSTANCE(C) template struct Foo<C>;
//   LX_FOR_EACH_HASH_CONFIG(LX_FOO_INSTANCE)
//   #undef LX_FOO_INSTANCE
#define LX_FOR_EACH_HASH_CONFIG(M) M(::snark::plonk::PoseidonGoldilocksConfig) M(::snark::plonk::Blake3GoldilocksConfig)
// The hashers of the configurations' Merkle trees and transcripts, for the templates
// written over a hasher (challenger, Merkle caps, trees and proofs, byte primitives).
#define LX_FOR_EACH_HASHER(M) M(::snark::hash::PoseidonHash) M(::snark::hash::Blake3Hash)
