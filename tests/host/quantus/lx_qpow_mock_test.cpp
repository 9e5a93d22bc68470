// ctest-labels: slow binary
// The quantus mock run of the built binary on the OpenCL device: its lines, its
// deterministic first share checked with the host hash, and a missing kernel.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/lx_util.h"
#include "host/quantus/miner.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Outcome run(const std::string& binary, const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("qpow_mock_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cmd = "'" + binary + "' " + args + " >'" + (dir / "out").string() + "' 2>'" +
                          (dir / "err").string() + "'";
  const int raw = std::system(cmd.c_str());
  Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out"), slurp(dir / "err")};
  fs::remove_all(dir);
  return r;
}

std::string value_after(const std::string& text, const std::string& tag) {
  const auto at = text.find(tag);
  if (at == std::string::npos) return "";
  const auto end = text.find_first_of(" \n", at + tag.size());
  return text.substr(at + tag.size(), end - at - tag.size());
}

void expect_verified_share(const Outcome& r, const char* target_prefix) {
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[mock] algo=quantus job_id=00000000-0000-4000-8000-000000000001 (offline, no pool)"),
            std::string::npos);
  EXPECT_NE(r.out.find(std::string("target=") + target_prefix + "..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[mock] mining until first share + Poseidon2 verify..."), std::string::npos);
  EXPECT_NE(r.out.find("[mock] PASS: first share mined and verified"), std::string::npos) << r.out;
  // Check the reported nonce with the host hash over the mock mining hash.
  const std::string nonce_hex = value_after(r.out, "[mock] first share nonce=");
  const std::string hash_hex = value_after(r.out, "[mock] hash=");
  const std::string target_hex = value_after(r.out, "[mock] target=");
  std::uint8_t nonce[64], target[64], mh[32] = {'L', 'X', 'M', 'O', 'C', 'K', 0x01};
  ASSERT_EQ(lx_hex_to_bytes(nonce_hex.c_str(), nonce, 64), 64) << r.out;
  ASSERT_EQ(lx_hex_to_bytes(target_hex.c_str(), target, 64), 64) << r.out;
  std::uint8_t hash[64];
  qpow::get_nonce_hash(mh, nonce, hash);
  char hex[129];
  lx_bin_to_hex(hash, 64, hex);
  EXPECT_EQ(hash_hex, hex);
  EXPECT_TRUE(qpow::is_share(hash, target));
}

TEST(QpowMockRun, DefaultDifficultyFindsTheSameVerifiedShareEveryRun) {
  const Outcome a = run(LX_BINARY_PATH, "--algo quantus --backend opencl --mock");
  expect_verified_share(a, "000010c6f7a0b5ed");
  const Outcome b = run(LX_BINARY_PATH, "--algo quantus --backend opencl --mock");
  EXPECT_EQ(value_after(a.out, "[mock] first share nonce="), value_after(b.out, "[mock] first share nonce="));
}

TEST(QpowMockRun, DifficultyOneAcceptsTheFirstNonce) {
  const Outcome r = run(LX_BINARY_PATH, "--algo quantus --backend opencl --mock --mock-diff 1");
  expect_verified_share(r, "ffffffffffffffff");
  EXPECT_EQ(value_after(r.out, "[mock] first share nonce="), std::string(128, '0'));
}

TEST(QpowMockRun, MissingKernelFailsInit) {
  const fs::path dir = fs::temp_directory_path() / ("qpow_nokernel_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / "lumivex";
  fs::copy_file(LX_BINARY_PATH, copy, fs::copy_options::overwrite_existing);
  const Outcome r = run(copy.string(), "--algo quantus --backend opencl --mock");
  const std::string path = (fs::canonical(dir) / "kernels" / "qpow_mining.cl").string();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Failed to read OpenCL source: " + path), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[qpow-ocl] kernel build failed (" + path + ")"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("quantus opencl backend init failed"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

// A kernel that cannot take work groups of 256 is refused at init.
TEST(QpowMockRun, KernelWithSmallerWorkGroupsFailsInit) {
  const fs::path dir = fs::temp_directory_path() / ("qpow_smallwg_" + std::to_string(::getpid()));
  fs::create_directories(dir / "kernels");
  const fs::path copy = dir / "lumivex";
  fs::copy_file(LX_BINARY_PATH, copy, fs::copy_options::overwrite_existing);
  {
    std::ofstream k(dir / "kernels" / "qpow_mining.cl");
    k << "#define QP_LOCAL_SIZE 128\n" << slurp(fs::path(LX_SOURCE_DIR) / "kernels" / "qpow_mining.cl");
  }
  const Outcome r = run(copy.string(), "--algo quantus --backend opencl --mock");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("[qpow-ocl] mining_main takes work groups of 128, launches need 256"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("quantus opencl backend init failed"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("[mock] algo=quantus"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
