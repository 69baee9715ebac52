#!/usr/bin/env bash
# The selection in the real program, started as a user starts it from a checkout: two files
# selected in the left list, F5 copies them to the other list's directory, which shows them
# afterwards, and the selection marks are gone from the copied entries.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
qd="$tmp/settings"
work="$tmp/work"
mkdir -p "$qd" "$work/src" "$work/dst"
printf 'first' > "$work/src/one.txt"
printf 'second' > "$work/src/two.txt"
printf 'third' > "$work/src/three.txt"

tmux_start 80 25
qd_launch "$qd" "$work" /1src /2dst
wait_for '1Help +2Menue'
wait_for '│one     \.txt'

# "..", one.txt, three.txt, two.txt: select one and two.
tmux_keys Home Down Insert Down Insert
wait_for ' 2/4 '
tmux_keys F5
wait_for 'Destination :.*/dst'
tmux_keys Enter
wait_for 'With confirmation'
tmux_keys n
wait_for '[░█▲▼]│one     \.txt'
wait_for '[░█▲▼]│two     \.txt'
wait_for ' 0/4 '
expect_eq "$(cat "$work/dst/one.txt")" "first" "one.txt copied"
expect_eq "$(cat "$work/dst/two.txt")" "second" "two.txt copied"
[ -e "$work/dst/three.txt" ] && fail "three.txt was not selected"
expect_eq "$(ls -A "$work/dst" | tr '\n' ' ')" "one.txt two.txt " "nothing else in the destination"

qd_exit
rm -rf "$tmp"
finish
