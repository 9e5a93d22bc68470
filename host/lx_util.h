// Small shared host helpers: flat JSON scanners and string escaping, hex, files,
// the work directory, /dev/urandom, the wall clock and the JSON send loop. All are
// stateless (but for g_workdir, written once at start-up) and take no locks;
// callers serialise sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lx_state.h"

// JSON scanning: no document tree, no allocation. Keys are compared as raw bytes.
// Position of the value of the first "key": at any depth, or nullptr.
const char* lx_json_value(const char* text, const char* key);
// 1 when the value is a string that fits cap - 1 characters (only \" \/ \\ escapes);
// out always holds a terminated (possibly empty) string afterwards when cap > 0.
int lx_json_str(const char* text, const char* key, char* out, int cap);
// The numeric value, 0.0 when missing, not a number or not finite.
double lx_json_num(const char* text, const char* key);
// JSON string escaping for the texts the miner sends: quote and backslash get a
// backslash, bytes below 0x20 become \u00XX, everything else is copied.
std::string lx_json_escape(const char* text);

// Hex: output lower case, input any case.
void lx_bin_to_hex(const void* data, std::size_t n, char* out);  // out: 2n + 1 bytes
int lx_hex_to_bytes(const char* hex, void* out, int cap);        // bytes written, 0 on failure

// Files and paths.
void lx_init_workdir();                              // fills g_workdir
void lx_path_abs(char* path, std::size_t cap);       // canonical form when it resolves
void lx_path_to_posix(char* path);                   // backslashes become slashes
int lx_file_exists(const char* path);                // 1 when readable
int lx_read_file_bin(const char* path, void* buf, std::size_t len);
int lx_read_file_text(const char* path, char* buf, int cap);
int lx_write_file_bin(const char* path, const void* data, std::size_t len);
// Writes a temporary file beside path and renames it over path, so a reader never
// sees a half-written file; 1 ok, 0 failure (the old file is then left as it was).
int lx_write_file_atomic(const char* path, const void* data, std::size_t len);

// Randomness from /dev/urandom and the wall clock.
int lx_random_bytes(void* buf, std::size_t len);     // 0 ok, -1 failure
int lx_random_u64(uint64_t* out);                    // 0 ok (never 0), -1 failure
double lx_now_sec();                                 // seconds since the epoch

// Sending: a peer that has closed the connection is an ordinary failure (0),
// never a signal that ends the process.
int lx_send_json(int sock, const char* text);        // text and "\n" in one send; 1 ok, 0 failure
int lx_send_all(int sock, const void* data, std::size_t len);
