#!/usr/bin/env bash
# scripts/run without a usable X display stops at once with one line on what
# to do, and builds nothing.
set -u
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

check() {  # name, then the environment changes for scripts/run
  local name="$1"; shift
  local start=$SECONDS
  env "$@" BUILD_DIR="$work/build" "$here/scripts/run" >"$work/out" 2>"$work/err"
  local rc=$?
  if [ $rc -eq 0 ]; then echo "$name: scripts/run succeeded"; fail=1; fi
  if [ -e "$work/build" ]; then echo "$name: a build folder was made"; fail=1; fi
  grep -q "DISPLAY" "$work/err" || { echo "$name: no word of DISPLAY:"; cat "$work/err"; fail=1; }
  grep -q "xvfb-run" "$work/err" || { echo "$name: no word of xvfb-run:"; cat "$work/err"; fail=1; }
  echo "$name: exit $rc after $((SECONDS - start)) s"
}

check "no DISPLAY" -u DISPLAY
check "DISPLAY without a server" DISPLAY=:987
exit $fail
