// ctest-labels: slow binary
// The pearl mock run end to end on the OpenCL device: the first share is built,
// saved and verified, for each tile shape, the host preparation, each
// certificate version and the packed/broadcast scan variants. Each run gets its
// own copy of the binary, so its pp_header.bin and pp_proof.b64 are its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "proof/ffi/lx_proof.h"
#include "tests/host/lx_run_binary.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMockDifficulty = 28;

struct MockCase {
  const char* name;
  std::vector<std::string> extra;
  uint32_t cert_version;
};

// The 76-byte mock header, written out byte by byte.
std::string mock_header() {
  std::string h(76, '\0');
  h[0] = 0x01;
  h.replace(4, 6, "LXMOCK");
  h[10] = 0x01;
  h[72] = static_cast<char>(0xFF);
  h[73] = static_cast<char>(0xFF);
  h[75] = 0x1A;
  return h;
}

// 2^(256 - D) as 32 big-endian bytes, computed apart from the miner's own code.
std::vector<uint8_t> mock_target_be(int difficulty) {
  using boost::multiprecision::cpp_int;
  const cpp_int t = cpp_int(1) << (256 - difficulty);
  std::vector<uint8_t> out;
  boost::multiprecision::export_bits(t, std::back_inserter(out), 8);
  out.insert(out.begin(), 32 - out.size(), 0);
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class MockRunE2E : public ::testing::TestWithParam<MockCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lx_mock_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(LX_BINARY_PATH, dir_ / "lumivex");
    fs::permissions(dir_ / "lumivex", fs::perms::owner_all);
    fs::create_directory_symlink(fs::path(LX_BUILD_DIR) / "kernels", dir_ / "kernels");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(MockRunE2E, FirstShareIsBuiltSavedAndVerified) {
  const MockCase& c = GetParam();
  std::vector<std::string> args = {"--mock", "--m", "1", "--n", "1", "--mock-diff",
                                   std::to_string(kMockDifficulty)};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const std::string binary = (dir_ / "lumivex").string();
  const LxRunResult r = lx_run_binary(args, {}, binary.c_str());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[mock] PASS: first share built and verified\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[plain] verify OK"), std::string::npos) << r.out;

  const std::string header = slurp(dir_ / "pp_header.bin");
  EXPECT_EQ(header, mock_header());
  const std::string proof = slurp(dir_ / "pp_proof.b64");
  ASSERT_GE(proof.size(), 32u);
  const std::vector<uint8_t> target = mock_target_be(kMockDifficulty);
  char err[4096] = "";
  EXPECT_EQ(lx_proof_verify(reinterpret_cast<const uint8_t*>(header.data()), header.size(),
                            proof.data(), proof.size(), target.data(), c.cert_version, err,
                            sizeof err),
            0)
      << err;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MockRunE2E,
    ::testing::Values(MockCase{"auto", {}, 3}, MockCase{"tile4x8", {"--ocl-tile", "4x8"}, 3},
                      MockCase{"tile4x4", {"--ocl-tile", "4x4"}, 3},
                      MockCase{"tile8x8m64", {"--ocl-tile", "8x8/64x64"}, 3},
                      MockCase{"cpugen", {"--cpu-gen"}, 3},
                      MockCase{"cert1", {"--cert-version", "1"}, 1},
                      MockCase{"cert2", {"--cert-version", "2"}, 2},
                      MockCase{"cert3", {"--cert-version", "3"}, 3},
                      MockCase{"packedLds", {"--ocl-issue", "packed", "--ocl-lds", "on"}, 3},
                      MockCase{"broadcastInt", {"--ocl-issue", "broadcast", "--ocl-cpm-type", "int"}, 3}),
    [](const ::testing::TestParamInfo<MockCase>& info) { return std::string(info.param.name); });

}  // namespace
