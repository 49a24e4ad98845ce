#!/usr/bin/env bash
# The JACK dummy server that scripts/run (and the audio tests) start beside
# a program leaves no log of its own in the temporary folder, whether the
# program succeeds or fails; its exit status is the program's.
set -u
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
for command in true false; do
  TMPDIR="$work" "$here/tests/with_jack_dummy" "$command"
  rc=$?
  expected=0
  [ "$command" = false ] && expected=1
  [ "$rc" -eq "$expected" ] || { echo "$command: exit $rc, not $expected"; fail=1; }
  left="$(find "$work" -name 'qvxtest*.log')"
  [ -z "$left" ] || { echo "$command: left behind: $left"; fail=1; rm -f $left; }
done
exit $fail
