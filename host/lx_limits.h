// Sizes and fixed values that several parts of the miner share: the pool
// header, the job key text, the certificate versions and the mock job.
// Constants only; safe from any thread.
#pragma once

#include <cstddef>

// The pool's block header without its nonce: the pearl job's input to the job
// key and to every proof.
constexpr std::size_t kPearlHeaderBytes = 76;
// Room for a job key text "%s:%.16s" with its NUL.
constexpr std::size_t kJobKeyCap = 320;
// Certificate versions a pool may announce (and --cert-version may force).
constexpr int kMinCertVersion = 1;
constexpr int kMaxCertVersion = 3;
// The job id of the offline mock runs of both algorithms.
inline constexpr char kMockJobId[] = "00000000-0000-4000-8000-000000000001";
