// Quantus nonce search on one OpenCL device (kernel mining_main of
// kernels/qpow_mining.cl). Process-wide state; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kQpowDefaultBatch = 1000000;
constexpr std::uint32_t kQpowLocalSize = 256;
constexpr std::size_t kQpowResultsBytes = 132;
constexpr std::size_t kQpowMidstateBytes = 96;
constexpr std::size_t kQpowDispatchBytes = 16;

void lx_qpow_opencl_worker_set_batch_size(int n);  // 0 gives the default
std::uint32_t lx_qpow_opencl_worker_batch_size();
// Nonces per work item of the next init's kernel build (1, 4 or 8); 0, the
// default, picks by device type. Tests use it to cover every kernel shape.
void lx_qpow_opencl_worker_force_lanes(int lanes);
int lx_qpow_opencl_worker_list_devices();
// 0 ready, -1 failed (after a "[qpow-ocl]" message on standard error).
int lx_qpow_opencl_worker_init(const int* devices, int count);
void lx_qpow_opencl_worker_shutdown();
int lx_qpow_opencl_worker_is_ready();
// 1 share (nonce and hash out), 0 none in count, -1 cancelled or connection
// lost, -2 refused or an OpenCL failure. *hashes gets the nonces searched.
int lx_qpow_opencl_worker_search(const std::uint8_t mining_hash[32], const std::uint8_t target[64],
                                 const std::uint8_t start_nonce[64], std::uint64_t count,
                                 std::uint8_t found_nonce[64], std::uint8_t found_hash[64], std::uint64_t* hashes);
