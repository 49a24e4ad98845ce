#!/bin/sh
# Every complete amplifier kind beside a Linux peer, Guitarix's LV2 amp
# gx_redeye#chump (run by lv2file), on the same sustained plucks: 60 s, mono,
# 48 kHz. Each kind and the peer run alternately, three times, and the median
# CPU seconds (user + system, whole process, file reading and writing
# included on both sides) of each are compared: ratio = peer / ours, above 1
# when ours costs less.
#
#   bench/peer_amp_bench.sh [build/bin/chain_bench] [seconds]
#
# Without lv2file or the plug-in (Debian: lv2file, guitarix-lv2) it says so
# and exits 0: nothing here is needed to build or test.
set -eu
bench="${1:-build/bin/chain_bench}"
seconds="${2:-60}"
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
command -v sox > /dev/null 2>&1 || { echo "peer_amp_bench: sox is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
median3() { printf '%s\n%s\n%s\n' "$1" "$2" "$3" | sort -g | sed -n 2p; }
peer_run() { cpu lv2file -i "$work/in.wav" -o "$work/peer.wav" --ignore-clipping "$peer"; }
ours_run() { cpu "$bench" $2 --chain "$1" --in "$work/in.wav" --out "$work/ours.wav"; }

kinds=$("$bench" --help | sed -n '/can create:/,$p' | tail -n +2 | tr ' ' '\n' | grep '^amp_' || true)
[ -n "$kinds" ] || { echo "peer_amp_bench: chain_bench lists no complete amplifier" >&2; exit 2; }

echo "peer_amp_bench: $seconds s mono 48 kHz sustained plucks; CPU s, median of 3 paired runs; ratio = peer / ours"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %9s %9s %9s %9s %9s\n' kind "float" "64-bit" peer "ratio f" "ratio 64"
for kind in $kinds; do
  f1=$(ours_run "$kind" ""); d1=$(ours_run "$kind" --quality); p1=$(peer_run)
  f2=$(ours_run "$kind" ""); d2=$(ours_run "$kind" --quality); p2=$(peer_run)
  f3=$(ours_run "$kind" ""); d3=$(ours_run "$kind" --quality); p3=$(peer_run)
  f=$(median3 "$f1" "$f2" "$f3"); d=$(median3 "$d1" "$d2" "$d3"); p=$(median3 "$p1" "$p2" "$p3")
  awk -v k="$kind" -v f="$f" -v d="$d" -v p="$p" \
    'BEGIN { printf "%-22s %9.3f %9.3f %9.3f %9.2f %9.2f\n", k, f, d, p, (f > 0 ? p / f : 0), (d > 0 ? p / d : 0) }'
done
