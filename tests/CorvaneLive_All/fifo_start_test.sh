#!/usr/bin/env bash
# CorvaneLive starts on a copy of the installation folder whose splash
# picture and session log are FIFOs (with the log switched on): its first
# window comes up, a SIGTERM ends it at once, the FIFOs stand where they
# were and the instance lock's file has gone. Nothing ever writes into those FIFOs, so an open that waited for a
# writer would hold the start for good.
#   fifo_start_test.sh <CorvaneLive> <installation folder>
set -u
program="$1"
install="$2"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$work/out.txt" 2>/dev/null; exit 1; }

cp -r "$install" "$work/data"
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" >"$work/registry.ini"
printf '[options]\nlog = true\n' >"$work/data/options.ini"
rm -f "$work/data/skins/splash.jpg" "$work/data/Session.htm"
mkfifo "$work/data/skins/splash.jpg" "$work/data/Session.htm" || fail "no FIFO could be made"
mkdir -p "$work/config"

QVX_REGISTRY="$work/registry.ini" XDG_CONFIG_HOME="$work/config" "$program" >"$work/out.txt" 2>&1 &
pid=$!
# The first start asks for the audio devices: that window is the sign the
# start went through.
shown=false
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || fail "CorvaneLive ended by itself"
  if xwininfo -root -tree 2>/dev/null | grep -q '"Audio devices"'; then
    shown=true
    break
  fi
  sleep 0.1
done
$shown || fail "no window after 60 s (the start waits: $(cat /proc/$pid/wchan 2>/dev/null))"

kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after SIGTERM"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
for fifo in skins/splash.jpg Session.htm; do
  [ -p "$work/data/$fifo" ] || fail "$fifo is no longer the FIFO it was"
done
[ -e "$work/data/live.lock" ] && fail "live.lock stayed in the data folder after the exit"
grep -q "Session.htm cannot be written" "$work/out.txt" || fail "the log's refusal was not said"
echo "PASS: the start went through with FIFOs at the splash picture and the session log"
