#!/bin/sh
# chain_bench's options in both engines: --help lists what it can create and
# exits 0; --set on a real parameter changes the render, by the gain it
# names; --program loads a chunk written here byte by byte, whose render
# matches the same setting made with --set; bad positions, ids and files are
# refused with exit 2; and sox reads every rendered file without a word on
# standard error.
set -eu
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
# The shipped impulses, reverbs and speaker models: a kind that misses its
# file is refused, as the last cases below check.
data="$(dirname "$0")/../data"
cp -r "$data/impulses" "$data/reverbs" "$data/speakers" "$work/data/"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" > "$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

fail() {
  echo "chain_bench options: $*" >&2
  exit 1
}

# sox takes the file silently, as what the bench meant to write.
quiet_sox() {
  f="$1"
  [ -z "$(sox --i "$f" 2>&1 >/dev/null)" ] || fail "sox --i $f: $(sox --i "$f" 2>&1 >/dev/null)"
  [ -z "$(sox "$f" -n 2>&1)" ] || fail "sox $f -n: $(sox "$f" -n 2>&1)"
  ! sox "$f" -n stat 2>&1 | grep -q -e WARN -e FAIL || fail "sox $f -n stat warns"
  [ "$(soxi -e "$f")" = "Floating Point PCM" ] || fail "$f is not float"
  [ "$(soxi -b "$f")" = 32 ] || fail "$f is not 32-bit"
}
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }

# Little-endian words for the program chunk.
le32() {
  v=$1
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))"
}
zeros() { head -c "$1" /dev/zero; }

# A program of one utl_levels module whose output level (id 28, the record's
# first float) is -12 dB: the 76-byte header (magic, blob type 10, 1, input
# and output level 0 dB, mono off, reserved, 1, reserved, no map entries),
# then the module entry: kind name in 32 bytes, plain and stored blob size,
# and the blob (enabled, not mono, then the 68-byte record).
{
  printf 'KZ2a'; le32 10; le32 1; zeros 12; zeros 32; le32 1; zeros 12; le32 0
  printf 'utl_levels'; zeros 22; le32 76; le32 76
  le32 2006; le32 0; printf '\000\000\100\301'; zeros 64
} > "$work/levels.prog"
[ "$(wc -c < "$work/levels.prog")" = $((76 + 40 + 76)) ] || fail "program chunk has the wrong length"

sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 0.5 pluck 110 pluck 165 gain -6
sox -n -r 48000 -c 1 -e floating-point -b 32 "$work/tone.wav" synth 0.5 sine 1000 gain -12

for quality in "" --quality; do
  q="${quality:-float}"
  # --help: exit 0, the options and the kinds this engine can create, and
  # not the registered kinds that are not built.
  "$bench" $quality --help > "$work/help" || fail "$q: --help exits $?"
  grep -q -- "--set POS:ID=VALUE" "$work/help" || fail "$q: --help names no --set"
  grep -q -- "--program FILE" "$work/help" || fail "$q: --help names no --program"
  grep -q "nothing fades in" "$work/help" || fail "$q: --help says nothing of the render's start"

  # What the help says of the start: the first 10 ms of a steady tone leave
  # at the level the tone keeps later (a start ramp would hold them at a
  # tenth of it or less).
  for kind in utl_levels eq8 ped_screamer; do
    "$bench" $quality --chain "$kind" --in "$work/tone.wav" --out "$work/start.wav" > /dev/null ||
      fail "$q: $kind does not render"
    head=$(sox "$work/start.wav" -n trim 0 0.01 stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    later=$(sox "$work/start.wav" -n trim 0.3 0.01 stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    awk -v a="$head" -v b="$later" 'BEGIN { exit !(b > 0.01 && a / b > 0.9) }' ||
      fail "$q: $kind fades in (first 10 ms peak $head, later $later)"
  done
  grep -q " utl_levels" "$work/help" || fail "$q: --help lists no utl_levels"
  for kind in $(sed -n '/can create:/,$p' "$work/help" | tail -n +2); do
    "$bench" $quality --chain "$kind" --seconds 0.05 --block 512 > /dev/null 2>&1 || fail "$q: listed kind $kind refused"
  done

  # --set on a real parameter: -12 dB of output level, a quarter of the peak.
  "$bench" $quality --chain utl_levels --in "$work/in.wav" --out "$work/default.wav" > /dev/null
  "$bench" $quality --chain utl_levels --set 0:28=-12 --in "$work/in.wav" --out "$work/set.wav" > "$work/log"
  grep -q "set: utl_levels at position 0, parameter 28 = -12" "$work/log" || fail "$q: --set not reported"
  quiet_sox "$work/default.wav"
  quiet_sox "$work/set.wav"
  awk -v a="$(peak "$work/default.wav")" -v b="$(peak "$work/set.wav")" \
    'BEGIN { r = b / a; exit !(a > 0.1 && r > 0.24 && r < 0.26) }' || fail "$q: --set 0:28=-12 did not lower the output by 12 dB"

  # --program: the chain and the setting come from the chunk; the render is
  # the --set render.
  "$bench" $quality --program "$work/levels.prog" --in "$work/in.wav" --out "$work/program.wav" > "$work/log"
  grep -q "^chain: utl_levels$" "$work/log" || fail "$q: the program's chain is not utl_levels"
  quiet_sox "$work/program.wav"
  difference=$(sox -m -v 1 "$work/program.wav" -v -1 "$work/set.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v d="$difference" 'BEGIN { exit !(d < 1e-6) }' || fail "$q: program and --set renders differ by $difference"
  # A --set after a program acts on the program's module.
  "$bench" $quality --program "$work/levels.prog" --set 0:28=0 --in "$work/in.wav" --out "$work/back.wav" > /dev/null
  difference=$(sox -m -v 1 "$work/back.wav" -v -1 "$work/default.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v d="$difference" 'BEGIN { exit !(d < 1e-6) }' || fail "$q: --set after --program did not take"
done

# Refusals: exit 2 with a message naming the fault.
refused() {
  pattern="$1"
  shift
  if "$bench" "$@" --seconds 0.05 > /dev/null 2> "$work/err"; then fail "accepted: $*"; else rc=$?; fi
  [ "$rc" = 2 ] || fail "exit $rc, not 2: $*"
  grep -q -- "$pattern" "$work/err" || fail "no \"$pattern\" in: $(cat "$work/err")"
}
refused "no module at position 1" --chain utl_levels --set 1:28=-12
refused "the chain is empty" --set 0:28=-12
refused "has no parameter 999" --chain utl_levels --set 0:999=1
refused "POSITION:ID=VALUE" --chain utl_levels --set 0:28
refused "POSITION:ID=VALUE" --chain utl_levels --set x:28=1
refused "unknown module kind \"no_such_kind\"" --chain no_such_kind
refused "cannot read the program" --program "$work/none.prog"
head -c 100 "$work/levels.prog" > "$work/cut.prog"
refused "is not a program chunk" --program "$work/cut.prog"
{ printf 'XXXX'; tail -c +5 "$work/levels.prog"; } > "$work/magic.prog"
refused "not a program of this product" --program "$work/magic.prog"
sed 's/utl_levels/utl_nothin/' "$work/levels.prog" > "$work/kind.prog"
refused "cannot create: \"utl_nothin\"" --program "$work/kind.prog"
refused "not both" --program "$work/levels.prog" --chain utl_levels
# A chain that cannot play as asked: an impulse named that is not there, and
# kinds whose own file the data folder lost.
refused "does not seem to exist" --chain convolver --set "0:116=No such cabinet.ewav"
rm "$work/data/impulses/Default 4x12.ewav" "$work/data/reverbs/Default.ewav"
refused "Default 4x12.ewav" --chain convolver
refused "Could not load file" --chain reverb_3
echo "chain_bench options: all good"
