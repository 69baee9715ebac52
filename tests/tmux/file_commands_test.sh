#!/usr/bin/env bash
# The file commands of the real program in a terminal: F7 makes a directory that both panels show,
# F5 copies the file under the cursor into it with the progress window gone afterwards, F8 deletes
# the original after its question, and the terminal is given back at the end.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
qd="$tmp/settings"
work="$tmp/work"
mkdir -p "$qd" "$work"
head -c 300000 /dev/urandom > "$work/data.bin"

tmux_start 80 25
tmux_type "export QD=$(printf %q "$qd"); cd $(printf %q "$work") && clear && $(printf %q "$build/quilldeck")"
tmux_keys Enter
wait_for '1Help +2Menue'

# F7: "Create path :" on the bottom rows; the new directory appears in both lists.
tmux_keys F7
wait_for 'Create path :'
tmux_type "target"; tmux_keys Enter
wait_for "Create path '.*/target' \\?"
tmux_keys y
wait_for '│target .*│target '
[ -d "$work/target" ] || fail "directory made"

# F5 on data.bin (after "..", target): the destination is typed, the name kept.
tmux_keys Home Down Down F5
wait_for 'Destination :'
tmux_keys End; tmux_type "/target"; tmux_keys Enter
wait_for 'New name :'
tmux_keys Enter
wait_for '1Help +2Menue'
wait_until cmp -s "$work/data.bin" "$work/target/data.bin" || fail "copied byte for byte"
expect_eq "$(ls -A "$work/target")" "data.bin" "no temporary file beside the copy"
if screen_text | grep -q 'Source:'; then fail "progress window closed"; fi

# F8 on the original with the question.
tmux_keys F8
wait_for "Delete ' data.bin ' \\?"
tmux_keys y
wait_until test ! -e "$work/data.bin"
[ -e "$work/data.bin" ] && fail "original deleted"
[ -e "$work/target/data.bin" ] || fail "copy kept"

qd_exit
expect_eq "$(pane_flag alternate_on)" 0 "normal screen after exit"
rm -rf "$tmp"
finish
