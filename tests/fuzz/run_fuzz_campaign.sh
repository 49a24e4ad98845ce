#!/usr/bin/env bash
# Runs fuzz targets side by side at the lowest priority, a given number at a
# time, each for its own seconds, then (with --keep) minimises each corpus
# into tests/fuzz/seeds/<target>, the inputs the replay tests feed. The
# targets must be built (the run_fuzz_*.sh scripts build them in build-fuzz).
# Each run's executions (libFuzzer's final stats) are added to
# build-fuzz/fuzz-executions.txt, one "target executions date" line per run.
#
# Usage: tests/fuzz/run_fuzz_campaign.sh [--keep | --keep-only] [jobs (5)] target:seconds[:processes]...
# e.g.   tests/fuzz/run_fuzz_campaign.sh --keep 5 textFile:1800 productChunk:600 riff:3600:2
# A third field runs that target in that many plain processes on one corpus,
# each with a log of its own (fuzz-<target>.log, fuzz-<target>-2.log, ...),
# each taking in what the others add to the folder: on a shared machine they
# get through far more inputs than libFuzzer's -fork, whose jobs spend much of
# their time starting. It is still one of the jobs, so count its cores when
# choosing how many jobs run at once.
# --keep-only minimises the corpora of the targets named without a run.
# Findings land in build-fuzz as crash-*/leak-*/timeout-* files; each becomes
# a kept input, tests/fuzz/seeds/<target>/finding-<name>, once it is mended.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QVX_FUZZ_BUILD:-$here/build-fuzz}"
keep=0
run=1
case "${1:-}" in
  --keep) keep=1; shift ;;
  --keep-only) keep=1; run=0; shift ;;
esac
jobs="${1:-5}"
shift || true

# Each target's executable (binary_of), then its longest input and the CPU
# time an input may take.
. "$here/tests/fuzz/fuzz_binaries.sh"
max_len_of() {
  case "$1" in
    riff) echo 8192 ;;
    xrcSkin) echo 131072 ;;
    *) echo 16384 ;;
  esac
}
# Whole racks and module presets are prepared for every input, and a
# prepare settles some amplifiers on silence (amp_04: 0.8 s of audio, a
# fraction of a second in a release build, seconds under this build's
# instrumentation): those targets get more.
limit_of() {
  case "$1" in
    productChunk | pluginChunk | rtasChunk | chainHeaderBank) echo "${QVX_FUZZ_TIMEOUT:-60}" ;;
    modulePreset) echo "${QVX_FUZZ_TIMEOUT:-5}" ;;
    # The product skin takes about 3 s of CPU to load under the instrumentation.
    xrcSkin) echo "${QVX_FUZZ_TIMEOUT:-10}" ;;
    *) echo "${QVX_FUZZ_TIMEOUT:-1}" ;;
  esac
}

# The executions one log counts: its final stats, or, from a process killed
# before it could print them, its last status line.
executions_in() {
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)"
  [ -n "$runs" ] || runs="$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$1" | tail -n 1)"
  echo "${runs:-0}"
}

# One process of a campaign, in $build, for the seconds given; its
# executions, of all its runs, go to "$log.runs". With restart=1 a run that
# stops on a finding (kept as a crash-*/timeout-* file, not in the corpus)
# starts again on the same corpus for the time left, its log
# fuzz-<target>[-k].2.log and so on: a plain process replays the corpus once
# and then fuzzes, where libFuzzer's -fork jobs each replay a share of it in
# a fresh process, which for a whole rack is most of a job's time. A run that
# stopped before it was through the corpus would stop there again: no
# restart then. A process stopped by hand (SIGINT) says so in its log: no
# finding.
run_process() {
  local target="$1" log="$2" seconds="$3" restart="$4"
  shift 4
  local end=$((SECONDS + seconds)) runs=0 part=1 current="$log"
  rm -f "${log%.log}".[0-9]*.log
  while :; do
    local status=0 left=$((end - SECONDS))
    (
      cd "$build"
      LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" QVX_FUZZ_CPU_SECONDS="$(limit_of "$target")" \
        QVX_FUZZ_SEEDS="$build/fuzz-corpus-$target" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        nice -n 19 "$@" -max_total_time="$left" > "$current" 2>&1
    ) || status=$?
    runs=$((runs + $(executions_in "$current")))
    [ "$status" != 0 ] || break
    grep -q 'libFuzzer: run interrupted' "$current" && break
    echo "== $target: stopped with a finding (see $current)"
    [ "$restart" = 1 ] && [ $((end - SECONDS)) -gt 30 ] && grep -q 'INITED' "$current" || break
    part=$((part + 1))
    current="${log%.log}.$part.log"
  done
  echo "$runs" > "$log.runs"
}

run_one() {
  local target seconds processes
  IFS=: read -r target seconds processes <<< "$1"
  processes="${processes:-1}"
  local corpus="$build/fuzz-corpus-$target" kept="$here/tests/fuzz/seeds/$target"
  # The kept inputs without past findings: those overrun their budget again
  # and would end the run on its first input.
  local seeds="$build/fuzz-seeds-$target"
  rm -rf "$seeds"
  mkdir -p "$corpus" "$kept" "$seeds"
  find "$kept" -maxdepth 1 -type f ! -name 'finding-*' -exec cp {} "$seeds" \;
  local command=("$build/bin/$(binary_of "$target")" -max_len="$(max_len_of "$target")"
    -timeout="${QVX_FUZZ_HANG:-300}" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "$seeds")
  # Loading a skin makes windows: those targets get an X server of their own.
  case "$target" in xrcSkin | chainHeaderBank) command=(xvfb-run -a -s "-screen 0 1280x1024x24" "${command[@]}") ;; esac
  # Targets that prepare modules overrun their budget now and then: their
  # processes start again after a finding.
  local restart=0
  case "$target" in modulePreset | moduleParams | productChunk | rtasChunk | xrcSkin) restart=1 ;; esac
  local logs=() k
  for ((k = 1; k <= processes; ++k)); do
    local log="$build/fuzz-$target.log"
    [ "$k" = 1 ] || log="$build/fuzz-$target-$k.log"
    logs+=("$log")
    run_process "$target" "$log" "$seconds" "$restart" "${command[@]}" &
  done
  wait
  local runs=0
  for log in "${logs[@]}"; do
    runs=$((runs + $(cat "$log.runs")))
  done
  echo "$target $runs $(date -u +%F)" >> "$build/fuzz-executions.txt"
  echo "== $target: $runs executions in $seconds s, $processes process(es)"
}

keep_one() {
  local target="${1%%:*}"
  local corpus="$build/fuzz-corpus-$target" kept="$here/tests/fuzz/seeds/$target"
  local merged="$build/fuzz-merged-$target" earlier="$build/fuzz-kept-$target"
  rm -rf "$merged" "$earlier"
  mkdir -p "$merged" "$earlier"
  find "$kept" -maxdepth 1 -type f ! -name 'finding-*' -exec cp {} "$earlier" \;
  local command=("$build/bin/$(binary_of "$target")" -merge=1 -max_len="$(max_len_of "$target")"
    -timeout="${QVX_FUZZ_HANG:-300}" -rss_limit_mb=2048 "$merged" "$earlier" "$corpus")
  case "$target" in xrcSkin | chainHeaderBank) command=(xvfb-run -a -s "-screen 0 1280x1024x24" "${command[@]}") ;; esac
  (cd "$build" && LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" nice -n 19 "${command[@]}" \
    > "$build/fuzz-merge-$target.log" 2>&1) || {
    echo "== $target: the merge failed (see $build/fuzz-merge-$target.log); the kept inputs stay"
    return 0
  }
  # The kept inputs are the merged set, named by their content, and the
  # past findings (finding-*), which stay whatever coverage they add.
  find "$kept" -maxdepth 1 -type f ! -name 'finding-*' -delete
  for f in "$merged"/*; do
    [ -f "$f" ] && cp "$f" "$kept/$(sha1sum "$f" | cut -c1-16)"
  done
  echo "== $target: $(ls "$kept" | wc -l) inputs kept, $(du -sk "$kept" | cut -f1) KB"
}

export -f executions_in run_process run_one keep_one binary_of max_len_of limit_of
export here build
if [ "$run" = 1 ]; then
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
fi
if [ "$keep" = 1 ]; then
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'keep_one "$@"' _ {}
fi
