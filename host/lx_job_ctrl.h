// Job control: the process-wide record of the job being mined and the one switch
// by which any thread cancels it. Every function is thread-safe; only
// lx_job_mine_begin and the key functions take a lock, lx_job_should_cancel is
// lock-free so tight loops may poll it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_limits.h"

// Header hex digits that go into a pearl job key text.
constexpr int kJobKeyHexDigits = 16;

// Writes the job key text of a job id and its hex text (a pearl header or a
// quantus mining hash): "%s:%.16s", cut to cap - 1 characters. The 16 hex
// characters are folded to lower case, so a pool that writes its header in upper
// case yields the same key as the driver, which writes it from the header bytes.
void lx_job_key_text(const char* job_id, const char* hex, char* out, size_t cap);

// Registers a new job (epoch + 1, no cancellation, key stored, active). A job
// message already waiting in the pool inbox makes the new job count as cancelled
// at once, so a stale job is never mined while a newer one is known.
void lx_job_mine_begin(const char* key);
// Clears the active flag; returns its previous value.
int lx_job_mine_end();
// 1 when the job being mined must stop: cancelled, or the pool connection lost.
int lx_job_should_cancel();
// Cancels the job being mined now; returns the previous cancel epoch.
uint64_t lx_job_request_cancel();
int lx_job_mining_active();
// The key text of the job being mined (the last one begun): a copy owned by the
// calling thread, valid until that thread's next call.
const char* lx_job_mining_key();
// 1 when `key` equals the mining key text exactly.
int lx_job_key_matches(const char* key);
