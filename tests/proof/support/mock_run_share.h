// Test helper: the share the built miner's offline mock run leaves behind. The binary runs
// from a copy in a directory of its own (so its pp_header.bin and pp_proof.b64 are its
// own), and the two files are read back as a header and a plain proof.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "proof/platform/base64.h"
#include "proof/platform/error.h"
#include "proof/platform/utf8.h"
#include "proof/zk_pow/api/block_header.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "tests/host/lx_run_binary.h"

namespace lx_test {

struct MockRunShare {
  zk_pow::api::proof::IncompleteBlockHeader header;
  zk_pow::ffi::plain_proof::PlainProof proof;
};

// `--mock` and the given arguments; the run's output is the error when it fails.
inline platform::Result<MockRunShare> mock_run_share(const std::vector<std::string>& args, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(LX_BINARY_PATH, dir / "lumivex");
  fs::permissions(dir / "lumivex", fs::perms::owner_all);
  fs::create_directory_symlink(fs::path(LX_BUILD_DIR) / "kernels", dir / "kernels");
  std::vector<std::string> all = {"--mock"};
  all.insert(all.end(), args.begin(), args.end());
  const LxRunResult run = lx_run_binary(all, {}, (dir / "lumivex").c_str());
  const auto slurp = [&](const char* file) {
    std::ifstream f(dir / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string header_bytes = slurp("pp_header.bin"), text = slurp("pp_proof.b64");
  fs::remove_all(dir);
  if (run.status != 0) return platform::Error("mock run failed: " + run.out + run.err);
  LX_TRY_ASSIGN(const auto header, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(
                                       reinterpret_cast<const uint8_t*>(header_bytes.data()), header_bytes.size()));
  LX_TRY_ASSIGN(const auto bytes, platform::base64::decode_strict(platform::utf8::trim_white_space(text)));
  LX_TRY_ASSIGN(auto proof, zk_pow::ffi::plain_proof::PlainProof::deserialize_compat(bytes));
  return MockRunShare{header, std::move(proof)};
}

}  // namespace lx_test
