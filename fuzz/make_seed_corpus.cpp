// Writes real proofs from lx_proof_build over seeded matrices, in the fuzzer's
// input form, into the directory given, and one mixture-of-experts proof: small
// tiles and short rows keep each run of the verifier fast.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "proof/platform/base64.h"
#include "tests/proof/support/moe_proof_fixture.h"

namespace {

struct Seed {
  int layout;
  int32_t m, n, k, rank, t_rows, t_cols;
  uint8_t control;
};

bool write_seed(const std::string& dir, int index, const Seed& s) {
  std::mt19937 rng(1000 + index);
  std::uniform_int_distribution<int> dist(-64, 64);
  std::vector<int8_t> a(size_t(s.m) * s.k), bt(size_t(s.n) * s.k);
  for (auto& v : a) v = static_cast<int8_t>(dist(rng));
  for (auto& v : bt) v = static_cast<int8_t>(dist(rng));
  const auto l = lx_proof_ffi::mining_config::tile_layout(s.layout).value();
  const auto cfg = lx_proof_ffi::mining_config::mining_config_bytes(s.k, s.rank, l.row_offsets, l.col_offsets).value();
  const auto& header = lx_fuzz::header();
  std::vector<char> out(1 << 20);
  char err[256] = {0};
  if (lx_proof_build(header.data(), header.size(), cfg.data(), cfg.size(), a.data(), bt.data(), s.m, s.n, s.k, s.rank,
                     s.t_rows, s.t_cols, s.layout, out.data(), out.size(), err, sizeof err) != 0) {
    std::fprintf(stderr, "seed %d: %s\n", index, err);
    return false;
  }
  const uint32_t cert = lx_fuzz::cert_version(s.control);
  const auto target = lx_fuzz::pool_target(s.control);
  const int32_t rc = lx_proof_verify(header.data(), header.size(), out.data(), std::strlen(out.data()), target.data(),
                                     cert, err, sizeof err);
  std::printf("[seed] %d: %s\n", index, rc == 0 ? "verifies" : err);
  auto bytes = platform::base64::decode_strict(out.data()).value();
  std::ofstream file(dir + "/seed_" + std::to_string(index), std::ios::binary);
  file.put(static_cast<char>(s.control));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const Seed seeds[] = {
      {4, 64, 64, 2048, 128, 8, 16, 0x01},   // 4 x 8, legacy seeds, easy target
      {4, 64, 64, 2048, 128, 4, 8, 0x03},    // salted seeds
      {2, 64, 128, 1024, 64, 4, 8, 0x02},    // rank 64: refused after the recomputation
      {3, 32, 32, 1024, 32, 8, 8, 0x09},     // zero target: the detail text
      {1, 16, 32, 2048, 128, 8, 16, 0x11},   // all-ones target: no bound
  };
  int index = 0;
  for (const Seed& s : seeds)
    if (!write_seed(argv[1], index++, s)) return 1;
  // The builder makes no mixture-of-experts proofs; one from the test fixture covers that road.
  const auto moe = lx_test::make_moe_proof().proof.serialize();
  std::ofstream file(std::string(argv[1]) + "/seed_moe", std::ios::binary);
  file.put(static_cast<char>(0x03));
  file.write(reinterpret_cast<const char*>(moe.data()), static_cast<std::streamsize>(moe.size()));
  return file ? 0 : 1;
}
