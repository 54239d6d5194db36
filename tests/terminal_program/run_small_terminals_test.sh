#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server whose window is 80 x 24 (it cannot grow): the title,
# the selection and the browse each lose only a row that holds nothing, a message on row 0
# stays in sight; Alt+1, Alt+2 and Alt+8 open what F1, F2 and F8 open. Then TERM=dumb and an
# unknown TERM: refused in words naming TERM, status 1, no escape sequence written.
# usage: run_small_terminals_test.sh QUORVEL QUORVEL_DB
set -euo pipefail
quorvel=$1
quorvel_db=$2
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-small-terminals-test

mkdir "$work/tables"
"$quorvel_db" demo "$work/tables" >/dev/null
pane_rows=24
start_quorvel "$quorvel" "$work/tables"

last_row() { tm capture-pane -p -t t | sed -n 24p; }
last_row_has() { last_row | grep -qF -- "$1"; }

# 1. The title: row 0 (blank, for messages) and the logo's last row both shown.
wait_for "<RETURN> to continue" || fail "no title screen at 80 x 24"
wait_for "Port Alder" || fail "no credit lines"
wait_until last_row_has "└───────────┘ └───────────┘" || fail "the logo's last row is not shown"
row 1 | grep -qF "┌───────┐" || fail "the logo does not start on row 1"
tm send-keys -t t Enter

# 2. The selection: its frame whole, top and bottom.
wait_for "Which file(s) would you like to edit?" || fail "no file selection"
wait_until last_row_has "╚═════" || fail "the selection's bottom frame is not shown"
row 1 | grep -qF "╔═════" || fail "the selection's top frame is not shown"

# 3. The browse: the blank row 2 is left out, the headings, the rows and both status rows shown.
pick_customer CUSTNAME.NTX
wait_until last_row_has "Record:     157/    300" || fail "the status row is not shown"
row 1 | grep -qF "<RETURN> Allows editing" || fail "row 1 is not shown"
row 2 | grep -qF "CUSTNO║NAME" || fail "the headings do not follow row 1 (row 2 not left out)"
row 4 | grep -qF "ANNA ADLER" || fail "the first record is not under the headings"
row 22 | grep -qF "File: CUSTOMER.DBF" || fail "the file's status row is not shown"

# 4. Alt+1: the help box, which tells of Alt and a digit; Enter closes it.
tm send-keys -t t M-1
wait_for "F1: Calls this help box" || fail "Alt+1 did not open the help box"
wait_for "<Alt>1..9, <Alt>0: same as F1..F10" || fail "the help box does not tell of Alt+digit"
tm send-keys -t t Enter
wait_for ! "F1: Calls this help box" || fail "the help box stayed"

# 5. Alt+2: the seek dialog; Esc leaves it.
tm send-keys -t t M-2
wait_for "File indexed on" || fail "Alt+2 did not open the seek"
tm send-keys -t t Escape
wait_for ! "File indexed on" || fail "the seek stayed"

# 6. Alt+8: the file menu; Esc leaves it.
tm send-keys -t t M-8
wait_for "Database File Menu" || fail "Alt+8 did not open the file menu"
tm send-keys -t t Escape
wait_for ! "Database File Menu" || fail "the file menu stayed"

# 7. A message on row 0: a copy into a folder that does not exist names the file typed.
tm send-keys -t t F4 Enter
wait_for "Copy records to a new file" || fail "no copy dialog"
tm send-keys -t t "/nonexist/dir/x" Enter
wait_for "FOR  WHILE  NEXT  ALL" || fail "no scope menu"
tm send-keys -t t A
row_0_has() { row 0 | grep -qF -- "$1"; }
wait_until row_0_has "/nonexist/dir/x.dbf: cannot create" || fail "the error is not on row 0"
row 0 | grep -qF ".qv" && fail "the error names a work file"
tm send-keys -t t Enter
wait_until last_row_has "Record:     157/    300" || fail "not back in the browse"
quit_quorvel

# 8. TERM=dumb and a TERM terminfo does not know: refused at once, in words, status 1,
# not one escape byte on standard output or standard error.
for bad in dumb no-such-terminal-type; do
  rm -f "$work/status"
  cat > "$work/run.sh" <<RUN
cd "$work/tables"
TERM=$bad "$quorvel" > "$work/out" 2> "$work/err"
echo \$? > "$work/status"
RUN
  start_session sh "$work/run.sh"
  wait_file "$work/status" || fail "TERM=$bad: the program did not end"
  [ "$(cat "$work/status")" = 1 ] || fail "TERM=$bad: exit status $(cat "$work/status")"
  grep -qF "TERM=$bad" "$work/err" || fail "TERM=$bad: the message does not name TERM: $(cat "$work/err")"
  grep -qF "set TERM to" "$work/err" || fail "TERM=$bad: the message gives no fix"
  if grep -q $'\x1b' "$work/out" "$work/err"; then fail "TERM=$bad: an escape sequence was written"; fi
done
echo "small terminals: ok"
