// Algorithm services, certificate version, mock difficulty and the backend
// dispatch layer of a build that holds only the OpenCL backend.
#include <gtest/gtest.h>

#include <string>

#include "host/lx_algo.h"
#include "host/lx_state.h"
#include "host/lx_worker.h"

namespace {

TEST(Algo, NamesAndSupport) {
  const struct {
    const char* name;
    int rc, id;
  } names[] = {{"pearl", 0, 0}, {"quantus", 0, 1}, {"qpow", 0, 1}, {"qpow-poseidon2", 0, 1},
               {"Pearl", -1, 7}, {"", -1, 7}};
  for (const auto& n : names) {
    int id = 7;
    EXPECT_EQ(lx_algo_parse(n.name, &id), n.rc) << n.name;
    EXPECT_EQ(id, n.id) << n.name;
  }
  EXPECT_EQ(lx_algo_parse(nullptr, nullptr), -1);
  EXPECT_STREQ(lx_algo_name(1), "quantus");
  EXPECT_STREQ(lx_algo_name(0), "pearl");
  EXPECT_STREQ(lx_algo_name(9), "pearl");
  for (int algo : {0, 1})
    for (int backend = 0; backend <= 6; ++backend)
      EXPECT_EQ(lx_algo_supports(algo, backend), backend == 3 ? 1 : 0) << algo << "/" << backend;

  char text[16];
  lx_algo_format_backends(0, text, sizeof text);
  EXPECT_STREQ(text, "opencl");
  lx_algo_format_backends(1, text, sizeof text);
  EXPECT_STREQ(text, "opencl");
  lx_algo_format_backends(0, text, 5);
  EXPECT_STREQ(text, "open");
  text[0] = 'x';
  lx_algo_format_backends(0, text, 0);
  EXPECT_EQ(text[0], 'x');
}

TEST(Algo, CertificateVersionAndMockDifficulty) {
  g_cert_version = 3;
  g_cert_version_forced = 0;
  EXPECT_EQ(lx_resolve_cert_version(0), 3);
  EXPECT_EQ(lx_resolve_cert_version(7), 3);
  EXPECT_EQ(lx_resolve_cert_version(2), 2);
  EXPECT_EQ(lx_resolve_cert_version(1), 1);
  g_cert_version = 1;
  g_cert_version_forced = 1;
  for (int announced : {0, 1, 2, 3, 9}) EXPECT_EQ(lx_resolve_cert_version(announced), 1);
  g_cert_version = 3;
  g_cert_version_forced = 0;

  EXPECT_EQ(lx_resolve_mock_diff(0), 44.0);
  EXPECT_EQ(lx_resolve_mock_diff(1), 1000000.0);
  g_mock_diff_forced = 1;
  g_mock_diff = 0.5;
  EXPECT_EQ(lx_resolve_mock_diff(0), 1.0);
  g_mock_diff = 30.0;
  EXPECT_EQ(lx_resolve_mock_diff(1), 30.0);
  g_mock_diff_forced = 0;
  g_mock_diff = 0;
}

TEST(Dispatch, OpenClIsTheOnlyAndDefaultBackend) {
  g_backend = 0;
  EXPECT_STREQ(lx_worker_backend_name(), "opencl");
  EXPECT_EQ(g_backend, 3);
  EXPECT_EQ(lx_worker_backend_id(), 3);
  for (int id : {1, 2, 4, 5}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(lx_worker_select(id), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[worker] backend " + std::to_string(id) + " not built into this binary\n");
    EXPECT_EQ(lx_worker_backend_id(), 3);
  }
  g_backend = 0;
  EXPECT_EQ(lx_worker_select(0), 0);
  EXPECT_EQ(g_backend, 3);
  EXPECT_EQ(lx_worker_select(3), 0);

  EXPECT_EQ(lx_worker_has_opencl(), 1);
  EXPECT_EQ(lx_worker_has_cpu() + lx_worker_has_cuda() + lx_worker_has_onednn() + lx_worker_has_wgpu(), 0);
  EXPECT_EQ(lx_worker_uses_contiguous_tiles(), 1);
  EXPECT_EQ(lx_worker_prefers_host_matrices(), 0);
  EXPECT_EQ(lx_worker_writes_host_signal_a(), 0);
  EXPECT_EQ(lx_worker_needs_host_bt(), 0);
  EXPECT_EQ(lx_worker_set_simd_isa(7), 0);
  g_cpu_matrix_gen = 0;
  EXPECT_EQ(lx_worker_supports_share_witness(), 1);
  g_cpu_matrix_gen = 1;
  EXPECT_EQ(lx_worker_supports_share_witness(), 0);
  g_cpu_matrix_gen = 0;

  lx_worker_set_algo(1);
  EXPECT_EQ(lx_worker_algo(), 1);
  lx_worker_set_algo(0);
  EXPECT_EQ(lx_worker_algo(), 0);

  g_cutlass_fused = 1;
  EXPECT_EQ(lx_worker_proof_tile_layout(), 2);
  g_cutlass_fused = 0;
  EXPECT_EQ(lx_worker_proof_tile_layout(), lx_worker_default_tile_layout());

  for (int id = 0; id <= 6; ++id) {
    static const char* const kNames[] = {"none", "cpu", "cuda", "opencl", "onednn", "wgpu", "none"};
    EXPECT_STREQ(lx_worker_backend_name_of(id), kNames[id]);
  }
}

}  // namespace
