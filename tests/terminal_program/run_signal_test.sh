#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on a copy of a table, opens it, edits a
# field or nothing, and ends the program by a signal. The program must unwind, close the
# table (a changed table gets today's date in its header), restore the terminal and exit
# with 128 + the signal's number.
# `title` sends the signal during the title screen's timed wait, before any table is open.
# usage: run_signal_test.sh QUORVEL FIXTURE_DIR SCRIPT_DIR SIGNAL edit|look|title
set -euo pipefail
quorvel=$1
fixtures=$2
here=$3
signal=$4
action=$5
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-signal-test
require_python "dbf, dbfread" "python3-dbf or dbfread"

mkdir "$work/tables"
cp "$fixtures/XBCUST.DBF" "$fixtures/XBCUST.DBT" "$work/tables/"
chmod u+w "$work/tables/"*
# An old last-update date (1 Jan 1990), so that a date written on closing shows.
printf '\x5a\x01\x01' | dd of="$work/tables/XBCUST.DBF" bs=1 seek=1 conv=notrunc status=none
cp "$work/tables/XBCUST.DBF" "$work/before.dbf"

# The shell records the terminal settings around the program, its pid, status and stderr.
cat > "$work/run.sh" <<RUN
cd "$work/tables"
stty -g > "$work/stty.before"
sh -c 'echo \$\$ > "$work/pid"; exec "$quorvel"' 2> "$work/stderr"
echo \$? > "$work/status.tmp"
stty -g > "$work/stty.after"
mv "$work/status.tmp" "$work/status"
RUN
start_session sh "$work/run.sh"

wait_for "<RETURN> to continue" || fail "no title screen"

# From the title to the browse of XBCUST.DBF without an index.
open_table() {
  tm send-keys -t t Enter
  wait_for "Which file(s) would you like to edit?" || fail "no file selection"
  wait_for "XBCUST.DBF" || fail "the table is not listed"
  tm send-keys -t t X Enter
  wait_for "Area 1: XBCUST.DBF" || fail "the pick is not shown beside Area 1"
  tm send-keys -t t Home Enter
  wait_for "Would you like to use an index for XBCUST.DBF" || fail "no index question"
  tm send-keys -t t Down Enter
  wait_for "File: XBCUST.DBF" || fail "no browse"
}

case $action in
  edit)
    open_table
    tm send-keys -t t Enter C-y
    tm send-keys -t t -l "SIGNALLED"
    tm send-keys -t t Enter
    wait_for "SIGNALLED" || fail "the edited value is not shown"
    written() { [ -n "$(/usr/bin/python3 "$here/read_field.py" "$work/tables/XBCUST.DBF" "$1")" ]; }
    wait_until written "SIGNALLED" || fail "the edit did not reach the file"
    expected_date=$(date +%F) ;;
  look)
    open_table
    expected_date=1990-01-01 ;;
  title)
    expected_date=1990-01-01 ;;
  *) fail "unknown action $action" ;;
esac

kill "-$signal" "$(cat "$work/pid")"
wait_file "$work/status" || fail "the program did not end on SIG$signal"
number=$(kill -l "$signal")
[ "$(cat "$work/status")" = $((128 + number)) ] ||
  fail "exit status $(cat "$work/status"), expected $((128 + number))"
grep -qF "ended by signal $number" "$work/stderr" || fail "the program did not unwind: $(cat "$work/stderr")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings not restored"
wait_for ! "File: XBCUST.DBF" || fail "the program's screen is still shown"
wait_for ! "<RETURN> to continue" || fail "the title screen is still shown"
/usr/bin/python3 "$here/check_closed.py" "$work/tables/XBCUST.DBF" "$expected_date" ||
  fail "the table was not closed whole"
if [ "$action" != edit ]; then
  cmp -s "$work/before.dbf" "$work/tables/XBCUST.DBF" || fail "a table only looked at was changed"
fi
echo "PASS"
