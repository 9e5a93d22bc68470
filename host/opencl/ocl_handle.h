// One owner per OpenCL object (memory, kernel, program, queue, context): the
// handle is released when the owner goes away or is reset, never twice.
// Not thread-safe: an owner is used by the thread that owns its context.
#pragma once

// The miner speaks OpenCL 1.2 (clCreateCommandQueue) under the 3.0 headers.
#ifndef CL_USE_DEPRECATED_OPENCL_1_2_APIS
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#endif
#include <CL/cl.h>

#include <utility>

// Owns one handle of type Handle, released with Release. Copies are deleted,
// moves hand the handle over, get() reads the raw handle for OpenCL calls.
// Releasing never reports (a destructor has nobody to tell).
template <typename Handle, cl_int (*Release)(Handle)>
class OclHandle {
 public:
  OclHandle() = default;
  explicit OclHandle(Handle handle) : handle_(handle) {}
  ~OclHandle() { reset(); }
  OclHandle(const OclHandle&) = delete;
  OclHandle& operator=(const OclHandle&) = delete;
  OclHandle(OclHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OclHandle& operator=(OclHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }

  // Releases the held handle (when there is one) and takes the new one.
  void reset(Handle handle = nullptr) {
    if (handle_ != nullptr) Release(handle_);
    handle_ = handle;
  }
  Handle get() const { return handle_; }

 private:
  Handle handle_ = nullptr;
};

using OclMem = OclHandle<cl_mem, clReleaseMemObject>;
using OclKernel = OclHandle<cl_kernel, clReleaseKernel>;
using OclProgram = OclHandle<cl_program, clReleaseProgram>;
using OclQueue = OclHandle<cl_command_queue, clReleaseCommandQueue>;
using OclContextHandle = OclHandle<cl_context, clReleaseContext>;
