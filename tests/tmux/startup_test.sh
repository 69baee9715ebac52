#!/usr/bin/env bash
# The real program's start and end in a terminal: both panels of the start directory with the key
# bar, browsing into a directory and back, Esc with the exit question, the terminal given back and
# cleared with the title, the settings and the exit command file beside them, which a shell
# function sources to land in the last directory.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
esc=$'\e'
tmp=$(mktemp -d)
qd="$tmp/settings"
mkdir -p "$qd"
work="$tmp/it's a \"dir\" \$x"
mkdir -p "$work/sub dir"
: > "$work/sub dir/inner.txt"
: > "$work/file.txt"
os="$(uname -s) $(uname -r | grep -oE '^[0-9]+(\.[0-9]+)?')"

tmux_start 80 25
# Started the way a user starts it from a checkout: ./run.sh (the build is already there).
program="$build/quilldeck"
[ -n "${QD_SOURCE_DIR:-}" ] && program="$QD_SOURCE_DIR/run.sh"
tmux_type "export QD=$(printf %q "$qd"); qd() { command $(printf %q "$program") \"\$@\"; [ -f \"\${QD%%;*}/__qdcd.cmd\" ] && . \"\${QD%%;*}/__qdcd.cmd\"; }"
tmux_keys Enter
tmux_type "cd $(printf %q "$work") && clear && qd"; tmux_keys Enter
wait_for '1Help +2Menue'
expect_eq "$(pane_flag alternate_on)" 1 "alternate screen while running"
wait_for '^┌.*/\*\.\* ─*┐┌.*/\*\.\* ─*┐$'
wait_for 'file    \.txt'
screen=$(screen_text)
expect_match "$(screen_row 1)" "^┌.*/\\*\\.\\* ─*┐┌.*/\\*\\.\\* ─*┐$" "two panels titled with their directory"
expect_match "$screen" "│\\.\\. " "the parent entry"
expect_match "$screen" "sub dir" "the directory entry"
expect_match "$screen" "file    \\.txt" "the file entry in the name layout"
# The key bar in the Pulldown colour (yellow on blue) with the digits in the hotkey colour.
expect_match "$(screen_sgr | tail -n 1)" "${esc}\\[96m${esc}\\[40m1${esc}\\[93m${esc}\\[44mHelp" "key bar"

# Into the directory and back: the cursor comes back to it.
tmux_keys Down Enter
wait_for 'sub dir/\*\.\* ─*┐'
wait_for 'inner   \.txt'
expect_match "$(screen_text)" "inner   \\.txt" "the directory's entries"
tmux_keys C-PPage
wait_for '^┌.*\$x/\*\.\* ─*┐┌.*\$x/\*\.\* ─*┐$'
wait_for '│sub dir +<DIR>'
expect_match "$(screen_text)" "│sub dir +<DIR>" "the cursor on the directory just left"

qd_exit
expect_eq "$(pane_flag alternate_on)" 0 "normal screen after exit"
expect_eq "$(pane_flag cursor_flag)" 1 "cursor shown after exit"
expect_eq "$(screen_row 0)" "" "terminal cleared"
expect_eq "$(screen_row 2)" "QUILLDECK 0.1, a two-panel file manager" "title printed at exit"
expect_eq "$(stat -c %s "$qd/quilldeck.SET" 2>/dev/null)" 3466 "settings written back at start"
[ -d "$qd/QD.TRE" ] || fail "tree directory created"
expect_eq "$(cat "$qd/__qdcd.cmd")" "cd -- '$(printf %s "$work" | sed "s/'/'\\\\''/g")'" "exit command file"

# The shell is usable and the exit command file brings it back to the last directory.
tmux_type "stty -a > $(printf %q "$tmp/stty"); cd / && . \"\$QD/__qdcd.cmd\" && pwd > $(printf %q "$tmp/pwd"); echo done"
tmux_keys Enter
wait_for '^done'
expect_eq "$(cat "$tmp/pwd")" "$work" "directory after sourcing the exit command file"
for mode in icanon echo isig ixon opost; do
  grep -qE -- "(^| )$mode( |$)" "$tmp/stty" || fail "terminal mode $mode not restored"
done
rm -rf "$tmp"
finish
