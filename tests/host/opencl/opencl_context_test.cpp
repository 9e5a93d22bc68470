// ctest-labels: device
// The context, buffers and the in-process and probe builds on the real device (PoCL).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "host/opencl/opencl_context.h"
#include "tests/support/device_skip.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Drives OpenClContext on a real device: choosing the device, moving buffers, launching kernels
// and building programs. A build runs either directly in this process or first as a probe in a
// child process, so that a driver that crashes or hangs costs only the child. Most tests compare
// the exact stderr text, since callers learn the cause of a failure from there. The probe's build
// function and timeout are process-wide and are put back after each fixture test.
const char* kGoodSource =
    "__kernel void add_one(__global int* x) { x[get_global_id(0)] += 1; }\n";
// The assignment has no right-hand side, so every compiler must refuse it.
const char* kBadSource = "__kernel void broken(__global int* x) { x[0] = ; }\n";

class DeviceContext : public ::testing::Test {
 protected:
  // Each test gets its own context on device 0; a failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    if (OpenClContext::enumerate_devices(-1).empty()) LX_SKIP_WITHOUT_DEVICE("no OpenCL device");
    ASSERT_TRUE(ctx.init(0, -1));
  }
  void TearDown() override {
    ocl_set_probe_build_fn(nullptr);
    ocl_set_probe_timeout_ms(0);
  }
  OpenClContext ctx;
};

TEST_F(DeviceContext, InitCopiesIdentityAndQueriesWorkGroupLimit) {
  std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(-1);
  EXPECT_EQ(ctx.device_index, 0);
  EXPECT_EQ(ctx.device_name, list[0].device_name);
  EXPECT_EQ(ctx.vendor, list[0].vendor);
  EXPECT_NE(ctx.context.get(), nullptr);
  EXPECT_NE(ctx.queue.get(), nullptr);
  EXPECT_GE(ctx.max_work_group_size, 1u);
  // Release drops the handles and sets the index to -1 but keeps the device name, which can still
  // be reported afterwards.
  ctx.release();
  EXPECT_EQ(ctx.context.get(), nullptr);
  EXPECT_EQ(ctx.device_index, -1);
  EXPECT_EQ(ctx.device_name, list[0].device_name);
  ctx.release();  // twice is harmless
}

TEST_F(DeviceContext, BufferRoundTripAndKernelRun) {
  ASSERT_TRUE(ctx.build_program_from_source(kGoodSource, "", false));
  OclKernel k = ctx.create_kernel("add_one");
  ASSERT_NE(k.get(), nullptr);
  std::vector<int> host = {1, 2, 3, 4, 5, 6, 7, 8};
  OclMem buf = ctx.alloc_buffer(host.size() * sizeof(int), CL_MEM_READ_WRITE);
  ASSERT_NE(buf.get(), nullptr);
  ASSERT_TRUE(ctx.write_buffer(buf.get(), host.data(), host.size() * sizeof(int), 0));
  ASSERT_TRUE(ocl_set_arg(k.get(), 0, buf));
  size_t global = host.size();
  // The launch may return before the kernel has run. The checks below rely on read_buffer coming
  // after it in the queue and returning with the data in place.
  ASSERT_EQ(clEnqueueNDRangeKernel(ctx.queue.get(), k.get(), 1, nullptr, &global, nullptr, 0, nullptr, nullptr),
            CL_SUCCESS);
  int tail[2] = {};
  // The offset is in bytes: 6 * 4 = 24 skips six ints, so 7 and 8 come back as 8 and 9.
  ASSERT_TRUE(ctx.read_buffer(buf.get(), tail, sizeof(tail), 6 * sizeof(int)));
  EXPECT_EQ(tail[0], 8);
  EXPECT_EQ(tail[1], 9);
}

TEST_F(DeviceContext, ErrorsCarryTheirNames) {
  CaptureStderr();
  // No program has been built yet, so the call fails on the program and not on the kernel name.
  EXPECT_EQ(ctx.create_kernel("add_one").get(), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "OpenCL clCreateKernel failed (-44): CL_INVALID_PROGRAM\n");

  CaptureStderr();
  EXPECT_EQ(ctx.alloc_buffer(0, CL_MEM_READ_WRITE).get(), nullptr);
  // Codes outside the name table print as cl_error_ and the number, as -61 does here and -46
  // below.
  EXPECT_EQ(GetCapturedStderr(), "OpenCL clCreateBuffer(0 bytes) failed (-61): cl_error_-61\n");

  // With a valid program in place the next failure can only come from the unknown name.
  ASSERT_TRUE(ctx.build_program_from_source(kGoodSource, "", false));
  CaptureStderr();
  EXPECT_EQ(ctx.create_kernel("missing").get(), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "OpenCL clCreateKernel failed (-46): cl_error_-46\n");
}

// A refused argument or launch is reported in the checked form, never silently.
TEST_F(DeviceContext, RefusedArgumentsAndLaunchesAreReported) {
  ASSERT_TRUE(ctx.build_program_from_source(kGoodSource, "", false));
  OclKernel k = ctx.create_kernel("add_one");
  ASSERT_NE(k.get(), nullptr);
  const cl_int number = 7;
  CaptureStderr();
  // add_one has a single argument, index 0, so index 5 does not exist.
  EXPECT_FALSE(ocl_set_arg(k.get(), 5, number));
  EXPECT_EQ(GetCapturedStderr(), "OpenCL clSetKernelArg failed (-49): cl_error_-49\n");

  OclMem buf = ctx.alloc_buffer(64 * sizeof(int), CL_MEM_READ_WRITE);
  ASSERT_TRUE(ocl_set_args(k.get(), buf));
  CaptureStderr();
  EXPECT_FALSE(ocl_enqueue_1d(ctx.queue.get(), k.get(), 48, 32));  // 48 is no multiple of 32
  EXPECT_EQ(GetCapturedStderr(),
            "OpenCL clEnqueueNDRangeKernel failed (-54): CL_INVALID_WORK_GROUP_SIZE\n");
  // The same kernel and buffer run with a local size of 0, so the refusal above came from the
  // sizes alone.
  EXPECT_TRUE(ocl_enqueue_1d(ctx.queue.get(), k.get(), 64, 0));
  // Waits for the kernel to end before the buffer and kernel owners go out of scope.
  EXPECT_TRUE(ocl_check(clFinish(ctx.queue.get()), "clFinish"));
}

TEST_F(DeviceContext, FailedBuildDropsTheEarlierProgram) {
  ASSERT_TRUE(ctx.build_program_from_source(kGoodSource, "", false));
  ASSERT_NE(ctx.program.get(), nullptr);
  CaptureStderr();
  // A failed build must not leave the old program behind, or a later create_kernel would quietly
  // use stale code.
  EXPECT_FALSE(ctx.build_program_from_source(kBadSource, "", false));
  std::string err = GetCapturedStderr();
  // The compiler may add lines of its own; ours come in this order.
  size_t log = err.find("OpenCL build log:\n");
  ASSERT_NE(log, std::string::npos) << err;
  // Searching from the position of the log proves that the error line follows it.
  EXPECT_NE(err.find("OpenCL clBuildProgram failed (-11): CL_BUILD_PROGRAM_FAILURE\n", log),
            std::string::npos);
  EXPECT_EQ(ctx.program.get(), nullptr);

  CaptureStderr();
  // The last argument makes the build quiet. The search is for our own prefix, as the compiler may
  // still write lines.
  EXPECT_FALSE(ctx.build_program_from_source(kBadSource, "", true));
  EXPECT_EQ(GetCapturedStderr().find("OpenCL"), std::string::npos);
}

TEST_F(DeviceContext, SourceIsCompiledUpToItsFirstZeroByte) {
  // The zero byte is added as a counted string, because a literal would end at it. The text after
  // it would not compile.
  std::string text = std::string(kGoodSource) + std::string(1, '\0') + "this is not OpenCL C";
  std::string path = std::string(LX_BUILD_DIR) + "/zero_byte_" + std::to_string(getpid()) + ".cl";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Reading keeps the whole file, so the cut at the zero byte happens in the build.
  EXPECT_EQ(read_text_file(path.c_str()).size(), text.size());
  EXPECT_TRUE(ctx.build_program_from_file(path.c_str(), "", false));
  std::remove(path.c_str());
}

TEST_F(DeviceContext, MissingFileMessages) {
  const char* path = "/nonexistent/kernel.cl";
  const std::string msg = "Failed to read OpenCL source: /nonexistent/kernel.cl\n";
  CaptureStderr();
  EXPECT_FALSE(ctx.safe_build_program_from_file(path, ""));
  EXPECT_EQ(GetCapturedStderr(), msg);
  CaptureStderr();
  EXPECT_FALSE(ctx.build_program_from_file(path, "", false));
  EXPECT_EQ(GetCapturedStderr(), msg);
  // Only the quiet build stays silent about a missing file; the other two print the same line
  // once.
  CaptureStderr();
  EXPECT_FALSE(ctx.build_program_from_file(path, "", true));
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(DeviceContext, ProbeKeepsNothingAndSafeBuildKeepsTheProgram) {
  // A probe answers only whether the source builds and leaves program empty; the safe build also
  // keeps the result.
  EXPECT_TRUE(ctx.probe_build(kGoodSource, ""));
  EXPECT_EQ(ctx.program.get(), nullptr);
  EXPECT_TRUE(ctx.safe_build_program_from_source(kGoodSource, ""));
  EXPECT_NE(ctx.program.get(), nullptr);
}

TEST_F(DeviceContext, ProbeSkipsASyntaxErrorWithoutBuildLog) {
  CaptureStderr();
  EXPECT_FALSE(ctx.safe_build_program_from_source(kBadSource, ""));
  std::string err = GetCapturedStderr();
  // The child reports a plain compile error through exit code 1. The build in this process is then
  // skipped, which is why no build log appears.
  EXPECT_NE(err.find("OpenCL build probe failed (exit 1); skipping this build\n"), std::string::npos);
  EXPECT_EQ(err.find("OpenCL build log"), std::string::npos);
}

cl_int aborting_build(cl_program, cl_device_id, const char*) { std::abort(); }
cl_int trapping_build(cl_program, cl_device_id, const char*) {
  std::raise(SIGTRAP);
  return CL_SUCCESS;
}
// A driver that does not catch its own fault (the compiler installs a handler).
cl_int segfaulting_build(cl_program, cl_device_id, const char*) {
  // Restores the default action so that the signal ends the process and is seen as signal 11.
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
  return CL_SUCCESS;
}
cl_int hanging_build(cl_program, cl_device_id, const char*) {
  // pause returns after a handled signal, so the loop is needed to hang for good.
  for (;;) pause();
}

TEST_F(DeviceContext, ProbeSurvivesACrashingDriver) {
  struct {
    OclProbeBuildFn fn;
    int signal;
  } cases[] = {{aborting_build, 6}, {trapping_build, 5}, {segfaulting_build, 11}};
  // 6, 5 and 11 are the Linux numbers of SIGABRT, SIGTRAP and SIGSEGV, as the message prints them.
  for (const auto& c : cases) {
    ocl_set_probe_build_fn(c.fn);
    CaptureStderr();
    EXPECT_FALSE(ctx.safe_build_program_from_source(kGoodSource, ""));
    EXPECT_EQ(GetCapturedStderr(), "OpenCL build probe crashed (signal " +
                                       std::to_string(c.signal) + "); skipping this build\n");
    EXPECT_EQ(ctx.program.get(), nullptr);
  }
  ocl_set_probe_build_fn(nullptr);
  // A good build still works afterwards, so the crashes left this process and its context usable.
  EXPECT_TRUE(ctx.safe_build_program_from_source(kGoodSource, ""));
}

TEST_F(DeviceContext, ProbeWaitIsBounded) {
  ocl_set_probe_build_fn(hanging_build);
  ocl_set_probe_timeout_ms(300);
  CaptureStderr();
  EXPECT_FALSE(ctx.probe_build(kGoodSource, ""));
  EXPECT_EQ(GetCapturedStderr(), "OpenCL build probe timed out after 0.3 s; skipping this build\n");
}

TEST(OpenClHelpers, ExeDirectoryAndUnboundContext) {
  EXPECT_EQ(exe_directory(""), ".");
  EXPECT_EQ(exe_directory(nullptr), ".");
  std::string dir = exe_directory("x");
  EXPECT_NE(dir, ".");
  // The argument "x" has no slash but the result has one, so the directory is not cut from the
  // argument.
  EXPECT_EQ(dir.find_last_of('/') == std::string::npos, false);

  // A context that was never initialised refuses to build, and releasing it does no harm.
  OpenClContext unbound;
  EXPECT_FALSE(unbound.build_program_from_source(kGoodSource, "", false));
  EXPECT_FALSE(unbound.probe_build(kGoodSource, ""));
  unbound.release();
  EXPECT_EQ(unbound.device_index, -1);
}

TEST(OpenClHelpers, BoundedWaitReapsANormalChild) {
  pid_t pid = fork();
  // _exit leaves at once, so the child runs none of the test program's exit handlers.
  if (pid == 0) _exit(3);
  // Starts as true so that the test fails if the wait does not write the flag.
  bool timed_out = true;
  int status = ocl_wait_child_bounded(pid, 10000, &timed_out);
  EXPECT_FALSE(timed_out);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
