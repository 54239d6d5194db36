# tmux_helpers.sh: sourced by the terminal tests. Runs a private tmux server and reads its
# pane "t" at 80 x 25 (80 x $pane_rows when the test sets pane_rows).
# What holds after `tmux_test_setup NAME`:
#  1. tmux is there (else the test has been skipped with status 77);
#  2. $sock names this test's own server (a new one for each start_session), $work is a fresh
#     temporary directory and $term a terminal type the machine knows (tmux-256color, else
#     screen);
#  3. on exit the server is ended, the caller's `on_exit` run if it defines one, and $work
#     and the test's sockets removed;
#  4. a session's window bears the session's name for good (start_session, add_session), so
#     "-t t" names session t: tmux reads a bare target as a window of the current session
#     before it reads it as a session, and a window named after its program may be called
#     "tmux" (the pane's process before it starts the command), which "t" matches;
#  5. every wait ends when what it waits for holds, or after $wait_limit seconds.
tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }

tmux_test_setup() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed (tools/install-deps.sh installs it): test skipped"
    exit 77
  fi
  sock_base="$1-$$"
  sessions=0
  sock="$sock_base-$sessions"
  work=$(mktemp -d)
  trap tmux_test_cleanup EXIT
  term=tmux-256color
  infocmp "$term" >/dev/null 2>&1 || term=screen
  # The settings are read when the server starts, before its first pane: a pane that ends
  # stays (with its status) and the server never exits between a session and the next.
  printf 'set -g default-terminal "%s"\nset -g remain-on-exit on\nset -g exit-empty off\n' \
    "$term" > "$work/tmux.conf"
}

tmux_test_cleanup() {
  if declare -F on_exit >/dev/null; then on_exit || true; fi
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock_base"-*
}

# require_python MODULES WHAT: skips the test (status 77) unless /usr/bin/python3 imports the
# modules ("dbf, dbfread"); WHAT names them in the notice.
require_python() {
  if ! /usr/bin/python3 -c "import $1" 2>/dev/null; then
    echo "$2 is not installed for /usr/bin/python3: test skipped"
    exit 77
  fi
}

# start_session COMMAND...: a fresh server whose session "t" runs the command, with
# NO_COLOR unset unless the command sets it again; new-session starts the server with the
# settings file in place. The server before it is ended, and the new one listens on a socket
# of its own: a server told to end takes a moment to go, and a client that reaches it
# meanwhile fails with "server exited unexpectedly".
start_session() {
  tm kill-server >/dev/null 2>&1 || true
  sessions=$((sessions + 1))
  sock="$sock_base-$sessions"
  tm new-session -d -x 80 -y "${pane_rows:-25}" -s t -n t "exec env -u NO_COLOR $*"
}

# add_session NAME COMMAND...: one more session, NAME, on the server of start_session, its
# window named NAME too (invariant 4), running the command as start_session does.
add_session() {
  local name=$1
  shift
  tm new-session -d -x 80 -y 25 -s "$name" -n "$name" "exec env -u NO_COLOR $*"
}

# fail MESSAGE: the message and the pane of every session, then the test fails.
fail() {
  echo "FAIL: $*"
  local name
  for name in $(tm list-sessions -F '#{session_name}' 2>/dev/null || true); do
    echo "--- pane $name:"
    tm capture-pane -p -t "=$name:" 2>/dev/null || true
  done
  exit 1
}

# The longest wait for the pane, in seconds: long enough for a loaded machine or a sanitizer
# build, and only ever spent when a test is about to fail.
wait_limit=30

# wait_until COMMAND...: runs the command (in this shell, so that what it sets stays) until
# it succeeds; at most $wait_limit seconds.
wait_until() {
  local deadline=$((SECONDS + wait_limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# shows SESSION [!] TEXT: the session's pane shows (or, with "!", does not show) the text.
shows() {
  if [ "$2" = "!" ]; then
    ! tm capture-pane -p -t "$1" | grep -qF -- "$3"
  else
    tm capture-pane -p -t "$1" | grep -qF -- "$2"
  fi
}

# wait_in SESSION [!] TEXT: waits until the session's pane shows (or, with "!", no longer
# shows) a text; at most $wait_limit seconds.
wait_in() { wait_until shows "$@"; }

# wait_for [!] TEXT: wait_in for the pane of session t.
wait_for() { wait_in t "$@"; }

# wait_screen FILTER FILE: waits until the pane, passed through the command FILTER, is the
# text of FILE passed through it too; at most $wait_limit seconds. The program presents long
# drawing in steps, so a pane that has stopped changing may still be a partial frame: only
# the whole screen expected says that the drawing is done.
wait_screen() {
  local want
  want=$($1 < "$2")
  wait_until screen_is "$1" "$want"
}
# screen_is FILTER TEXT: the pane of session t, passed through FILTER, is TEXT.
screen_is() { [ "$(tm capture-pane -p -t t | $1)" = "$2" ]; }
row() { tm capture-pane -p -t t | sed -n "$(( $1 + 1 ))p"; }

# wait_file FILE: waits for a file to exist, at most $wait_limit seconds.
wait_file() { wait_until test -f "$1"; }

# start_quorvel QUORVEL DIR: a fresh session running the real program in DIR (every drive
# letter there too), its exit status written to $work/status when it ends.
start_quorvel() {
  cat > "$work/run.sh" <<RUN
cd "$2"
unset QUORVEL_DRIVE_C
"$1"
echo \$? > "$work/status"
RUN
  start_session sh "$work/run.sh"
}

# quit_quorvel: from the browse, Esc back to the file selection and EXIT TO DOS; the program
# started by start_quorvel ends with status 0.
quit_quorvel() {
  tm send-keys -t t Escape
  wait_for "Which file(s) would you like to edit?" || fail "Esc did not bring back the selection"
  tm send-keys -t t Down Enter
  wait_file "$work/status" || fail "the program did not end"
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
}

# open_customer INDEX [PANE]: from the title screen to the browse of the demo's CUSTOMER.DBF,
# with the index INDEX (picked by its first letter; CUSTNAME.NTX indexes on NAME) or, for
# "none", no index; in PANE (t unless given).
open_customer() {
  local pane=${2:-t}
  wait_in "$pane" "<RETURN> to continue" || fail "no title screen in $pane"
  tm send-keys -t "$pane" Enter
  pick_customer "$1" "$pane"
}

# pick_customer INDEX [PANE]: open_customer from the file selection on.
pick_customer() {
  local pane=${2:-t}
  wait_in "$pane" "Which file(s) would you like to edit?" || fail "no file selection in $pane"
  tm send-keys -t "$pane" C Enter
  wait_in "$pane" "Area 1: CUSTOMER.DBF" || fail "CUSTOMER.DBF not picked in $pane"
  tm send-keys -t "$pane" Home Enter
  wait_in "$pane" "Would you like to use an index for CUSTOMER.DBF" ||
    fail "no index question in $pane"
  if [ "$1" = none ]; then
    tm send-keys -t "$pane" Down Enter
    wait_in "$pane" "NO ACTIVE INDEX" || fail "an index where none was chosen in $pane"
    return
  fi
  tm send-keys -t "$pane" Enter
  wait_in "$pane" "$1" || fail "$1 is not listed in $pane"
  tm send-keys -t "$pane" "${1:0:1}" Enter
  wait_in "$pane" "File: CUSTOMER.DBF" || fail "no browse in $pane"
}
