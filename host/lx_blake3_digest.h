// BLAKE3 digests of the host: plain and keyed one-shot digests, and the keyed
// chunk-tree digest of a zero-padded matrix (the commitment root of A and B^T).
// Pure functions over caller-owned buffers; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPearlChunkBytes = 1024;
constexpr size_t kPearlDigestBytes = 32;

// `len` rounded up to whole 1024-byte chunks (the zero-padded matrix length).
inline size_t pearl_chunk_padded_len(size_t len) {
  return (len + kPearlChunkBytes - 1) / kPearlChunkBytes * kPearlChunkBytes;
}
// rows · k bytes in 64 bits, a negative dimension counting as zero.
inline size_t pearl_matrix_bytes(int rows, int k) {
  return static_cast<size_t>(rows < 0 ? 0 : rows) * static_cast<size_t>(k < 0 ? 0 : k);
}

// BLAKE3 of `len` bytes, keyed with the 32 bytes of `key` when it is not null.
void blake3_digest(const void* data, size_t len, const uint8_t* key, uint8_t out[32]);
// The same over one 64-byte block.
void blake3_digest64(const uint8_t block[64], const uint8_t* key, uint8_t out[32]);

// Keyed BLAKE3 of the first `len` matrix bytes zero-padded to `padded_len` (a
// positive multiple of 1024); a null matrix stands for zeros. A single chunk may go
// without a key (plain hash); several chunks need one. 0, or -1 for a bad padded
// length, a missing key on the several-chunk path or no memory. Runs on the
// calling thread.
int pearl_keyed_matrix_digest_chunks(const void* mat, size_t len, size_t padded_len,
                                     const uint8_t* key, uint8_t out[32]);
// The same on `threads` OpenMP threads (0 or less: all of them).
int pearl_keyed_matrix_digest_chunks_mt(const void* mat, size_t len, size_t padded_len,
                                        const uint8_t* key, uint8_t out[32], int threads);

// The keyed chaining value of every chunk of the padded matrix (32 bytes each, chunk
// order) into cvs, which holds padded_len / 1024 of them: the leaves of the tree.
// 0, or -1 for a bad padded length or a missing key.
int pearl_keyed_chunk_cvs(const void* mat, size_t len, size_t padded_len, const uint8_t* key,
                          uint8_t* cvs);

// The BLAKE3 tree root over `count` chunk chaining values (32 bytes each), keyed.
// 0, or -1 when count is below 2 or the key is missing.
int pearl_root_from_chunk_cvs(const uint8_t* cvs, int count, const uint8_t* key,
                              uint8_t out[32]);

// Keyed BLAKE3 of exactly `len` bytes: the chunk tree when len is a positive
// multiple of 1024, else the library's keyed hasher in one call.
void pearl_keyed_matrix_digest(const void* bytes, size_t len, const uint8_t key[32],
                               uint8_t out[32]);

// The chunk digest with the padded length rounded up from `len`; on failure it
// prints "pearl_keyed_digest_int8: digest failed pad=..." and ends the process
// with status 1.
void pearl_keyed_digest_int8(const void* mat, size_t len, const uint8_t key[32], uint8_t out[32]);
