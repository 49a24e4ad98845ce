#!/bin/sh
# engine_agreement.sh [--same-rate] BENCH DIR [KIND ...]: how far the two
# engines' small-signal responses lie apart, kind by kind. Each kind (every kind
# BENCH can create when none is named) renders sine tones at -70 dBFS, 44100 Hz,
# in both engines; the 64-bit engine's own curve (its resampling, measured on an
# empty chain) is taken out. One line per kind: the 1 kHz level of the 32-bit
# engine against the 64-bit one, then at 4, 8, 10 and 12 kHz the same
# difference relative to 1 kHz, all in dB; "<<" marks a kind more than 1 dB
# apart up to 10 kHz. The data folder is the one BENCH finds (its speaker
# models and impulses).
#
# --same-rate plays the 32-bit engine at 176400 Hz, the rate the 64-bit
# engine's chain runs at behind its resampler, so the two run every circuit at
# one rate: what is left is the engines' own doing, not the circuits'
# dependence on the rate. "<<" then marks 0.5 dB at any tone, and the script
# exits 1 when a kind is marked.
set -eu

same_rate=false
if [ "${1:-}" = --same-rate ]; then
  same_rate=true
  shift
fi
bench="$1"
dir="$2"
shift 2
frequencies="1000 4000 8000 10000 12000"
fast_rate=44100
$same_rate && fast_rate=176400
mkdir -p "$dir"
for f in $frequencies; do
  sox -n -r 44100 -c 1 -e floating-point -b 32 "$dir/in$f.wav" synth 1 sine "$f" gain -70
  sox -n -r "$fast_rate" -c 1 -e floating-point -b 32 "$dir/fast$f.wav" synth 1 sine "$f" gain -70
done

# levels KIND: "f32 f64" RMS levels in dB per frequency, after the first half
# second (the engines' start is behind them by then)
levels() {
  kind="$1"
  chain=""
  [ "$kind" = empty ] || chain="--chain $kind"
  for f in $frequencies; do
    for quality in "" --quality; do
      out="$dir/$kind.$f${quality:+.quality}.wav"
      in="$dir/in$f.wav"
      [ -n "$quality" ] || in="$dir/fast$f.wav"
      # shellcheck disable=SC2086
      "$bench" $quality $chain --in "$in" --out "$out" > /dev/null
      printf '%s ' "$(sox "$out" -n trim 0.5 stats 2>&1 | awk '/RMS lev dB/ { print $4 }')"
    done
  done
  echo
}

empty="$(levels empty)"
if [ $# -eq 0 ]; then
  set -- $("$bench" --help | sed -n '/can create:/,$p' | tail -n +2 | tr ' ' '\n' |
           grep -v -e '^$' -e '^utl_splitter' -e '^vsthost$')
fi
for kind in "$@"; do
  echo "$kind $(levels "$kind") $empty"
done | awk -v same_rate="$same_rate" '
  BEGIN { bound = same_rate == "true" ? 0.5 : 1; last = same_rate == "true" ? 4 : 3 }
  {
    n = (NF - 1) / 4                      # frequencies
    for (i = 0; i < n; i++) {
      d[i] = $(2 + 2 * i) - $(3 + 2 * i) + ($(3 + 2 * n + 2 * i) - $(2 + 2 * n + 2 * i))
    }
    printf "%-22s 1k %6.2f", $1, d[0]
    flag = d[0] > bound || d[0] < -bound
    split("4k 8k 10k 12k", name, " ")
    for (i = 1; i < n; i++) {
      printf "  %s %6.2f", name[i], d[i] - d[0]
      if (i <= last && (d[i] - d[0] > bound || d[i] - d[0] < -bound))
        flag = 1
    }
    print flag ? "  <<" : ""
    marked += flag
  }
  END { exit same_rate == "true" && marked > 0 }'
