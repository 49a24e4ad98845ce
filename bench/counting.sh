# shellcheck shell=sh
# Sourced by the bench scripts, which set $work (their scratch folder) and
# $me (their name, for messages) first.
#
# median: the median of the numbers on standard input, one per line.
# instructions_of COMMAND [ARG ...]: the instructions the command executes
# under callgrind, its output discarded; $callgrind_options, when set, are
# further options for callgrind (split at blanks, never taken as file names).
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# shellcheck disable=SC2154   # work and me are the caller's
instructions_of() {
  # shellcheck disable=SC2086
  (set -f; exec valgrind --tool=callgrind --callgrind-out-file=/dev/null ${callgrind_options:-} "$@") \
    2> "$work/callgrind" > /dev/null ||
    { echo "$me: failed under callgrind: $*" >&2; exit 2; }
  awk '/Collected :/ { print $NF }' "$work/callgrind"
}
