#!/bin/sh
# chain_bench in both engines, on an empty chain and on a splitter chain:
# timing on the generated signal, and WAVE files rendered from sox-made input
# that sox reads back as 32-bit float of the input's rate, channels and length.
set -eu
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A data folder of the test's own, so nothing is written beside the build.
mkdir "$work/data"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

sox -n -r 48000 -c 2 -b 16 "$work/stereo.wav" synth 0.5 sine 440 sine 660 gain -6
sox -n -r 44100 -c 1 -e floating-point -b 32 "$work/mono.wav" synth 0.3 pluck 110 gain -3

for quality in "" --quality; do
  for chain in "" "utl_splitter_a,utl_splitter_b,utl_splitter_merge"; do
    "$bench" $quality --chain "$chain" --seconds 0.5 --block 128 | grep -q "real-time factor"
    for input in stereo mono; do
      out="$work/out.wav"
      "$bench" $quality --chain "$chain" --in "$work/$input.wav" --out "$out" > "$work/log"
      grep -q "real-time factor" "$work/log"
      [ "$(soxi -e "$out")" = "Floating Point PCM" ]
      [ "$(soxi -b "$out")" = 32 ]
      [ "$(soxi -r "$out")" = "$(soxi -r "$work/$input.wav")" ]
      [ "$(soxi -c "$out")" = "$(soxi -c "$work/$input.wav")" ]
      [ "$(soxi -s "$out")" = "$(soxi -s "$work/$input.wav")" ]
      # Sound came through: the rendered peak lies near the input's.
      in_peak=$(sox "$work/$input.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
      out_peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
      awk -v a="$in_peak" -v b="$out_peak" 'BEGIN { exit !(b > 0.5 * a && b < 1.5 * a) }'
      rm -f "$out"
    done
  done
done
# An unknown kind is refused by name.
if "$bench" --chain no_such_kind --seconds 0.1 2> "$work/err"; then exit 1; fi
grep -q "no_such_kind" "$work/err"
# Nonsense arguments give the usage.
if "$bench" --block 0 2> /dev/null; then exit 1; fi
echo "chain_bench: all runs good"
