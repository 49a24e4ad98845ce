#!/bin/sh
# power_stage_renders.sh render BENCH DIR: every kind that runs the long-tailed
# pair and push-pull power stage, in the switch settings that choose its other
# paths, through chain_bench in both engines: a pluck, a 0 dBFS sine and a
# stereo pair of them, one 32-bit float WAVE per case in DIR.
# power_stage_renders.sh compare DIR_A DIR_B: cmp every render of DIR_A with
# its namesake in DIR_B, one line per case; fails when any differs or is
# missing. Render with the binary before a change and after it, then compare:
# a refactoring of the stage must leave every sample as it was.
set -eu

cases() {
  cat <<'EOF'
pre_tolvikHexan
pre_tolvikHexan 0:180=1
pre_tolvikHexan 0:180=1 0:181=1 0:182=1
pre_tolvikHexan 0:4=0
amp_tolvikHexan
amp_tolvikHexan 0:180=1 0:182=1
amp_tolvikHexan 0:247=10 0:261=10
pre_tolvikJorx
pre_tolvikJorx 0:182=1
pre_tolvikJorx 0:181=1
pre_tolvikJorx 0:181=1 0:183=0
pre_tolvikJorx 0:247=10 0:261=10
amp_tolvikJorx
amp_tolvikJorx 0:182=1
amp_tolvikJorx 0:181=1
amp_tolvikHexanplus
amp_tolvikHexanplus 0:180=1
amp_tolvikHexanplus 0:180=1 0:181=1 0:182=1
amp_tolvikHexanplus 0:247=10 0:261=10
amp_tolvikTierce
amp_tolvikTierce 0:182=1
amp_tolvikTierce 0:180=1
amp_07 0:180=1
amp_07 0:181=1
amp_07
amp_07 0:183=1
amp_07 0:198=1
power_tolvikHexan
power_tolvikHexan 0:247=10 0:261=10
power_03
power_03 0:247=10
power_04
power_05
power_05 0:247=10
power_06
power_06 0:247=10
amp_03
amp_05
amp_06
amp_08
amp_09
amp_10
EOF
}

# A case's file name: the kind and its settings, e.g. amp_07_181-1.
name() {
  echo "$*" | sed 's/ 0:/_/g; s/=/-/g'
}

render() {
  bench="$1"
  dir="$2"
  mkdir -p "$dir/data"
  printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$dir/data" > "$dir/registry.ini"
  export QVX_REGISTRY="$dir/registry.ini"
  sox -n -r 48000 -c 1 -e floating-point -b 32 "$dir/pluck.wav" synth 1.5 pluck 110 gain -6 pad 0 0.5
  sox -n -r 48000 -c 1 -e floating-point -b 32 "$dir/sine.wav" synth 1 sine 220
  sox -M "$dir/pluck.wav" "$dir/sine.wav" -e floating-point -b 32 "$dir/stereo.wav" trim 0 1
  cases | while read -r kind settings; do
    sets=""
    for s in $settings; do sets="$sets --set $s"; done
    for input in pluck sine stereo; do
      for quality in "" --quality; do
        out="$dir/$(name "$kind" $settings).$input${quality:+.quality}.wav"
        # shellcheck disable=SC2086
        echo "$bench $quality --chain $kind $sets --in $dir/$input.wav --out $out"
      done
    done
  done | xargs -P "${JOBS:-5}" -I{} sh -c '{} > /dev/null'
}

compare() {
  a="$1"
  b="$2"
  failed=0
  for f in "$a"/*.*.wav; do
    case "$f" in "$a"/pluck.wav | "$a"/sine.wav | "$a"/stereo.wav) continue ;; esac
    g="$b/$(basename "$f")"
    if cmp -s "$f" "$g"; then
      echo "same $(basename "$f")"
    else
      echo "DIFFERS $(basename "$f")"
      failed=1
    fi
  done
  return $failed
}

case "${1:-}" in
render) render "$2" "$3" ;;
compare) compare "$2" "$3" ;;
*) echo "usage: $0 render BENCH DIR | compare DIR_A DIR_B" >&2; exit 2 ;;
esac
