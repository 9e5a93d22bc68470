#!/usr/bin/env bash
# Fuzzes the byte reader of circuit data (integers, field elements, targets, lists, lookup
# tables, digests, caps and Merkle proofs) with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang-14) for a bounded time; any crash, oversized allocation
# or broken round trip fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${LX_FUZZ_JOBS:-6}" --target lx_serialization_fuzz >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
"$build/lx_serialization_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-30}" -max_len=1024 -rss_limit_mb=1024 \
  -malloc_limit_mb=64 "$work/corpus" >"$work/log" 2>&1 || { tail -40 "$work/log"; exit 1; }
echo "[fuzz] serialization: $(tail -1 "$work/log")"
