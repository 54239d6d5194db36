#!/usr/bin/env bash
# Two copies of `quorvel` in one tmux server at 80 x 25, on one table written by python3-dbf,
# edit one field at once: A opens the entry on "ANNA ADLER", B writes "BBBA ADLER", A then
# writes "AAAA ADLER". B's value stays in the file (read back with python3-dbf), A is shown
# B's value, and A's second edit, from B's value, is written.
# usage: run_two_editors_test.sh QUORVEL SCRIPT_DIR
set -euo pipefail
quorvel=$1
here=$2
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-two-editors-test
require_python dbf python3-dbf

mkdir "$work/tables"
/usr/bin/python3 - "$work/tables/PEOPLE.DBF" <<'PY'
import sys
import dbf
t = dbf.Table(sys.argv[1], "NAME C(20); CITY C(10)", dbf_type="db3")
t.open(mode=dbf.READ_WRITE)
t.append(("ANNA ADLER", "OSLO"))
t.append(("BERT BOLD", "BERN"))
t.close()
PY
cat > "$work/run.sh" <<RUN
cd "$work/tables"
"$quorvel"
echo \$? > "$work/status.\$1"
RUN
start_session sh "$work/run.sh" a
add_session u sh "$work/run.sh" b

stored() { /usr/bin/python3 "$here/read_field.py" "$work/tables/PEOPLE.DBF" "$1"; }
# written VALUE: the file holds the value in some record.
written() { [ -n "$(stored "$1")" ]; }

# Both into the browse of PEOPLE.DBF, without an index.
for pane in t u; do
  wait_in $pane "<RETURN> to continue" || fail "no title screen in $pane"
  tm send-keys -t $pane Enter
  wait_in $pane "Which file(s) would you like to edit?" || fail "no file selection in $pane"
  tm send-keys -t $pane P Enter
  wait_in $pane "Area 1: PEOPLE.DBF" || fail "PEOPLE.DBF not picked in $pane"
  tm send-keys -t $pane Home Enter
  wait_in $pane "Would you like to use an index for PEOPLE.DBF" || fail "no index question in $pane"
  tm send-keys -t $pane Down Enter
  wait_in $pane "File: PEOPLE.DBF" || fail "no browse in $pane"
  wait_in $pane "ANNA ADLER" || fail "no record in $pane"
done

# cursor_shown PANE: the pane's cursor is on (the browse hides it; a field edit shows it).
cursor_shown() { [ "$(tm display-message -p -t "$1" '#{cursor_flag}')" = 1 ]; }

# A starts editing (its cursor comes on in the field); B writes its change; A writes.
cursor_shown t && fail "the browse shows its cursor"
tm send-keys -t t Enter
wait_until cursor_shown t || fail "A's edit did not begin"
tm send-keys -t u Enter C-y
tm send-keys -t u -l "BBBA ADLER"
tm send-keys -t u Enter
wait_until written "BBBA ADLER" || fail "B's edit did not reach the file"
tm send-keys -t t C-y
tm send-keys -t t -l "AAAA ADLER"
tm send-keys -t t Enter
wait_for "ANOTHER STATION CHANGED THIS FIELD WHILE YOU EDITED IT." || fail "A was not told"
wait_for "NOTHING WAS WRITTEN. IT HOLDS NOW:" || fail "the box does not say what happened"
row 12 | grep -qF "BBBA ADLER" || fail "the box does not show B's value"
written "BBBA ADLER" || fail "B's change was lost"
! written "AAAA ADLER" || fail "A's stale edit was written"

# A takes the box away, sees B's value and edits again from it.
tm send-keys -t t Enter
wait_for ! "ANOTHER STATION CHANGED" || fail "the box stayed"
wait_for "BBBA ADLER" || fail "A's browse does not show B's value"
tm send-keys -t t Enter C-y
tm send-keys -t t -l "AAAA ADLER"
tm send-keys -t t Enter
wait_until written "AAAA ADLER" || fail "A's second edit did not reach the file"

# Both leave.
for pane in t u; do
  tm send-keys -t $pane Escape
  wait_in $pane "Which file(s) would you like to edit?" || fail "no selection again in $pane"
  tm send-keys -t $pane Down Enter
done
wait_file "$work/status.a" && wait_file "$work/status.b" || fail "the programs did not end"
[ "$(cat "$work/status.a")$(cat "$work/status.b")" = 00 ] || fail "exit status"
echo "PASS"
