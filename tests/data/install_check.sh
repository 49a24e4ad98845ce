#!/bin/sh
# install_check.sh CMAKE BUILD: installs BUILD under a prefix of its own and
# fails on any file in the installed data folder that the program does not
# read at run time (build-system files, generator scripts, stamps, notes).
# The kinds it reads: skins (resources, pictures, settings), impulses and
# reverbs, speaker models, banks, the user guide.
set -u
cmake="$1"
build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cmake" --install "$build" --prefix "$work/prefix" > "$work/log" 2>&1; then
  cat "$work/log"
  echo "FAIL: the install did not complete"
  exit 1
fi
data="$work/prefix/share/CorvaneTrion"
[ -d "$data/skins" ] && [ -f "$data/skins/CorvaneTrion.xrc" ] || { echo "FAIL: no skins installed"; exit 1; }
[ -f "$data/banks/0.bank" ] || { echo "FAIL: no starter bank installed"; exit 1; }

leftovers=$(cd "$data" && find . \( -type f -o -type l \) | sed 's|^\./||' | grep -vE \
  '^skins/[^/]+\.(xrc|png|jpg|ini|aeg|ico)$|^(impulses|reverbs)/.+\.ewav$|^speakers/[^/]+\.eq8$|^banks/[0-9]+\.bank$|^userguide\.pdf$')
if [ -n "$leftovers" ]; then
  echo "FAIL: the installed data folder holds files the program never reads:"
  printf '  %s\n' "$leftovers"
  exit 1
fi
empty=$(cd "$data" && find . -mindepth 1 -type d -empty)
if [ -n "$empty" ]; then
  echo "FAIL: empty folders installed: $empty"
  exit 1
fi
echo "the installed data folder holds only what the program reads ($(cd "$data" && find . -type f | wc -l) files)"
