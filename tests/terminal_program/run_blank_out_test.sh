#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on the demo tables: F7 blanks out every
# customer of one city on the table indexed on NAME (each blanked record takes a blank key,
# first in the order, behind the scan). The counters show each record once, python3-dbf
# reads every record of the city blanked and every other as it was, and `quorvel-db check`
# finds the index sound.
# usage: run_blank_out_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-blank-out-test
require_python "dbf" "python3-dbf"

tables="$work/tables"
mkdir "$tables" "$work/before"
"$quorvel_db" demo "$tables" >/dev/null
cp "$tables/CUSTOMER.DBF" "$tables/CUSTOMER.DBT" "$work/before/"
city=KIEL
count=$(/usr/bin/python3 -c "
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
print(sum(1 for r in t if r.city.strip() == sys.argv[2]))" "$tables/CUSTOMER.DBF" "$city")
[ "$count" -ge 10 ] || fail "the demo has $count customers in $city"

start_quorvel "$quorvel" "$tables"
open_customer CUSTNAME.NTX
wait_for "INDEXED ON: NAME" || fail "not indexed on NAME"

# F7, Delete, no backup, Blank out, For the city.
tm send-keys -t t F7
wait_for "Record deletion/recall procedure" || fail "no delete dialog"
tm send-keys -t t D
wait_for "copied to a backup file?" || fail "no backup question"
tm send-keys -t t N
wait_for "Blank out record" || fail "no mark question"
tm send-keys -t t B
wait_for "Condition: (Choose one)" || fail "no scope menu"
tm send-keys -t t F
wait_for "Enter condition:" || fail "no condition entry"
tm send-keys -t t -l "CITY = '$city'"
tm send-keys -t t Enter
wait_for "Finished deleting records." || fail "the blank out did not finish"
row 0 | grep -qF "Proc " && fail "an error line: $(row 0)"
row 17 | grep -qF "$(printf '%7s  Records deleted' "$count")" || fail "the count of records blanked"
row 18 | grep -qF "    300/    300 Records processed" || fail "the count of records looked at"
tm capture-pane -p -t t | grep -qF "pack the file" && fail "a pack offered after a blank out"
tm send-keys -t t Enter
wait_for "<RETURN> Allows editing" || fail "the browse did not come back"
wait_for "INDEXED ON: NAME" || fail "the index is not open after the blank out"

# Out, and everything read back.
quit_quorvel
blanked=$(/usr/bin/python3 "$here/check_blank_out.py" "$work/before/CUSTOMER.DBF" \
  "$tables/CUSTOMER.DBF" "$city") || fail "read-back: $blanked"
[ "$blanked" = "$count" ] || fail "$blanked records blanked, $count in $city"
"$quorvel_db" check "$tables/CUSTOMER.DBF" "$tables/CUSTNAME.NTX" >/dev/null ||
  fail "quorvel-db check of the table and its index"
echo "PASS"
