#!/usr/bin/env bash
# Runs `quorvel` under LANG=C (a locale whose charset is ASCII) in a private tmux server at
# 80 x 25 on the demo tables: the title screen's logo, the file selection's double frame and
# the browse's column and heading lines come out as the terminal's line-drawing characters
# (tmux marks them in the pane), each in its place, never as blanks.
# usage: run_frames_test.sh QUORVEL QUORVEL_DB SCRIPT_DIR
set -euo pipefail
quorvel=$1
quorvel_db=$2
here=$3
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-frames-test

mkdir "$work/tables"
"$quorvel_db" demo "$work/tables" >/dev/null
printf '#!/bin/sh\nexec env LANG=C LC_ALL=C "%s"\n' "$quorvel" > "$work/quorvel-c"
chmod +x "$work/quorvel-c"
start_quorvel "$work/quorvel-c" "$work/tables"

# A row of the pane as the user sees it, line-drawing characters as the lines they draw.
drawn_row() {
  tm capture-pane -e -p -t t | /usr/bin/python3 "$here/acs_pane.py" | sed -n "$(($1 + 1))p"
}
# wait_row ROW TEXT: waits until the row reads TEXT; at most $wait_limit seconds.
row_is() { [ "$(drawn_row "$1")" = "$2" ]; }
wait_row() {
  wait_until row_is "$1" "$2" || fail "row $1 is \"$(drawn_row "$1")\", not \"$2\""
}
line() { printf "%$1s" "" | sed 's/ /─/g'; }

# 1. The title screen's logo, single lines.
wait_for "<RETURN> to continue" || fail "no title screen"
wait_row 1 "┌───────┐ ┌─┐   ┌─┐ ┌───────┐ ┌───────┐ ┌─┐   ┌─┐   ┌───────────┐ ┌─┐"
wait_row 24 "                                                    └───────────┘ └───────────┘"
tm send-keys -t t Enter

# 2. The selection's frame: double lines, drawn with the single line-drawing set.
wait_for "Which file(s) would you like to edit?" || fail "no file selection"
wait_row 1 " ┌$(line 77)┐"
wait_row 2 " │$(printf '%77s' '')│"
wait_row 24 " └$(line 77)┘"

# 3. The browse's column lines and heading line.
pick_customer none
wait_row 3 " CUSTNO│NAME                     │CITY           │BALANCE   │SINCE   │ACTIVE"
wait_row 4 " $(line 79)"
wait_row 5 "      1│FELIX ADLER              │BREMEN         │  -1088.28│03/15/87│T"
quit_quorvel
echo "frames drawn under LANG=C"
