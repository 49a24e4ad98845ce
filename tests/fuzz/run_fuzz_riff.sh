#!/usr/bin/env bash
# Builds the libFuzzer target of the RIFF/Wave64 reader with clang (the whole
# dsp layer instrumented for coverage, ASan and UBSan) in its own build
# folder and runs it. The regular g++ build never builds it.
#
# Usage: tests/fuzz/run_fuzz_riff.sh [seconds (60)] [build folder (build-fuzz)]
# Findings land in the build folder as crash-*/leak-*/timeout-* files. An
# input that takes more than QVX_FUZZ_TIMEOUT seconds (1) of CPU time is a finding:
# no stored file may hold start-up or a load for longer.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVX_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target qvxmmFileHandling_fuzz -j 8

# Seeds: what sox writes in each container and sample format.
corpus="$build/fuzz-corpus-riff"
mkdir -p "$corpus"
if command -v sox >/dev/null; then
  n=0
  for type in wavpcm w64; do
    for enc in "-b 8 -e unsigned-integer" "-b 16 -e signed-integer" "-b 24 -e signed-integer" \
               "-b 32 -e signed-integer" "-b 32 -e floating-point" "-b 64 -e floating-point"; do
      for ch in 1 2; do
        n=$((n + 1))
        # shellcheck disable=SC2086
        sox -D -R -n -r 44100 -c "$ch" $enc -t "$type" "$corpus/seed-$n" synth 0.002 sine 440 2>/dev/null || true
      done
    done
  done
fi

cd "$build"
QVX_FUZZ_CPU_SECONDS="${QVX_FUZZ_TIMEOUT:-1}" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/bin/qvxmmFileHandling_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout="${QVX_FUZZ_HANG:-300}" \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
