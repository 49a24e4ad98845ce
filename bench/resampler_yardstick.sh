#!/bin/sh
# The 64-bit engine's road on an empty chain (up four times, the chain rate,
# down again) beside a yardstick anyone can repeat: sox's rate effect taking
# the same 20 s of stereo 48 kHz up to 192 kHz and down again. Both as
# real-time factors of CPU time, medians of three runs taken in turn, and
# their ratio, which travels between machines better than either figure.
#
#   bench/resampler_yardstick.sh [build/bin/chain_bench]
set -eu
bench="${1:-build/bin/chain_bench}"
[ -x "$bench" ] || { echo "resampler_yardstick: no chain_bench at $bench" >&2; exit 2; }
command -v sox > /dev/null 2>&1 || { echo "resampler_yardstick: sox is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=20
sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth "$seconds" pluck 82 pluck 110 gain -6 tremolo 2

ours() {
  "$bench" --quality --in "$work/in.wav" --out "$work/out.wav" |
    awk '/^whole chain CPU:/ { print $4 }'
}
yardstick() {
  /usr/bin/time -f "%U %S" -o "$work/time" sox "$work/in.wav" -e floating-point -b 32 "$work/sox.wav" \
    rate 192000 rate 48000 2> /dev/null
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}
median3() { printf '%s\n%s\n%s\n' "$1" "$2" "$3" | sort -g | sed -n 2p; }

o1=$(ours); s1=$(yardstick); o2=$(ours); s2=$(yardstick); o3=$(ours); s3=$(yardstick)
o=$(median3 "$o1" "$o2" "$o3"); s=$(median3 "$s1" "$s2" "$s3")
echo "resampler_yardstick: $seconds s stereo 48 kHz, CPU seconds, median of 3; load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v o="$o" -v s="$s" -v n="$seconds" 'BEGIN {
  printf "64-bit engine, empty chain: %.4f s, real-time factor %.1f\n", o, (o > 0 ? n / o : 0)
  printf "sox rate 192k then 48k:     %.4f s, real-time factor %.1f\n", s, (s > 0 ? n / s : 0)
  printf "ours / sox (real-time factors): %.2f\n", (o > 0 && s > 0 ? s / o : 0)
}'
