#!/bin/sh
# starter_bank_install_check.sh CMAKE BUILD BANK PLACE: installing places the
# starter bank BANK as bank 0 where there is none and leaves a bank 0 that is
# there byte for byte: under an install prefix (cmake --install, the bank's
# component) and in a data folder through the build's placing script PLACE.
set -eu
cmake="$1"
build="$2"
bank="$3"
place="$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" --component starter_bank > "$work/log"
installed="$work/prefix/share/CorvaneTrion/banks/0.bank"
cmp "$bank" "$installed"

# The player renames the bank: "Starter" becomes "Xtarter".
printf 'X' | dd of="$installed" bs=1 seek=11 conv=notrunc 2> /dev/null
cp "$installed" "$work/changed"
! cmp -s "$bank" "$installed"
"$cmake" --install "$build" --prefix "$work/prefix" --component starter_bank > "$work/log"
cmp "$work/changed" "$installed"
grep -q "Keeping the bank" "$work/log"

# The build's own step: a data folder without a bank 0 gets one, one with a
# bank 0 keeps it; nothing is left beside it.
"$cmake" -DBANK="$bank" -DDESTINATION="$work/data/banks/0.bank" -P "$place" > "$work/log"
cmp "$bank" "$work/data/banks/0.bank"
cp "$work/changed" "$work/data/banks/0.bank"
"$cmake" -DBANK="$bank" -DDESTINATION="$work/data/banks/0.bank" -P "$place" > "$work/log"
cmp "$work/changed" "$work/data/banks/0.bank"
[ "$(ls "$work/data/banks")" = "0.bank" ]
echo "a bank 0 that is there stays as it is"
