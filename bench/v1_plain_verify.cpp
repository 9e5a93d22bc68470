// The v1 plain verifier on a share of the default size (m = n = 131072, k 4096, rank
// 128, scattered 8 x 16 tile at (16, 2), all-zero B^T as on the OpenCL road, built by
// lx_proof_build), beside the current verifier of the same share measured in the same
// run (unsalted, certificate version 2, as v1 is): both parse, replay the commitment
// program, recompute noise and jackpot with the same code. One thread, then all.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_matrix.h"
#include "bench/bench_report.h"
#include "proof/ffi/lx_proof.h"
#include "proof/ffi/mining_config.h"
#include "proof/ffi/verify.h"
#include "proof/platform/base64.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/v1/api/verify.h"

namespace {

constexpr int32_t kM = 131072, kN = 131072, kK = 4096, kRank = 128;
constexpr int32_t kTRows = 16, kTCols = 2;
constexpr int kLayout = 0;
constexpr size_t kProofCap = 524288;
constexpr uint32_t kEasiestNbits = 0x207FFFFF;
constexpr uint32_t kUnsaltedCertVersion = 2;
constexpr int kRepeats = 300;

struct Share {
  zk_pow::api::proof::IncompleteBlockHeader header;
  zk_pow::ffi::plain_proof::PlainProof proof;
  lx_proof_ffi::verify::PoolTarget target{};
};

Share build_share() {
  std::vector<uint8_t> header(76, 0);
  header[0] = 1;
  header[75] = 0x1A;
  const auto l = lx_proof_ffi::mining_config::tile_layout(kLayout).value();
  const auto cfg = lx_proof_ffi::mining_config::mining_config_bytes(kK, kRank, l.row_offsets, l.col_offsets).value();
  std::vector<int8_t> a(size_t{kM} * kK);
  bench_matrix::fill_matrix(a);
  std::vector<char> out(kProofCap);
  char err[256] = {0};
  if (lx_proof_build(header.data(), header.size(), cfg.data(), cfg.size(), a.data(), nullptr, kM, kN, kK, kRank, kTRows,
                     kTCols, kLayout, out.data(), out.size(), err, sizeof err) != 0) {
    std::fprintf(stderr, "build failed: %s\n", err);
    std::exit(1);
  }
  Share s;
  s.header = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(header).value();
  const auto bytes = platform::base64::decode_strict(std::string(out.data())).value();
  s.proof = zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(bytes).value();
  s.target.fill(0xFF);
  s.target[0] = 0x00;
  s.target[1] = 0x00;
  s.target[2] = 0x1F;  // (2^256 - 1) / 2^19: every 8 x 16 tile passes
  return s;
}

void require(const platform::Status& s, const char* what) {
  if (s.ok()) return;
  std::fprintf(stderr, "%s failed: %s\n", what, s.error().message().c_str());
  std::exit(1);
}

struct Times {
  double v1 = 0, current = 0;
};

Times measure(const Share& s) {
  Times t;
  t.v1 = bench_report::best_seconds(kRepeats, [&] {
    require(zk_pow::v1::api::verify::verify_plain_proof(s.header, s.proof, kEasiestNbits), "v1 verify");
  });
  t.current = bench_report::best_seconds(kRepeats, [&] {
    require(lx_proof_ffi::verify::verify_plain_proof_with_pool_target(s.header, s.proof, s.target, kUnsaltedCertVersion),
            "current verify");
  });
  return t;
}

}  // namespace

int main() {
  const Share share = build_share();
  Times one;
  {
    platform::par::ThreadLimit single(1);
    one = measure(share);
  }
  const Times all = measure(share);
  std::printf("one thread: v1 %.3f ms, current %.3f ms\n", one.v1 * 1e3, one.current * 1e3);
  std::printf("%zu threads: v1 %.3f ms, current %.3f ms\n", platform::par::thread_count(), all.v1 * 1e3,
              all.current * 1e3);
  std::printf("peak RSS %.3f GiB (the 512 MiB matrix and its tree, for building the share)\n",
              bench_report::peak_rss_gib());
  bench_report::print_result("v1_plain_verify v1/current one thread", one.v1 / one.current, "<= 1.1");
  bench_report::print_result("v1_plain_verify v1/current all threads", all.v1 / all.current, "<= 1.1");
  bench_report::print_result("v1_plain_verify v1 ms one thread", one.v1 * 1e3, "< 3");
  return 0;
}
