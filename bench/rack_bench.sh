#!/bin/sh
# A whole rack as a player builds one, through both engines: a screamer, the
# Hexan preamp and power section, the cabinet convolver and the plate reverb,
# in stereo at 44.1 kHz, on chain_bench's guitar-like signal. It prints per
# engine the real-time factor of CPU time (the median of three runs, which
# moves with the machine's load) and the instructions per host frame under
# callgrind (the difference between a 3 s and a 1 s run over the 2 s between
# them, so start-up falls out), which repeats on a busy machine.
#
#   bench/rack_bench.sh [build/bin/chain_bench] [seconds]
set -eu
bench="${1:-build/bin/chain_bench}"
seconds="${2:-20}"
rack=ped_screamer,pre_tolvikHexan,power_tolvikHexan,convolver,reverb_3
[ -x "$bench" ] || { echo "rack_bench: no chain_bench at $bench" >&2; exit 2; }
command -v valgrind > /dev/null 2>&1 || { echo "rack_bench: valgrind is missing (Debian package valgrind)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
me=rack_bench
. "$(dirname "$0")/shipped_data.sh"
. "$(dirname "$0")/counting.sh"
use_shipped_data "$work"

# The CPU real-time factor chain_bench prints for one run.
factor() {
  # shellcheck disable=SC2086
  "$bench" $1 --chain "$rack" --seconds "$seconds" | awk '/whole chain CPU/ { sub(",", "", $8); print $8 }'
}
# shellcheck disable=SC2086
rack_instructions() { instructions_of "$bench" $1 --chain "$rack" --seconds "$2"; }

echo "rack_bench: $rack, stereo 44.1 kHz, blocks of 256"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %18s %22s\n' engine "real-time factor" "instructions / frame"
for engine in 32-bit 64-bit; do
  quality=""
  [ "$engine" = 64-bit ] && quality=--quality
  rt=$( (factor "$quality"; factor "$quality"; factor "$quality") | median)
  a=$(rack_instructions "$quality" 1)
  b=$(rack_instructions "$quality" 3)
  printf '%-8s %18s %22d\n' "$engine" "$rt" $(( (b - a) / 88200 ))
done
