// Device ordering, vendor-independent flags and the printed list, on a fake machine
// made of the few OpenCL queries the enumeration uses.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/opencl/opencl_context.h"

namespace {

// Replaces the OpenCL queries with functions that read a machine described in plain structs, so
// that device order, flags and messages can be tested without hardware. A test fills g_machine,
// and the enumeration reaches it through kFakeApi, which the fixture installs before each test and
// removes afterwards. Handles are simply addresses of entries in g_machine. An empty optional
// makes its query fail, which separates a failed query from one that answers no.
struct FakeDevice {
  std::string name;
  std::string vendor = "Fake Vendor";
  std::optional<cl_bool> unified = CL_TRUE;  // nullopt: the query fails
  std::string extensions;
  std::optional<cl_ulong> dot_caps;          // nullopt: the query fails
  std::string version = "OpenCL 1.2";
  std::optional<cl_bool> accumulating_saturating_signed;  // nullopt: query fails
};

// The order within each list is the order in which the fake runtime reports the devices.
struct FakePlatform {
  std::string name;
  std::vector<FakeDevice> gpus;
  std::vector<FakeDevice> cpus;
};

// Handles point into these vectors, so a new assignment makes earlier handles invalid; enumerate
// again after changing it.
std::vector<FakePlatform> g_machine;

cl_platform_id platform_handle(size_t i) { return reinterpret_cast<cl_platform_id>(&g_machine[i]); }

// Serves both steps of the usual OpenCL pattern: first a call with null ids for the count, then
// one that fills the array. The count is written even on an empty machine, which returns an error
// code instead of success with zero.
cl_int fake_platform_ids(cl_uint n, cl_platform_id* ids, cl_uint* count) {
  if (count) *count = static_cast<cl_uint>(g_machine.size());
  if (g_machine.empty()) return CL_PLATFORM_NOT_FOUND_KHR;
  for (cl_uint i = 0; ids && i < n && i < g_machine.size(); ++i) ids[i] = platform_handle(i);
  return CL_SUCCESS;
}

// Reports the needed length before checking the buffer, so a size query with a null value works. A
// buffer that is too small is refused and left untouched, never filled in part.
cl_int copy_out(const void* src, size_t len, size_t size, void* value, size_t* ret) {
  if (ret) *ret = len;
  if (value) {
    if (size < len) return CL_INVALID_VALUE;
    std::memcpy(value, src, len);
  }
  return CL_SUCCESS;
}

// The length includes the closing zero, as OpenCL counts it: "P0" needs 3 bytes.
cl_int copy_string(const std::string& s, size_t size, void* value, size_t* ret) {
  return copy_out(s.c_str(), s.size() + 1, size, value, ret);
}

cl_int fake_platform_info(cl_platform_id p, cl_platform_info param, size_t size, void* value,
                          size_t* ret) {
  auto* fp = reinterpret_cast<FakePlatform*>(p);
  if (param != CL_PLATFORM_NAME) return CL_INVALID_VALUE;
  return copy_string(fp->name, size, value, ret);
}

cl_int fake_device_ids(cl_platform_id p, cl_device_type type, cl_uint n, cl_device_id* ids,
                       cl_uint* count) {
  auto* fp = reinterpret_cast<FakePlatform*>(p);
  // Any type other than GPU gets the CPU list.
  std::vector<FakeDevice>& list = type == CL_DEVICE_TYPE_GPU ? fp->gpus : fp->cpus;
  if (count) *count = static_cast<cl_uint>(list.size());
  // As in real OpenCL, having no device of a type is an error code, so the enumeration must not
  // treat it as fatal.
  if (list.empty()) return CL_DEVICE_NOT_FOUND;
  for (cl_uint i = 0; ids && i < n && i < list.size(); ++i)
    ids[i] = reinterpret_cast<cl_device_id>(&list[i]);
  return CL_SUCCESS;
}

cl_int fake_device_info(cl_device_id d, cl_device_info param, size_t size, void* value,
                        size_t* ret) {
  auto* fd = reinterpret_cast<FakeDevice*>(d);
  switch (param) {
    case CL_DEVICE_NAME: return copy_string(fd->name, size, value, ret);
    case CL_DEVICE_VENDOR: return copy_string(fd->vendor, size, value, ret);
    case CL_DEVICE_VERSION: return copy_string(fd->version, size, value, ret);
    case CL_DEVICE_EXTENSIONS: return copy_string(fd->extensions, size, value, ret);
    case CL_DEVICE_HOST_UNIFIED_MEMORY:
      // An unset field answers like a runtime that does not know the query.
      if (!fd->unified) return CL_INVALID_VALUE;
      return copy_out(&*fd->unified, sizeof(cl_bool), size, value, ret);
    case CL_DEVICE_INTEGER_DOT_PRODUCT_CAPABILITIES_KHR:
      if (!fd->dot_caps) return CL_INVALID_VALUE;
      return copy_out(&*fd->dot_caps, sizeof(cl_ulong), size, value, ret);
    case CL_DEVICE_INTEGER_DOT_PRODUCT_ACCELERATION_PROPERTIES_4x8BIT_PACKED_KHR: {
      if (!fd->accumulating_saturating_signed) return CL_INVALID_VALUE;
      // All other acceleration fields stay zero, so a true result can only come from the signed
      // accumulating one.
      cl_device_integer_dot_product_acceleration_properties_khr props{};
      props.accumulating_saturating_signed_accelerated = *fd->accumulating_saturating_signed;
      return copy_out(&props, sizeof(props), size, value, ret);
    }
    default: return CL_INVALID_VALUE;
  }
}

// The fixture hands over a pointer to this table, so it has to live as long as the tests.
const OclQueryApi kFakeApi = {fake_platform_ids, fake_platform_info, fake_device_ids,
                              fake_device_info};

FakeDevice gpu(const std::string& name, bool discrete) {
  FakeDevice d;
  d.name = name;
  // Unified memory is the mark of an integrated GPU, so a discrete one answers false.
  d.unified = discrete ? CL_FALSE : CL_TRUE;
  return d;
}

// Keeps the default of unified memory, so a CPU is not taken for a discrete device.
FakeDevice cpu(const std::string& name) {
  FakeDevice d;
  d.name = name;
  return d;
}

class FakeMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_machine.clear();
    ocl_set_query_api(&kFakeApi);
  }
  void TearDown() override {
    // Goes back to the real queries first, so nothing reads the machine once it is cleared.
    ocl_set_query_api(nullptr);
    g_machine.clear();
  }
  static std::vector<std::string> names(const std::vector<OclDeviceInfo>& list) {
    std::vector<std::string> out;
    for (const OclDeviceInfo& d : list) out.push_back(d.device_name);
    return out;
  }
};

TEST_F(FakeMachine, DiscreteGpusComeFirstAndTiesKeepRuntimeOrder) {
  g_machine = {{"P0", {gpu("igpu-a", false), gpu("igpu-b", false), gpu("dgpu", true)}, {}},
               {"P1", {gpu("dgpu-p1", true)}, {cpu("cpu-p1")}}};
  std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(-1);
  // Both discrete GPUs move ahead across platforms, while igpu-a stays before igpu-b. The CPU is
  // left out because a GPU exists.
  EXPECT_EQ(names(list), (std::vector<std::string>{"dgpu", "dgpu-p1", "igpu-a", "igpu-b"}));
  // The index is given after sorting and is what --devices takes. device_in_platform keeps the
  // runtime position, so dgpu has index 0 but place 2 in P0.
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].index, static_cast<int>(i));
  EXPECT_EQ(list[0].platform_index, 0);
  EXPECT_EQ(list[0].device_in_platform, 2);
  EXPECT_EQ(list[1].platform_index, 1);
  EXPECT_EQ(list[1].type, static_cast<cl_device_type>(CL_DEVICE_TYPE_GPU));
  EXPECT_EQ(list[1].platform_name, "P1");
}

TEST_F(FakeMachine, CpuDevicesOnlyWithoutAnyGpu) {
  g_machine = {{"P0", {}, {cpu("cpu-0")}}, {"P1", {}, {cpu("cpu-1a"), cpu("cpu-1b")}}};
  std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(-1);
  EXPECT_EQ(names(list), (std::vector<std::string>{"cpu-0", "cpu-1a", "cpu-1b"}));
  EXPECT_FALSE(list[0].discrete);
  EXPECT_EQ(list[2].device_in_platform, 1);

  // Limiting the search to platform 1 restarts the index at 0, while platform_index still says 1.
  // A platform that does not exist gives an empty list.
  std::vector<OclDeviceInfo> second = OpenClContext::enumerate_devices(1);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].index, 0);
  EXPECT_EQ(second[0].platform_index, 1);
  EXPECT_TRUE(OpenClContext::enumerate_devices(5).empty());
}

TEST_F(FakeMachine, FailedUnifiedMemoryQueryCountsAsIntegrated) {
  FakeDevice d = gpu("mystery", true);
  // The helper had set the device as discrete; without an answer it must count as integrated.
  d.unified.reset();
  g_machine = {{"P0", {d}, {}}};
  std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(-1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].discrete);
}

TEST_F(FakeMachine, IntegerDotFlags) {
  const std::string ext = "cl_khr_fp64 cl_khr_integer_dot_product cl_khr_icd";
  // The extension is required first; then bit 1 or bit 2 of the capabilities is enough, while 4
  // has neither. If the capabilities query fails, the version decides: 3.0 counts as support, 2.1
  // or unreadable text does not. Acceleration is reported only together with int_dot, so the first
  // row stays false although its query says true.
  struct Case {
    const char* what;
    std::string extensions;
    std::optional<cl_ulong> caps;
    std::string version;
    std::optional<cl_bool> accel;
    bool int_dot;
    bool accelerated;
  } cases[] = {
      {"no extension", "cl_khr_fp64", 3, "OpenCL 3.0", CL_TRUE, false, false},
      {"packed bit", ext, 1, "OpenCL 1.2", CL_TRUE, true, true},
      {"unpacked bit, sw", ext, 2, "OpenCL 1.2", CL_FALSE, true, false},
      {"accel query fails", ext, 2, "OpenCL 1.2", std::nullopt, true, false},
      {"neither bit", ext, 4, "OpenCL 3.0", CL_TRUE, false, false},
      {"caps fail, 3.0", ext, std::nullopt, "OpenCL 3.0 PoCL", CL_TRUE, true, true},
      {"caps fail, 2.1", ext, std::nullopt, "OpenCL 2.1", CL_TRUE, false, false},
      {"caps fail, junk", ext, std::nullopt, "junk", CL_TRUE, false, false},
  };
  for (const Case& c : cases) {
    FakeDevice d = gpu("dev", false);
    d.extensions = c.extensions;
    d.dot_caps = c.caps;
    d.version = c.version;
    d.accumulating_saturating_signed = c.accel;
    g_machine = {{"P0", {d}, {}}};
    std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(-1);
    ASSERT_EQ(list.size(), 1u) << c.what;
    EXPECT_EQ(list[0].int_dot, c.int_dot) << c.what;
    EXPECT_EQ(list[0].int_dot_accelerated, c.accelerated) << c.what;
  }
}

TEST_F(FakeMachine, OverlongNameStaysEmpty) {
  // 300 characters need 301 bytes, more than the enumeration offers, so the name query fails. The
  // device stays in the list with its other fields filled.
  g_machine = {{"P0", {gpu(std::string(300, 'x'), false)}, {}}};
  std::vector<OclDeviceInfo> list = OpenClContext::enumerate_devices(-1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].device_name, "");
  EXPECT_EQ(list[0].vendor, "Fake Vendor");
}

TEST_F(FakeMachine, PrintedList) {
  FakeDevice sw = gpu("Dot GPU", true);
  sw.extensions = "cl_khr_integer_dot_product";
  sw.dot_caps = 1;
  sw.accumulating_saturating_signed = CL_FALSE;
  // The copy differs only in name, memory and acceleration, which gives the words "integrated" and
  // plain "int-dot" in the output.
  FakeDevice hw = sw;
  hw.name = "Fast GPU";
  hw.unified = CL_TRUE;
  hw.accumulating_saturating_signed = CL_TRUE;
  g_machine = {{"Plat A", {sw, hw}, {cpu("ignored")}}};
  ::testing::internal::CaptureStdout();
  // The return value is the number of devices printed; the CPU is not counted beside GPUs.
  EXPECT_EQ(OpenClContext::list_devices(-1), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[ocl] OpenCL devices (use --devices N; default prefers discrete GPU):\n"
            "  [0] Dot GPU\n"
            "      platform[0]=Plat A  discrete GPU  int-dot (sw)\n"
            "  [1] Fast GPU\n"
            "      platform[0]=Plat A  integrated GPU  int-dot\n");

  g_machine = {{"Plat B", {}, {cpu("Host CPU")}}};
  ::testing::internal::CaptureStdout();
  // A CPU line carries neither the discrete nor the integrated label.
  EXPECT_EQ(OpenClContext::list_devices(-1), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[ocl] OpenCL devices (use --devices N; default prefers discrete GPU):\n"
            "  [0] Host CPU\n"
            "      platform[0]=Plat B  CPU\n");

  g_machine.clear();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(OpenClContext::list_devices(-1), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ocl] no OpenCL devices found\n");
}

TEST_F(FakeMachine, InitByIndexReportsMissingAndInvalidDevices) {
  OpenClContext ctx;
  ::testing::internal::CaptureStderr();
  // The machine is still empty, so this message comes before any check of the index.
  EXPECT_FALSE(ctx.init(0, -1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No OpenCL GPU or CPU devices found\n");

  g_machine = {{"P0", {}, {cpu("c0"), cpu("c1")}}};
  // One index past the end and one below zero; both are refused and not replaced by a default. The
  // error goes to stderr and the device list to stdout, so both are captured.
  for (int bad : {3, -1}) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ctx.init(bad, -1));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[ocl] invalid --devices " + std::to_string(bad) + " (valid: 0..1). Available:\n");
    EXPECT_NE(out.find("  [1] c1\n"), std::string::npos);
  }
  // A refused init leaves the context unbound.
  EXPECT_EQ(ctx.device_index, -1);
}

TEST(OpenClErrorString, TableAndFallback) {
  // The last four codes have no entry in the table and fall back to cl_error_ with the number,
  // sign included. That holds for positive values such as 7 too.
  struct {
    int code;
    const char* name;
  } cases[] = {{0, "CL_SUCCESS"},
               {-1, "CL_DEVICE_NOT_FOUND"},
               {-11, "CL_BUILD_PROGRAM_FAILURE"},
               {-30, "CL_INVALID_VALUE"},
               {-34, "CL_INVALID_CONTEXT"},
               {-36, "CL_INVALID_COMMAND_QUEUE"},
               {-38, "CL_INVALID_MEM_OBJECT"},
               {-44, "CL_INVALID_PROGRAM"},
               {-48, "CL_INVALID_KERNEL"},
               {-53, "CL_INVALID_WORK_DIMENSION"},
               {-54, "CL_INVALID_WORK_GROUP_SIZE"},
               {-5, "cl_error_-5"},
               {-46, "cl_error_-46"},
               {-61, "cl_error_-61"},
               {7, "cl_error_7"}};
  for (const auto& c : cases) EXPECT_EQ(OpenClContext::error_string(c.code), c.name) << c.code;
}

}  // namespace
