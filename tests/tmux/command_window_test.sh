#!/usr/bin/env bash
# Setup > Command window on the real terminal: without the command window the file lists reach the
# bottom row, no command line or key bar is drawn, the cursor is hidden and a typed letter runs
# its panel command; with it again the command line and the key bar are back below the lists.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mkdir -p "$tmp/qd" "$tmp/w/sub"

tmux_start 80 25
qd_launch "$tmp/qd" "$tmp/w"
wait_for '1Help +2Menue'
wait_for "^$tmp/w>$"  # the command line below the lists

setup_menu
tmux_keys a
wait_for 'Without command window'
tmux_keys Down Enter
wait_gone '1Help'
wait_for '^└─+┘└─+┘$'
text=$(screen_text)
expect_match "$(screen_row 24)" '^└─+┘└─+┘$' "the lists' bottom frame on the last row"
expect_match "$(screen_row 23)" '^│.*│.*▼$' "the lists on the row of the command line"
printf '%s' "$text" | grep -q '1Help' && fail "no key bar without the command window"
printf '%s' "$text" | grep -q "$tmp/w>" && fail "no command line without the command window"
cursor_hidden() { [ "$(pane_flag cursor_flag)" = 0 ]; }
wait_until cursor_hidden
expect_eq "$(pane_flag cursor_flag)" 0 "the cursor hidden"

tmux_type k
wait_for 'Mask :'
tmux_keys Escape
wait_gone 'Mask :'

setup_menu
tmux_keys a
wait_for 'With command window'
tmux_keys Up Enter
wait_for '1Help +2Menue'
wait_for "^$tmp/w>$"  # the command line is back
tmux_type k
wait_for "^$tmp/w>k"
tmux_keys BSpace
qd_exit F10
rm -rf "$tmp"
finish
