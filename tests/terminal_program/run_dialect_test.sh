#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 on copies of python3-dbf's Visual FoxPro
# tables: the table with I, Y, T, B and F fields is browsed with each type shown as a user
# reads it, an integer and a date-time are typed in and a date-time the field cannot hold is
# refused; dbfread reads the edits back. The table with null flags opens read-only with the
# reason in a box, and a change to it is refused.
# usage: run_dialect_test.sh QUORVEL FIXTURE_DIR
set -euo pipefail
quorvel=$1
fixtures=$2
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-dialect-test
require_python "dbfread" "python3-dbfread"

mkdir "$work/tables"
cp "$fixtures/VFPSALES.DBF" "$fixtures/VFPNULL.DBF" "$work/tables/"
start_quorvel "$quorvel" "$work/tables"

# VFPSALES.DBF (the last in the list), no index.
wait_for "<RETURN> to continue" || fail "no title screen"
tm send-keys -t t Enter
wait_for "Which file(s) would you like to edit?" || fail "no file selection"
tm send-keys -t t V V Enter
wait_for "Area 1: VFPSALES.DBF" || fail "VFPSALES.DBF not picked"
tm send-keys -t t Home Enter
wait_for "Would you like to use an index for VFPSALES.DBF" || fail "no index question"
tm send-keys -t t Down Enter
wait_for "NO ACTIVE INDEX" || fail "no browse"

# Each type as a user reads it: I as an integer, Y with four decimals, T as a date-time.
wait_for "Öl & Wein   ║         42║            12.3456║2024-05-06T07:08:09" || fail "row 1"
wait_for "gamma, \"q\"  ║ 2147483646║     922337203.0001║1999-12-31T23:59:59" || fail "row 3"
wait_for "delta       ║-2147483647║             0.0000║2000-02-29T00:00:00" || fail "row 4"

# QTY of record 1 typed in; the highlight moves on to PRICE, then to STAMP.
tm send-keys -t t Right Enter
tm send-keys -t t -l "1234"
tm send-keys -t t Enter
wait_for "Öl & Wein   ║       1234║" || fail "the integer typed is not shown"
tm send-keys -t t Right Enter
tm send-keys -t t -l "2025-01-02T03:04:05"
tm send-keys -t t Enter
wait_for "        1234║            12.3456║2025-01-02T03:04:05║           1.500000" || fail "the date-time typed is not shown"
# A date-time that is none: refused, the field keeps its value.
tm send-keys -t t Down Left Enter
tm send-keys -t t -l "2025-02-30T00:00:00"
tm send-keys -t t Enter
wait_for "is not a date-time for" || fail "an impossible date-time was not refused"
tm send-keys -t t Enter
wait_for "          -7║            -0.5000║                   ║-22500000000.000000" ||
  fail "the refused date-time is shown"
quit_quorvel
/usr/bin/python3 - "$work/tables/VFPSALES.DBF" <<'PY' || fail "dbfread read-back"
import datetime, sys
import dbfread
table = dbfread.DBF(sys.argv[1], ignore_missing_memofile=True, encoding="cp1252", load=True)
first = table.records[0]
assert first["QTY"] == 1234 and first["STAMP"] == datetime.datetime(2025, 1, 2, 3, 4, 5), first
assert table.deleted[0]["STAMP"] is None, table.deleted[0]  # record 2, refused
PY

# VFPNULL.DBF: the reason in a box, then the browse; a typed value is refused with it.
start_quorvel "$quorvel" "$work/tables"
wait_for "<RETURN> to continue" || fail "no title screen"
tm send-keys -t t Enter
wait_for "Which file(s) would you like to edit?" || fail "no file selection"
tm send-keys -t t V Enter
wait_for "Area 1: VFPNULL.DBF" || fail "VFPNULL.DBF not picked"
before=$(md5sum < "$work/tables/VFPNULL.DBF")
tm send-keys -t t Home Enter
wait_for "opened read-only: field NAME has null" || fail "no read-only box"
tm send-keys -t t Enter
wait_for "Would you like to use an index for VFPNULL.DBF" || fail "no index question"
tm send-keys -t t Down Enter
wait_for "NO ACTIVE INDEX" || fail "no browse of the read-only table"
tm send-keys -t t Enter
tm send-keys -t t -l "b"
tm send-keys -t t Enter
wait_for "opened read-only" || fail "a change to the read-only table was not refused"
tm send-keys -t t Enter
wait_for "NO ACTIVE INDEX" || fail "the browse did not come back"
quit_quorvel
[ "$(md5sum < "$work/tables/VFPNULL.DBF")" = "$before" ] || fail "the read-only table changed"
echo "PASS"
