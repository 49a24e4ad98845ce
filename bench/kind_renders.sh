#!/bin/sh
# kind_renders.sh render BENCH DIR: every kind chain_bench can create, alone,
# in both engines, on a pluck and on a stereo pair of pluck and 0 dBFS sine:
# one 32-bit float WAVE per case in DIR.
# kind_renders.sh compare DIR_A DIR_B: for every render of DIR_A, the RMS of
# its difference from its namesake in DIR_B over the RMS of the DIR_A one
# (sox stat), one line per case, "same" when the files are equal byte for
# byte. Render with the binary before a change and after it, then compare.
set -eu
. "$(dirname "$0")/shipped_data.sh"

render() {
  bench="$1"
  dir="$2"
  use_shipped_data "$dir"
  sox -n -r 48000 -c 1 -e floating-point -b 32 "$dir/pluck.wav" synth 0.8 pluck 110 gain -6 pad 0 0.2
  sox -n -r 48000 -c 1 -e floating-point -b 32 "$dir/sine.wav" synth 1 sine 220
  sox -M "$dir/pluck.wav" "$dir/sine.wav" -e floating-point -b 32 "$dir/stereo.wav"
  "$bench" --help | sed -n '/can create:/,$p' | tail -n +2 | tr ' ' '\n' | grep -v '^$' | grep -v '^utl_splitter' |
    while read -r kind; do
      for input in pluck stereo; do
        for quality in "" --quality; do
          echo "$bench $quality --chain $kind --in $dir/$input.wav --out $dir/$kind.$input${quality:+.quality}.wav"
        done
      done
    done | xargs -P "${JOBS:-5}" -I{} sh -c '{} > /dev/null'
}

rms() {
  sox "$@" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}

compare() {
  a="$1"
  b="$2"
  for f in "$a"/*.*.wav; do
    g="$b/$(basename "$f")"
    if [ ! -f "$g" ]; then
      echo "MISSING $(basename "$f")"
    elif cmp -s "$f" "$g"; then
      echo "same $(basename "$f")"
    else
      d=$(rms -m -v 1 "$f" -v -1 "$g")
      s=$(rms "$f")
      awk -v n="$(basename "$f")" -v d="$d" -v s="$s" 'BEGIN { printf "%-44s %.3g\n", n, (s > 0 ? d / s : d) }'
    fi
  done
}

case "${1:-}" in
render) render "$2" "$3" ;;
compare) compare "$2" "$3" ;;
*) echo "usage: $0 render BENCH DIR | compare DIR_A DIR_B" >&2; exit 2 ;;
esac
