#!/bin/sh
# make_userguide.sh LOWDOWN GROFF IN.md OUT.pdf: Markdown to PDF through the
# ms macros; the PDF replaces OUT only once it is whole.
set -eu
"$1" -s -tms "$3" | "$2" -ms -Tpdf -Kutf8 > "$4.part"
mv "$4.part" "$4"
