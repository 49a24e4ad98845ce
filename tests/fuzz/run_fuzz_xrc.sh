#!/usr/bin/env bash
# Builds the libFuzzer target of XRC skin files with clang (everything
# instrumented for coverage, ASan and UBSan) in its own build folder and runs
# it for a while. Loading a skin makes windows: every fuzzing job runs under
# an X server of its own (xvfb-run -a picks a free display), so parallel jobs
# never share one. The tree's XRC files are the seeds.
#
# Usage: tests/fuzz/run_fuzz_xrc.sh [seconds (60)] [build folder (build-fuzz)] [jobs (1)]
# Findings land in the build folder as crash-*/leak-*/timeout-* files. An
# input that takes more than QVX_FUZZ_TIMEOUT seconds (1) of CPU time is a finding.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
jobs="${3:-1}"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVX_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target xrcSkin_fuzz -j "${QVX_FUZZ_BUILD_JOBS:-6}"

cd "$build"
corpus="$build/fuzz-corpus-xrcSkin"
mkdir -p "$corpus"
echo "== xrcSkin: $seconds s, $jobs job(s)"
# The toolkit's and the X libraries' own allocations that live as long as
# the process are no findings of ours.
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp"
pids=()
for job in $(seq 1 "$jobs"); do
  QVX_FUZZ_CPU_SECONDS="${QVX_FUZZ_TIMEOUT:-1}" QVX_FUZZ_SEEDS="$corpus" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bin/xrcSkin_fuzz" -max_total_time="$seconds" -max_len=131072 -timeout="${QVX_FUZZ_HANG:-300}" \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus" > "$build/fuzz-xrcSkin-$job.log" 2>&1 &
  pids+=($!)
  sleep 1   # xvfb-run -a takes the first free display: start one at a time
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=$?
done
tail -n 12 "$build"/fuzz-xrcSkin-*.log
exit "$status"
