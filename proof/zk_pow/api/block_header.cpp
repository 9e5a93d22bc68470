// Byte form of the incomplete block header.
#include "proof/zk_pow/api/block_header.h"

#include <algorithm>

#include "proof/platform/encoding.h"
#include "proof/zk_pow/api/proof_utils.h"

namespace zk_pow::api::proof {

namespace {
using Hash = std::array<uint8_t, IncompleteBlockHeader::kHashBytes>;

// Returns a copy with the byte order flipped: 01 02 03 becomes 03 02 01. Applying it twice
// restores the input, so both directions of the encoding share it.
Hash reversed(const Hash& h) {
  Hash out;
  std::reverse_copy(h.begin(), h.end(), out.begin());
  return out;
}
}  // namespace

// Fields go out in a fixed order that from_bytes reads back: version, previous hash, merkle root,
// timestamp, nbits. The hashes are held in memory in the opposite byte order to the encoding. The
// written fields must add up to no more than kBytes, as the final copy into the array has no bound
// of its own.
std::array<uint8_t, IncompleteBlockHeader::kBytes> IncompleteBlockHeader::to_bytes() const {
  platform::encoding::Writer w;
  w.put<uint32_t>(version);
  const Hash prev = reversed(prev_block_hash);
  const Hash merkle = reversed(merkle_root);
  w.put_bytes(prev.data(), prev.size());
  w.put_bytes(merkle.data(), merkle.size());
  w.put<uint32_t>(timestamp);
  w.put<uint32_t>(nbits);
  std::array<uint8_t, kBytes> out{};
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
}

platform::Result<IncompleteBlockHeader> IncompleteBlockHeader::from_bytes(const uint8_t* data,
                                                                          size_t len) {
  if (len != kBytes) return proof_utils::length_mismatch(kBytes, len);
  platform::encoding::Reader r(data, len);
  IncompleteBlockHeader h;
  Hash prev, merkle;
  // The length was checked above, so none of these reads can run short.
  h.version = r.get<uint32_t>().value();
  (void)r.get_bytes(prev.data(), prev.size());
  (void)r.get_bytes(merkle.data(), merkle.size());
  h.timestamp = r.get<uint32_t>().value();
  h.nbits = r.get<uint32_t>().value();
  h.prev_block_hash = reversed(prev);
  h.merkle_root = reversed(merkle);
  // Encoding h again must reproduce the input byte for byte, which ties the reader to the writer
  // if either one changes.
  if (!std::equal(data, data + len, h.to_bytes().begin())) {
    return proof_utils::round_trip_mismatch("IncompleteBlockHeader");
  }
  return h;
}

}  // namespace zk_pow::api::proof
