#!/bin/sh
# Every studio-effect kind through chain_bench in both engines: a 48 kHz WAVE
# rendered in blocks of 256 that sox reads back with the input's rate, channels
# and length, holding finite, non-silent samples.
set -eu
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
# the convolution reverb reads its default impulse from there
cp -R "$(dirname "$0")/../../../../data/reverbs" "$work/data/"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/in.wav" synth 0.5 pluck 110 gain -6
for kind in fx_01 fx_gr8 eq8 stereo_delay reverb_2 fx_02 fx_volume reverb_3; do
  for quality in "" --quality; do
    out="$work/out.wav"
    "$bench" $quality --chain "$kind" --block 256 --in "$work/in.wav" --out "$out" > "$work/log"
    grep -q "real-time factor" "$work/log"
    [ "$(soxi -r "$out")" = 48000 ]
    [ "$(soxi -c "$out")" -ge 1 ]
    [ "$(soxi -s "$out")" = "$(soxi -s "$work/in.wav")" ]
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    rms=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    # A NaN or infinite sample makes sox print nan or inf here.
    awk -v p="$peak" -v r="$rms" 'BEGIN { exit !(p ~ /^[0-9.e+-]+$/ && r ~ /^[0-9.e+-]+$/ && p + 0 > 1e-4) }' ||
      { echo "$kind $quality: peak $peak rms $rms" >&2; exit 1; }
    rm -f "$out"
  done
done
