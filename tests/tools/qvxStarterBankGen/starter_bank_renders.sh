#!/bin/sh
# starter_bank_renders.sh BENCH BANK: every program of the bank file BANK,
# read with the bank format's own layout (a 1032-byte header of version 2,
# then records of index, 512-byte UTF-32BE name, size and program chunk),
# rendered through chain_bench --program in both engines: a plucked string
# at -6 dBFS, 48 kHz, blocks of 256. sox reads every file back with the
# input's rate, channels and length, without a word of complaint, finite,
# audible and with its peak below full scale.
set -eu
bench=$(realpath "$1")
bank=$(realpath "$2")
data=$(realpath "$(dirname "$bench")/../share/CorvaneTrion")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
ln -s "$data/impulses" "$work/data/impulses"
ln -s "$data/reverbs" "$work/data/reverbs"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

word() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
size=$(wc -c < "$bank")
[ "$(word "$bank" 0)" = 2 ] || { echo "$bank is no bank of format 2" >&2; exit 1; }

sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/in.wav" synth 1 pluck 110 gain -6
at=1032
programs=0
while [ "$at" -lt "$size" ]; do
  index=$(word "$bank" "$at")
  n=$(word "$bank" $((at + 516)))
  name=$(tail -c +$((at + 5)) "$bank" | head -c 512 | iconv -f UTF-32BE -t UTF-8 | tr -d '\000')
  tail -c +$((at + 521)) "$bank" | head -c "$n" > "$work/program"
  [ "$(wc -c < "$work/program")" = "$n" ] || { echo "program $index \"$name\" is cut short" >&2; exit 1; }
  for quality in "" --quality; do
    out="$work/out.wav"
    "$bench" $quality --program "$work/program" --block 256 --in "$work/in.wav" --out "$out" > "$work/log" \
      2> "$work/said" || { echo "program $index \"$name\" $quality: chain_bench failed" >&2; exit 1; }
    # A message (an impulse that is not found, say) goes to standard error without a GUI.
    [ ! -s "$work/said" ] || { echo "program $index \"$name\" $quality: $(cat "$work/said")" >&2; exit 1; }
    [ "$(soxi -r "$out")" = 48000 ]
    [ "$(soxi -c "$out")" = 1 ]
    [ "$(soxi -s "$out")" = "$(soxi -s "$work/in.wav")" ]
    said=$(sox "$out" -n 2>&1 || true)
    [ -z "$said" ] || { echo "program $index \"$name\" $quality: sox says $said" >&2; exit 1; }
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    low=$(sox "$out" -n stat 2>&1 | awk '/Minimum amplitude/ {print $3}')
    rms=$(sox "$out" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    echo "program $index \"$name\" $quality: peak $peak, $low, rms $rms"
    # A NaN or infinite sample makes sox print nan or inf here.
    awk -v p="$peak" -v l="$low" -v r="$rms" \
      'BEGIN { exit !(p ~ /^[0-9.e+-]+$/ && l ~ /^[0-9.e+-]+$/ && r ~ /^[0-9.e+-]+$/ && r + 0 > 1e-4 &&
                      p + 0 < 1 && -l < 1) }' ||
      { echo "program $index \"$name\" $quality: peak $peak / $low, rms $rms" >&2; exit 1; }
  done
  programs=$((programs + 1))
  at=$((at + 520 + n))
done
[ "$programs" -ge 16 ] || { echo "only $programs programs" >&2; exit 1; }
echo "$programs programs render"
