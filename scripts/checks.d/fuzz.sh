#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each one for a bounded
# time side by side, from its seed corpus; a crash, a leak, a sanitizer report or
# a broken promise (among them the soundness oracles of the proof verifiers) fails
# the check. LX_FUZZ_SECONDS sets every run's time; the
# arguments, when given, name the fuzzers to run.
#   LX_FUZZ_SECONDS=3600 bash scripts/checks.d/fuzz.sh lx_proof_verify_fuzz
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
log=$(mktemp)
if ! CC=clang-14 CXX=clang++-14 cmake -S "$root/fuzz" -B "$build" -G Ninja >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
cmake --build "$build" -j "${LX_FUZZ_JOBS:-6}" --target lx_fuzzers >"$log" 2>&1 || { tail -60 "$log" >&2; exit 1; }
rm -f "$log"

# name, default seconds, libFuzzer options
fuzzers=(
  "lx_proof_verify_fuzz 60 -max_len=65536 -rss_limit_mb=4096 -timeout=30"
  "plain_proof_fuzz 30 -max_len=8192 -rss_limit_mb=1024"
  "records_fuzz 30 -max_len=4864"
  "challenge_set_fuzz 30 -max_len=512 -rss_limit_mb=1024 -malloc_limit_mb=64"
  "v1_plain_verify_fuzz 30 -max_len=65536 -rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=10"
  "v1_verify_fuzz 60 -max_len=131072 -rss_limit_mb=2048 -malloc_limit_mb=256 -timeout=20"
  "lx_util_fuzz 30 -max_len=512"
  "lx_pool_dispatch_fuzz 30 -max_len=4096"
  "lx_serialization_fuzz 30 -max_len=1024 -rss_limit_mb=1024 -malloc_limit_mb=64"
  "lx_plonk_proof_fuzz 60 -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=64 -timeout=30"
  "gate_readers_fuzz 30 -max_len=64 -rss_limit_mb=1024 -malloc_limit_mb=64"
  "lx_circuit_data_fuzz 60 -max_len=16384 -rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=10"
  "lx_zk_format_fuzz 60 -max_len=40000 -rss_limit_mb=2048 -malloc_limit_mb=64 -timeout=10"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

selected() { [ $# -eq 1 ] || [[ " ${*:2} " == *" $1 "* ]]; }

# Starts one fuzzer in the background on a fresh copy of its corpus.
start() { # name seconds options...
  local name=$1 seconds=$2; shift 2
  local corpus="$work/$name.corpus"
  mkdir "$corpus"
  if [ "$name" = lx_proof_verify_fuzz ]; then
    "$build/lx_proof_seed_corpus" "$corpus"
  elif [ "$name" = lx_plonk_proof_fuzz ]; then
    "$build/lx_plonk_seed_corpus" "$corpus"
  elif [ -d "$root/fuzz/corpus/$name" ]; then
    cp "$root/fuzz/corpus/$name"/* "$corpus"/
  fi
  "$build/$name" -max_total_time="${LX_FUZZ_SECONDS:-$seconds}" "$@" "$corpus" >"$work/$name.log" 2>&1 &
  echo "$! $name" >>"$work/pids"
}

for entry in "${fuzzers[@]}"; do
  read -r -a fields <<<"$entry"
  selected "${fields[0]}" "$@" && start "${fields[@]}"
done
[ -s "$work/pids" ] || { echo "no such fuzzer: $*" >&2; exit 2; }

failed=0
while read -r pid name; do
  if wait "$pid"; then
    echo "[fuzz] $name: $(tail -1 "$work/$name.log")"
  else
    echo "[fuzz] $name FAILED:" >&2
    tail -40 "$work/$name.log" >&2
    failed=1
  fi
done <"$work/pids"
exit "$failed"
