#!/bin/sh
# Each generic preamp by name through chain_bench, in both engines: a plucked
# string from sox rendered to a WAVE file that sox reads back, finite, neither
# silent nor clipped, of the input's rate, channels and length.
set -eu
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

sox -n -r 48000 -c 1 -b 16 "$work/in.wav" synth 1 pluck 110 gain -6
for kind in pre_01 pre_02 pre_03 pre_04 pre_05 pre_06 pre_07 pre_08; do
  for quality in "" --quality; do
    out="$work/$kind.wav"
    "$bench" $quality --chain "$kind" --block 256 --in "$work/in.wav" --out "$out" > "$work/log"
    [ "$(soxi -r "$out")" = 48000 ]
    [ "$(soxi -c "$out")" = 1 ]
    [ "$(soxi -s "$out")" = "$(soxi -s "$work/in.wav")" ]
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    rms=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    # sox prints nan or inf for non-finite samples; awk then fails the range.
    awk -v p="$peak" -v r="$rms" -v k="$kind$quality" 'BEGIN {
      ok = (p ~ /^[0-9.e+-]+$/) && (r ~ /^[0-9.e+-]+$/) && r > 1e-4 && p < 0.999
      if (!ok) print k ": peak " p ", rms " r
      exit !ok }'
  done
done
echo "generic preamps: all rendered"
