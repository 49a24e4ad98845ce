#!/usr/bin/env bash
# Adds the executions of campaign runs to the fuzzing table (docs/fuzzing.md): each
# "target executions date" line of the file given (the lines
# run_fuzz_campaign.sh appended to build-fuzz/fuzz-executions.txt; take only
# the new ones, tail -n +K) goes to its target's row, and the table's "the
# last on" date becomes the newest line's. Prints each target's new total.
# Without --write it only prints them.
#
# Usage: tests/fuzz/add_fuzz_executions.sh [--write] executions-file [docs/fuzzing.md]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
write=0
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
runs="${1:?usage: add_fuzz_executions.sh [--write] executions-file [docs/fuzzing.md]}"
readme="${2:-$here/docs/fuzzing.md}"
[ -f "$runs" ] || { echo "add_fuzz_executions: no file $runs" >&2; exit 2; }

. "$here/tests/fuzz/fuzz_binaries.sh"

sums="$(mktemp)"
out="$(mktemp)"
trap 'rm -f "$sums" "$out"' EXIT
awk 'NF >= 2 && $2 ~ /^[0-9]+$/ { n[$1] += $2 } END { for (t in n) print t, n[t] }' "$runs" |
  while read -r target added; do echo "$(binary_of "$target") $added"; done > "$sums"
newest="$(awk 'NF >= 3 { d = $3 } END { print d }' "$runs")"

# A row: | reader | `binary` ... | checks | executions |
awk -v sums="$sums" -v newest="$newest" '
  BEGIN { while ((getline line < sums) > 0) { split(line, f, " "); add[f[1]] = f[2] } }
  /^\| .* \| `[A-Za-z0-9_]+`.* \| [0-9]+ \|$/ {
    n = split($0, cell, "|")
    match(cell[3], /`[A-Za-z0-9_]+`/)
    name = substr(cell[3], RSTART + 1, RLENGTH - 2)
    if (name in add) {
      total = cell[n - 1] + add[name]
      sub(/\| [0-9]+ \|$/, "| " total " |")
      printf "%s %d\n", name, total > "/dev/stderr"
      delete add[name]
    }
  }
  newest != "" { sub(/the last on [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/, "the last on " newest) }
  { print }
  END { for (name in add) { printf "add_fuzz_executions: no row for %s\n", name > "/dev/stderr"; missing = 1 } exit missing }
' "$readme" > "$out"
if [ "$write" = 1 ]; then
  cat "$out" > "$readme"
fi
