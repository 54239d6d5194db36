#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on the demo tables: a seek of a name on
# the index, a soft seek, a locate and its continue, a copy FOR a condition into a new file
# (read back with python3-dbf: the same records, memos included) and the append of that file
# back into the table (read back with dbfread).
# usage: run_search_transfer_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-search-test
require_python "dbf, dbfread" "python3-dbf or python3-dbfread"

tables="$work/tables"
mkdir "$tables"
"$quorvel_db" demo "$tables" >/dev/null

# The record numbers (CUSTNO, which the demo numbers like the records) of the records for
# which a condition holds, in the order of the index on NAME.
in_key_order() {
  "$quorvel_db" dump "$tables/CUSTOMER.DBF" --index "$tables/CUSTNAME.NTX" --for "$1" |
    tail -n +2 | cut -d, -f2 | tr -d ' \r'
}
# Waits until the status row shows record N of 300.
at_record() {
  local want
  want=$(printf 'Record: %7s/%7s' "$1" 300)
  wait_for "$want" || fail "not on record $1 ($2)"
}

start_quorvel "$quorvel" "$tables"
open_customer CUSTNAME.NTX
wait_for "INDEXED ON: NAME" || fail "not indexed on NAME"

# 1. Seek a name.
tm send-keys -t t F2
wait_for "Enter string to seek on:" || fail "no seek dialog"
tm send-keys -t t -l "NILS GRAF"
tm send-keys -t t Enter
at_record 2 "seek"

# 2. Soft seek between two names: the next greater key, no message.
want=$(in_key_order "NAME >= 'NILS H'" | head -1)
tm send-keys -t t S-F2
wait_for "Enter string to seek on:" || fail "no soft seek dialog"
tm send-keys -t t -l "NILS H"
tm send-keys -t t Enter
at_record "$want" "soft seek"
tm capture-pane -p -t t | grep -qF "No matching" && fail "a soft seek reported a miss"

# 3. Locate, then continue, in key order.
condition="CITY = 'ESSEN' .AND. BALANCE > 5000"
mapfile -t found < <(in_key_order "$condition")
[ "${#found[@]}" -ge 2 ] || fail "the demo has too few records for the locate"
tm send-keys -t t F3
wait_for "Locate for  (enter entire string)" || fail "no locate dialog"
tm send-keys -t t -l "$condition"
tm send-keys -t t Enter
at_record "${found[0]}" "locate"
tm send-keys -t t c
at_record "${found[1]}" "continue"

# 4. Copy FOR a condition into a new file, read back with python3-dbf.
tm send-keys -t t F4
wait_for "Copy records to a file" || fail "no transfer menu"
tm send-keys -t t Enter
wait_for "Copy to" || fail "no name entry"
tm send-keys -t t -l "ESSEN"
tm send-keys -t t Enter
wait_for "Condition: (Choose one)" || fail "no scope menu"
tm send-keys -t t F
wait_for "Enter condition:" || fail "no condition entry"
tm send-keys -t t -l "CITY = 'ESSEN'"
tm send-keys -t t Enter
wait_for "Done <RETURN>" || fail "the copy did not end"
copied=$(/usr/bin/python3 "$here/check_transfer.py" copy "$tables/CUSTOMER.DBF" \
  "$tables/ESSEN.dbf" ESSEN) || fail "python3-dbf reads another copy"
row 22 | grep -qF " $copied Records copied" || fail "the count is not $copied"
tm send-keys -t t Enter
wait_for ! "Done <RETURN>" || fail "the ending stayed"
at_record "${found[1]}" "after the copy"

# 5. Append that file back, read the grown table with dbfread.
mkdir "$work/before"
cp "$tables/CUSTOMER.DBF" "$tables/CUSTOMER.DBT" "$work/before/"
tm send-keys -t t F4
wait_for "Append records from a file" || fail "no transfer menu"
tm send-keys -t t Down Enter
wait_for "Append from" || fail "no append name entry"
tm send-keys -t t -l "essen"
tm send-keys -t t Enter
wait_for "Condition: (CHOOSE ONE)" || fail "no append scope menu"
tm send-keys -t t A
wait_for "Done <RETURN>" || fail "the append did not end"
wait_for "$copied Records appended" || fail "the append count is not $copied"
tm send-keys -t t Enter
wait_for "$(printf 'Record: %7s/%7s' "${found[1]}" $((300 + copied)))" ||
  fail "the browse is not back on its record of the grown table"
total=$(/usr/bin/python3 "$here/check_transfer.py" append "$work/before/CUSTOMER.DBF" \
  "$tables/ESSEN.dbf" "$tables/CUSTOMER.DBF") || fail "dbfread reads another grown table"
[ "$total" = $((300 + copied)) ] || fail "dbfread counts $total records"

quit_quorvel
echo "PASS"
