# Helpers for tests that drive a build product inside a private tmux server.
# Usage: source it, then tmux_start COLS ROWS; tmux_type ...; wait_for TEXT; ...; tmux_stop.

TMUX_SOCKET="qd-test-$$-${RANDOM}"
failures=0

tmux_start() {
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -s t -x "$1" -y "$2" "env PS1='qd$ ' bash --norc --noprofile"
  tmux -L "$TMUX_SOCKET" set -g status off
  trap tmux_stop EXIT
  wait_for 'qd\$'
}

tmux_stop() { tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true; }

# Keys as tmux names them (Enter, F5, C-a, M-x ...).
tmux_keys() { tmux -L "$TMUX_SOCKET" send-keys -t t "$@"; }
# Literal text.
tmux_type() { tmux -L "$TMUX_SOCKET" send-keys -t t -l "$1"; }
screen_text() { tmux -L "$TMUX_SOCKET" capture-pane -t t -p; }
screen_sgr() { tmux -L "$TMUX_SOCKET" capture-pane -t t -p -e; }
pane_flag() { tmux -L "$TMUX_SOCKET" display -p -t t "#{$1}"; }
# Row N (0-based) of the screen.
screen_row() { screen_text | sed -n "$(($1 + 1))p"; }

# Polls the screen until the extended regular expression matches, up to 30 seconds.
wait_for() {
  local i
  for i in $(seq 1 300); do
    if screen_text | grep -qE -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for /$1/"
  screen_text >&2
  return 1
}

# Polls the screen until the extended regular expression no longer matches, up to 30 seconds.
wait_gone() {
  local i
  for i in $(seq 1 300); do
    if ! screen_text | grep -qE -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for /$1/ to go"
  return 1
}

# Polls until the command succeeds, up to 30 seconds; fails (returns 1) when it never does.
wait_until() {
  local i
  for i in $(seq 1 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Starts the program in the pane as a user starts it from a checkout (run.sh when the source
# directory is known, else the built program), with its settings directory, in a directory, with
# the arguments that follow; $build is the build directory.
qd_launch() {
  local settings=$1 directory=$2 program="$build/quilldeck"
  shift 2
  [ -n "${QD_SOURCE_DIR:-}" ] && program="$QD_SOURCE_DIR/run.sh"
  tmux_type "export QD=$(printf %q "$settings"); cd $(printf %q "$directory") && clear && $(printf %q "$program") $*"
  tmux_keys Enter
}

# Opens the Setup menu from the panels (F9, then the menu left of the first).
setup_menu() {
  tmux_keys F9 Left
  wait_for ' Save setup '
}

# Leaves the program with the key (Esc when none is given) and "y" to its exit question, and
# waits for the shell's prompt.
qd_exit() {
  tmux_keys "${1:-Escape}"
  wait_for 'Exit QUILLDECK'
  tmux_keys y
  wait_for '^qd\$ ?$'
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [ "$1" = "$2" ] || fail "$3: expected [$2], got [$1]"; }
expect_match() { printf '%s' "$1" | grep -qE -- "$2" || fail "$3: [$1] does not match /$2/"; }
finish() {
  if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
  echo "0 passed, 1 failed"; exit 1
}
