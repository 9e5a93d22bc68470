// Whole-file replacement through a temporary file and a rename in the same folder,
// so a reader never sees a half-written file and a failed write keeps the old one.
// Thread-safe: each call uses its own temporary file; the report flag is atomic.
#pragma once

#include <atomic>
#include <cstddef>

// 0 written, -1 failed (errno describes the failure; the temporary file is gone).
int lx_write_file_replace(const char* path, const void* data, std::size_t len);

// The same, and the first failure that meets a clear flag prints
// "<what>: <path>: <reason>" on standard error and sets the flag, so a folder the
// user cannot write is reported once instead of for every job or share.
int lx_write_file_replace_once(const char* path, const void* data, std::size_t len,
                               const char* what, std::atomic<bool>* reported);
