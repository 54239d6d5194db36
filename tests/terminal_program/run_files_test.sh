#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on the demo tables and drives the file
# and view commands: a second table opened with F8, W to it and back, an index built with F8
# (checked against the table by `quorvel-db check`, and its order against python3-dbf), the
# index set off, F5 with two fields and DONE then Esc back to all columns, G to a record, Tab
# and Shift-Tab on a table wider than the screen, a table closed.
# usage: run_files_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-files-test
require_python dbf python3-dbf

mkdir "$work/tables"
"$quorvel_db" demo "$work/tables" >/dev/null
start_quorvel "$quorvel" "$work/tables"

# CUSTOMER.DBF without an index.
open_customer none
wait_for "File: CUSTOMER.DBF" || fail "no browse"

# 1. F8, open ORDERS.DBF: the browse stays on CUSTOMER.DBF.
tm send-keys -t t F8
wait_for "Database File Menu" || fail "no file menu"
tm send-keys -t t Enter
wait_for "Open which file?" || fail "no open list"
wait_for "ORDERS.DBF" || fail "ORDERS.DBF not offered"
tm capture-pane -p -t t | grep -qF "EXIT TO DOS" && fail "EXIT TO DOS offered as a table"
tm send-keys -t t O Enter
wait_for ! "Open which file?" || fail "the open list stayed"
wait_for "File: CUSTOMER.DBF" || fail "the browse left the current file"

# 2. W to ORDERS.DBF and back.
tm send-keys -t t W
wait_for " Change to: " || fail "no switch box"
tm send-keys -t t Enter
wait_for "File: ORDERS.DBF" || fail "W did not switch to ORDERS.DBF"
row 3 | grep -qF "ORDERNO" || fail "no ORDERS.DBF headings"
tm send-keys -t t w Enter
wait_for "File: CUSTOMER.DBF" || fail "w did not switch back"

# 3. F8, a new index on CITY: the browse follows it; the index agrees with the table.
tm send-keys -t t F8
wait_for "Database File Menu" || fail "no file menu"
tm send-keys -t t Up Enter
wait_for "What would you like the index file called?" || fail "no index name question"
tm send-keys -t t -l "BYCITY"
tm send-keys -t t Enter
wait_for "Enter the string representing the index key:" || fail "no key question"
tm send-keys -t t -l "CITY"
tm send-keys -t t Enter
wait_for "Indexing complete." || fail "no completion"
wait_for " to BYCITY.ntx" || fail "no progress text"
tm send-keys -t t Enter
wait_for "INDEXED ON: CITY" || fail "the status does not show the new index"
[ -f "$work/tables/BYCITY.ntx" ] || fail "no index file"
"$quorvel_db" check "$work/tables/CUSTOMER.DBF" "$work/tables/BYCITY.ntx" >/dev/null ||
  fail "quorvel-db check finds the new index wrong"
first=$(/usr/bin/python3 "$here/first_in_order.py" "$work/tables/CUSTOMER.DBF" CITY)
row 5 | grep -qF "$first" || fail "the first row is not $first, first in CITY order"

# 4. F8, the index set off.
tm send-keys -t t F8
wait_for "Database File Menu" || fail "no file menu"
tm send-keys -t t Up Up Enter
wait_for "NO ACTIVE INDEX" || fail "the index was not set off"

# 5. F5 with NAME and CITY, DONE, then Esc back to every column.
tm send-keys -t t F5
wait_for "Choose fields to display" || fail "no field choice"
tm send-keys -t t Down Down Enter
wait_for "NAME" || fail "NAME not chosen"
tm send-keys -t t Down Down Down Enter
tm send-keys -t t Enter
wait_for "<ESC> Returns to full fields" || fail "no rearranged browse"
row 3 | grep -qE "^.NAME +.CITY" || fail "the columns are not NAME, CITY: $(row 3)"
row 3 | grep -qF "CUSTNO" && fail "CUSTNO shown in the rearranged browse"
tm send-keys -t t Escape
wait_for "<ESC> Ends edit session" || fail "Esc did not return to the full browse"
row 3 | grep -qF "CUSTNO" || fail "the full browse lost its columns"

# 6. G to record 250.
tm send-keys -t t G
wait_for "be positioned at:" || fail "no go-to box"
tm send-keys -t t -l "250"
tm send-keys -t t Enter
wait_for "Record:     250" || fail "G did not go to record 250"

# 7. Tab and Shift-Tab on a table wider than the screen.
row 3 | grep -qF "NOTES" && fail "NOTES fits the first screen"
tm send-keys -t t Tab
wait_for "NOTES" || fail "Tab did not shift the columns"
row 3 | grep -qF "CUSTNO" && fail "CUSTNO still shown after Tab"
tm send-keys -t t BTab
wait_for "CUSTNO" || fail "Shift-Tab did not shift back"

# 8. F8, ORDERS.DBF closed: W then offers no file.
tm send-keys -t t F8
wait_for "Database File Menu" || fail "no file menu"
tm send-keys -t t Down Enter
wait_for "Close which file?" || fail "no close list"
tm send-keys -t t Down Enter
wait_for ! "Close which file?" || fail "the close list stayed"
tm send-keys -t t W
wait_for " Change to: " || fail "no switch box"
tm capture-pane -p -t t | grep -qF "ORDERS.DBF" && fail "ORDERS.DBF still open"
tm send-keys -t t Escape
wait_for "File: CUSTOMER.DBF" || fail "no browse after Esc"

# Esc, then EXIT TO DOS.
quit_quorvel
echo "PASS"
