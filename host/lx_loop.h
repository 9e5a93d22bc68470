// The two endless pool session loops (pearl and quantus). They run on the main
// thread; each pass serves one pool connection. The timing settings and the
// driver seam are set before a loop starts and read by it only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_pool_conn.h"
#include "host/quantus/lx_qpow_pool.h"

// The pearl mining driver as the loop calls it; tests put a double in its place.
using LxMineJobFn = int (*)(const uint8_t* header, int header_len, const char* job_id,
                            const char* target_hex, const uint32_t target[8], int cert_version,
                            LxPoolConn conn, int* req_id);

// The quantus login send and job handler as the quantus loop calls them.
using LxQpowLoginFn = int (*)(int req_id, const char* wallet, const char* worker, const char* agent);
using LxQpowHandleFn = int (*)(const LxQpowJob* job, int* req_id, char* last_key);

struct LxSessionTiming {
  int connect_retry_ms = 5000;    // pause after a failed connect
  int backoff_first_ms = 1000;    // pause before reconnecting after a lost connection
  int backoff_max_ms = 30000;     // the pause doubles up to this
  int first_job_ms = 120000;      // a pearl pool that sends no job this long after authorize is dropped
  int login_reply_ms = 30000;     // quantus login reply
  int login_retry_ms = 3000;      // pause after an unusable quantus login reply
};

// The loops' timing; tests shorten it before starting a loop.
LxSessionTiming& lx_session_timing();
// nullptr puts the real driver back.
void lx_loop_set_mine_job(LxMineJobFn fn);
void lx_loop_set_qpow_calls(LxQpowLoginFn login, LxQpowHandleFn handle);
// Makes a running loop return at its next pass or pause (tests only; the miner
// itself never stops its loop).
void lx_session_request_stop(int stop);

// Hands the pool transport the pearl dispatcher and job keys, and the pearl
// dispatcher the quantus dialect (which acts only while quantus mining is
// active). Both loops do it first; tests that drive the reader or the
// dispatcher without a loop call it themselves.
void lx_session_install_pool_handlers();

// The pearl session: connect, authorize, read, mine. Never returns in the miner;
// returns 0 only after lx_session_request_stop.
int lx_pool_run_pearl_loop(const char* host, int port);
// The quantus session: connect, log in, read, mine; never returns in the miner.
int lx_pool_run_qpow_loop(const char* host, int port);
