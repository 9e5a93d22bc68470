// The command line as a user meets it: every option error of the table with its
// message and status, the help text, options that act at once, left-to-right
// order and the environment, run against the built binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/lx_run_binary.h"

namespace {

struct ErrorCase {
  std::vector<std::string> args;
  const char* message;  // a line that standard error must hold
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) {
  for (const std::string& a : c.args) os << a << ' ';
  return os;
}

class OptionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OptionErrors, PrintTheirMessageAndExitOne) {
  const ErrorCase& c = GetParam();
  const LxRunResult r = lx_run_binary(c.args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr was:\n" << r.err;
  EXPECT_EQ(r.out.find("[mode]"), std::string::npos) << r.out;
}

const char kTileMissing[] = "--ocl-tile requires MxN or MxN/MACROMxMACRON (e.g. 4x8, 4x8/64x64)\n";
const char kMacroMissing[] = "--ocl-macro requires MxN (64x64 or 128x128)\n";
const char kMUnits[] = "--m requires 1..256 (units of 1024)\n";
const char kNUnits[] = "--n requires 1..256 (units of 1024)\n";
const char kBadPool[] = "invalid --pool ";
const char kPoolForm[] = "stratum+tcp://host:port";

INSTANTIATE_TEST_SUITE_P(
    Table, OptionErrors,
    ::testing::Values(
        ErrorCase{{}, "--wallet required\n"},
        ErrorCase{{"--foo", "stray", "--pool"}, "--wallet required\n"},
        ErrorCase{{"--algo", "sha256"}, "unknown --algo sha256 (want pearl|quantus)\n"},
        ErrorCase{{"--backend", "metal"}, "unknown --backend metal\n"},
        ErrorCase{{"--ocl-tile"}, kTileMissing},
        ErrorCase{{"--ocl-tilex", "4x8"}, kTileMissing},
        ErrorCase{{"--ocl-tile="}, kTileMissing},
        ErrorCase{{"--ocl-tile", "abc"},
                  "invalid --ocl-tile abc (expected 4x4, 4x8, 8x8, 8x16, or MxN/64x64|128x128)\n"},
        ErrorCase{{"--ocl-tile", "4x8/64"},
                  "invalid --ocl-tile 4x8/64 (expected 4x4, 4x8, 8x8, 8x16, or MxN/64x64|128x128)\n"},
        ErrorCase{{"--ocl-tile", "4x16"}, "invalid --ocl-tile 4x16 (expected 4x4, 4x8, 8x8, or 8x16)\n"},
        ErrorCase{{"--ocl-tile", "8x4"}, "invalid --ocl-tile 8x4 (expected 4x4, 4x8, 8x8, or 8x16)\n"},
        ErrorCase{{"--ocl-tile=4x8/32x32"},
                  "invalid --ocl-tile macro in 4x8/32x32 (expected 64x64 or 128x128)\n"},
        ErrorCase{{"--ocl-macro"}, kMacroMissing},
        ErrorCase{{"--ocl-macro:64x64"}, kMacroMissing},
        ErrorCase{{"--ocl-macro=32x32"}, "invalid --ocl-macro 32x32 (expected 64x64 or 128x128)\n"},
        ErrorCase{{"--ocl-macro", "64x128"}, "invalid --ocl-macro 64x128 (expected 64x64 or 128x128)\n"},
        ErrorCase{{"--ocl-issue"}, "--ocl-issue requires auto, broadcast, or packed\n"},
        ErrorCase{{"--ocl-issue", "fast"},
                  "invalid --ocl-issue fast (expected auto, broadcast, or packed)\n"},
        ErrorCase{{"--ocl-dot"}, "--ocl-dot requires auto, sudot, sdot4, khr, force-khr, asm, or off\n"},
        ErrorCase{{"--ocl-dot=x"},
                  "invalid --ocl-dot x (expected auto, sudot, sdot4, khr, force-khr, asm, or off)\n"},
        ErrorCase{{"--ocl-cpm-type"}, "--ocl-cpm-type requires float or int\n"},
        ErrorCase{{"--ocl-cpm-type", "half"}, "invalid --ocl-cpm-type half (expected float or int)\n"},
        ErrorCase{{"--ocl-lds"}, "--ocl-lds requires on or off\n"},
        ErrorCase{{"--ocl-lds", "maybe"}, "invalid --ocl-lds maybe (expected on or off)\n"},
        ErrorCase{{"--m", "0"}, kMUnits},
        ErrorCase{{"--m", "257"}, kMUnits},
        ErrorCase{{"--m", "12x"}, kMUnits},
        ErrorCase{{"--m"}, kMUnits},
        ErrorCase{{"--m="}, kMUnits},
        ErrorCase{{"--n=-4"}, kNUnits},
        ErrorCase{{"--m", "256", "--n", "65"},
                  "--m 256 --n 65 too large: m*n must be <= 16384 (in units of 1024^2)\n"},
        ErrorCase{{"--m", "256", "--n", "64"}, "--wallet required\n"},
        ErrorCase{{"--cublas-period"},
                  "--cublas-period requires rebuild with -DLX_ENABLE_CUBLAS=ON (or build.ps1 -EnableCublas)\n"},
        ErrorCase{{"--onednn-layout"}, "--onednn-layout requires TN, TT, NT, or NN\n"},
        ErrorCase{{"--prepack", "slow"}, "unknown --prepack mode slow (separate|reuse|fused)\n"},
        ErrorCase{{"--simd", "sse4"},
                  "unknown --simd sse4 (auto|hybrid|avxvnni|avx2|ssse3|dotprod|neon|scalar)\n"},
        ErrorCase{{"--cert-version", "0"}, "--cert-version must be 1, 2, or 3 (got 0)\n"},
        ErrorCase{{"--cert-version", "4"}, "--cert-version must be 1, 2, or 3 (got 4)\n"},
        ErrorCase{{"--algo", "quantus"},
                  "--algo quantus does not support this --backend (supported in this build: opencl)\n"},
        ErrorCase{{"--algo", "qpow", "--backend", "cpu"},
                  "--algo quantus does not support this --backend (supported in this build: opencl)\n"},
        ErrorCase{{"--algo", "qpow-poseidon2", "--backend", "opencl"},
                  "--pool required for --algo quantus (no default host)\n"},
        ErrorCase{{"--backend", "cuda"}, "--backend not available for --algo pearl (supported: opencl)\n"},
        ErrorCase{{"--profile-scan", "5"}, "--profile-scan requires CUDA backend\n"},
        ErrorCase{{"--wallet", "w", "--simd-test"}, "--simd-test requires a CPU-enabled build\n"},
        ErrorCase{{"--wallet", "w", "--prepack-test"}, "--prepack-test requires a CPU-enabled build\n"},
        // A --pool the miner cannot use is refused instead of mining on the default pool.
        ErrorCase{{"--pool", "host:3333", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://host", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://:3333", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://host:", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://host:abc", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://host:0", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://host:65536", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://host:-1", "--wallet", "w"}, kBadPool},
        ErrorCase{{"--pool", "stratum+tcp://" + std::string(256, 'h') + ":3333"},
                  "--pool host longer than 255 characters"},
        // Accepted pool forms, with any scheme, reach the next check.
        ErrorCase{{"--pool", "stratum+tcp://host:3333"}, "--wallet required\n"},
        ErrorCase{{"--pool", "x://h:65535"}, "--wallet required\n"},
        ErrorCase{{"--algo", "quantus", "--backend", "opencl", "--pool", "stratum+tcp://q.example:1"},
                  "--wallet required\n"}));

TEST(BadPool, MessageNamesTheOptionAndTheExpectedForm) {
  const LxRunResult r = lx_run_binary({"--pool", "pool.example:3333", "--wallet", "w"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--pool"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kPoolForm), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1..65535"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");  // refused before any mode line, so no pool is ever contacted
}

const char kHelp[] =
    "Lumivex \xE2\x80\x94 multi-algo Corvale miner (pearl / quantus)\n"
    "  --algo NAME        pearl (default) or quantus\n"
    "                     pearl backends: opencl\n"
    "                     quantus backends: opencl\n"
    "  --pool URI         stratum+tcp://host:port (required for quantus unless --mock)\n"
    "  --wallet ADDR      wallet address\n"
    "  --worker NAME      worker name (default: rig01)\n"
    "  --agent NAME       agent string (default: lumivexo/0.5)\n"
    "  --backend NAME     cpu|opencl (built: opencl)\n"
    "  --devices N[,M]    device index(es): CUDA ids, OpenCL flat index,\n"
    "                     or wgpu mining-adapter indices (--list-devices)\n"
    "                     (default: 0; OpenCL prefers discrete GPU first)\n"
    "  --list-devices     list devices for the selected backend and exit\n"
    "  --ocl-platform P   OpenCL: only enumerate platform index P\n"
    "  --ocl-tile MxN[/MmMm]  OpenCL register tile: 4x4, 4x8 (default), 8x8, 8x16 (auto on AMD);\n"
    "                         optional /64x64 or /128x128 macro (same as --ocl-macro)\n"
    "  --ocl-macro MxN    OpenCL macro block: 64x64 or 128x128 (default 128x128)\n"
    "  --ocl-issue MODE   OpenCL GEMM issue: auto (default), broadcast, or packed\n"
    "  --ocl-dot MODE     OpenCL dot backend: auto (default), sudot, sdot4, khr,\n"
    "                     force-khr, asm, or off\n"
    "  --ocl-cpm-type T   OpenCL broadcast accumulate type: float (default) or int\n"
    "  --ocl-lds on|off   OpenCL stage A/B in local memory (default off)\n"
    "  --m N, --n N         matrix rows/cols in units of 1024 (default 128; each <= 256,\n"
    "                       m*n <= 16384)\n"
    "  --profile-prep [N]   time OpenCL matrix prep phases (default N=3)\n"
    "  --max-nonce N        stop after N matrix attempts per job\n"
    "  --dry-run            build proof but do not submit\n"
    "  --verify             run in-process zk-pow verify before submit\n"
    "  --cert-version N     force certificate version for verify (1/2=legacy, 3=salted;\n"
    "                       default 3; without this flag, pool notify cert_version wins)\n"
    "  --mock / -mock       offline: fixed job, mine until first share, verify, exit\n"
    "                       (pearl: zk-pow; quantus: Poseidon2 hash < target)\n"
    "  --mock-diff D        mock difficulty (higher = longer before share).\n"
    "                       default pearl=44 (jackpot curve) /\n"
    "                       quantus=1000000 (U512::MAX / D)\n"
    "  --prepack MODE       CPU prepack: fused (default), reuse, separate\n"
    "  --inplace-prepack    alias for --prepack reuse\n"
    "  --simd ISA           CPU SIMD: auto (default), hybrid, avxvnni, avx2, ssse3,\n"
    "                       dotprod, neon, scalar (also LX_SIMD / VERO33_ISA env)\n"
    "                       quantus: hybrid = scalar + avx2 split across SMT siblings,\n"
    "                       auto = best available (currently hybrid), avx2 = all\n"
    "                       threads AVX2, anything else = scalar; pearl: hybrid = auto\n"
    "  --simd-test          compare every available CPU SIMD kernel with scalar and exit\n"
    "  --prepack-test       check CPU fused/reuse prepack against separate (dev size) and exit\n"
    "  --threads N          OpenMP threads for the CPU backend (pearl and quantus).\n"
    "                       Default: all CPUs the process may use; OMP_NUM_THREADS\n"
    "                       overrides it. Threads fill physical cores first\n";

TEST(Help, PrintsTheWholeTextWithAProperDashAndTheRealAgentDefault) {
  for (const char* word : {"--help", "-h"}) {
    const LxRunResult r = lx_run_binary({word});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHelp);
    EXPECT_EQ(r.err, "");
  }
  const LxRunResult r = lx_run_binary({"--help"});
  // The banner's dash is UTF-8 (E2 80 94), never the bytes E9 88 A5 3F.
  EXPECT_EQ(r.out.find("\xE9\x88\xA5\x3F"), std::string::npos);
  EXPECT_NE(r.out.find("(default: lumivexo/0.5)"), std::string::npos);
  EXPECT_EQ(r.out.find("lumivex/1.0"), std::string::npos);
}

TEST(ActAtOnce, HelpStopsParsingButOnlyWhereItStands) {
  // After --help nothing is examined; before it, an invalid option wins.
  LxRunResult r = lx_run_binary({"--help", "--algo", "bogus", "--m", "0"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHelp);
  EXPECT_EQ(r.err, "");
  r = lx_run_binary({"--algo", "bogus", "--help"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "unknown --algo bogus (want pearl|quantus)\n");
  r = lx_run_binary({"--m", "300", "-h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "--m requires 1..256 (units of 1024)\n");
}

TEST(ActAtOnce, QpowSelftestRunsWhereItStands) {
  LxRunResult r = lx_run_binary({"--qpow-selftest", "--algo", "bogus"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "qpow selftest passed\n");
  EXPECT_EQ(r.err, "");

  r = lx_run_binary({"--cert-version", "9", "--qpow-selftest"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "--cert-version must be 1, 2, or 3 (got 9)\n");
  EXPECT_EQ(r.out, "");
}

TEST(LeftToRight, TheFirstBadOptionDecides) {
  LxRunResult r = lx_run_binary({"--backend", "metal", "--algo", "sha256"});
  EXPECT_EQ(r.err, "unknown --backend metal\n");
  r = lx_run_binary({"--algo", "sha256", "--backend", "metal"});
  EXPECT_EQ(r.err, "unknown --algo sha256 (want pearl|quantus)\n");
  // A later valid value replaces an earlier one before the checks run.
  r = lx_run_binary({"--m", "256", "--n", "65", "--n", "64"});
  EXPECT_EQ(r.err.find("too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--wallet required\n"), std::string::npos) << r.err;
  // The value of an option is consumed, never examined as an option itself.
  // No OpenCL platform, so the run ends at worker start-up instead of mining on.
  r = lx_run_binary({"--wallet", "--help"}, {"OCL_ICD_VENDORS=/nonexistent"});
  EXPECT_EQ(r.out.find("Lumivex"), std::string::npos);
  EXPECT_EQ(r.err.find("--wallet required"), std::string::npos);
}

TEST(Environment, SimdSettingIsCheckedBeforeTheCommandLine) {
  LxRunResult r = lx_run_binary({"--help"}, {"LX_SIMD=avx512"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "unknown LX_SIMD/VERO33_ISA value avx512\n");
  EXPECT_EQ(r.out, "");
  r = lx_run_binary({}, {"LX_SIMD="});
  EXPECT_EQ(r.err, "unknown LX_SIMD/VERO33_ISA value \n");
  r = lx_run_binary({}, {"VERO33_ISA=bogus"});
  EXPECT_EQ(r.err, "unknown LX_SIMD/VERO33_ISA value bogus\n");
  // LX_SIMD wins; VERO33_ISA is read only when LX_SIMD is unset.
  for (const char* word : {"avxvnni", "vnni", "avx-vnni", "avx2", "sse", "ssse3", "dotprod", "neon",
                           "scalar", "hybrid", "auto"}) {
    r = lx_run_binary({}, {std::string("LX_SIMD=") + word, "VERO33_ISA=bogus"});
    EXPECT_NE(r.err.find("--wallet required\n"), std::string::npos) << word << r.err;
  }
  r = lx_run_binary({"--help"}, {"VERO33_ISA=neon"});
  EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

TEST(ListDevices, ListsTheOpenClDevicesOrRefusesBackendsNotBuilt) {
  // This machine has at least one OpenCL device (PoCL on the CPU).
  LxRunResult r = lx_run_binary({"--list-devices"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[0]"), std::string::npos) << r.out;
  r = lx_run_binary({"--algo", "quantus", "--backend", "opencl", "--list-devices"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = lx_run_binary({"--backend", "cpu", "--list-devices"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("[worker] backend 1 not built into this binary\n"), std::string::npos) << r.err;
  r = lx_run_binary({"--backend", "wgpu", "--list-devices"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("[worker] backend 5 not built into this binary\n"), std::string::npos) << r.err;
}

}  // namespace
