#!/usr/bin/env bash
# Fuzzes the JSON scanners and hex/target conversions with libFuzzer (clang-14)
# for a bounded time; any crash or broken promise fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" -I"$root/host" \
  "$root/tests/host/lx_util_fuzz.cpp" "$root/host/lx_util.cpp" "$root/host/lx_target.cpp" \
  "$root/host/lx_state.cpp" -o "$out/lx_util_fuzz"
mkdir "$out/corpus"
"$out/lx_util_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-30}" -max_len=512 "$out/corpus" >"$out/log" 2>&1 ||
  { tail -40 "$out/log"; exit 1; }
echo "[fuzz] lx_util: $(tail -1 "$out/log")"
