#!/bin/sh
# How a chain of one amp kind scales with its length, through both engines:
# per chain length n (1, 16 and 128 by default) the CPU time per module and
# host sample (the median of five runs, the lengths taken in turn so that a
# drift of the machine's load falls on all of them), its ratio to a single
# amp's, the peak resident memory of the run, and the instructions per module
# and host frame under callgrind (the difference between two lengths of
# signal, so start-up falls out), which repeat on a busy machine. Stages that
# share their tables keep the CPU ratio near 1 where each stage's own tables
# would outgrow the caches.
#
#   bench/amp_chain_scaling.sh [build/bin/chain_bench] [kind] [lengths] [seconds]
#   CALLGRIND_MAX=16 limits the callgrind rows to chains up to that length.
set -eu
bench="${1:-build/bin/chain_bench}"
kind="${2:-amp_01}"
lengths="${3:-1 16 128}"
seconds="${4:-4}"
callgrind_max="${CALLGRIND_MAX:-128}"
[ -x "$bench" ] || { echo "amp_chain_scaling: no chain_bench at $bench" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
me=amp_chain_scaling
. "$(dirname "$0")/counting.sh"

chain_of() { i=0; c=""; while [ "$i" -lt "$1" ]; do c="$c${c:+,}$kind"; i=$((i + 1)); done; echo "$c"; }
# CPU microseconds per host sample of the whole chain, and the run's peak RSS in KiB.
cpu_of() {
  # shellcheck disable=SC2086
  /usr/bin/time -f "rss %M" "$bench" $1 --chain "$(chain_of "$2")" --seconds "$seconds" > "$work/out" 2> "$work/err"
  awk '/whole chain CPU/ { print $(NF - 3) }' "$work/out"
  awk '/^rss / { print $2 }' "$work/err" > "$work/rss.$2"
}
# shellcheck disable=SC2086
chain_instructions() { instructions_of "$bench" $1 --chain "$(chain_of "$2")" --seconds "$3"; }

echo "amp_chain_scaling: $kind x n, stereo 44.1 kHz, blocks of 256, ${seconds} s"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for engine in 32-bit 64-bit; do
  quality=""
  [ "$engine" = 64-bit ] && quality=--quality
  for round in 1 2 3 4 5; do
    for n in $lengths; do
      cpu_of "$quality" "$n" >> "$work/cpu.$n"
    done
  done
  printf '%-7s %5s %16s %10s %10s %18s\n' engine n "us/module/sample" "ratio" "RSS KiB" "instr/module/frame"
  single=""
  for n in $lengths; do
    us=$(median < "$work/cpu.$n")
    per=$(awk -v u="$us" -v n="$n" 'BEGIN { printf "%.4f", u / n }')
    [ -n "$single" ] || single=$per
    ratio=$(awk -v p="$per" -v s="$single" 'BEGIN { printf "%.3f", p / s }')
    instr=-
    if command -v valgrind > /dev/null 2>&1 && [ "$n" -le "$callgrind_max" ]; then
      a=$(chain_instructions "$quality" "$n" 0.2)
      b=$(chain_instructions "$quality" "$n" 0.6)
      instr=$(( (b - a) / (17640 * n) ))
    fi
    printf '%-7s %5s %16s %10s %10s %18s\n' "$engine" "$n" "$per" "$ratio" "$(cat "$work/rss.$n")" "$instr"
  done
  rm -f "$work"/cpu.*
done
