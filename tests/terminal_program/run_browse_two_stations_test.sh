#!/usr/bin/env bash
# Two copies of `quorvel` in one tmux server at 80 x 25 on the demo's CUSTOMER.DBF: A sorts on
# CITY (S), B moves a record to the front of that order by editing its CITY, and A's browse
# shows it first; A edits a NAME, B writes over it, and A's U is refused with B's value shown
# and the file keeping it (read back with python3-dbf).
# usage: run_browse_two_stations_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-browse-two-test
require_python dbf python3-dbf

tables="$work/tables"
mkdir "$tables"
"$quorvel_db" demo "$tables" >/dev/null
table="$tables/CUSTOMER.DBF"
oracle() { /usr/bin/python3 "$here/browse_oracle.py" "$table" "$@"; }
holds() { [ "$(oracle field "$1" "$2")" = "$3" ]; }
cat > "$work/run.sh" <<RUN
cd "$tables"
"$quorvel"
echo \$? > "$work/status.\$1"
RUN
start_session sh "$work/run.sh" a
add_session u sh "$work/run.sh" b

for pane in t u; do open_customer none $pane; done
# in PANE N: waits until PANE's status row shows record N.
at_record() {
  wait_in "$1" "$(printf 'Record: %7s/%7s' "$2" 300)" || fail "$1 is not on record $2"
}
goto_record() {
  tm send-keys -t "$1" G
  wait_in "$1" "Enter the record number" || fail "no goto dialog in $1"
  tm send-keys -t "$1" -l "$2"
  tm send-keys -t "$1" Enter
  at_record "$1" "$2"
}
# edit_name PANE TEXT: the NAME of the current record typed over with TEXT.
edit_name() {
  tm send-keys -t "$1" Home Right Enter C-y
  tm send-keys -t "$1" -l "$2"
  tm send-keys -t "$1" Enter
}
first_row() { tm capture-pane -p -t t | sed -n 6p; }

# 1. A sorts on CITY; B edits the CITY of the last record in that order to sort first.
mapfile -t by_city < <(oracle sorted CITY)
last=${by_city[-1]}
tm send-keys -t t Right Right S
wait_in t "SORTED ON: CITY" || fail "A did not sort"
tm send-keys -t t C-PageUp
at_record t "${by_city[0]}"
goto_record u "$last"
tm send-keys -t u Home Right Right Enter C-y
tm send-keys -t u -l "AACHEN"
tm send-keys -t u Enter
wait_until holds "$last" CITY AACHEN || fail "B's edit did not reach the file"
tm send-keys -t t Down C-PageUp
at_record t "$last"
first_row | grep -qF "AACHEN" || fail "A's first row is not B's record: $(first_row)"
tm send-keys -t t C-PageDown
at_record t "$(oracle sorted CITY | tail -1)"

# 2. A edits a NAME; B writes over it; A's U is refused and shows B's value.
goto_record t 2
edit_name t "ALPHA TWO"
wait_until holds 2 NAME "ALPHA TWO" || fail "A's edit did not reach the file"
goto_record u 2
edit_name u "BRAVO TWO"
wait_until holds 2 NAME "BRAVO TWO" || fail "B's edit did not reach the file"
tm send-keys -t t U
wait_in t "ANOTHER STATION CHANGED THIS RECORD SINCE YOUR CHANGE." || fail "A was not told"
wait_in t "NOTHING WAS TAKEN BACK. IT HOLDS NOW:" || fail "the box does not say what happened"
row 12 | grep -qF "BRAVO TWO" || fail "the box does not show B's value: $(row 12)"
holds 2 NAME "BRAVO TWO" || fail "A's undo wrote over B's change"
tm send-keys -t t Enter
wait_in t "BRAVO TWO" || fail "A's browse does not show B's value"
# The step that could not be taken back is gone: nothing else of A's to take back.
tm send-keys -t t U
wait_in t "NO CHANGE OF THIS FILE TO TAKE BACK." || fail "the refused step stayed"
tm send-keys -t t Enter

for pane in t u; do
  tm send-keys -t $pane Escape
  wait_in $pane "Which file(s) would you like to edit?" || fail "no selection again in $pane"
  tm send-keys -t $pane Down Enter
done
wait_file "$work/status.a" && wait_file "$work/status.b" || fail "the programs did not end"
[ "$(cat "$work/status.a")$(cat "$work/status.b")" = 00 ] || fail "exit status"
echo "PASS"
