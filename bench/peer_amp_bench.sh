#!/bin/sh
# Every complete amplifier kind beside a Linux peer, Guitarix's LV2 amp
# gx_redeye#chump (run by lv2file), on the same sustained plucks: 60 s, mono,
# 48 kHz. Each kind and the peer run alternately, three times (or runs
# times), and the median CPU seconds (user + system, whole process, file
# reading and writing included on both sides) of each are compared: ratio =
# peer / ours, above 1 when ours costs less. On a shared machine a single
# run's CPU time moves by 10 to 30 %; more runs steady the medians. The peer
# does the same work in every pair, so a last table holds each kind to the
# median of all the peer's runs as well: the paired ratio follows a load that
# drifts between kinds, the pooled one is steadier on a quiet machine.
#
#   bench/peer_amp_bench.sh [--instructions] [build/bin/chain_bench] [seconds] [runs]
#
# --instructions counts instead, under callgrind, the instructions each side
# executes per sample: the difference between a 3 s and a 1 s run, over the
# 2 s between them, so start-up and file set-up fall out. The count repeats
# on a busy machine where CPU time does not; ratio = peer / ours as before.
#
# Without lv2file or the plug-in (Debian: lv2file, guitarix-lv2) it says so
# and exits 0: nothing here is needed to build or test.
set -eu
instructions=false
if [ "${1:-}" = --instructions ]; then
  instructions=true
  shift
fi
bench="${1:-build/bin/chain_bench}"
seconds="${2:-60}"
runs="${3:-3}"
peer="http://guitarix.sourceforge.net/plugins/gx_redeye#chump"

if ! command -v lv2file > /dev/null 2>&1; then
  echo "peer_amp_bench: lv2file is missing (Debian package lv2file); skipped"
  exit 0
fi
if ! lv2file -l 2> /dev/null | grep -q "$peer\$"; then
  echo "peer_amp_bench: $peer is missing (Debian package guitarix-lv2); skipped"
  exit 0
fi
[ -x "$bench" ] || { echo "peer_amp_bench: no chain_bench at $bench" >&2; exit 2; }
case "$runs" in '' | *[!0-9]* | 0) echo "peer_amp_bench: runs must be a positive number" >&2; exit 2 ;; esac
command -v sox > /dev/null 2>&1 || { echo "peer_amp_bench: sox is missing" >&2; exit 2; }
if $instructions && ! command -v valgrind > /dev/null 2>&1; then
  echo "peer_amp_bench: valgrind is missing (Debian package valgrind)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
me=peer_amp_bench
. "$(dirname "$0")/shipped_data.sh"
. "$(dirname "$0")/counting.sh"
use_shipped_data "$work"

# Sustained plucks: a 2 s note of each open string, over and over.
notes=""
for n in E2 A2 D3 G3 B3 E4; do
  sox -n -r 48000 -c 1 -b 16 "$work/$n.wav" synth 2 pluck "$n" gain -6
  notes="$notes $work/$n.wav"
done
# shellcheck disable=SC2086
sox $notes "$work/round.wav"
sox "$work/round.wav" "$work/in.wav" repeat $(( (seconds + 11) / 12 - 1 )) trim 0 "$seconds"

# CPU seconds of one command, its output discarded.
cpu() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" > /dev/null 2>&1 || { echo "peer_amp_bench: failed: $*" >&2; exit 2; }
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}
peer_run() { cpu lv2file -i "$work/in.wav" -o "$work/peer.wav" --ignore-clipping "$peer"; }
# $2 is empty or --quality: left unquoted, so an empty one passes no argument
# shellcheck disable=SC2086
ours_run() { cpu "$bench" $2 --chain "$1" --in "$work/in.wav" --out "$work/ours.wav"; }

sox "$work/in.wav" "$work/in1.wav" trim 0 1
sox "$work/in.wav" "$work/in3.wav" trim 0 3
# Instructions per sample: 3 s against 1 s of the same input.
# shellcheck disable=SC2086
ours_count() {
  a=$(instructions_of "$bench" $2 --chain "$1" --in "$work/in1.wav" --out "$work/ours.wav")
  b=$(instructions_of "$bench" $2 --chain "$1" --in "$work/in3.wav" --out "$work/ours.wav")
  echo $(( (b - a) / 96000 ))
}
peer_count() {
  a=$(instructions_of lv2file -i "$work/in1.wav" -o "$work/peer.wav" --ignore-clipping "$peer")
  b=$(instructions_of lv2file -i "$work/in3.wav" -o "$work/peer.wav" --ignore-clipping "$peer")
  echo $(( (b - a) / 96000 ))
}

kinds=$("$bench" --help | sed -n '/can create:/,$p' | tail -n +2 | tr ' ' '\n' | grep '^amp_' || true)
[ -n "$kinds" ] || { echo "peer_amp_bench: chain_bench lists no complete amplifier" >&2; exit 2; }

if $instructions; then
  echo "peer_amp_bench: mono 48 kHz sustained plucks; instructions per sample (callgrind, 3 s less 1 s); ratio = peer / ours"
  p=$(peer_count)
  printf '%-22s %9s %9s %9s %9s %9s\n' kind "float" "64-bit" peer "ratio f" "ratio 64"
  for kind in $kinds; do
    f=$(ours_count "$kind" "")
    d=$(ours_count "$kind" --quality)
    awk -v k="$kind" -v f="$f" -v d="$d" -v p="$p" \
      'BEGIN { printf "%-22s %9d %9d %9d %9.2f %9.2f\n", k, f, d, p, (f > 0 ? p / f : 0), (d > 0 ? p / d : 0) }'
  done
  exit 0
fi

echo "peer_amp_bench: $seconds s mono 48 kHz sustained plucks; CPU s, median of $runs paired runs; ratio = peer / ours"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %9s %9s %9s %9s %9s\n' kind "float" "64-bit" peer "ratio f" "ratio 64"
for kind in $kinds; do
  : > "$work/f"; : > "$work/d"; : > "$work/p"
  i=0
  while [ "$i" -lt "$runs" ]; do
    ours_run "$kind" "" >> "$work/f"; ours_run "$kind" --quality >> "$work/d"; peer_run >> "$work/p"
    i=$((i + 1))
  done
  f=$(median < "$work/f"); d=$(median < "$work/d"); p=$(median < "$work/p")
  cat "$work/p" >> "$work/peer_all"
  echo "$kind $f $d" >> "$work/ours"
  awk -v k="$kind" -v f="$f" -v d="$d" -v p="$p" \
    'BEGIN { printf "%-22s %9.3f %9.3f %9.3f %9.2f %9.2f\n", k, f, d, p, (f > 0 ? p / f : 0), (d > 0 ? p / d : 0) }'
done

pooled=$(median < "$work/peer_all")
echo "peer, all $(wc -l < "$work/peer_all") runs: median $pooled s; ratio = that / ours"
printf '%-22s %9s %9s\n' kind "ratio f" "ratio 64"
awk -v p="$pooled" '{ printf "%-22s %9.2f %9.2f\n", $1, ($2 > 0 ? p / $2 : 0), ($3 > 0 ? p / $3 : 0) }' "$work/ours"
