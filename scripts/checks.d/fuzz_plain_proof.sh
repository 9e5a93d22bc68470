#!/usr/bin/env bash
# Fuzzes the plain-proof reader, the strict Base64 decoder and the Merkle proof
# checks with libFuzzer (clang-14) for a bounded time; a crash fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
blake3=$(ls -d /usr/share/cargo/registry/blake3-*/c | sort | tail -1)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The BLAKE3 C sources with their portable back end only: the fuzzer checks our
# parsing, not the library's SIMD code.
for src in blake3 blake3_dispatch blake3_portable; do
  clang -O1 -g -c -w -DBLAKE3_NO_SSE2 -DBLAKE3_NO_SSE41 -DBLAKE3_NO_AVX2 -DBLAKE3_NO_AVX512 \
    "$blake3/$src.c" -o "$out/$src.o"
done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" -I"$blake3" \
  "$root/tests/proof/plain_proof_fuzz.cpp" "$root/proof/zk_pow/ffi/plain_proof.cpp" \
  "$root/proof/pearl_blake3/merkle.cpp" "$root/proof/pearl_blake3/hasher.cpp" \
  "$root/proof/platform/par.cpp" "$root/proof/platform/base64.cpp" \
  "$out/blake3.o" "$out/blake3_dispatch.o" "$out/blake3_portable.o" -ltbb -lpthread \
  -o "$out/plain_proof_fuzz"
mkdir "$out/corpus"
"$out/plain_proof_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-30}" -max_len=8192 -rss_limit_mb=1024 \
  "$out/corpus" >"$out/log" 2>&1 || { tail -40 "$out/log"; exit 1; }
echo "[fuzz] plain proof: $(tail -1 "$out/log")"
