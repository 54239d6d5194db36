#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on the demo tables, through the browse's
# own keys: F9 filters on a condition and an empty one clears it; "/" finds a text twice, goes
# round the end and says when nothing holds it; S sorts on CITY both ways with the folder
# unchanged; an edit and its undo (U) read back with python3-dbf, and U again taking back the
# edit before it. Every expected record comes from python3-dbf (browse_oracle.py).
# usage: run_browse_keys_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-browse-keys-test
require_python dbf python3-dbf

tables="$work/tables"
mkdir "$tables"
"$quorvel_db" demo "$tables" >/dev/null
table="$tables/CUSTOMER.DBF"
oracle() { /usr/bin/python3 "$here/browse_oracle.py" "$table" "$@"; }
# at_record N WHAT: waits until the status row shows record N of 300.
at_record() {
  wait_for "$(printf 'Record: %7s/%7s' "$1" 300)" || fail "not on record $1 ($2)"
}
# first_row_is N WHAT: the browse's first data row (row 5) shows record N's CUSTNO (the demo
# numbers its customers like its records).
first_row_is() {
  wait_until sh -c "tmux -L '$sock' capture-pane -p -t t | sed -n 6p | grep -qE '^.[ ]*$1\\b'" ||
    fail "the first row is not record $1 ($2): $(row 5)"
}
# goto_record N: G to record N.
goto_record() {
  tm send-keys -t t G
  wait_for "Enter the record number" || fail "no goto dialog"
  tm send-keys -t t -l "$1"
  tm send-keys -t t Enter
  at_record "$1" "G $1"
}
folder() { (cd "$tables" && ls -la --time-style=+%s.%N | awk '{print $5, $6, $7}'); }

start_quorvel "$quorvel" "$tables"
open_customer none
at_record 1 "start"

# 1. F9: only the customers of ESSEN, in record order, and FILTER on row 23.
mapfile -t essen < <("$quorvel_db" dump "$table" --for "CITY = 'ESSEN'" | tail -n +2 |
  cut -d, -f2 | tr -d ' \r')
[ "${#essen[@]}" -ge 3 ] || fail "the demo has too few ESSEN records"
tm send-keys -t t F9
wait_for "Show only the records for which" || fail "no filter dialog"
tm send-keys -t t -l "CITY = 'ESSEN'"
tm send-keys -t t Enter
wait_for "FILTER" || fail "row 23 does not say FILTER"
at_record "${essen[0]}" "the filter's first record"
first_row_is "${essen[0]}" "filtered"
shown=$(tm capture-pane -p -t t | sed -n "6,$(( 5 + ${#essen[@]} ))p" | grep -c "ESSEN" || true)
[ "$shown" -eq "$(( ${#essen[@]} < 17 ? ${#essen[@]} : 17 ))" ] || fail "rows other than ESSEN shown"
tm send-keys -t t Down
at_record "${essen[1]}" "Down under the filter"
# The empty condition clears it: all records again.
tm send-keys -t t F9
wait_for "Show only the records for which" || fail "no filter dialog the second time"
tm send-keys -t t C-y Enter
wait_for ! "FILTER" || fail "FILTER stayed on row 23"
tm send-keys -t t C-PageUp
at_record 1 "the first record without the filter"
first_row_is 1 "no filter"

# 2. "/": two finds of a text in a memo, in any case; the second from the first, offered
# again; then round the end from the last one; then a text no record holds.
mapfile -t holding < <(oracle find "INVOICE")
[ "${#holding[@]}" -ge 3 ] || fail "the demo has too few memos with the text"
tm send-keys -t t /
wait_for "Find the text (any case):" || fail "no find dialog"
tm send-keys -t t -l "INVOICE"
tm send-keys -t t Enter
at_record "${holding[0]}" "the first find"
tm send-keys -t t / Enter
at_record "${holding[1]}" "the second find, the text offered again"
goto_record "${holding[-1]}"
tm send-keys -t t / Enter
at_record "${holding[0]}" "the find round the end"
wait_for "SEARCH WENT ROUND THE END" || fail "no word on row 0"
tm send-keys -t t / C-y
tm send-keys -t t -l "QQQZZZ"
tm send-keys -t t Enter
wait_for "TEXT NOT FOUND IN ANY RECORD." || fail "a miss is not told"
tm send-keys -t t Enter
wait_for ! "TEXT NOT FOUND" || fail "the miss box stayed"
at_record "${holding[0]}" "a miss leaves the record"

# 3. S on CITY (the third column): the rows by CITY, then S again downwards; nothing new in
# the folder.
before=$(folder)
mapfile -t by_city < <(oracle sorted CITY)
mapfile -t by_city_down < <(oracle descending CITY)
tm send-keys -t t C-PageUp Right Right S
wait_for "SORTED ON: CITY" || fail "row 23 does not say SORTED ON: CITY"
tm send-keys -t t C-PageUp
first_row_is "${by_city[0]}" "sorted on CITY"
tm send-keys -t t Down Down
at_record "${by_city[2]}" "the third record by CITY"
tm send-keys -t t S
wait_for "SORTED ON: CITY DESCENDING" || fail "S again is not descending"
tm send-keys -t t C-PageUp
first_row_is "${by_city_down[0]}" "sorted on CITY downwards"
tm send-keys -t t C-PageDown
at_record "${by_city_down[-1]}" "the last record downwards"
[ "$(folder)" = "$before" ] || fail "the sort changed the folder: $(folder)"

# 4. Two edits of NAME, read back; U takes back the second, U again the first.
goto_record 7
old=$(oracle field 7 NAME)
tm send-keys -t t Home Right Enter C-y
tm send-keys -t t -l "ALICE UNDONE"
tm send-keys -t t Enter
wait_until sh -c "[ \"\$(/usr/bin/python3 '$here/browse_oracle.py' '$table' field 7 NAME)\" = 'ALICE UNDONE' ]" ||
  fail "the edit did not reach the file"
tm send-keys -t t Left Enter C-y
tm send-keys -t t -l "BOB TWICE"
tm send-keys -t t Enter
wait_until sh -c "[ \"\$(/usr/bin/python3 '$here/browse_oracle.py' '$table' field 7 NAME)\" = 'BOB TWICE' ]" ||
  fail "the second edit did not reach the file"
tm send-keys -t t U
wait_until sh -c "[ \"\$(/usr/bin/python3 '$here/browse_oracle.py' '$table' field 7 NAME)\" = 'ALICE UNDONE' ]" ||
  fail "U did not take back the second edit"
tm send-keys -t t U
wait_until sh -c "[ \"\$(/usr/bin/python3 '$here/browse_oracle.py' '$table' field 7 NAME)\" = '$old' ]" ||
  fail "U again did not take back the first edit"
wait_for "$old" || fail "the browse does not show the name taken back"
tm send-keys -t t U
wait_for "NO CHANGE OF THIS FILE TO TAKE BACK." || fail "a third U is not told"
tm send-keys -t t Enter
wait_for ! "NO CHANGE OF THIS FILE" || fail "the box stayed"

quit_quorvel
echo "PASS"
