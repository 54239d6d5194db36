#!/usr/bin/env bash
# Runs the terminal demo in a private tmux server at 80 x 25 and checks what the pane shows.
# usage: run_terminal_test.sh DEMO EXPECTED_SCREEN
set -euo pipefail
demo=$1
expected=$2
. "$(dirname "${BASH_SOURCE[0]}")/../tmux_helpers.sh"
tmux_test_setup quorvel-terminal-test

# The screen of the monochrome mode: the same but for the name of the mode.
mono_expected="$work/expected_mono.txt"
sed 's/colour    /monochrome/' "$expected" > "$mono_expected"

# The screen but for the line of keys (row 11), which shows what has been typed so far.
without_keys() { sed '12d'; }

# wait_drawn [SCREEN]: waits until the pane is the whole expected screen (the colour one
# unless given), the line of keys aside.
wait_drawn() { wait_screen without_keys "${1:-$expected}"; }

# start [ENV...]: a fresh server and session running the demo (NO_COLOR unset unless given),
# its screen drawn.
start() {
  start_session "$@" "$demo"
  local screen=$expected
  [ "${1:-}" = NO_COLOR=1 ] && screen=$mono_expected
  wait_drawn "$screen" || fail "the demo did not draw its screen"
}

# 1. The screen as drawn.
start
tm capture-pane -p -t t > "$work/screen.txt"
if ! diff -u "$expected" "$work/screen.txt"; then fail "the screen differs from $expected"; fi
# Colours: bright yellow on blue for the frame, red for the warning box.
tm capture-pane -p -e -t t > "$work/colours.txt"
for sgr in 93 44 41; do
  grep -qF $'\e['"$sgr"m "$work/colours.txt" || fail "no colour $sgr in the pane"
done

# 2. Keys as tmux sends them, decoded into key codes.
tm send-keys -t t F2 S-F1 C-Left C-Right Home End BTab PPage NPage C-PPage C-NPage
wait_for "Keys: -1 -10 26 2 1 6 271 18 3 31 30" || fail "function, Ctrl and Shift keys"
tm send-keys -t t DC IC Up Down Left Right F10 S-F10 Enter Tab BSpace
wait_for "30 7 22 5 24 19 4 -9 -19 13 9 8" || fail "editing and arrow keys"
tm send-keys -t t -l "é"
wait_for " 8 130" || fail "a UTF-8 character as its code page 437 byte"
# F11 and F12 are keys of their own in the terminal's terminfo (never Shift-F1/F2), and Alt
# with a letter is that letter with Alt (286 + ...), never Esc and the letter.
tm send-keys -t t F11 F12 F3 M-x
wait_for " 130 -2 301" || fail "F11, F12 and Alt-x"

# 3. A terminal too small gets a notice; the screen comes back when it grows again.
tm resize-window -t t -x 60 -y 20
wait_for "Quorvel needs 80 x 24 or more" || fail "no notice in a 60 x 20 terminal"
# Broken between words, never inside one.
wait_for "Please enlarge it, or press Q to quit." || fail "the notice is broken inside a word"
tm resize-window -t t -x 80 -y 25
wait_drawn || fail "the screen did not come back after the resize"
tm capture-pane -p -t t | sed -n 2p | grep -qF "╔═" || fail "the frame is not at the top left"

# At the notice Ctrl-C and Q end the program (as a signal does: files closed, terminal back).
# (tmux reaps a pane's process late under load, so the end is read from the process table.)
# ended PID: the process is gone, or ended and not yet reaped.
ended() {
  case "$(ps -o stat= -p "$1" 2>/dev/null)" in "" | Z*) return 0 ;; esac
  return 1
}
for quit in C-c q; do
  start
  pid=$(tm display-message -p -t t '#{pane_pid}')
  tm resize-window -t t -x 60 -y 20
  wait_for "press Q to quit" || fail "the notice does not name the way out"
  tm send-keys -t t "$quit"
  wait_until ended "$pid" || fail "$quit at the notice did not end the program"
done
start

# 4. A normal end gives the main screen back.
tm send-keys -t t q
wait_for ! "Quorvel terminal test" || fail "the screen was not restored after a normal end"

# 5. So do the fatal signals and an exception that nothing catches.
for sig in TERM INT HUP; do
  start
  kill -"$sig" "$(tm display-message -p -t t '#{pane_pid}')"
  wait_for ! "Quorvel terminal test" || fail "the screen was not restored after SIG$sig"
done
start
tm send-keys -t t t
wait_for ! "Quorvel terminal test" || fail "the screen was not restored after an uncaught exception"

# 6. NO_COLOR asks for the monochrome adapter: no colours, the attributes as bold and reverse.
start NO_COLOR=1
tm capture-pane -p -t t | grep -qF "monochrome" || fail "NO_COLOR did not give the monochrome mode"
tm capture-pane -p -e -t t > "$work/mono.txt"
if grep -qE $'\e\\[(4[0-7]|3[0-7]|9[0-7])m' "$work/mono.txt"; then fail "colours under NO_COLOR"; fi
grep -qF $'\e[1m' "$work/mono.txt" || fail "no bold for the bright attributes under NO_COLOR"
echo "terminal test passed"
