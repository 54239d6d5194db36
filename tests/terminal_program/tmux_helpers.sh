# tmux_helpers.sh: sourced by the terminal tests. Runs a private tmux server (socket named by
# $sock) and reads its pane "t"; the caller sets `sock` before sourcing and owns cleanup.
tm() { tmux -L "$sock" -f /dev/null "$@"; }

fail() { echo "FAIL: $*"; echo "--- pane:"; tm capture-pane -p -t t 2>/dev/null || true; exit 1; }

# Waits until the pane shows (or, with "!", no longer shows) a text; at most 10 seconds.
wait_for() {
  local negate=0
  if [ "$1" = "!" ]; then negate=1; shift; fi
  for _ in $(seq 1 100); do
    if tm capture-pane -p -t t | grep -qF -- "$1"; then
      [ $negate -eq 0 ] && return 0
    else
      [ $negate -eq 1 ] && return 0
    fi
    sleep 0.1
  done
  return 1
}
row() { tm capture-pane -p -t t | sed -n "$(( $1 + 1 ))p"; }

# Waits at most 10 seconds for a file to exist.
wait_file() {
  for _ in $(seq 1 100); do [ -f "$1" ] && return 0; sleep 0.1; done
  return 1
}
