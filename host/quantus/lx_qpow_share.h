// What the OpenCL and the CPU road of a quantus job share: the start-nonce
// layout, what happens to a found share (submit, or the mock run's check) and
// the mock run's outcome. Called from the main thread, or from the CPU search's
// threads one at a time under its share mutex.
#pragma once

#include <cstdint>

#include "host/quantus/lx_qpow_pool.h"

constexpr int kQpowThreadSlotBytes = 4;
constexpr int kQpowWorkerNameBytes = 16;
constexpr int kQpowRandomBytes = 8;

// The start nonce: extranonce, a 4-byte zero thread slot, 16 bytes of worker
// name, 8 random bytes, zeros (mock runs: extranonce only).
void build_start_nonce(const LxQpowJob* job, const char* worker, std::uint8_t out[kQpowNonceBytes]);
// Writes thread number t big-endian into the slot after the extranonce.
void lx_qpow_set_thread_slot(const LxQpowJob* job, std::uint32_t t, std::uint8_t nonce[kQpowNonceBytes]);
// 0 when a thread slot after every extranonce length 0..32 separates threads.
int lx_qpow_nonce_thread_selftest();

void submit_qpow_share(const LxQpowJob* job, LxPoolConn conn, int* request_id, const std::uint8_t nonce[kQpowNonceBytes],
                       int thread);
// Mock runs only: 1 when the run is decided (the first share has been checked).
int on_qpow_share_found(const LxQpowJob* job, const std::uint8_t nonce[kQpowNonceBytes], int thread);
// 0 nothing examined, 1 first share verified, -2 it failed verification.
int lx_qpow_mock_outcome();
void lx_qpow_reset_mock_outcome();
