#!/usr/bin/env bash
# Commands from the command line on the real terminal: the command runs on the terminal's own
# screen and the prompt follows there, a key brings the panels back; Ctrl-C ends a running sleep
# and not the program; "cd" moves the panel; a hostile name inserted by "%" runs nothing; the
# history comes back after a restart.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mkdir -p "$tmp/qd" "$tmp/w/sub"
touch "$tmp/w/x;touch P;'y"

start_qd() {
  tmux_type "cd $(printf %q "$tmp/w") && QD=$(printf %q "$tmp/qd") $(printf %q "$build/quilldeck")"; tmux_keys Enter
  wait_for '1Help +2Menue'
}

tmux_start 100 30
start_qd
tmux_type "echo run-on-the-user-screen"; tmux_keys Enter
wait_for '^Press any key !'
expect_eq "$(pane_flag alternate_on)" 0 "the command ran on the normal screen"
expect_match "$(screen_text)" "^run-on-the-user-screen$" "its output is there"
tmux_keys Space
wait_for '1Help +2Menue'
expect_eq "$(pane_flag alternate_on)" 1 "the panels are back on the alternate screen"

# Ctrl-C ends the child; the next command of the list runs and the program goes on without
# asking about its own end.
tmux_type "sleep 60; echo after-sleep"; tmux_keys Enter
shell_pid=""
for i in $(seq 1 100); do
  shell_pid=$(pgrep -f "^/bin/sh -c sleep 60$" | head -1)
  [ -n "$shell_pid" ] && pgrep -P "$shell_pid" -x sleep >/dev/null && break
  sleep 0.1
done
[ -n "$shell_pid" ] || fail "the command did not start"
tmux_keys C-c
# The normal screen still shows the earlier run's "Press any key !": wait for this run's output.
wait_for 'after-sleep$'
wait_for '^Press any key !'
expect_match "$(screen_text)" "after-sleep" "the list went on after the sleep ended"
tmux_keys Space
wait_for '1Help +2Menue'
expect_match "$(screen_text)" "$tmp/w>" "the program still runs"

# "cd" moves the panel; "%" inserts the hostile name quoted.
tmux_keys End
tmux_type 'echo "[%]" [%] '"'"'[%]'"'"''; tmux_keys Enter
wait_for "^\[x;touch P;'y\] "
wait_for '^Press any key !'
expect_match "$(screen_text)" "^\[x;touch P;'y\] \[x;touch P;'y\] \[x;touch P;'y\]$" "the name three times, one word each"
tmux_keys Space
wait_for '1Help +2Menue'
[ -e "$tmp/w/P" ] && fail "the hostile name ran a command"
tmux_type "cd sub"; tmux_keys Enter
wait_for "$tmp/w/sub/\*\.\*"

# The history survives a restart: Ctrl-E brings the last command back.
qd_exit
start_qd
tmux_keys C-e
wait_for ">cd sub"
tmux_keys C-e
wait_for ">echo \"\[%\]\" \[%\] '\[%\]'"
qd_exit F10
rm -rf "$tmp"
finish
