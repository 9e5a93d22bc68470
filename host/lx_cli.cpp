// Environment, option parser and help text of the miner; see lx_cli.h.
#include "host/lx_cli.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/lx_algo.h"
#include "host/lx_build_info.h"
#include "host/lx_cli_modes.h"
#include "host/lx_limits.h"
#include "host/lx_state.h"
#include "host/lx_target.h"
#include "host/lx_worker.h"

namespace {

constexpr std::size_t kDeviceListCap = 256;   // at most 255 characters of --devices
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

int fail(const char* fmt, const char* value = "") {
  std::fprintf(stderr, fmt, value);
  return 1;
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool eq(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Whole-text decimal integer; false for anything else (empty, trailing text, overflow).
bool parse_whole_int(const char* s, long* out) {
  if (!s || !*s) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

// Leading decimal number, as the system's atoi reads it (0 when none).
int leading_int(const char* s) {
  long v = std::strtol(s, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// One argument being examined, with the value glued on after "=" when present.
struct Cursor {
  int argc;
  char** argv;
  int i;
  const char* glued = nullptr;  // text after "=", when the argument had one
  bool malformed = false;       // an --ocl- word followed by a stray character

  const char* next() { return i + 1 < argc ? argv[++i] : nullptr; }
  const char* value() { return glued ? glued : next(); }
  // [N] options: the next argument counts only when it is not another option.
  const char* optional_value() {
    if (glued) return glued;
    if (i + 1 < argc && argv[i + 1][0] != '-') return argv[++i];
    return nullptr;
  }
};

enum class Match { kExact, kExactOrEq, kPrefix, kOclPrefix };
using Handler = int (*)(LxCliOptions&, Cursor&, const char* word);

// One option word of the table. A word with a handler reads what it needs; a
// word without one is a flag that stores `value` into its field of the options
// or into its process-wide run setting.
struct OptionWord {
  const char* word;
  Match match;
  Handler handle;
  int LxCliOptions::*field = nullptr;
  int32_t* setting = nullptr;
  int value = 0;
};

constexpr OptionWord with(const char* word, Match match, Handler handle) {
  return {word, match, handle};
}
// A word without a value that sets a field of the options.
constexpr OptionWord flag(const char* word, int LxCliOptions::*field, int value = 1) {
  return {word, Match::kExact, nullptr, field, nullptr, value};
}
// A word without a value that switches a run setting on.
constexpr OptionWord run_flag(const char* word, int32_t* setting) {
  return {word, Match::kExact, nullptr, nullptr, setting, 1};
}

void set_flag(const OptionWord& option, LxCliOptions& o) {
  if (option.field) o.*option.field = option.value;
  if (option.setting) *option.setting = option.value;
}

// ---- pool, algorithm, wallet, backend, devices ----

int on_pool(LxCliOptions& o, Cursor& c, const char*) {
  const char* uri = c.next();
  if (!uri) return kParseContinue;
  static const char kForm[] =
      "invalid --pool %s (expected stratum+tcp://host:port with a port in 1..65535)\n";
  const char* scheme_end = std::strstr(uri, "://");
  if (!scheme_end) return fail(kForm, uri);
  const char* host = scheme_end + 3;
  const char* colon = std::strchr(host, ':');
  if (!colon || colon == host) return fail(kForm, uri);
  const std::size_t host_len = static_cast<std::size_t>(colon - host);
  if (host_len > kPoolHostCap - 1) return fail("--pool host longer than 255 characters: %s\n", uri);
  long port = 0;
  if (!parse_whole_int(colon + 1, &port) || port < kMinPort || port > kMaxPort)
    return fail(kForm, uri);
  std::memcpy(hbuf, host, host_len);
  hbuf[host_len] = '\0';
  o.pool_host = hbuf;
  o.pool_port = static_cast<int>(port);
  o.pool_given = 1;
  return kParseContinue;
}

int on_algo(LxCliOptions& o, Cursor& c, const char*) {
  const char* name = c.next();
  if (!name) return kParseContinue;
  if (lx_algo_parse(name, &o.algo) != 0) return fail("unknown --algo %s (want pearl|quantus)\n", name);
  return kParseContinue;
}

int on_wallet(LxCliOptions& o, Cursor& c, const char*) {
  if (const char* w = c.next()) o.wallet = w;
  return kParseContinue;
}

int on_backend(LxCliOptions& o, Cursor& c, const char*) {
  const char* name = c.next();
  if (!name) return kParseContinue;
  static const char* const kNames[] = {"cpu", "cuda", "opencl", "onednn", "wgpu"};
  for (int id = kBackendCpu; id <= kBackendWgpu; ++id) {
    if (eq(name, kNames[id - 1])) {
      o.backend = id;
      return kParseContinue;
    }
  }
  return fail("unknown --backend %s\n", name);
}

int on_devices(LxCliOptions& o, Cursor& c, const char*) {
  const char* list = c.next();
  if (!list) return kParseContinue;
  char buf[kDeviceListCap];
  lx_copy_setting(buf, sizeof buf, list);
  char* save = nullptr;
  for (char* piece = strtok_r(buf, ",", &save); piece; piece = strtok_r(nullptr, ",", &save)) {
    if (o.device_count >= kMaxDevices) break;  // pieces beyond the sixteenth are dropped
    o.devices[o.device_count++] = leading_int(piece);
  }
  return kParseContinue;
}

int on_ocl_platform(LxCliOptions& o, Cursor& c, const char*) {
  if (const char* v = c.next()) o.ocl_platform = leading_int(v);
  return kParseContinue;
}

// ---- OpenCL tuning (--ocl-* words: prefix match, value separate or after "=") ----

// The value of an --ocl- option, or nullptr when it is missing.
const char* ocl_value(Cursor& c) {
  if (c.malformed) return nullptr;
  const char* v = c.value();
  return v && *v ? v : nullptr;
}

bool valid_register_tile(int r, int c) {
  return (r == 4 && c == 4) || (r == 4 && c == 8) || (r == 8 && c == 8) || (r == 8 && c == 16);
}

bool valid_macro(int r, int c) { return (r == 64 && c == 64) || (r == 128 && c == 128); }

int on_ocl_tile(LxCliOptions& o, Cursor& c, const char*) {
  const char* v = ocl_value(c);
  if (!v) return fail("--ocl-tile requires MxN or MxN/MACROMxMACRON (e.g. 4x8, 4x8/64x64)\n");
  int r = 0, cl = 0, mr = 0, mc = 0;
  const int got = std::sscanf(v, "%dx%d/%dx%d", &r, &cl, &mr, &mc);
  if (got != 2 && got != 4)
    return fail("invalid --ocl-tile %s (expected 4x4, 4x8, 8x8, 8x16, or MxN/64x64|128x128)\n", v);
  if (!valid_register_tile(r, cl))
    return fail("invalid --ocl-tile %s (expected 4x4, 4x8, 8x8, or 8x16)\n", v);
  if (got == 4 && !valid_macro(mr, mc))
    return fail("invalid --ocl-tile macro in %s (expected 64x64 or 128x128)\n", v);
  o.tile_rows = r;
  o.tile_cols = cl;
  if (got == 4) {
    o.macro_rows = mr;
    o.macro_cols = mc;
  }
  return kParseContinue;
}

int on_ocl_macro(LxCliOptions& o, Cursor& c, const char*) {
  const char* v = ocl_value(c);
  if (!v) return fail("--ocl-macro requires MxN (64x64 or 128x128)\n");
  int r = 0, cl = 0;
  if (std::sscanf(v, "%dx%d", &r, &cl) != 2 || !valid_macro(r, cl))
    return fail("invalid --ocl-macro %s (expected 64x64 or 128x128)\n", v);
  o.macro_rows = r;
  o.macro_cols = cl;
  return kParseContinue;
}

struct NamedValue {
  const char* name;
  int value;
};

// The value of name in the table, -1 when absent.
template <std::size_t N>
int lookup(const NamedValue (&table)[N], const char* name) {
  for (const NamedValue& e : table)
    if (eq(e.name, name)) return e.value;
  return -1;
}

int on_ocl_issue(LxCliOptions& o, Cursor& c, const char*) {
  static const NamedValue kModes[] = {{"auto", 0}, {"broadcast", 1}, {"packed", 2}, {"dot4", 2}};
  const char* v = ocl_value(c);
  if (!v) return fail("--ocl-issue requires auto, broadcast, or packed\n");
  const int mode = lookup(kModes, v);
  if (mode < 0) return fail("invalid --ocl-issue %s (expected auto, broadcast, or packed)\n", v);
  o.issue_mode = mode;
  return kParseContinue;
}

int on_ocl_dot(LxCliOptions& o, Cursor& c, const char*) {
  static const NamedValue kPolicies[] = {
      {"auto", 0},   {"force-khr", 1}, {"force", 1},   {"off", 2},     {"scalar", 2},
      {"cpm", 2},    {"sudot", 3},     {"sudot4", 3},  {"sdot4", 4},   {"sdot", 4},
      {"builtin", 4}, {"asm", 5},      {"v_dot4c", 5}, {"khr", 6},     {"dpi", 6}};
  const char* v = ocl_value(c);
  if (!v) return fail("--ocl-dot requires auto, sudot, sdot4, khr, force-khr, asm, or off\n");
  const int policy = lookup(kPolicies, v);
  if (policy < 0)
    return fail("invalid --ocl-dot %s (expected auto, sudot, sdot4, khr, force-khr, asm, or off)\n", v);
  o.dot_policy = policy;
  return kParseContinue;
}

int on_ocl_cpm_type(LxCliOptions& o, Cursor& c, const char*) {
  static const NamedValue kTypes[] = {{"float", 0}, {"fp32", 0}, {"int", 1}, {"int32", 1}};
  const char* v = ocl_value(c);
  if (!v) return fail("--ocl-cpm-type requires float or int\n");
  const int type = lookup(kTypes, v);
  if (type < 0) return fail("invalid --ocl-cpm-type %s (expected float or int)\n", v);
  o.cpm_int = type;
  return kParseContinue;
}

int on_ocl_lds(LxCliOptions& o, Cursor& c, const char*) {
  static const NamedValue kStates[] = {{"on", 1},  {"1", 1}, {"true", 1},
                                       {"off", 0}, {"0", 0}, {"false", 0}};
  const char* v = ocl_value(c);
  if (!v) return fail("--ocl-lds requires on or off\n");
  const int state = lookup(kStates, v);
  if (state < 0) return fail("invalid --ocl-lds %s (expected on or off)\n", v);
  o.lds = state;
  return kParseContinue;
}

// ---- matrix size and GEMM scheduling ----

int on_matrix_units(LxCliOptions& o, Cursor& c, const char* word) {
  long units = 0;
  if (!parse_whole_int(c.value(), &units) || units < 1 || units > kMaxMatrixUnits) {
    std::fprintf(stderr, "%s requires 1..%d (units of %d)\n", word, kMaxMatrixUnits, kMatrixUnit);
    return 1;
  }
  (eq(word, "--m") ? o.m_units : o.n_units) = static_cast<int>(units);
  return kParseContinue;
}

int on_batch(LxCliOptions& o, Cursor& c, const char*) {
  o.batch_given = 1;
  if (const char* v = c.value()) o.batch = leading_int(v);
  return kParseContinue;
}

int on_row_period_batch(LxCliOptions& o, Cursor& c, const char*) {
  if (const char* v = c.value()) o.row_period_batch = leading_int(v);
  return kParseContinue;
}

int on_cublas_period(LxCliOptions&, Cursor&, const char*) {
  return fail("--cublas-period requires rebuild with -DLX_ENABLE_CUBLAS=ON (or build.ps1 -EnableCublas)\n");
}

int on_onednn_layout(LxCliOptions& o, Cursor& c, const char*) {
  const char* v = c.next();
  if (!v) return fail("--onednn-layout requires TN, TT, NT, or NN\n");
  o.onednn_layout = v;
  return kParseContinue;
}

int on_prepack(LxCliOptions& o, Cursor& c, const char*) {
  static const NamedValue kModes[] = {
      {"separate", kPrepackSeparate}, {"reuse", kPrepackReuse}, {"inplace", kPrepackReuse},
      {"fused", kPrepackFused}};
  const char* v = c.next();
  if (!v) return kParseContinue;
  const int mode = lookup(kModes, v);
  if (mode < 0) return fail("unknown --prepack mode %s (separate|reuse|fused)\n", v);
  o.prepack_mode = mode;
  return kParseContinue;
}

int on_simd(LxCliOptions& o, Cursor& c, const char*) {
  const char* v = c.next();
  if (!v) return kParseContinue;
  const int mode = lx_cli_simd_from_name(v);
  if (mode < 0)
    return fail("unknown --simd %s (auto|hybrid|avxvnni|avx2|ssse3|dotprod|neon|scalar)\n", v);
  o.simd_mode = mode;
  return kParseContinue;
}

// ---- mining run settings ----

int on_max_nonce(LxCliOptions&, Cursor& c, const char*) {
  if (const char* v = c.next()) {
    const int n = leading_int(v);
    g_max_nonce = n < 1 ? 0 : n;
  }
  return kParseContinue;
}

int on_worker(LxCliOptions&, Cursor& c, const char*) {
  if (const char* v = c.next()) lx_copy_setting(worker_global, kWorkerCap, v);
  return kParseContinue;
}

int on_agent(LxCliOptions&, Cursor& c, const char*) {
  if (const char* v = c.next()) lx_copy_setting(agent_global, kAgentCap, v);
  return kParseContinue;
}

int on_cert_version(LxCliOptions&, Cursor& c, const char*) {
  const char* v = c.next();
  if (!v) return kParseContinue;
  const int version = leading_int(v);
  if (version < kMinCertVersion || version > kMaxCertVersion) {
    std::fprintf(stderr, "--cert-version must be 1, 2, or 3 (got %d)\n", version);
    return 1;
  }
  g_cert_version = version;
  g_cert_version_forced = 1;
  return kParseContinue;
}

int on_mock_diff(LxCliOptions&, Cursor& c, const char*) {
  const char* v = c.next();
  if (!v) return kParseContinue;
  const double d = std::strtod(v, nullptr);
  g_mock_diff = d >= 1.0 ? d : 1.0;  // below 1 (and not a number) becomes 1
  g_mock_diff_forced = 1;
  return kParseContinue;
}

int on_profile_scan(LxCliOptions& o, Cursor& c, const char*) {
  o.profile_scan = 1;
  (void)c.optional_value();  // a repeat count is accepted and ignored
  return kParseContinue;
}

int on_profile_prep(LxCliOptions& o, Cursor& c, const char*) {
  o.profile_prep = 1;
  if (const char* v = c.optional_value()) {
    const int n = leading_int(v);
    o.profile_prep_repeats = n < 1 ? 1 : n;
  }
  return kParseContinue;
}

int on_help(LxCliOptions&, Cursor&, const char*) {
  lx_cli_print_help();
  return 0;
}

int on_threads(LxCliOptions&, Cursor& c, const char*) {
  if (const char* v = c.next()) {
    const int n = leading_int(v);
    g_qpow_threads = g_cpu_threads = n < 0 ? 0 : n;
  }
  return kParseContinue;
}

int on_qpow_selftest(LxCliOptions&, Cursor&, const char*) { return lx_cli_qpow_selftest(); }

// Option words in the order they are tried; the first match wins.
const OptionWord kOptions[] = {
    with("--pool", Match::kExact, on_pool),
    with("--algo", Match::kExact, on_algo),
    with("--wallet", Match::kExact, on_wallet),
    with("--backend", Match::kExact, on_backend),
    with("--device", Match::kExact, on_devices),
    with("--devices", Match::kExact, on_devices),
    flag("--list-devices", &LxCliOptions::list_devices),
    with("--ocl-platform", Match::kExact, on_ocl_platform),
    with("--ocl-tile", Match::kOclPrefix, on_ocl_tile),
    with("--ocl-macro", Match::kOclPrefix, on_ocl_macro),
    with("--ocl-issue", Match::kOclPrefix, on_ocl_issue),
    with("--ocl-dot", Match::kOclPrefix, on_ocl_dot),
    with("--ocl-cpm-type", Match::kOclPrefix, on_ocl_cpm_type),
    with("--ocl-lds", Match::kOclPrefix, on_ocl_lds),
    with("--m", Match::kExactOrEq, on_matrix_units),
    with("--n", Match::kExactOrEq, on_matrix_units),
    flag("--no-period-gemm", &LxCliOptions::no_period_gemm),
    with("--batch-size", Match::kPrefix, on_batch),
    with("--period-batch", Match::kPrefix, on_batch),
    with("--col-period-batch", Match::kPrefix, on_batch),
    with("--row-period-batch", Match::kPrefix, on_row_period_batch),
    flag("--row-major-ap", &LxCliOptions::step_major, 0),
    flag("--step-major", &LxCliOptions::step_major),
    flag("--cutlass-fused", &LxCliOptions::cutlass_fused),
    with("--cublas-period", Match::kExact, on_cublas_period),
    flag("--no-cutlass-fused", &LxCliOptions::cutlass_fused, 0),
    flag("--fused-jackpot", &LxCliOptions::fused_jackpot),
    flag("--no-fused-jackpot", &LxCliOptions::fused_jackpot, 0),
    with("--onednn-layout", Match::kExact, on_onednn_layout),
    run_flag("--cpu-gen", &g_cpu_matrix_gen),
    flag("--inplace-prepack", &LxCliOptions::prepack_mode, kPrepackReuse),
    with("--prepack", Match::kExact, on_prepack),
    with("--simd", Match::kExact, on_simd),
    flag("--simd-test", &LxCliOptions::simd_test),
    flag("--prepack-test", &LxCliOptions::prepack_test),
    with("--max-nonce", Match::kExact, on_max_nonce),
    with("--worker", Match::kExact, on_worker),
    with("--agent", Match::kExact, on_agent),
    run_flag("--dry-run", &g_dry_run),
    run_flag("--verify", &g_plain_verify),
    with("--cert-version", Match::kExact, on_cert_version),
    run_flag("--mock", &g_mock),
    run_flag("-mock", &g_mock),
    with("--mock-diff", Match::kExact, on_mock_diff),
    flag("--align-test", &LxCliOptions::align_test),
    flag("--align-test-prod", &LxCliOptions::align_test_prod),
    with("--profile-scan", Match::kPrefix, on_profile_scan),
    with("--profile-prep", Match::kPrefix, on_profile_prep),
    with("--help", Match::kExact, on_help),
    with("-h", Match::kExact, on_help),
    with("--threads", Match::kExact, on_threads),
    with("--qpow-selftest", Match::kExact, on_qpow_selftest),
};

// Whether arg names the option; fills the cursor's glued value and malformed flag.
bool matches(const OptionWord& option, const char* arg, Cursor& c) {
  c.glued = nullptr;
  c.malformed = false;
  const std::size_t len = std::strlen(option.word);
  switch (option.match) {
    case Match::kExact:
      return eq(arg, option.word);
    case Match::kExactOrEq:
      if (eq(arg, option.word)) return true;
      if (starts_with(arg, option.word) && arg[len] == '=') {
        c.glued = arg + len + 1;
        return true;
      }
      return false;
    case Match::kPrefix:
    case Match::kOclPrefix:
      if (!starts_with(arg, option.word)) return false;
      if (arg[len] == '=') c.glued = arg + len + 1;
      else if (arg[len] != '\0' && option.match == Match::kOclPrefix) c.malformed = true;
      return true;
  }
  return false;
}

}  // namespace

int lx_cli_simd_from_name(const char* name) {
  static const NamedValue kModes[] = {
      {"avxvnni", kSimdAvxVnni}, {"vnni", kSimdAvxVnni}, {"avx-vnni", kSimdAvxVnni},
      {"avx2", kSimdAvx2},       {"sse", kSimdSsse3},    {"ssse3", kSimdSsse3},
      {"dotprod", kSimdDotprod}, {"neon", kSimdNeon},    {"scalar", kSimdScalar},
      {"hybrid", kSimdHybrid},   {"auto", kSimdAuto}};
  return name ? lookup(kModes, name) : -1;
}

int lx_cli_read_env(LxCliOptions* opts) {
  const char* v = std::getenv("LX_SIMD");
  if (!v) v = std::getenv("VERO33_ISA");
  if (!v) return kParseContinue;
  const int mode = lx_cli_simd_from_name(v);
  if (mode < 0) return fail("unknown LX_SIMD/VERO33_ISA value %s\n", v);
  opts->simd_mode = mode;
  return kParseContinue;
}

int lx_cli_parse(int argc, char** argv, LxCliOptions* opts) {
  opts->arg_count = argc > 0 ? argc - 1 : 0;
  if (!opts->pool_host) opts->pool_host = lx_build_default_pool_host();
  Cursor c{argc, argv, 1};
  for (; c.i < argc; ++c.i) {
    const char* arg = argv[c.i];
    for (const OptionWord& option : kOptions) {
      if (!matches(option, arg, c)) continue;
      if (!option.handle) {
        set_flag(option, *opts);
        break;
      }
      const int rc = option.handle(*opts, c, option.word);
      if (rc != kParseContinue) return rc;
      break;
    }
  }
  return kParseContinue;
}

void lx_cli_print_help() {
  char pearl[64], quantus[64];
  lx_algo_format_backends(kAlgoPearl, pearl, sizeof pearl);
  lx_algo_format_backends(kAlgoQuantus, quantus, sizeof quantus);
  char built[64] = "";
  for (int id = kBackendCpu; id <= kBackendWgpu; ++id) {
    if (!lx_worker_backend_built(id)) continue;
    if (built[0]) std::strncat(built, ",", sizeof built - std::strlen(built) - 1);
    std::strncat(built, lx_worker_backend_name_of(id), sizeof built - std::strlen(built) - 1);
  }
  if (!built[0]) std::strcpy(built, "none");

  std::printf("Lumivex \u2014 multi-algo Corvale miner (pearl / quantus)\n");
  std::printf("  --algo NAME        pearl (default) or quantus\n");
  std::printf("                     pearl backends: %s\n", pearl);
  std::printf("                     quantus backends: %s\n", quantus);
  std::printf("  --pool URI         stratum+tcp://host:port (required for quantus unless --mock)\n");
  std::printf("  --wallet ADDR      wallet address\n");
  std::printf("  --worker NAME      worker name (default: %s)\n", kDefaultWorker);
  std::printf("  --agent NAME       agent string (default: %s)\n", kDefaultAgent);
  std::printf("  --backend NAME     cpu|opencl (built: %s)\n", built);
  std::printf("  --devices N[,M]    device index(es): CUDA ids, OpenCL flat index,\n");
  std::printf("                     or wgpu mining-adapter indices (--list-devices)\n");
  std::printf("                     (default: 0; OpenCL prefers discrete GPU first)\n");
  std::printf("  --list-devices     list devices for the selected backend and exit\n");
  std::printf("  --ocl-platform P   OpenCL: only enumerate platform index P\n");
  std::printf("  --ocl-tile MxN[/MmMm]  OpenCL register tile: 4x4, 4x8 (default), 8x8, 8x16 (auto on AMD);\n");
  std::printf("                         optional /64x64 or /128x128 macro (same as --ocl-macro)\n");
  std::printf("  --ocl-macro MxN    OpenCL macro block: 64x64 or 128x128 (default 128x128)\n");
  std::printf("  --ocl-issue MODE   OpenCL GEMM issue: auto (default), broadcast, or packed\n");
  std::printf("  --ocl-dot MODE     OpenCL dot backend: auto (default), sudot, sdot4, khr,\n");
  std::printf("                     force-khr, asm, or off\n");
  std::printf("  --ocl-cpm-type T   OpenCL broadcast accumulate type: float (default) or int\n");
  std::printf("  --ocl-lds on|off   OpenCL stage A/B in local memory (default off)\n");
  std::printf("  --m N, --n N         matrix rows/cols in units of %d (default %d; each <= %d,\n",
              kMatrixUnit, kDefaultMatrixUnits, kMaxMatrixUnits);
  std::printf("                       m*n <= %d)\n", kMaxMatrixArea);
  std::printf("  --profile-prep [N]   time OpenCL matrix prep phases (default N=3)\n");
  std::printf("  --max-nonce N        stop after N matrix attempts per job\n");
  std::printf("  --dry-run            build proof but do not submit\n");
  std::printf("  --verify             run in-process zk-pow verify before submit\n");
  std::printf("  --cert-version N     force certificate version for verify (1/2=legacy, 3=salted;\n");
  std::printf("                       default 3; without this flag, pool notify cert_version wins)\n");
  std::printf("  --mock / -mock       offline: fixed job, mine until first share, verify, exit\n");
  std::printf("                       (pearl: zk-pow; quantus: Poseidon2 hash < target)\n");
  std::printf("  --mock-diff D        mock difficulty (higher = longer before share).\n");
  std::printf("                       default pearl=%.0f (jackpot curve) /\n", kPearlMockDiff);
  std::printf("                       quantus=%.0f (U512::MAX / D)\n", kQuantusMockDiff);
  std::printf("  --prepack MODE       CPU prepack: fused (default), reuse, separate\n");
  std::printf("  --inplace-prepack    alias for --prepack reuse\n");
  std::printf("  --simd ISA           CPU SIMD: auto (default), hybrid, avxvnni, avx2, ssse3,\n");
  std::printf("                       dotprod, neon, scalar (also LX_SIMD / VERO33_ISA env)\n");
  std::printf("                       quantus: hybrid = scalar + avx2 split across SMT siblings,\n");
  std::printf("                       auto = best available (currently hybrid), avx2 = all\n");
  std::printf("                       threads AVX2, anything else = scalar; pearl: hybrid = auto\n");
  std::printf("  --simd-test          compare every available CPU SIMD kernel with scalar and exit\n");
  std::printf("  --prepack-test       check CPU fused/reuse prepack against separate (dev size) and exit\n");
  std::printf("  --threads N          OpenMP threads for the CPU backend (pearl and quantus).\n");
  std::printf("                       Default: all CPUs the process may use; OMP_NUM_THREADS\n");
  std::printf("                       overrides it. Threads fill physical cores first\n");
  std::fflush(stdout);
}
