#include "host/opencl/opencl_context.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kNameBytes = 256;      // name queries: zero-filled, up to the first zero
constexpr size_t kExeLinkBytes = 4096;  // room for 4095 bytes of /proc/self/exe
constexpr int kProbePollMs = 5;

const OclQueryApi kRealApi = {clGetPlatformIDs, clGetPlatformInfo, clGetDeviceIDs,
                              clGetDeviceInfo};
const OclQueryApi* g_api = &kRealApi;

cl_int real_probe_build(cl_program program, cl_device_id device, const char* options) {
  return clBuildProgram(program, 1, &device, options, nullptr, nullptr);
}
OclProbeBuildFn g_probe_build = real_probe_build;
int g_probe_timeout_ms = kProbeTimeoutMs;

std::string fixed_name(const char* buf) { return std::string(buf, strnlen(buf, kNameBytes)); }

std::string device_string(cl_device_id device, cl_device_info param) {
  char buf[kNameBytes] = {};
  g_api->get_device_info(device, param, sizeof(buf) - 1, buf, nullptr);
  return fixed_name(buf);
}

// A failed query counts as host-unified memory, i.e. integrated.
bool query_discrete(cl_device_id device) {
  cl_bool unified = CL_TRUE;
  cl_int err = g_api->get_device_info(device, CL_DEVICE_HOST_UNIFIED_MEMORY, sizeof(unified),
                                      &unified, nullptr);
  return err == CL_SUCCESS && unified == CL_FALSE;
}

bool has_khr_int_dot_extension(cl_device_id device) {
  size_t len = 0;
  if (g_api->get_device_info(device, CL_DEVICE_EXTENSIONS, 0, nullptr, &len) != CL_SUCCESS ||
      len == 0)
    return false;
  std::string ext(len, '\0');
  if (g_api->get_device_info(device, CL_DEVICE_EXTENSIONS, len, ext.data(), nullptr) != CL_SUCCESS)
    return false;
  return ext.find("cl_khr_integer_dot_product") != std::string::npos;
}

// Without the capability query, an OpenCL 3.x (or later) device is taken at its word.
bool int_dot_from_version(cl_device_id device) {
  char buf[kNameBytes] = {};
  if (g_api->get_device_info(device, CL_DEVICE_VERSION, sizeof(buf) - 1, buf, nullptr) !=
      CL_SUCCESS)
    return false;
  int major = 0, minor = 0;
  return std::sscanf(buf, "OpenCL %d.%d", &major, &minor) == 2 && major > 2;
}

void query_int_dot(cl_device_id device, OclDeviceInfo& info) {
  info.int_dot = false;
  info.int_dot_accelerated = false;
  if (!has_khr_int_dot_extension(device)) return;
  cl_ulong caps = 0;
  if (g_api->get_device_info(device, CL_DEVICE_INTEGER_DOT_PRODUCT_CAPABILITIES_KHR, sizeof(caps),
                             &caps, nullptr) == CL_SUCCESS) {
    info.int_dot = (caps & (CL_DEVICE_INTEGER_DOT_PRODUCT_INPUT_4x8BIT_PACKED_KHR |
                            CL_DEVICE_INTEGER_DOT_PRODUCT_INPUT_4x8BIT_KHR)) != 0;
  } else {
    info.int_dot = int_dot_from_version(device);
  }
  if (!info.int_dot) return;
  cl_device_integer_dot_product_acceleration_properties_khr props;
  std::memset(&props, 0, sizeof(props));
  if (g_api->get_device_info(device,
                             CL_DEVICE_INTEGER_DOT_PRODUCT_ACCELERATION_PROPERTIES_4x8BIT_PACKED_KHR,
                             sizeof(props), &props, nullptr) == CL_SUCCESS)
    info.int_dot_accelerated = props.accumulating_saturating_signed_accelerated == CL_TRUE;
}

void append_devices_of_type(cl_platform_id platform, int platform_index,
                            const std::string& platform_name, cl_device_type type,
                            std::vector<OclDeviceInfo>& out) {
  cl_uint count = 0;
  if (g_api->get_device_ids(platform, type, 0, nullptr, &count) != CL_SUCCESS || count == 0)
    return;
  std::vector<cl_device_id> ids(count);
  if (g_api->get_device_ids(platform, type, count, ids.data(), nullptr) != CL_SUCCESS) return;
  for (cl_uint j = 0; j < count; ++j) {
    OclDeviceInfo info;
    info.platform_index = platform_index;
    info.device_in_platform = static_cast<int>(j);
    info.platform = platform;
    info.device = ids[j];
    info.type = type;
    info.platform_name = platform_name;
    info.device_name = device_string(ids[j], CL_DEVICE_NAME);
    info.vendor = device_string(ids[j], CL_DEVICE_VENDOR);
    info.discrete = type == CL_DEVICE_TYPE_GPU && query_discrete(ids[j]);
    query_int_dot(ids[j], info);
    out.push_back(std::move(info));
  }
}

int device_rank(const OclDeviceInfo& d) {
  if (d.type == CL_DEVICE_TYPE_GPU) return d.discrete ? 0 : 1;
  return 2;
}

const char* device_kind(const OclDeviceInfo& d) {
  if (d.type == CL_DEVICE_TYPE_CPU) return "CPU";
  return d.discrete ? "discrete GPU" : "integrated GPU";
}

const char* int_dot_note(const OclDeviceInfo& d) {
  if (!d.int_dot) return "";
  return d.int_dot_accelerated ? "  int-dot" : "  int-dot (sw)";
}

// A program object of length bytes of source; null after the report (own_message,
// or the checked form naming call) when it cannot be made.
OclProgram create_program(cl_context context, const char* source, size_t length,
                          const char* call, const char* own_message) {
  cl_int err = CL_SUCCESS;
  OclProgram program(clCreateProgramWithSource(context, 1, &source, &length, &err));
  if (program.get() != nullptr && err == CL_SUCCESS) return program;
  if (own_message)
    std::fputs(own_message, stderr);
  else
    ocl_check(err == CL_SUCCESS ? CL_INVALID_VALUE : err, call);
  return OclProgram();
}

std::string build_log(cl_program program, cl_device_id device) {
  size_t size = 0;
  clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
  std::string log(size == 0 ? 1 : size, '\0');
  clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, log.size(), log.data(), nullptr);
  return log;
}

[[noreturn]] void run_probe_child(cl_program program, cl_device_id device, const char* options) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof(dfl));
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGABRT, &dfl, nullptr);
  sigaction(SIGTRAP, &dfl, nullptr);
  cl_int err = g_probe_build(program, device, options);
  _exit(err == CL_SUCCESS ? 0 : 1);
}

}  // namespace

const OclQueryApi& ocl_real_query_api() { return kRealApi; }
void ocl_set_query_api(const OclQueryApi* api) { g_api = api ? api : &kRealApi; }

void ocl_set_probe_build_fn(OclProbeBuildFn fn) { g_probe_build = fn ? fn : real_probe_build; }
void ocl_set_probe_timeout_ms(int ms) { g_probe_timeout_ms = ms > 0 ? ms : kProbeTimeoutMs; }

bool ocl_check(cl_int err, const char* call) {
  if (err == CL_SUCCESS) return true;
  std::fprintf(stderr, "OpenCL %s failed (%d): %s\n", call, static_cast<int>(err),
               OpenClContext::error_string(err).c_str());
  return false;
}

std::string read_text_file(const char* path) {
  if (path == nullptr) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ocl_enqueue_1d(cl_command_queue queue, cl_kernel kernel, size_t global, size_t local) {
  return ocl_check(clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global,
                                          local > 0 ? &local : nullptr, 0, nullptr, nullptr),
                   "clEnqueueNDRangeKernel");
}

const OclBuildMessages kOclContextBuildMessages = {nullptr, "OpenCL build log:\n%s\n", true};

std::string lx_ocl_kernel_dir() {
  // Any non-empty hint makes exe_directory read /proc/self/exe.
  return exe_directory("lumivex") + "/kernels";
}

std::string exe_directory(const char* hint) {
  if (hint == nullptr || hint[0] == '\0') return ".";
  char buf[kExeLinkBytes];
  ssize_t len = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (len <= 0) return ".";
  std::string path(buf, static_cast<size_t>(len));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

int ocl_wait_child_bounded(pid_t pid, int timeout_ms, bool* timed_out) {
  if (timed_out) *timed_out = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kProbePollMs));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) *timed_out = true;
  return -1;
}

std::vector<OclDeviceInfo> OpenClContext::enumerate_devices(int platform_filter) {
  std::vector<OclDeviceInfo> gpus, cpus;
  cl_uint count = 0;
  if (g_api->get_platform_ids(0, nullptr, &count) != CL_SUCCESS || count == 0) return {};
  std::vector<cl_platform_id> platforms(count);
  if (g_api->get_platform_ids(count, platforms.data(), nullptr) != CL_SUCCESS) return {};
  for (cl_uint i = 0; i < count; ++i) {
    if (platform_filter >= 0 && platform_filter != static_cast<int>(i)) continue;
    char name[kNameBytes] = {};
    g_api->get_platform_info(platforms[i], CL_PLATFORM_NAME, sizeof(name) - 1, name, nullptr);
    std::string platform_name = fixed_name(name);
    append_devices_of_type(platforms[i], static_cast<int>(i), platform_name, CL_DEVICE_TYPE_GPU,
                           gpus);
    append_devices_of_type(platforms[i], static_cast<int>(i), platform_name, CL_DEVICE_TYPE_CPU,
                           cpus);
  }
  std::vector<OclDeviceInfo> list;
  if (!gpus.empty()) {
    std::stable_sort(gpus.begin(), gpus.end(), [](const OclDeviceInfo& a, const OclDeviceInfo& b) {
      return device_rank(a) < device_rank(b);
    });
    list = std::move(gpus);
  } else {
    list = std::move(cpus);
  }
  for (size_t i = 0; i < list.size(); ++i) list[i].index = static_cast<int>(i);
  return list;
}

int OpenClContext::list_devices(int platform_filter) {
  std::vector<OclDeviceInfo> list = enumerate_devices(platform_filter);
  if (list.empty()) {
    std::printf("[ocl] no OpenCL devices found\n");
    std::fflush(stdout);
    return 0;
  }
  std::printf("[ocl] OpenCL devices (use --devices N; default prefers discrete GPU):\n");
  for (const OclDeviceInfo& d : list) {
    std::printf("  [%d] %s\n", d.index, d.device_name.c_str());
    std::printf("      platform[%d]=%s  %s%s\n", d.platform_index, d.platform_name.c_str(),
                device_kind(d), int_dot_note(d));
  }
  std::fflush(stdout);
  return static_cast<int>(list.size());
}

std::string OpenClContext::error_string(int code) {
  switch (code) {
    case 0: return "CL_SUCCESS";
    case -1: return "CL_DEVICE_NOT_FOUND";
    case -11: return "CL_BUILD_PROGRAM_FAILURE";
    case -30: return "CL_INVALID_VALUE";
    case -34: return "CL_INVALID_CONTEXT";
    case -36: return "CL_INVALID_COMMAND_QUEUE";
    case -38: return "CL_INVALID_MEM_OBJECT";
    case -44: return "CL_INVALID_PROGRAM";
    case -48: return "CL_INVALID_KERNEL";
    case -53: return "CL_INVALID_WORK_DIMENSION";
    case -54: return "CL_INVALID_WORK_GROUP_SIZE";
    default: return "cl_error_" + std::to_string(code);
  }
}

OpenClContext::~OpenClContext() { release(); }

void OpenClContext::release() {
  program.reset();
  queue.reset();
  context.reset();
  platform = nullptr;
  device = nullptr;
  device_index = -1;
}

bool OpenClContext::init(const OclDeviceInfo& info) {
  platform = info.platform;
  device = info.device;
  device_name = info.device_name;
  platform_name = info.platform_name;
  vendor = info.vendor;
  device_index = info.index;
  discrete = info.discrete;
  int_dot = info.int_dot;
  int_dot_accelerated = info.int_dot_accelerated;

  size_t wg = 0;
  if (clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(wg), &wg, nullptr) ==
          CL_SUCCESS &&
      wg != 0)
    max_work_group_size = wg;

  cl_int err = CL_SUCCESS;
  context.reset(clCreateContext(nullptr, 1, &device, nullptr, nullptr, &err));
  if (context.get() == nullptr || err != CL_SUCCESS) {
    ocl_check(err == CL_SUCCESS ? CL_INVALID_CONTEXT : err, "clCreateContext");
    return false;
  }
  queue.reset(clCreateCommandQueue(context.get(), device, CL_QUEUE_PROFILING_ENABLE, &err));
  if (queue.get() == nullptr || err != CL_SUCCESS) {
    ocl_check(err == CL_SUCCESS ? CL_INVALID_COMMAND_QUEUE : err, "clCreateCommandQueue");
    return false;
  }
  return true;
}

bool OpenClContext::init(int index, int platform_filter) {
  std::vector<OclDeviceInfo> list = enumerate_devices(platform_filter);
  if (list.empty()) {
    std::fprintf(stderr, "No OpenCL GPU or CPU devices found\n");
    return false;
  }
  if (index < 0 || index >= static_cast<int>(list.size())) {
    std::fprintf(stderr, "[ocl] invalid --devices %d (valid: 0..%d). Available:\n", index,
                 static_cast<int>(list.size()) - 1);
    list_devices(platform_filter);
    return false;
  }
  return init(list[static_cast<size_t>(index)]);
}

OclKernel OpenClContext::create_kernel(const char* name) {
  cl_int err = CL_SUCCESS;
  OclKernel kernel(clCreateKernel(program.get(), name, &err));
  if (kernel.get() == nullptr || err != CL_SUCCESS) {
    ocl_check(err == CL_SUCCESS ? CL_INVALID_KERNEL : err, "clCreateKernel");
    return OclKernel();
  }
  return kernel;
}

OclMem OpenClContext::alloc_buffer(size_t bytes, cl_mem_flags flags) {
  cl_int err = CL_SUCCESS;
  OclMem buf(clCreateBuffer(context.get(), flags, bytes, nullptr, &err));
  if (buf.get() == nullptr || err != CL_SUCCESS) {
    if (err == CL_SUCCESS) err = CL_INVALID_MEM_OBJECT;
    std::fprintf(stderr, "OpenCL clCreateBuffer(%zu bytes) failed (%d): %s\n", bytes,
                 static_cast<int>(err), error_string(err).c_str());
    return OclMem();
  }
  return buf;
}

bool OpenClContext::write_buffer(cl_mem buf, const void* src, size_t bytes, size_t offset) {
  return ocl_check(
      clEnqueueWriteBuffer(queue.get(), buf, CL_TRUE, offset, bytes, src, 0, nullptr, nullptr),
      "clEnqueueWriteBuffer");
}

bool OpenClContext::read_buffer(cl_mem buf, void* dst, size_t bytes, size_t offset) {
  return ocl_check(
      clEnqueueReadBuffer(queue.get(), buf, CL_TRUE, offset, bytes, dst, 0, nullptr, nullptr),
      "clEnqueueReadBuffer");
}

OclProgram OpenClContext::compile_program(const char* source, size_t length, const char* options,
                                          const OclBuildMessages& messages, bool quiet,
                                          bool* built) {
  *built = false;
  if (context.get() == nullptr || device == nullptr || source == nullptr) return OclProgram();
  OclProgram compiled = create_program(context.get(), source, length, "clCreateProgramWithSource",
                                       messages.create_failed);
  if (compiled.get() == nullptr) return compiled;
  cl_program raw = compiled.get();
  cl_int err = clBuildProgram(raw, 1, &device, options, nullptr, nullptr);
  if (err == CL_SUCCESS) {
    *built = true;
    return compiled;
  }
  if (!quiet) {
    std::fprintf(stderr, messages.log_format, build_log(raw, device).c_str());
    if (messages.name_build_error) ocl_check(err, "clBuildProgram");
  }
  return compiled;
}

bool OpenClContext::build_program_from_source(const char* source, const char* options,
                                              bool quiet) {
  if (context.get() == nullptr || device == nullptr || source == nullptr) return false;
  // A new build always discards the previous program, also when it fails.
  program.reset();
  bool built = false;
  OclProgram compiled = compile_program(source, std::strlen(source), options,
                                        kOclContextBuildMessages, quiet, &built);
  if (built) program = std::move(compiled);
  return built;
}

bool OpenClContext::build_program_from_file(const char* path, const char* options, bool quiet) {
  std::string text = read_text_file(path);
  if (text.empty()) {
    if (!quiet) std::fprintf(stderr, "Failed to read OpenCL source: %s\n", path ? path : "");
    return false;
  }
  return build_program_from_source(text.c_str(), options, quiet);
}

bool OpenClContext::probe_build(const char* source, const char* options) {
  if (context.get() == nullptr || device == nullptr || source == nullptr) return false;
  // The probe never keeps its program: it is released when the probe returns.
  OclProgram probe = create_program(context.get(), source, std::strlen(source),
                                    "clCreateProgramWithSource (probe)", nullptr);
  if (probe.get() == nullptr) return false;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "OpenCL build probe: fork failed\n");
    return false;
  }
  if (pid == 0) run_probe_child(probe.get(), device, options);

  bool timed_out = false;
  int status = ocl_wait_child_bounded(pid, g_probe_timeout_ms, &timed_out);
  if (timed_out) {
    std::fprintf(stderr, "OpenCL build probe timed out after %.1f s; skipping this build\n",
                 g_probe_timeout_ms / 1000.0);
    return false;
  }
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (status != -1 && WIFSIGNALED(status)) {
    std::fprintf(stderr, "OpenCL build probe crashed (signal %d); skipping this build\n",
                 WTERMSIG(status));
    return false;
  }
  int code = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  std::fprintf(stderr, "OpenCL build probe failed (exit %d); skipping this build\n", code);
  return false;
}

bool OpenClContext::safe_build_program_from_source(const char* source, const char* options) {
  if (!probe_build(source, options)) return false;
  return build_program_from_source(source, options, false);
}

bool OpenClContext::safe_build_program_from_file(const char* path, const char* options) {
  std::string text = read_text_file(path);
  if (text.empty()) {
    std::fprintf(stderr, "Failed to read OpenCL source: %s\n", path ? path : "");
    return false;
  }
  return safe_build_program_from_source(text.c_str(), options);
}
