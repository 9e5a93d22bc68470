// Quantus job driver: the start-nonce layout, the batch loop over the OpenCL
// worker with fee billing and submits, the offline mock run and two settings.
// Everything runs on the main thread (the CPU search calls the share helpers
// from its threads, one at a time under its share mutex).
#pragma once

#include <cstdint>

#include "host/lx_limits.h"
#include "host/quantus/lx_qpow_pool.h"

constexpr std::uint64_t kQpowFeeUnitMicros = 10000000;  // T: 10 s of hashing time
constexpr int kQpowThreadSlotBytes = 4;
constexpr int kQpowWorkerNameBytes = 16;
constexpr int kQpowRandomBytes = 8;

// One step of the quantus session loop: mines the job and then every job queued
// while it ran. 1 fee wallet switch (reconnect), -1 the job ended and nothing is
// queued, 0 an empty or duplicate job (last_key: kJobKeyCap characters, updated).
int handle_qpow_job(const LxQpowJob* job, int* request_id, char* last_key);

// 1 fee wallet switch, -1 the job ended, 0 a mock run's first share was examined.
int lx_qpow_mine_job(LxQpowJob* job, int sock, int* request_id, const char* worker);

// Offline quantus run; returns the process exit status (0 pass, 1 fail).
int lx_qpow_mine_mock(const char* worker);

// SIMD mode for the CPU search (0 auto, 1 avx2, ..., 7 hybrid); -1 refused.
int lx_qpow_set_simd_isa(int mode);
int lx_qpow_simd_isa();

// 0 when a thread slot after every extranonce length 0..32 separates threads.
int lx_qpow_nonce_thread_selftest();

// Shared with the CPU search. The start nonce: extranonce, a 4-byte zero thread
// slot, 16 bytes of worker name, 8 random bytes, zeros (mock runs: extranonce only).
void build_start_nonce(const LxQpowJob* job, const char* worker, std::uint8_t out[kQpowNonceBytes]);
// Writes thread number t big-endian into the slot after the extranonce.
void lx_qpow_set_thread_slot(const LxQpowJob* job, std::uint32_t t, std::uint8_t nonce[kQpowNonceBytes]);
void submit_qpow_share(const LxQpowJob* job, int sock, int* request_id, const std::uint8_t nonce[kQpowNonceBytes],
                       int thread);
// Mock runs only: 1 when the run is decided (the first share has been checked).
int on_qpow_share_found(const LxQpowJob* job, const std::uint8_t nonce[kQpowNonceBytes], int thread);
// 0 nothing examined, 1 first share verified, -2 it failed verification.
int lx_qpow_mock_outcome();
void lx_qpow_reset_mock_outcome();

// floor((2^512 - 1) / d) as 64 big-endian bytes for a mock difficulty.
void lx_qpow_mock_target(double difficulty, std::uint8_t out[kQpowTargetBytes]);
