#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on a copy of the demo tables and of a
# table and index written by another program, and drives a whole session through its keys.
# usage: run_program_test.sh QUORVEL QUORVEL_DB FIXTURE_DIR SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
fixtures=$3
here=$4
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-program-test
require_python dbf python3-dbf

holder=
on_exit() { [ -n "$holder" ] && kill "$holder" 2>/dev/null || true; }

mkdir "$work/tables"
"$quorvel_db" demo "$work/tables" >/dev/null
cp "$fixtures/XBCUST.DBF" "$fixtures/XBCUST.DBT" "$fixtures/XBNAME.NTX" "$work/tables/"
chmod u+w "$work/tables/"*

# The program runs inside a shell that records the terminal settings before and after it.
cat > "$work/run.sh" <<RUN
cd "$work/tables"
stty -g > "$work/stty.before"
"$quorvel"
echo \$? > "$work/status"
stty -g > "$work/stty.after"
RUN
start_session sh "$work/run.sh"

# 1. The title screen.
wait_for "<RETURN> to continue" || fail "no title screen"
wait_for "Port Alder" || fail "no credit lines"
row 1 | grep -qF "┌───────┐" || fail "no logo on row 1"
tm send-keys -t t Enter

# 2. The selection: XBCUST.DBF by its letter, then EDIT MODE, Yes, the index.
wait_for "Which file(s) would you like to edit?" || fail "no file selection"
wait_for "XBCUST.DBF" || fail "the fixture table is not listed"
tm send-keys -t t X Enter
wait_for "Area 1: XBCUST.DBF" || fail "the pick is not shown beside Area 1"
tm send-keys -t t Home Enter
wait_for "Would you like to use an index for XBCUST.DBF" || fail "no index question"
tm send-keys -t t Enter
wait_for "Choose your index file:" || fail "no index list"
wait_for "XBNAME.NTX" || fail "the index is not listed"
wait_for "CUSTNAME.NTX" || fail "the demo's index is not listed"
tm send-keys -t t X Enter

# 3. The browse, in index order.
wait_for "INDEXED ON: name" || fail "no index text"
wait_for "File: XBCUST.DBF" || fail "no file line"
wait_for "Record:" || fail "no status"
row 3 | grep -qF "NAME" || fail "no headings on row 3"

# 4. An edit of the first name, read back by another program's library.
tm send-keys -t t Enter C-y
tm send-keys -t t -l "AARON TMUX"
tm send-keys -t t Enter
wait_for "AARON TMUX" || fail "the edited value is not shown"
# read_back VALUE: $found is the record number and fields of the record holding the value.
read_back() {
  found=$(/usr/bin/python3 "$here/read_field.py" "$work/tables/XBCUST.DBF" "$1")
  [ -n "$found" ]
}
wait_until read_back "AARON TMUX" || fail "python3-dbf does not read the edited name"
recno=${found%% *}

# 5. Shift-F1 and F1.
tm send-keys -t t S-F1
wait_for "Screen Movement Keys" || fail "no movement-keys box"
wait_for "<Ctrl><PgUp>    To the beginning of the file" || fail "Ctrl-PgUp line"
tm send-keys -t t Enter
wait_for ! "Screen Movement Keys" || fail "the movement-keys box stayed"
tm send-keys -t t F1
wait_for "F1: Calls this help box" || fail "no help box"
tm send-keys -t t Enter
wait_for ! "Calls this help box" || fail "the help box stayed"
wait_for "AARON TMUX" || fail "the browse did not come back"

# 6. Another process holds the lock of that record: the edit is refused.
/usr/bin/python3 "$here/hold_lock.py" "$work/tables/XBCUST.DBF" "$recno" "$work/locked" &
holder=$!
wait_file "$work/locked" || fail "the other process did not take the lock"
tm send-keys -t t Left Enter C-y
tm send-keys -t t -l "REFUSED"
tm send-keys -t t Enter
wait_for "RECORD LOCKED BY ANOTHER." || fail "no lock-failure box"
wait_for "<RETURN> TO CONTINUE" || fail "lock-failure box texts"
tm send-keys -t t Enter
wait_for ! "RECORD LOCKED BY ANOTHER." || fail "the lock-failure box stayed"
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=
/usr/bin/python3 "$here/read_field.py" "$work/tables/XBCUST.DBF" "REFUSED" | grep -q . &&
  fail "the refused edit reached the file"
/usr/bin/python3 "$here/read_field.py" "$work/tables/XBCUST.DBF" "AARON TMUX" | grep -q . ||
  fail "the stored value was lost"

# 7. Esc back to the selection, then EXIT TO DOS: the terminal comes back as it was.
tm send-keys -t t Escape
wait_for "Which file(s) would you like to edit?" || fail "Esc did not bring back the selection"
wait_for "Area 1: " || fail "no Area lines"
row 7 | grep -qF "Area 1: XBCUST" && fail "Area 1 is not empty"
tm send-keys -t t Down Enter
wait_file "$work/stty.after" || fail "the program did not end"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings not restored"
wait_for ! "Which file(s)" || fail "the program's screen is still shown"
echo "PASS"
