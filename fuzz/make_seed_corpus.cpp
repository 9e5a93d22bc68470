// Writes the verifier fuzzer's seeds (fuzz/plain_proof_seeds.h) in its input form into the
// directory given, one file per seed and control byte, and prints whether each verifies.
// Fails when a seed that should verify does not.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/plain_proof_seeds.h"

namespace {

bool write_entry(const std::string& path, uint8_t control, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.put(static_cast<char>(control));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// lx_proof_verify of the bytes under the control byte's version and target; the error text or "verifies".
std::string verdict(uint8_t control, const std::vector<uint8_t>& bytes) {
  const std::string text = platform::base64::encode(bytes);
  const auto target = lx_fuzz::pool_target(control, lx_fuzz::decode_text(text));
  const auto& h = lx_fuzz::header();
  char err[512] = {0};
  return lx_proof_verify(h.data(), h.size(), text.data(), text.size(), target.data(), lx_fuzz::cert_version(control),
                         err, sizeof err) == 0
             ? "verifies"
             : err;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (const lx_fuzz::PlainSeed& s : lx_fuzz::plain_seeds()) {
    std::string err;
    const std::vector<uint8_t> bytes = lx_fuzz::build_plain_seed(s, &err);
    if (bytes.empty()) {
      std::fprintf(stderr, "seed %s: %s\n", s.name, err.c_str());
      return 1;
    }
    for (uint8_t control : s.controls) {
      const std::string result = verdict(control, bytes);
      std::printf("[seed] %s %02x, %zu bytes: %s\n", s.name, control, bytes.size(), result.c_str());
      // Under the easiest target every seed of the three verifying shapes verifies.
      if (((control >> 3) & 3) == 0 && s.rank >= 128 && result != "verifies") ok = false;
      ok = write_entry(dir + "/" + s.name + "_" + std::to_string(control), control, bytes) && ok;
    }
  }
  ok = write_entry(dir + "/moe", lx_fuzz::kMoeSeedControl, lx_fuzz::moe_seed()) && ok;
  return ok ? 0 : 1;
}
