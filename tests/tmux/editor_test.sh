#!/usr/bin/env bash
# The editor in a real terminal: F4 on a file of the panel opens it, typed text is saved with F2
# and the editor is left with Esc, back to the panels; a file given as the argument opens the
# editor at once, its commands are run and recorded, and the program ends when it is left.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
qd="$tmp/settings"
mkdir -p "$qd" "$tmp/work"
printf 'first line\n\tsecond\n' > "$tmp/work/notes.txt"
program="$build/quilldeck"

tmux_start 80 25
tmux_type "export QD=$(printf %q "$qd"); cd $(printf %q "$tmp/work") && clear && $(printf %q "$program")"
tmux_keys Enter
wait_for '1Help +2Menue'
tmux_keys Down F4
wait_for 'TOP OF FILE'
wait_for "notes\\.txt +Line 1 +Row 1 +INSERT"
expect_match "$(screen_row 0)" "notes\\.txt +Line 1 +Row 1 +INSERT" "status row"
wait_for "^        second"
expect_match "$(screen_row 3)" "^        second" "the TAB shown to column 8"
tmux_keys End
tmux_type " changed"
tmux_keys F2
wait_for 'Filename :'
tmux_keys Enter
wait_gone 'Filename :'
tmux_keys Escape
wait_for '1Help +2Menue'
expect_eq "$(cat "$tmp/work/notes.txt")" "$(printf 'first line changed\n\tsecond')" "saved text"
qd_exit

# The file argument: the editor at once, and the shell again when it is left.
tmux_type "clear; $(printf %q "$program") notes.txt; echo ended-\$?"
tmux_keys Enter
wait_for 'TOP OF FILE'
wait_for "^first line changed"
expect_match "$(screen_row 2)" "^first line changed" "the file of the argument"
# Command mode: a command ending in ~NSWP writes into the text window, and goes into the history.
tmux_keys M-f
wait_for 'Command mode'
tmux_keys c
tmux_type "echo in-the-window~nswp"
tmux_keys Enter
wait_for 'Press any key !'
wait_for "^in-the-window"
expect_match "$(screen_row 1)" "^in-the-window" "the captured output at the top of the text window"
tmux_keys Enter
wait_for 'TOP OF FILE'
tmux_keys Escape
wait_for '^ended-'
expect_match "$(tr -c '[:print:]' ' ' < "$qd"/quilldeck._C_)" "echo in-the-window( |$)" "the command in the history"
tmux_stop
rm -rf "$tmp"
finish
