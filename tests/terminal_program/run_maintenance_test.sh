#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on a copy of the demo tables: adds two
# records with F6 (one memo each), deletes one of them with F7 into a backup file, packs,
# and reads the table and the backup back with python3-dbf and dbfread; the index is checked
# with `quorvel-db check`.
# usage: run_maintenance_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-maintenance-test
require_python "dbf, dbfread" "python3-dbf and python3-dbfread"

mkdir "$work/tables"
"$quorvel_db" demo "$work/tables" >/dev/null
live_before=$(/usr/bin/python3 -c "
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
print(sum(1 for r in t if not dbf.is_deleted(r)))" "$work/tables/CUSTOMER.DBF")

start_quorvel "$quorvel" "$work/tables"

# CUSTOMER.DBF with its index CUSTNAME.NTX.
open_customer CUSTNAME.NTX
wait_for "INDEXED ON: NAME" || fail "no index text"

# F6: two records, each with a memo typed in the memo box.
add_record() {  # CUSTNO NAME NOTE
  tm send-keys -t t -l "$1"
  tm send-keys -t t Enter
  tm send-keys -t t -l "$2"
  tm send-keys -t t Enter Enter Enter Enter Enter Enter
  wait_for "Memo: NOTES" || fail "no memo box for $2"
  tm send-keys -t t -l "$3"
  tm send-keys -t t C-w
  wait_for ! "Memo: NOTES" || fail "the memo box stayed"
}
tm send-keys -t t F6
wait_for "Add new records" || fail "no add form"
wait_for "<ESC> Ends append   <PGDWN> For next page of fields" || fail "no keys line"
add_record 901 "TMUX ONE" "first note"
add_record 902 "TMUX TWO" "second note"
tm send-keys -t t Escape
wait_for "Should I save any entered data for this record?" || fail "no save question"
tm send-keys -t t N
wait_for "<RETURN> Allows editing" || fail "the browse did not come back"

# F7: delete the first one into the backup file BAK, then pack.
tm send-keys -t t F7
wait_for "Record deletion/recall procedure" || fail "no delete dialog"
tm send-keys -t t D
wait_for "copied to a backup file?" || fail "no backup question"
tm send-keys -t t Y
wait_for "Enter backup file name" || fail "no backup name"
tm send-keys -t t -l "BAK"
tm send-keys -t t Enter Enter
wait_for "Mark for deletion" || fail "no mark question"
tm send-keys -t t M
wait_for "Condition: (Choose one)" || fail "no scope menu"
tm send-keys -t t F
wait_for "Enter condition:" || fail "no condition entry"
tm send-keys -t t -l "NAME = 'TMUX ONE'"
tm send-keys -t t Enter
wait_for "Would you like to pack the file now?" || fail "no pack question"
row 17 | grep -qF "      1  Records deleted" || fail "the count of records deleted"
tm send-keys -t t Y
wait_for "Finished deleting records." || fail "no finish message"
tm send-keys -t t Enter
wait_for "<RETURN> Allows editing" || fail "the browse did not come back after the pack"
wait_for "INDEXED ON: NAME" || fail "the index is not open after the pack"

# Out, and everything read back by other programs.
quit_quorvel
/usr/bin/python3 "$here/check_maintenance.py" "$work/tables" "$live_before" || fail "read-back"
"$quorvel_db" check "$work/tables/CUSTOMER.DBF" "$work/tables/CUSTNAME.NTX" >/dev/null ||
  fail "quorvel-db check of the packed table and its index"
echo "PASS"
