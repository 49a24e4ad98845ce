#!/bin/sh
# starter_bank_install_check.sh CMAKE BUILD BANK PLACE: installing makes the
# starter bank BANK bank 0, and a bank 0 that holds a player's programs is
# never lost: it moves to the first free id, byte for byte. Checked under an
# install prefix (cmake --install, the bank's component) and in a data
# folder through the build's placing script PLACE.
set -eu
cmake="$1"
build="$2"
bank="$3"
place="$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" --component starter_bank > "$work/log"
banks="$work/prefix/share/CorvaneTrion/banks"
cmp "$bank" "$banks/0.bank"
[ "$(ls -A "$banks")" = "0.bank" ]   # the hash of what was placed is kept outside the data folder
# Installing again over the same starter bank keeps it and moves nothing.
"$cmake" --install "$build" --prefix "$work/prefix" --component starter_bank > "$work/log"
cmp "$bank" "$banks/0.bank"
[ ! -e "$banks/1.bank" ]

# A bank 0 from before that the player changed (here: renamed "Xtarter").
mine="$work/mine"
cp "$bank" "$mine"
printf 'X' | dd of="$mine" bs=1 seek=11 conv=notrunc 2> /dev/null
! cmp -s "$bank" "$mine"
cp "$mine" "$banks/0.bank"
"$cmake" --install "$build" --prefix "$work/prefix" --component starter_bank > "$work/log"
cmp "$bank" "$banks/0.bank"
cmp "$mine" "$banks/1.bank"
grep -q "Moved the bank at .*0.bank.* to .*1.bank" "$work/log"

# The build's own step in a data folder: none gets the starter bank; an
# empty bank 0 (a header alone, as a first start once wrote it) is replaced;
# a player's bank 0 goes to the first id that is free (1 and 2 are taken).
data="$work/data/banks"
"$cmake" -DBANK="$bank" -DDESTINATION="$data/0.bank" -DSTAMP="$work/placed.sha256" -P "$place" > "$work/log"
cmp "$bank" "$data/0.bank"
head -c 1032 "$bank" > "$data/0.bank"
"$cmake" -DBANK="$bank" -DDESTINATION="$data/0.bank" -DSTAMP="$work/placed.sha256" -P "$place" > "$work/log"
cmp "$bank" "$data/0.bank"
[ ! -e "$data/1.bank" ]
cp "$mine" "$data/0.bank"
cp "$bank" "$data/1.bank"
cp "$bank" "$data/2.bank"
"$cmake" -DBANK="$bank" -DDESTINATION="$data/0.bank" -DSTAMP="$work/placed.sha256" -P "$place" > "$work/log"
cmp "$bank" "$data/0.bank"
cmp "$mine" "$data/3.bank"
# A starter bank placed by an earlier build (here: the player's bank stands in
# for it, its hash recorded as placed) is replaced, not kept as a copy.
sha256sum "$mine" | cut -d' ' -f1 > "$work/placed.sha256"
cp "$mine" "$data/0.bank"
"$cmake" -DBANK="$bank" -DDESTINATION="$data/0.bank" -DSTAMP="$work/placed.sha256" -P "$place" > "$work/log"
cmp "$bank" "$data/0.bank"
[ ! -e "$data/4.bank" ]
[ "$(ls -A "$data" | tr '\n' ' ')" = "0.bank 1.bank 2.bank 3.bank " ]
echo "the starter bank is placed and a player's bank 0 is kept under a free id"
