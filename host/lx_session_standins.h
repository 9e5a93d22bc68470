// Temporary stand-ins for what the pool session calls in modules not built yet.
// Each is removed when its real module lands.
#pragma once

#include <cstddef>
#include <cstdint>

int lx_resolve_cert_version(int announced);
int lx_qpow_pool_on_line(const char* line);
int lx_mine_job(const uint8_t* header, size_t header_len, const char* job_id, const char* target_hex,
                const uint32_t target[8], int cert_version, int sock, int* req_id);
