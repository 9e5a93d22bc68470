#!/usr/bin/env bash
# Fuzzes compact PLONK proof bytes through from_bytes and verify with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer (clang-14), starting from real proofs of
# two small circuits, for a bounded time (LX_FUZZ_SECONDS, default 60); a crash, leak,
# escaped stop, sanitizer report or an allocation above 64 MiB fails it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${LX_FUZZ_JOBS:-6}" --target lx_plonk_proof_fuzz lx_plonk_seed_corpus >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
"$build/lx_plonk_seed_corpus" "$work/corpus"
"$build/lx_plonk_proof_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-60}" -max_len=65536 -rss_limit_mb=2048 \
  -malloc_limit_mb=64 -timeout=30 "$work/corpus" >"$work/log" 2>&1 || { tail -60 "$work/log"; exit 1; }
echo "[fuzz] plonk proof: $(tail -1 "$work/log")"
