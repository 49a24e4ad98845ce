#!/bin/sh
# Every modulation kind through chain_bench in both engines: a 48 kHz WAVE
# rendered in blocks of 256 that sox reads back with the input's rate, channels
# and length, holding finite, non-silent samples. The octave divider starts a
# full-scale note without a level offset in either engine.
set -eu
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/in.wav" synth 0.5 pluck 110 gain -6
for kind in chorus flanger wah vibrato fx_tremolo fx_03 delay delay2 fx_octapus; do
  for quality in "" --quality; do
    out="$work/out.wav"
    "$bench" $quality --chain "$kind" --block 256 --in "$work/in.wav" --out "$out" > "$work/log"
    grep -q "real-time factor" "$work/log"
    [ "$(soxi -r "$out")" = 48000 ]
    [ "$(soxi -c "$out")" = 1 ]
    [ "$(soxi -s "$out")" = "$(soxi -s "$work/in.wav")" ]
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    rms=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    # A NaN or infinite sample makes sox print nan or inf here.
    awk -v p="$peak" -v r="$rms" 'BEGIN { exit !(p ~ /^[0-9.e+-]+$/ && r ~ /^[0-9.e+-]+$/ && p + 0 > 1e-4) }' ||
      { echo "$kind $quality: peak $peak rms $rms" >&2; exit 1; }
    rm -f "$out"
  done
done

# The engine runs its chain on near silence before the input. The octave path
# alone, over five periods of its 55 Hz square from 20 ms into the note.
sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/note.wav" synth 0.5 pluck 110 gain -n -0.1
for quality in "" --quality; do
  "$bench" $quality --chain fx_octapus --set 0:40=-3.4028235e38 --in "$work/note.wav" --out "$work/out.wav" > /dev/null
  dc=$(sox "$work/out.wav" -n trim 0.02 0.0909 stats 2>&1 | awk '/DC offset/ {print $3}')
  awk -v d="$dc" 'BEGIN { exit !(d ~ /^[0-9.e+-]+$/ && d < 0.02 && d > -0.02) }' ||
    { echo "fx_octapus $quality: DC $dc at the note's start" >&2; exit 1; }
done
