#!/bin/sh
# Both cabinet kinds through chain_bench in both engines: the convolver once
# with each shipped impulse (put in the default's place), speaker_01 once. A
# 48 kHz WAVE rendered in blocks of 256 that sox reads back with the input's
# rate, channels and length, holding finite samples at a sane level.
set -eu
bench="$1"
data="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
cp -r "$data/speakers" "$data/impulses" "$work/data/"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/in.wav" synth 0.5 pluck 110 gain -6

render() {
  for quality in "" --quality; do
    out="$work/out.wav"
    "$bench" $quality --chain "$1" --block 256 --in "$work/in.wav" --out "$out" > "$work/log"
    grep -q "real-time factor" "$work/log"
    [ "$(soxi -r "$out" 2>/dev/null)" = 48000 ]
    [ "$(soxi -c "$out" 2>/dev/null)" = 1 ]
    [ "$(soxi -s "$out" 2>/dev/null)" = "$(soxi -s "$work/in.wav")" ]
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    rms=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    # A NaN or infinite sample makes sox print nan or inf here.
    awk -v p="$peak" -v r="$rms" 'BEGIN { exit !(p ~ /^[0-9.e+-]+$/ && r ~ /^[0-9.e+-]+$/ && p + 0 > 1e-3 && p + 0 < 8) }' ||
      { echo "$1 $2 $quality: peak $peak rms $rms" >&2; exit 1; }
    rm -f "$out"
  done
}

cp "$work/data/impulses/Default 4x12.ewav" "$work/default.ewav"
find "$data/impulses" -name '*.ewav' | while read -r impulse; do
  cp "$impulse" "$work/data/impulses/Default 4x12.ewav"
  render convolver "$impulse"
done
cp "$work/default.ewav" "$work/data/impulses/Default 4x12.ewav"
render speaker_01 default
