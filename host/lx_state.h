// Process-wide run settings of the miner, filled once by the command line on the
// main thread before any other thread starts; read without locks afterwards, also
// through the two choices below, which are pure functions over them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kWalletCap = 256;   // wallet_global, 255 characters kept
constexpr std::size_t kWorkerCap = 64;    // worker_global, 63 characters kept
constexpr std::size_t kAgentCap = 64;     // agent_global, 63 characters kept
constexpr std::size_t kPoolHostCap = 256; // hbuf, 255 characters kept
constexpr std::size_t kWorkdirCap = 4096; // g_workdir

constexpr int kMatrixUnit = 1024;         // --m / --n count in units of this many rows
constexpr int kDefaultMatrixUnits = 128;  // default --m and --n
constexpr int kDefaultCertVersion = 3;
inline constexpr const char kDefaultWorker[] = "rig01";
inline constexpr const char kDefaultAgent[] = "lumivexo/0.5";
// Mock difficulties without --mock-diff.
constexpr double kPearlMockDiff = 44.0;
constexpr double kQuantusMockDiff = 1000000.0;

// SIMD modes shared by LX_SIMD / VERO33_ISA, --simd and the quantus CPU search.
enum LxSimdMode { kSimdAuto = 0, kSimdAvx2 = 1, kSimdSsse3 = 2, kSimdScalar = 3, kSimdNeon = 4,
                  kSimdDotprod = 5, kSimdAvxVnni = 6, kSimdHybrid = 7 };

extern int32_t g_m_active;            // rows of A
extern int32_t g_n_active;            // rows of B^T
extern int32_t g_cert_version;        // certificate version used when forced or not announced
extern int32_t g_cert_version_forced; // --cert-version given
extern int32_t g_mock;                // --mock
extern double g_mock_diff;            // --mock-diff (at least 1 once given)
extern int32_t g_mock_diff_forced;    // --mock-diff given
extern int32_t g_dry_run;             // --dry-run (forced on in a mock run)
extern int32_t g_plain_verify;        // --verify (forced on in a mock run)
extern int32_t g_max_nonce;           // attempts per job, 0 = no limit
extern int32_t g_cpu_matrix_gen;      // --cpu-gen: host matrix preparation
extern int32_t g_qpow_threads;        // --threads for the quantus CPU search, 0 = all CPUs
extern int32_t g_cpu_threads;         // --threads for CPU backends, 0 = all CPUs
extern int32_t g_cutlass_fused;       // CUTLASS-fused 8x8 hash tiles

extern char wallet_global[kWalletCap];
extern char worker_global[kWorkerCap];
extern char agent_global[kAgentCap];
extern char hbuf[kPoolHostCap];       // host part of --pool
extern char g_workdir[kWorkdirCap];   // directory of the executable, no trailing slash

// The forced version, or the announced one when it lies in 1..3 (else the
// configured one).
int lx_resolve_cert_version(int announced);
// --mock-diff (at least 1) when given, else 44 (pearl) or 1000000 (quantus).
double lx_resolve_mock_diff(int quantus);

// Copies src into a fixed buffer of cap bytes, cutting it to cap - 1 characters.
void lx_copy_setting(char* dst, std::size_t cap, const char* src);
