#!/usr/bin/env bash
# One command for a fresh Debian 12 machine (run as root):
#   bash scripts/bootstrap.sh mock   install what is missing, build, run the offline pearl mock run
#   bash scripts/bootstrap.sh test   install what is missing, build, run the whole test suite
set -euo pipefail
mode=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

packages=(cmake ninja-build g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  librust-blake3-dev b3sum ocl-icd-opencl-dev opencl-headers pocl-opencl-icd clinfo
  libtbb-dev libboost-dev nettle-dev python3 clang libclang-rt-14-dev)
# The tuned CPU GEMM and FFTW are only the benchmarks' yardsticks.
[ "$mode" = test ] && packages+=(libdnnl-dev libfftw3-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

configure() { # configure DIR [cmake args...]; its output is shown only when it fails
  local dir=$1; shift
  local log
  if ! log=$(cmake -S . -B "$dir" -G Ninja "$@" 2>&1); then
    printf '%s\n' "$log" >&2
    echo "[setup] cmake configure of $dir failed" >&2
    exit 1
  fi
}

build() { # build DIR [cmake args...]
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
}

case "$mode" in
  mock)
    # The miner alone: no tests, no benchmarks.
    configure build -DLX_BUILD_TESTS=OFF -DLX_BUILD_BENCH=OFF
    cmake --build build -j "$jobs" --target lumivex
    exec ./build/lumivex --mock --m 1 --n 1 --mock-diff 28
    ;;
  test)
    # Kernel tests fail here, rather than skip, when no OpenCL device shows up.
    export LX_REQUIRE_OPENCL=1
    build build -DLX_BUILD_TESTS=ON -DLX_BUILD_BENCH=ON
    ctest --test-dir build --output-on-failure -j "$jobs"
    # The threaded tests once more under ThreadSanitizer; only they are built there.
    build build-tsan -DLX_SANITIZE=thread -DLX_BUILD_TESTS=ON -DLX_BUILD_BENCH=OFF \
      -DLX_TEST_LABELS=threaded -DCMAKE_BUILD_TYPE=RelWithDebInfo
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded --no-tests=error
    for extra in scripts/checks.d/*.sh; do
      [ -e "$extra" ] || continue
      echo "[check] $extra"
      bash "$extra"
    done
    ;;
  *)
    echo "usage: $0 mock|test" >&2
    exit 2
    ;;
esac
