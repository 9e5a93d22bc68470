#!/usr/bin/env bash
# Fuzzes the readers of the periodic pattern, mining configuration and block header
# records and the offset-list parsers with libFuzzer (clang-14) for a bounded time;
# any crash or broken round trip fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root/tests/proof/zk_pow/api/records_fuzz.cpp" "$root/proof/zk_pow/api/periodic_pattern.cpp" \
  "$root/proof/zk_pow/api/mining_configuration.cpp" "$root/proof/zk_pow/api/block_header.cpp" \
  "$root/proof/ffi/mining_config.cpp" -o "$out/records_fuzz"
mkdir "$out/corpus"
"$out/records_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-30}" -max_len=256 "$out/corpus" >"$out/log" 2>&1 ||
  { tail -40 "$out/log"; exit 1; }
echo "[fuzz] records: $(tail -1 "$out/log")"
