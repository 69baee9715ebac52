#!/usr/bin/env bash
# The viewer in the real terminal: F3 on a file in the panels shows it on the whole screen, End
# goes to its last rows, a search puts the match on the third row, and Esc brings the panels back.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mkdir -p "$tmp/settings" "$tmp/work"
seq -f 'line %g' 1 5000 > "$tmp/work/numbers.txt"

tmux_start 80 25
tmux_type "export QD=$(printf %q "$tmp/settings"); cd $(printf %q "$tmp/work") && $(printf %q "$build/quilldeck")"
tmux_keys Enter
wait_for '1Help +2Menue'
tmux_keys Down F3
wait_for '^numbers.txt +Delta +0 Size +48893'
wait_for '^line 1$'
wait_for '^ 1Help +2Wrap +3 +4Hex +5Filter'
expect_eq "$(screen_row 1)" "line 1" "the first row"
expect_match "$(screen_row 24)" "^ 1Help +2Wrap +3 +4Hex +5Filter" "the viewer's key bar"

tmux_keys End
wait_for 'Delta +48673 '
wait_for '^line 5000$'
expect_eq "$(screen_row 22)" "line 5000" "the last line on the last row but one"

tmux_keys Home C-s
wait_for 'Define Textsearch'
tmux_type "line 2500"
tmux_keys Enter
wait_for '^line 2500'
expect_eq "$(screen_row 3)" "line 2500" "the match on the third row"
wait_for 'Delta +23863 '
expect_match "$(screen_row 0)" "Delta +23863 " "the status follows"

tmux_keys Escape
wait_for '1Help +2Menue'
wait_for 'numbers +\.txt'
expect_match "$(screen_text)" "numbers +\\.txt" "the panels are back"
qd_exit
rm -rf "$tmp"
finish
