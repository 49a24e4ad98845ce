#!/bin/sh
# chain_bench_renders.sh BENCH MAXPEAK KIND...: every kind through chain_bench
# in both engines: a 48 kHz WAVE rendered in blocks of 256 that sox reads back
# with the input's rate, channels and length, holding finite, audible samples
# whose peak stays below MAXPEAK ("-": no bound above), in a file sox takes
# without a warning (beyond the clipping of samples past full scale, which
# loud kinds give as they should).
set -eu
bench="$1"
maxpeak="$2"
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
# The shipped impulses, reverbs and speaker models, so that every kind plays
# as it does in the program (chain_bench refuses a kind that misses its file).
data="$(dirname "$0")/../../data"
cp -r "$data/impulses" "$data/reverbs" "$data/speakers" "$work/data/"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/in.wav" synth 0.5 pluck 110 gain -6
for kind in "$@"; do
  for quality in "" --quality; do
    out="$work/out.wav"
    "$bench" $quality --chain "$kind" --block 256 --in "$work/in.wav" --out "$out" > "$work/log"
    grep -q "real-time factor" "$work/log"
    [ "$(soxi -r "$out")" = 48000 ]
    [ "$(soxi -c "$out")" = 1 ]
    [ "$(soxi -s "$out")" = "$(soxi -s "$work/in.wav")" ]
    said=$(sox "$out" -n 2>&1 | grep -v "input clipped" || true)
    [ -z "$said" ] || { echo "$kind $quality: sox says $said" >&2; exit 1; }
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    rms=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    # A NaN or infinite sample makes sox print nan or inf here.
    awk -v p="$peak" -v r="$rms" -v m="$maxpeak" \
      'BEGIN { exit !(p ~ /^[0-9.e+-]+$/ && r ~ /^[0-9.e+-]+$/ && p + 0 > 1e-4 && (m == "-" || p + 0 < m + 0)) }' ||
      { echo "$kind $quality: peak $peak rms $rms" >&2; exit 1; }
    rm -f "$out"
  done
done
