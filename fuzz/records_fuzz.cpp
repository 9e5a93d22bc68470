// libFuzzer target: the readers of the fixed-size records, of the public parameters' wire
// form (with the mining configuration and jackpot digest read from its front) and of offset
// lists must never crash, and whatever they accept must write back to exactly the bytes read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "proof/ffi/mining_config.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/api/mining_configuration.h"
#include "proof/zk_pow/api/periodic_pattern.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/v1/api/proof_utils.h"

using zk_pow::api::proof::IncompleteBlockHeader;
using zk_pow::api::proof::MiningConfiguration;
using zk_pow::api::proof::PeriodicPattern;
using zk_pow::api::proof::PublicProofParams;

namespace {

template <class Array>
void require_same(const Array& written, const uint8_t* data, size_t len) {
  if (written.size() != len) std::abort();
  for (size_t i = 0; i < len; ++i) {
    if (written[i] != data[i]) std::abort();
  }
}

// The wire form: what reads writes back; the configuration and jackpot digest read from its
// front are those bytes, and those of the whole record when it reads.
void check_wire_form(const uint8_t* data, size_t len) {
  constexpr size_t kJackpotOffset = 116;
  static const IncompleteBlockHeader header = IncompleteBlockHeader::from_bytes(std::vector<uint8_t>(76, 7)).value();
  auto front = PublicProofParams::mining_config_and_jackpot_from_wire_bytes(data, len);
  if (front.ok()) {
    require_same(front->first.to_bytes(), data, MiningConfiguration::kBytes);
    require_same(front->second, data + kJackpotOffset, front->second.size());
  }
  auto params = PublicProofParams::from_wire_bytes(header, (len & 1) != 0, data, len);
  if (!params.ok()) return;
  if (!front.ok() || !(front->first == params->mining_config) || front->second != params->hash_jackpot) std::abort();
  auto again = params->to_wire_bytes();
  if (!again.ok()) std::abort();
  require_same(*again, data, len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t len) {
  if (auto p = PeriodicPattern::from_bytes(data, len); p.ok()) {
    require_same(p->to_bytes(), data, len);
    if (!p->is_valid()) std::abort();
    if (p->size() <= 4096) {
      const auto list = p->to_list();
      auto back = PeriodicPattern::from_list(list);
      if (!back.ok() || !(back.value() == p.value())) std::abort();
    }
  }
  if (auto c = MiningConfiguration::from_bytes(data, len); c.ok()) {
    require_same(c->to_bytes(), data, len);
  }
  if (auto h = IncompleteBlockHeader::from_bytes(data, len); h.ok()) {
    require_same(h->to_bytes(), data, len);
  }
  if (auto c = zk_pow::v1::api::proof::MiningConfiguration::from_bytes(data, len); c.ok()) {
    require_same(c->to_bytes(), data, len);
  }
  // The v1 public data of any length after a fixed header (a 164-byte input reaches it
  // from a mutated seed of that length).
  if (auto p = zk_pow::v1::api::proof::PublicProofParams::from_bytes(IncompleteBlockHeader{}, data, len); p.ok()) {
    require_same(p->to_bytes(), data, len);
  }
  check_wire_form(data, len);
  // The bytes as a list of offsets (u16 steps keep lists short and often periodic).
  std::vector<uint32_t> offsets;
  uint32_t at = 0;
  for (size_t i = 0; i + 1 < len && offsets.size() < 512; i += 2) {
    at += static_cast<uint32_t>(data[i] | data[i + 1] << 8) % 300;
    offsets.push_back(at);
  }
  auto a = PeriodicPattern::from_list(offsets);
  auto b = lx_proof_ffi::mining_config::PeriodicPattern::from_list(offsets);
  if (a.ok() && a->to_list() != offsets) std::abort();
  if (b.ok() && b->to_list() != offsets) std::abort();
  (void)lx_proof_ffi::mining_config::validate_tile_anchor(offsets, offsets, at, at + 1);
  return 0;
}
