#!/usr/bin/env bash
# Fuzzes lx_proof_verify with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang-14), starting from real proofs, for a bounded
# time (LX_FUZZ_SECONDS, default 60); a crash, leak or sanitizer report fails it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${LX_FUZZ_JOBS:-6}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
"$build/lx_proof_seed_corpus" "$work/corpus"
"$build/lx_proof_verify_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-60}" -max_len=40000 -rss_limit_mb=4096 \
  -timeout=30 "$work/corpus" >"$work/log" 2>&1 || { tail -60 "$work/log"; exit 1; }
echo "[fuzz] lx_proof_verify: $(tail -1 "$work/log")"
