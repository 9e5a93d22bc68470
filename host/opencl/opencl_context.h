// OpenCL device enumeration, one bound device context (context, in-order queue,
// one built program) and program building with crash-isolated probe builds.
// Not thread-safe: every OpenCL call of the miner runs on the main thread.
#pragma once

#include "host/opencl/ocl_handle.h"

#include <CL/cl_ext.h>

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

// One usable device as the enumeration found it. Plain copyable value.
struct OclDeviceInfo {
  int index = 0;                // position in the final list
  int platform_index = 0;       // over all platforms, also filtered ones
  int device_in_platform = 0;   // position in clGetDeviceIDs for its type
  cl_platform_id platform = nullptr;
  cl_device_id device = nullptr;
  cl_device_type type = 0;      // the type that was asked for, not read back
  std::string platform_name;
  std::string device_name;
  std::string vendor;
  bool discrete = false;
  bool int_dot = false;
  bool int_dot_accelerated = false;
};

// The few OpenCL queries the enumeration uses, so tests can stand in a fake
// machine. Defaults to the real ICD loader.
struct OclQueryApi {
  cl_int (*get_platform_ids)(cl_uint, cl_platform_id*, cl_uint*);
  cl_int (*get_platform_info)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
  cl_int (*get_device_ids)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
  cl_int (*get_device_info)(cl_device_id, cl_device_info, size_t, void*, size_t*);
};
const OclQueryApi& ocl_real_query_api();
// Swaps the query functions; nullptr restores the real ones. Tests only.
void ocl_set_query_api(const OclQueryApi* api);

// Prints "OpenCL <call> failed (<err>): <name>" on stderr unless err is CL_SUCCESS;
// returns err == CL_SUCCESS. Every OpenCL failure report goes through it.
bool ocl_check(cl_int err, const char* call);

// Sets one kernel argument through the checked form.
template <typename T>
bool ocl_set_arg(cl_kernel kernel, cl_uint index, const T& value) {
  return ocl_check(clSetKernelArg(kernel, index, sizeof(T), &value), "clSetKernelArg");
}
// An owned buffer (or kernel, ...) is passed as the handle it holds.
template <typename Handle, cl_int (*Release)(Handle)>
bool ocl_set_arg(cl_kernel kernel, cl_uint index, const OclHandle<Handle, Release>& owner) {
  return ocl_set_arg(kernel, index, owner.get());
}
// Sets the arguments of a kernel in order from index 0; false at the first refusal.
template <typename... Args>
bool ocl_set_args(cl_kernel kernel, const Args&... args) {
  cl_uint index = 0;
  return (ocl_set_arg(kernel, index++, args) && ...);
}
// Enqueues a one-dimensional launch (local 0: the runtime chooses the group size).
bool ocl_enqueue_1d(cl_command_queue queue, cl_kernel kernel, size_t global, size_t local);

// What a failed build prints. The context's own builds and the device
// preparation program differ only in these texts.
struct OclBuildMessages {
  // Printed when the program object cannot be created; nullptr: the checked form
  // naming the call.
  const char* create_failed;
  const char* log_format;    // the build log, one %s
  bool name_build_error;     // after the log, the checked form naming clBuildProgram
};
extern const OclBuildMessages kOclContextBuildMessages;

// Whole file, byte for byte; empty when it cannot be opened.
std::string read_text_file(const char* path);
// Directory of the running executable ("." when unknown or when hint is empty).
std::string exe_directory(const char* hint);
// The kernels folder beside the executable, where every device program is read.
std::string lx_ocl_kernel_dir();

// How the probe child's build is run; tests replace it to imitate a driver that
// aborts, traps or hangs. Returns the clBuildProgram result.
using OclProbeBuildFn = cl_int (*)(cl_program, cl_device_id, const char* options);
void ocl_set_probe_build_fn(OclProbeBuildFn fn);  // nullptr: clBuildProgram
// Upper bound of the wait for a probe child before it is killed and skipped.
constexpr int kProbeTimeoutMs = 120 * 1000;
void ocl_set_probe_timeout_ms(int ms);  // <= 0 restores kProbeTimeoutMs

// Waits for child pid at most timeout_ms. Returns the waitpid status, or -1 when
// the child was killed after the time-out (reaped either way).
int ocl_wait_child_bounded(pid_t pid, int timeout_ms, bool* timed_out);

class OpenClContext {
 public:
  static constexpr size_t kDefaultMaxWorkGroupSize = 256;

  OpenClContext() = default;
  ~OpenClContext();
  OpenClContext(const OpenClContext&) = delete;
  OpenClContext& operator=(const OpenClContext&) = delete;

  static std::vector<OclDeviceInfo> enumerate_devices(int platform_filter);
  static int list_devices(int platform_filter);
  static std::string error_string(int code);

  bool init(const OclDeviceInfo& info);
  bool init(int device_index, int platform_filter);
  void release();

  // New objects, owned by the caller.
  OclKernel create_kernel(const char* name);
  OclMem alloc_buffer(size_t bytes, cl_mem_flags flags);
  bool write_buffer(cl_mem buf, const void* src, size_t bytes, size_t offset);
  bool read_buffer(cl_mem buf, void* dst, size_t bytes, size_t offset);

  // Creates a program of the first length bytes of source and builds it for the
  // device. Returns the program object whether or not it built (*built tells),
  // null when it could not be created or the context is not bound. A failed
  // build prints its log through messages unless quiet; a failed creation is
  // always reported. Leaves `program` alone.
  OclProgram compile_program(const char* source, size_t length, const char* options,
                             const OclBuildMessages& messages, bool quiet, bool* built);
  bool build_program_from_source(const char* source, const char* options, bool quiet);
  bool build_program_from_file(const char* path, const char* options, bool quiet);
  bool probe_build(const char* source, const char* options);
  bool safe_build_program_from_file(const char* path, const char* options);
  bool safe_build_program_from_source(const char* source, const char* options);

  // Read directly by the users of the context.
  cl_platform_id platform = nullptr;
  cl_device_id device = nullptr;
  OclContextHandle context;
  OclQueue queue;
  OclProgram program;  // of the last successful in-process build
  std::string device_name;
  std::string platform_name;
  std::string vendor;
  int device_index = -1;
  bool discrete = false;
  bool int_dot = false;
  bool int_dot_accelerated = false;
  size_t max_work_group_size = kDefaultMaxWorkGroupSize;
};
