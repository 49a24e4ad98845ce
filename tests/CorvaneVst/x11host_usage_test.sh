#!/bin/sh
# vst_x11host on bad use: the usage on stderr and exit status 2; on -h and
# --help the usage on stdout and status 0. No display is needed for either.
host="$1"
failed=0
expect() {   # status stream args...
  status=$1 stream=$2; shift 2
  out=$("$host" "$@" 2>/tmp/x11host_usage_err.$$); got=$?
  err=$(cat /tmp/x11host_usage_err.$$); rm -f /tmp/x11host_usage_err.$$
  text=$out; [ "$stream" = stderr ] && text=$err
  if [ "$got" != "$status" ] || ! printf '%s\n' "$text" | grep -q '^usage: vst_x11host --plugin P'; then
    echo "FAIL: vst_x11host $*: status $got (wanted $status), stdout [$out] stderr [$err]"
    failed=1
  fi
}
expect 2 stderr
expect 0 stdout -h
expect 0 stdout --help
expect 2 stderr --plugin
expect 2 stderr --bogus
expect 2 stderr --plugin x.so --cycles many
expect 2 stderr --plugin x.so --offset 3
expect 2 stderr --plugin x.so --at 3,4x
expect 2 stderr --plugin x.so --fill red
expect 2 stderr --plugin x.so --loop fast
expect 2 stderr --plugin x.so --close-under-dialog
expect 2 stderr --loop glib
exit $failed
