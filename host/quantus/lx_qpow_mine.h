// Quantus job driver: the batch loop over the OpenCL worker with fee billing and
// submits (the CPU search for other backends), the job handler of the session
// loop and the offline mock run. Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "host/lx_limits.h"
#include "host/quantus/lx_qpow_pool.h"

constexpr std::uint64_t kQpowFeeUnitMicros = 10000000;  // T: 10 s of hashing time

// One step of the quantus session loop: mines the job and then every job queued
// while it ran. 1 fee wallet switch (reconnect), -1 the job ended and nothing is
// queued, 0 an empty or duplicate job (last_key: kJobKeyCap characters, updated).
int handle_qpow_job(const LxQpowJob* job, int* request_id, char* last_key);

// 1 fee wallet switch, -1 the job ended, 0 a mock run's first share was examined.
int lx_qpow_mine_job(LxQpowJob* job, LxPoolConn conn, int* request_id, const char* worker);

// Offline quantus run; returns the process exit status (0 pass, 1 fail).
int lx_qpow_mine_mock(const char* worker);

// floor((2^512 - 1) / d) as 64 big-endian bytes for a mock difficulty.
void lx_qpow_mock_target(double difficulty, std::uint8_t out[kQpowTargetBytes]);
