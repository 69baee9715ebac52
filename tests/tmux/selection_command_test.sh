#!/usr/bin/env bash
# Alt-X typed in a real terminal on a selection: "Command :" once, the command run for each selected
# file with its name quoted (a hostile name runs nothing), the output in the output window; and
# Alt-H, a letter without a command, still jumps to the first name starting with it.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
qd="$tmp/settings"
work="$tmp/work"
mkdir -p "$qd" "$work/src" "$work/dst"
printf 'first' > "$work/src/one.txt"
printf 'hostile' > "$work/src/x;touch P;'y"
printf 'h' > "$work/src/here.txt"

tmux_start 80 25
qd_launch "$qd" "$work" /1src /2dst
wait_for '1Help +2Menue'
wait_for '│one     \.txt'

# "..", here.txt, one.txt, the hostile name: select one.txt and the hostile one.
tmux_keys Home Down Down Insert Insert
wait_for ' 2/4 '
tmux_keys M-x
wait_for '^Command :'
tmux_type 'wc -c <% | cat'
tmux_keys Enter
wait_for 'With confirmation'
tmux_keys n
wait_for 'Press any key !'
wait_for '│5 +│'
wait_for '│7 +│'
screen=$(screen_text)
expect_match "$screen" '│5 +│' "the size of one.txt in the output window"
expect_match "$screen" '│7 +│' "the size of the hostile file in the output window"
[ -e "$work/src/P" ] && fail "the hostile name ran a command"
tmux_keys Space
wait_for ' 0/4 '

tmux_keys M-h
wait_for 'here +\.txt +1 '

qd_exit
rm -rf "$tmp"
finish
