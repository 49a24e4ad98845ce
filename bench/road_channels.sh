#!/bin/sh
# The 64-bit engine's road on an empty chain (up four times, the chain rate,
# down again), one channel against two, on the bench's guitar at 44.1 kHz in
# blocks of 256: instructions per host frame under callgrind (a 3 s run less
# a 1 s one), counted inside the engine's block call alone and over the whole
# process (which adds the bench's own signal and copies, the same for both),
# and the CPU time of the timed passes of long runs taken in turn, as the
# median of REPEATS (5 unless the environment says otherwise).
#
#   [REPEATS=n] bench/road_channels.sh [build/bin/chain_bench]
set -eu
bench="${1:-build/bin/chain_bench}"
repeats="${REPEATS:-5}"
[ -x "$bench" ] || { echo "road_channels: no chain_bench at $bench" >&2; exit 2; }
command -v valgrind > /dev/null 2>&1 || { echo "road_channels: valgrind is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
me=road_channels
. "$(dirname "$0")/counting.sh"
frames=88200   # the 2 s between the two callgrind runs
block_call='qvxcGenericNative<double,?1>::processHostBlock(*'   # ? for the blank

# Instructions per host frame with $1 channels; $callgrind_options as set.
per_frame() {
  long=$(instructions_of "$bench" --quality --channels "$1" --seconds 3)
  short=$(instructions_of "$bench" --quality --channels "$1" --seconds 1)
  awk -v a="$long" -v b="$short" -v n="$frames" 'BEGIN { printf "%.1f\n", (a - b) / n }'
}
cpu() {
  "$bench" --quality --channels "$1" --seconds 300 | awk '/^whole chain CPU:/ { print $4 }'
}

callgrind_options=--toggle-collect=$block_call
mono_call=$(per_frame 1)
stereo_call=$(per_frame 2)
callgrind_options=
mono_all=$(per_frame 1)
stereo_all=$(per_frame 2)

: > "$work/ratios"
i=0
while [ "$i" -lt "$repeats" ]; do
  m=$(cpu 1)
  s=$(cpu 2)
  awk -v m="$m" -v s="$s" 'BEGIN { if (s > 0) printf "%.4f\n", m / s }' >> "$work/ratios"
  i=$((i + 1))
done
ratio=$(median < "$work/ratios")

echo "road_channels: instructions per host frame (callgrind, 3 s less 1 s); CPU of 300 s runs in turn, median of $repeats; load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v mc="$mono_call" -v sc="$stereo_call" -v ma="$mono_all" -v sa="$stereo_all" -v r="$ratio" 'BEGIN {
  printf "engine block call: mono %.1f, stereo %.1f, mono / stereo %.3f\n", mc, sc, mc / sc
  printf "whole process:     mono %.1f, stereo %.1f, mono / stereo %.3f\n", ma, sa, ma / sa
  printf "CPU time, mono / stereo: %.3f\n", r
}'
