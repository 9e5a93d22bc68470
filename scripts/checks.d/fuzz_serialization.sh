#!/usr/bin/env bash
# Fuzzes the byte reader of circuit data with libFuzzer (clang-14) for a bounded time;
# any crash, oversized allocation or broken round trip fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root/tests/proof/snark/snark/util/serialization_fuzz.cpp" "$root/proof/snark/snark/util/serialization.cpp" \
  "$root/proof/snark/snark/iop/target.cpp" "$root/proof/snark/snark/iop/wire.cpp" \
  "$root/proof/snark/field/goldilocks_field.cpp" "$root/proof/platform/random.cpp" -o "$out/serialization_fuzz"
mkdir "$out/corpus"
"$out/serialization_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-30}" -max_len=1024 -rss_limit_mb=1024 \
  -malloc_limit_mb=64 "$out/corpus" >"$out/log" 2>&1 || { tail -40 "$out/log"; exit 1; }
echo "[fuzz] serialization: $(tail -1 "$out/log")"
