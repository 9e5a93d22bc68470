/*
 * Checks that IncompleteBlockHeader turns 76 wire bytes into fields and back without loss. Wrong
 * lengths come back as an error result with an exact message, while accepted inputs pass through
 * from_bytes and then to_bytes. The last test pins the byte order with hand-placed bytes: integers
 * are little-endian and hashes are reversed.
 */
#include "proof/zk_pow/api/block_header.h"

#include <gtest/gtest.h>

#include <vector>

using zk_pow::api::proof::IncompleteBlockHeader;

namespace {

TEST(IncompleteBlockHeader, RefusesAnyLengthButSeventySix) {
  // One length on each side of 76 catches an off-by-one, and 0 covers the empty vector.
  for (size_t len : {0u, 75u, 77u}) {
    std::vector<uint8_t> bytes(len, 0);
    auto r = IncompleteBlockHeader::from_bytes(bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Expected 76 bytes, got " + std::to_string(len));
  }
}

TEST(IncompleteBlockHeader, EveryInputWritesBackUnchanged) {
  std::vector<std::vector<uint8_t>> inputs{std::vector<uint8_t>(76, 0x00),
                                           std::vector<uint8_t>(76, 0xFF)};
  std::vector<uint8_t> counting(76);
  // The factor 7 is odd, so these 76 values all differ modulo 256 and a swapped or shifted byte
  // shows up, which the two uniform inputs cannot reveal.
  for (size_t i = 0; i < 76; ++i) counting[i] = static_cast<uint8_t>(i * 7 + 1);
  inputs.push_back(counting);
  for (const auto& in : inputs) {
    auto h = IncompleteBlockHeader::from_bytes(in);
    ASSERT_TRUE(h.ok()) << h.error().message();
    const auto out = h->to_bytes();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), in);
  }
}

TEST(IncompleteBlockHeader, MockHeaderFieldsAndReversedHashes) {
  std::vector<uint8_t> wire(76, 0);
  wire[0] = 0x01;
  const char* mock = "LXMOCK";
  for (int i = 0; i < 6; ++i) wire[4 + i] = static_cast<uint8_t>(mock[i]);
  wire[10] = 0x01;
  wire[36] = 0xAB;  // first wire byte of the Merkle root
  // Bytes 72 to 75 are FF FF 00 1A, low byte first, which reads as 0x1A00FFFF.
  wire[72] = 0xFF;
  wire[73] = 0xFF;
  wire[75] = 0x1A;
  auto h = IncompleteBlockHeader::from_bytes(wire);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->version, 1u);
  EXPECT_EQ(h->timestamp, 0u);
  EXPECT_EQ(h->nbits, 0x1A00FFFFu);
  // The record holds each hash reversed: wire byte 4 + i is record byte 31 - i.
  EXPECT_EQ(h->prev_block_hash[31], 'L');
  EXPECT_EQ(h->prev_block_hash[26], 'K');
  EXPECT_EQ(h->prev_block_hash[25], 0x01);
  EXPECT_EQ(h->prev_block_hash[0], 0x00);
  EXPECT_EQ(h->merkle_root[31], 0xAB);
}

}  // namespace
