#!/usr/bin/env bash
# Runs `quorvel` in a private tmux server at 80 x 25 (UTF-8) on tables python3-dbf wrote in
# code pages 866 and 1251 (Cyrillic), 737 (Greek), 852 (Central European) and 1252 (the euro
# sign): the browse shows each table's letters as themselves beside the frame's lines, and
# Cyrillic typed into the cp866 table is stored as its bytes there, read back with
# python3-dbf.
# usage: run_code_pages_test.sh QUORVEL SCRIPT_DIR
set -euo pipefail
quorvel=$1
here=$2
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-code-pages-test
require_python dbf python3-dbf

tables="$work/tables"
mkdir "$tables"
/usr/bin/python3 - "$tables" <<'PY'
import sys
import dbf
for name, codepage, city in (("RUSSIAN", "cp866", "Москва"), ("POLISH", "cp852", "Łódź Żółć"),
                             ("CAFE", "cp1252", "5 € Œuvre"), ("GREEK", "cp737", "Αθήνα"),
                             ("KYIV", "cp1251", "Київ")):
    t = dbf.Table(f"{sys.argv[1]}/{name}.DBF", "CITY C(12)", dbf_type="db3", codepage=codepage)
    t.open(mode=dbf.READ_WRITE)
    t.append((city,))
    t.close()
PY

# open_table NAME: from the title screen to the browse of NAME.DBF (picked by its first
# letter), without an index.
open_table() {
  wait_for "<RETURN> to continue" || fail "no title screen"
  tm send-keys -t t Enter
  wait_for "Which file(s) would you like to edit?" || fail "no file selection"
  tm send-keys -t t "${1:0:1}" Enter
  wait_for "Area 1: $1.DBF" || fail "$1.DBF not picked"
  tm send-keys -t t Home Enter
  wait_for "Would you like to use an index for $1.DBF" || fail "no index question"
  tm send-keys -t t Down Enter
  wait_for "File: $1.DBF" || fail "no browse of $1.DBF"
}

for shown in "RUSSIAN Москва" "POLISH Łódź Żółć" "CAFE 5 € Œuvre" "GREEK Αθήνα" "KYIV Київ"; do
  table=${shown%% *}
  start_quorvel "$quorvel" "$tables"
  open_table "$table"
  wait_for "${shown#* }" || fail "$table.DBF does not show ${shown#* }"
  row 4 | grep -qF "═════" || fail "the line under the headings is not drawn in $table.DBF"
  row 5 | grep -qF "■" && fail "a stand-in square in $table.DBF"
  quit_quorvel
done

# Cyrillic typed over the cp866 table's field, and read back by another program.
start_quorvel "$quorvel" "$tables"
open_table RUSSIAN
wait_for "Москва" || fail "RUSSIAN.DBF does not show its record"
tm send-keys -t t Enter C-y
tm send-keys -t t -l "Жёлтый Ключ"
tm send-keys -t t Enter
wait_for "Жёлтый Ключ" || fail "the typed Cyrillic is not shown"
wait_for ! "LOCKED" || fail "the edit was not written"
quit_quorvel
stored=$(/usr/bin/python3 -c "
import sys, dbf
t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)
print(t[0].city.strip(), t.codepage.name)" "$tables/RUSSIAN.DBF")
[ "$stored" = "Жёлтый Ключ cp866" ] || fail "python3-dbf reads \"$stored\""
raw=$(od -An -tx1 -j "$(( $(od -An -tu2 -j8 -N2 "$tables/RUSSIAN.DBF") + 1 ))" -N3 \
  "$tables/RUSSIAN.DBF" | tr -d ' ')
[ "$raw" = "86f1ab" ] || fail "the field's bytes are $raw, not cp866's Жёл"
echo "PASS"
