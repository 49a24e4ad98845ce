#!/usr/bin/env bash
# add_fuzz_executions.sh on a small README: runs of one target add up into
# its row, the "last on" date follows the newest run, rows of other targets
# and all other text stay, and a run of a target without a row changes
# nothing and fails.
# The table's backquotes below are text.
# shellcheck disable=SC2016
set -u
here="$(cd "$(dirname "$0")/../.." && pwd)"
script="$here/tests/fuzz/add_fuzz_executions.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

cat > "$work/README.md" <<'TABLE'
the executions run so far (all runs added up, the last on 2026-12-01, on a
| Reader | Target | What it checks | Executions |
|---|---|---|---|
| module parameter files | `readers_fuzz_moduleParams` | accepted: saved and loaded | 4853155 |
| XRC skin files (panel skins) | `xrcSkin_fuzz` (Xvfb) | every object under its parent | 710001 |
| the preference file | `qvxPref_fuzz` | a refused file leaves no record | 10341150 |
TABLE
cp "$work/README.md" "$work/before.md"
printf 'moduleParams 1000 2026-12-20\nxrcSkin 7 2026-12-21\nmoduleParams 45 2026-12-21\n' > "$work/runs.txt"

"$script" "$work/runs.txt" "$work/README.md" 2> /dev/null
cmp -s "$work/README.md" "$work/before.md" || { echo "without --write the README changed"; fail=1; }

"$script" --write "$work/runs.txt" "$work/README.md" 2> /dev/null || { echo "--write failed"; fail=1; }
expect() {  # a line the README must hold
  grep -qxF "$1" "$work/README.md" || { echo "missing: $1"; fail=1; }
}
expect 'the executions run so far (all runs added up, the last on 2026-12-21, on a'
expect '| module parameter files | `readers_fuzz_moduleParams` | accepted: saved and loaded | 4854200 |'
expect '| XRC skin files (panel skins) | `xrcSkin_fuzz` (Xvfb) | every object under its parent | 710008 |'
expect '| the preference file | `qvxPref_fuzz` | a refused file leaves no record | 10341150 |'
[ "$(wc -l < "$work/README.md")" = "$(wc -l < "$work/before.md")" ] || { echo "lines were added or lost"; fail=1; }

cp "$work/README.md" "$work/written.md"
printf 'moduleParams 5 2026-12-22\nnoSuchTarget 3 2026-12-22\n' > "$work/bad.txt"
if "$script" --write "$work/bad.txt" "$work/README.md" 2> "$work/err"; then
  echo "a run of a target without a row was taken"
  fail=1
fi
grep -q "no row for noSuchTarget_fuzz" "$work/err" || { echo "no word of the missing row:"; cat "$work/err"; fail=1; }
cmp -s "$work/README.md" "$work/written.md" || { echo "a refused file of runs changed the README"; fail=1; }
exit $fail
