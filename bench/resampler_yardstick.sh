#!/bin/sh
# The 64-bit engine's road on an empty chain (up four times, the chain rate,
# down again) beside a yardstick anyone can repeat: sox's rate effect taking
# the same 20 s of stereo 48 kHz up to 192 kHz and down again. Both as
# real-time factors of CPU time, medians of REPEATS runs (5 unless the
# environment says otherwise) taken in turn, so that both see the same load,
# and their ratio, which travels between machines better than either figure.
#
#   [REPEATS=n] bench/resampler_yardstick.sh [build/bin/chain_bench]
set -eu
bench="${1:-build/bin/chain_bench}"
repeats="${REPEATS:-5}"
[ -x "$bench" ] || { echo "resampler_yardstick: no chain_bench at $bench" >&2; exit 2; }
command -v sox > /dev/null 2>&1 || { echo "resampler_yardstick: sox is missing" >&2; exit 2; }
command -v bash > /dev/null 2>&1 || { echo "resampler_yardstick: bash is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
me=resampler_yardstick
. "$(dirname "$0")/counting.sh"
seconds=20
sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth "$seconds" pluck 82 pluck 110 gain -6 tremolo 2

ours() {
  "$bench" --quality --in "$work/in.wav" --out "$work/out.wav" |
    awk '/^whole chain CPU:/ { print $4 }'
}
# sox's CPU seconds, to the millisecond (bash's time reads them so finely).
yardstick() {
  bash -c 'TIMEFORMAT="%3U %3S"; time "$@" 2> /dev/null' yardstick \
    sox "$work/in.wav" -e floating-point -b 32 "$work/sox.wav" rate 192000 rate 48000 2>&1 |
    awk '{ printf "%.3f\n", $1 + $2 }'
}

: > "$work/ours"
: > "$work/sox"
i=0
while [ "$i" -lt "$repeats" ]; do
  ours >> "$work/ours"
  yardstick >> "$work/sox"
  i=$((i + 1))
done
o=$(median < "$work/ours"); s=$(median < "$work/sox")
echo "resampler_yardstick: $seconds s stereo 48 kHz, CPU seconds, median of $repeats; load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v o="$o" -v s="$s" -v n="$seconds" 'BEGIN {
  printf "64-bit engine, empty chain: %.4f s, real-time factor %.1f\n", o, (o > 0 ? n / o : 0)
  printf "sox rate 192k then 48k:     %.4f s, real-time factor %.1f\n", s, (s > 0 ? n / s : 0)
  printf "ours / sox (real-time factors): %.2f\n", (o > 0 && s > 0 ? s / o : 0)
}'
