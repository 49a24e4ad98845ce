#!/usr/bin/env bash
# The plug-in's editor starts every time, on an X server that resets when its
# last client leaves (Xvfb's default, as under xvfb-run): vst_x11host makes
# its effect before it opens a window, so at the effect's start the plug-in's
# own connection is the server's only client, and a start that let go of it
# before GTK connected was refused while the server reset. Fifty starts, the
# host pinned to one processor, where that race was lost most often.
#   editor_starts_test.sh X11HOST PLUGIN INSTALL_DIR [STARTS]
set -u
host="$1" plugin="$2" install="$(cd "$3" && pwd)" starts="${4:-50}"
work="$(mktemp -d)"
mkfifo "$work/display"
# No -noreset: the server resets whenever the last client goes.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
stop() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
if ! read -r -t 30 number <"$work/display"; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY

# A data folder of the test's own with the build's skins.
mkdir -p "$work/data"
for folder in skins impulses reverbs speakers; do
  ln -s "$install/$folder" "$work/data/$folder"
done
printf '[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=%s\n' "$work/data" >"$work/registry.ini"
export QVX_REGISTRY="$work/registry.ini"

# The first processor this test may run on.
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
failed=0
for i in $(seq "$starts"); do
  # The time limit only guards against a start that hangs.
  out=$(timeout 120 taskset -c "$cpu" "$host" --plugin "$plugin" 2>&1)
  rc=$?
  paint=$(printf '%s\n' "$out" | sed -n 's/^paint //p')
  if [ $rc -ne 0 ] || ! printf '%s\n' "$out" | grep -qx 'editor 1' || ! printf '%s\n' "$out" | grep -qx 'open 1' ||
     [ -z "$paint" ] || [ "${paint#-}" != "$paint" ]; then
    echo "start $i of $starts: no editor shown (exit $rc):"
    printf '%s\n' "$out"
    failed=$((failed + 1))
  fi
done
echo "$((starts - failed)) passed, $failed failed"
[ $failed -eq 0 ]
