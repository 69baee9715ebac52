#!/usr/bin/env bash
# Ctrl-O on the real terminal: the terminal's own screen with a command line at its cursor;
# commands run there one after the other with their output in sight, "cd" moves the prompt, Up
# recalls the history, Alt-F8 runs a command chosen from it, and Ctrl-O again brings the panels back on the new directory.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mkdir -p "$tmp/qd" "$tmp/w/sub"

tmux_start 100 30
tmux_type "cd $(printf %q "$tmp/w") && QD=$(printf %q "$tmp/qd") $(printf %q "$build/quilldeck")"; tmux_keys Enter
wait_for '1Help +2Menue'
tmux_keys C-o
wait_for "^$tmp/w>$"
expect_eq "$(pane_flag alternate_on)" 0 "the user screen is the normal screen"
tmux_type "echo first-output"; tmux_keys Enter
wait_for '^first-output$'
tmux_type "cd sub"; tmux_keys Enter
wait_for "^$tmp/w/sub>$"
tmux_type "echo second-output"; tmux_keys Enter
wait_for '^second-output$'
wait_for "^$tmp/w/sub>$"
text=$(screen_text)
expect_match "$text" "$tmp/w>echo first-output" "the first command line stays in sight"
# A literal match across the lines: grep would take each line of the pattern on its own.
[[ "$text" == *"first-output
$tmp/w>cd sub
$tmp/w/sub>echo second-output
second-output
$tmp/w/sub>"* ]] || fail "commands and output follow each other: [$text]"
tmux_keys Up
wait_for "^$tmp/w/sub>echo second-output$"
tmux_keys Escape
wait_for "^$tmp/w/sub>$"
# Alt-F8: the history's window over the program's screen; the chosen command runs on the user screen.
tmux_keys M-F8
wait_for ' Select text '
tmux_keys Enter
for _ in $(seq 1 300); do
  [ "$(screen_text | grep -c '^second-output$')" -ge 2 ] && break
  sleep 0.1
done
expect_eq "$(screen_text | grep -c "^$tmp/w/sub>echo second-output$")" 2 "the chosen command line stands on the prompt"
expect_eq "$(screen_text | grep -c '^second-output$')" 2 "the chosen command ran once more"
expect_eq "$(pane_flag alternate_on)" 0 "the command ran on the user screen"
tmux_keys C-o
wait_for "$tmp/w/sub/\*\.\*"
expect_eq "$(pane_flag alternate_on)" 1 "the panels are back"
qd_exit F10
rm -rf "$tmp"
finish
