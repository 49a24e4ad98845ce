#!/usr/bin/env bash
# Builds the libFuzzer targets of program chunks, bank files and exported
# programs with clang (the core layer instrumented for coverage, ASan and
# UBSan) in their own build folder and runs each for a while. The regular g++
# build never builds them.
#
# Usage: tests/fuzz/run_fuzz_programs.sh [seconds per target (60)] [build folder (build-fuzz)] [targets...]
# Targets: programChunk bankFile programFile (default: all three).
# Findings land in the build folder as crash-*/leak-*/timeout-* files. An
# input that takes more than QVX_FUZZ_TIMEOUT seconds (1) of CPU time is a finding:
# no stored file may hold start-up or a load for longer.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(programChunk bankFile programFile)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVX_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}" -j "${QVX_FUZZ_BUILD_JOBS:-6}"

cd "$build"
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus-$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  QVX_FUZZ_CPU_SECONDS="${QVX_FUZZ_TIMEOUT:-1}" QVX_FUZZ_SEEDS="$corpus" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/bin/${target}_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout="${QVX_FUZZ_HANG:-300}" \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
done
