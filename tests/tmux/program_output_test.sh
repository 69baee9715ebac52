#!/usr/bin/env bash
# The program's own output on the real terminal: an archive reader's message to standard output
# appears in the current window (the command line under the panels) and nothing scrolls the screen.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
printf 'this is no zoo archive at all, only text\n' > "$tmp/bad.zoo"
mkdir -p "$tmp/qd"

tmux_start 160 25
tmux_type "cd $(printf %q "$tmp") && QD=$(printf %q "$tmp/qd") $(printf %q "$build/quilldeck")"; tmux_keys Enter
wait_for '1Help +2Menue'
tmux_keys Down Down Enter
wait_for 'bad\.zoo/\*\.\*'
wait_for '>Zoo:  ERROR:  Archive .*bad\.zoo:  Invalid or corrupted archive\.'
expect_match "$(screen_row 0)" "^  Window  File  Directory" "the menu bar stays on the first row"
expect_match "$(screen_row 23)" ">Zoo:  ERROR:  Archive " "the message in the command line"
expect_eq "$(screen_text | grep -c 'Zoo:')" 1 "the message once"
expect_match "$(screen_row 24)" "^ 1Help" "the key bar stays on the last row"
# Esc leaves the archive, the next one asks about the exit.
tmux_keys Escape
wait_for '│bad +\.zoo +41 '
qd_exit
expect_eq "$(pane_flag alternate_on)" 0 "normal screen after exit"
rm -rf "$tmp"
finish
