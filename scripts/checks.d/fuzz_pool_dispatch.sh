#!/usr/bin/env bash
# Fuzzes the pool reader's framing and the pearl dispatcher with libFuzzer
# (clang-14, AddressSanitizer, UndefinedBehaviorSanitizer) for a bounded time
# (LX_FUZZ_SECONDS, default 30), starting from real pool messages; a crash or a
# broken promise fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
h="$root/host"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" -I"$h" \
  "$root/tests/host/lx_pool_dispatch_fuzz.cpp" "$h/lx_json_frame.cpp" "$h/lx_stratum.cpp" \
  "$h/lx_pool.cpp" "$h/lx_job_ctrl.cpp" "$h/lx_util.cpp" "$h/lx_target.cpp" "$h/lx_state.cpp" \
  -o "$out/lx_pool_dispatch_fuzz"
mkdir "$out/corpus"
hdr=$(printf '%0152d' 7)
tgt="00000000ffff$(printf '%052d' 0)"
printf '\001{"id":null,"method":"mining.notify","params":{"job_id":"j1","header":"%s","target":"%s"}}\n' \
  "$hdr" "$tgt" >"$out/corpus/notify_object"
printf '\000[{"id":null,"method":"mining.notify","params":["j2",true,"%s","%s"]}]' "$tgt" "$hdr" \
  >"$out/corpus/notify_array"
printf '\000{"id":null,"method":"mining.set_difficulty","params":[64]}\n{"id":4,"result":true,"error":null}' \
  >"$out/corpus/difficulty_and_response"
"$out/lx_pool_dispatch_fuzz" -max_total_time="${LX_FUZZ_SECONDS:-30}" -max_len=4096 "$out/corpus" \
  >"$out/log" 2>&1 || { tail -40 "$out/log"; exit 1; }
echo "[fuzz] pool dispatch: $(tail -1 "$out/log")"
