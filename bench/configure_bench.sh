#!/bin/sh
# configure_bench.sh [BUILD]: seconds (wall and CPU) for a fresh CMake
# configuration of the tree in a folder of its own, and for the build step a
# start with nothing changed takes before the program runs (the
# CorvaneLive target of BUILD, default build/, already built).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
generator=""
command -v ninja >/dev/null && generator="-G Ninja"
# shellcheck disable=SC2086
/usr/bin/time -f "fresh configure: %e s wall, %U s user, %S s system" \
  cmake -S "$here" -B "$fresh" $generator -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target CorvaneLive >/dev/null
/usr/bin/time -f "no-change build of CorvaneLive: %e s wall, %U s user, %S s system" \
  cmake --build "$build" --target CorvaneLive >/dev/null
