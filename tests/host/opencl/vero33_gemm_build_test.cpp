// ctest-labels: device
// Candidate dot-product backends, their build options, and the build over the
// candidates on the real device (where the AMD and integer-dot paths are skipped).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/opencl/case32_layout.h"
#include "host/opencl/vero33_gemm_ocl.h"
#include "tests/host/opencl/gemm_scan_fixture.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;
using B = Case32OclDotBackend;

TEST(DotCandidates, OrderByPolicyIssueVendorAndIntDot) {
  struct Case {
    int policy, issue;
    bool amd, int_dot;
    std::vector<B> expect;
  } cases[] = {
      {kDotPolicySudot, kIssueBroadcast, true, true, {kDotNone}},
      {kDotPolicyForceKhr, kIssueAuto, false, false, {kDotForceKhr, kDotNone}},
      {kDotPolicyOff, kIssueAuto, true, true, {kDotNone}},
      {kDotPolicySudot, kIssuePacked, false, false, {kDotBuiltinSudot4, kDotNone}},
      {kDotPolicySdot4, kIssueAuto, false, false, {kDotBuiltinSdot4, kDotNone}},
      {kDotPolicyAsm, kIssueAuto, false, false, {kDotAsm, kDotNone}},
      {kDotPolicyKhr, kIssueAuto, false, true, {kDotKhr, kDotNone}},
      {kDotPolicyKhr, kIssueAuto, true, false, {kDotNone}},
      {kDotPolicyAuto, kIssueAuto, true, true, {kDotBuiltinSudot4, kDotBuiltinSdot4, kDotKhr, kDotNone}},
      {9, kIssuePacked, true, false, {kDotBuiltinSudot4, kDotBuiltinSdot4, kDotNone}},
      {kDotPolicyAuto, kIssueAuto, false, true, {kDotKhr, kDotNone}},
      {kDotPolicyAuto, kIssueAuto, false, false, {kDotNone}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(case32_dot_candidates(c.policy, c.issue, c.amd, c.int_dot), c.expect)
        << c.policy << " " << c.issue << " " << c.amd << c.int_dot;
  EXPECT_TRUE(ocl_vendor_is_amd("AuthenticAMD"));
  EXPECT_TRUE(ocl_vendor_is_amd("Advanced Micro Devices, Inc."));
  EXPECT_FALSE(ocl_vendor_is_amd("amd lower case"));
  EXPECT_TRUE(ocl_vendor_is_intel("Intel(R) Corporation"));
}

TEST(DotCandidates, LabelsAndWords) {
  EXPECT_EQ(case32_backend_label(kDotNone, kIssueAuto, false), "cpm float");
  EXPECT_EQ(case32_backend_label(kDotNone, kIssueAuto, true), "cpm int");
  EXPECT_EQ(case32_backend_label(kDotNone, kIssueBroadcast, true), "broadcast int (cpm)");
  EXPECT_EQ(case32_backend_label(kDotNone, kIssueBroadcast, false), "broadcast float (cpm)");
  EXPECT_EQ(case32_backend_label(kDotNone, kIssuePacked, true), "packed scalar");
  EXPECT_EQ(case32_backend_label(kDotBuiltinSudot4, 0, false), "builtin __builtin_amdgcn_sudot4 (gfx11)");
  EXPECT_EQ(case32_backend_label(static_cast<B>(9), 0, false), "unknown");
  EXPECT_STREQ(case32_backend_word(kDotNone, kIssuePacked, false), "packed scalar");
  EXPECT_STREQ(case32_backend_word(kDotNone, kIssueBroadcast, true), "clblast cpm int");
  EXPECT_STREQ(case32_backend_word(kDotForceKhr, 0, false), "dot_acc_sat");
}

TEST(DotCandidates, OptionStrings) {
  ASSERT_TRUE(case32::configure(8, 16, 0, 0));
  EXPECT_EQ(case32_build_options(kDotBuiltinSudot4, kIssueAuto, false, false),
            "-cl-std=CL1.2 -DMR=8 -DNR=16 -DHASH_NR=16 -DKR=128 -DMACRO_M=128 -DMACRO_N=128 "
            "-DR_RANK=128 -DPP_MAX_MILESTONES=32 -DCASE32_COALESCE=1 -DCASE32_WI_ROWMAJOR=0 "
            "-DCASE32_USE_LDS=0 -DCASE32_USE_BUILTIN_SUDOT4=1");
  ASSERT_TRUE(case32::configure(4, 4, 64, 64));
  std::string packed = case32_build_options(kDotNone, kIssuePacked, true, true);
  EXPECT_NE(packed.find(" -DHASH_NR=8 "), std::string::npos);
  EXPECT_NE(packed.find("-DCASE32_USE_LDS=1 -DCASE32_NO_DPI=1 -DCASE32_CPM_INT=1 -DCASE32_FORCE_PACKED=1"),
            std::string::npos);
  EXPECT_EQ(packed.find("FORCE_PACKED"), packed.rfind("FORCE_PACKED"));
  EXPECT_EQ(case32_forced_khr_options(kIssuePacked, false),
            "-cl-std=CL1.2 -cl-ext=+cl_khr_integer_dot_product -DCASE32_FORCE_DPI=1 -DMR=4 -DNR=4 "
            "-DKR=128 -DMACRO_M=64 -DMACRO_N=64 -DHASH_NR=8 -DCASE32_COALESCE=1 "
            "-DCASE32_WI_ROWMAJOR=0 -DCASE32_USE_LDS=0 -DCASE32_FORCE_PACKED=1");
  std::string forced = case32_build_options(kDotForceKhr, kIssueAuto, false, false);
  std::string intel = case32_intel_cl3_options(forced);
  EXPECT_EQ(intel.rfind("-cl-std=CL3.0 -DMR=4", 0), 0u);
  EXPECT_EQ(intel.find("CL1.2"), std::string::npos);
  EXPECT_EQ(intel.substr(intel.size() - 21), " -DCASE32_FORCE_DPI=1");
  EXPECT_NE(intel.find("-DCASE32_FORCE_DPI=1 -DCASE32_FORCE_DPI=1"), std::string::npos);
  EXPECT_EQ(case32_intel_cl3_options("-DX=1"), "-cl-std=CL3.0 -DX=1 -DCASE32_FORCE_DPI=1");
  case32::configure(8, 16, 0, 0);
}

// The forced-extension retry leaves R_RANK and PP_MAX_MILESTONES out: the GEMM
// kernel must then not read the first and must default the second to the
// milestone count the host scans with.
TEST(DotCandidates, ForcedRetryGetsWhatItLeavesOutFromTheKernel) {
  std::ifstream in(std::string(LX_SOURCE_DIR) + "/kernels/vero33_gemm_xor.cl");
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("R_RANK"), std::string::npos);
  EXPECT_NE(text.find("#ifndef PP_MAX_MILESTONES\n#define PP_MAX_MILESTONES " +
                      std::to_string(case32::kNumMilestones) + "\n"),
            std::string::npos);
}

class KernelBuild : public gemm_test::ScanFixture {
 protected:
  bool init_ctx() { return gemm.ctx.init(0, -1); }
};

// On this machine's device every non-plain candidate fails its build and is skipped.
TEST_F(KernelBuild, UnsupportedBackendsFallBackToPlainArithmetic) {
  ASSERT_TRUE(init_ctx());
  const std::string path = gemm_test::kernel_path();
  struct Case {
    int policy;
    const char* vendor;
    bool int_dot;
  } cases[] = {
      {kDotPolicyAuto, "Advanced Micro Devices, Inc.", false},  // 0, 1 probed and skipped
      {kDotPolicyAsm, "Other", false},
      {kDotPolicyForceKhr, "Other", false},                     // forced-extension retry too
      {kDotPolicyKhr, "Intel(R) Corporation", true},            // OpenCL 3.0 retry too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    gemm.dot_policy = c.policy;
    gemm.ctx.vendor = c.vendor;
    gemm.ctx.int_dot = c.int_dot;
    CaptureStdout();
    CaptureStderr();
    bool ok = gemm.build_kernel_(path.c_str());
    std::string out = GetCapturedStdout();
    GetCapturedStderr();
    ASSERT_TRUE(ok);
    EXPECT_EQ(gemm.dot_backend, kDotNone);
    EXPECT_STREQ(gemm.build_text, "cpm float: OK");
    EXPECT_EQ(out.rfind("[ocl] kernel mem: local=", 0), 0u) << out;
  }
}

TEST_F(KernelBuild, EveryCandidateFailingLeavesTheLastFailure) {
  ASSERT_TRUE(init_ctx());
  gemm.set_cpm_int(1);
  CaptureStderr();
  EXPECT_FALSE(gemm.build_kernel_("/nonexistent/vero33_gemm_xor.cl"));
  GetCapturedStderr();
  EXPECT_STREQ(gemm.build_text, "cpm int: BUILD FAILED");
  EXPECT_EQ(gemm.kernel.get(), nullptr);
}

}  // namespace
