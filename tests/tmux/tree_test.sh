#!/usr/bin/env bash
# The directory tree in a real terminal: Alt-F10 opens the tree of the drive on the start
# directory, "+" reads the directory's subdirectories, Enter picks one and the panel shows it; the
# list-and-tree layout shows the tree beside the list, and with the focus in the tree the list
# follows its cursor. The drive's tree file is left in the tree directory.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
qd="$tmp/settings"
mkdir -p "$qd"
work="$tmp/tree work"
mkdir -p "$work/alpha/inner" "$work/beta" "$work/Gamma"
: > "$work/beta/in-beta.txt"
name=$(basename "$tmp")

tmux_start 80 25
tmux_type "export QD=$(printf %q "$qd"); cd $(printf %q "$work") && clear && $(printf %q "$build/quilldeck")"
tmux_keys Enter
wait_for '1Help +2Menue'

tmux_keys M-F10
wait_for 'Search:'
wait_for '└─tree work'
expect_match "$(screen_row 1)" "╔═+ / ═+╗" "the stand-alone tree of the drive, titled with its root"
tmux_keys +
wait_for '├─alpha'
wait_for '├─beta'
wait_for '└─Gamma'
expect_match "$(screen_text)" "├─beta" "the second subdirectory"
expect_match "$(screen_text)" "└─Gamma" "the last subdirectory, sorted without regard to case"
tmux_keys Down Down
wait_for "Search: *$"
wait_for "^$(printf %s "$work" | sed 's/[][\.*^$/]/\\&/g')/beta "
tmux_keys Enter
wait_for 'beta/\*\.\* ─*┐'
wait_for 'in-beta \.txt'
expect_match "$(screen_text)" "in-beta \\.txt" "the panel shows the picked directory"

# Two lists -> one list -> list and tree.
tmux_keys S-F3
tmux_keys S-F3
wait_for '┌─+ / ─+┐$'
tmux_keys Tab
wait_for '╔═+ / ═+╗$'
tmux_keys Up
wait_for 'alpha/\*\.\* ─*┐╔'
# The title row can reach the terminal before the rows of the new list.
wait_for '│inner'
expect_match "$(screen_text)" "│inner" "the list follows the tree's cursor"
tmux_keys Tab
wait_for '┌─+ / ─+┐$'

qd_exit
ls "$qd/QD.TRE"/QD_?.TRE > /dev/null 2>&1 || fail "the drive's tree file"
rm -rf "$tmp"
finish
