#!/usr/bin/env bash
# The screen layer on a real terminal: a framed window, a message box and a yes/no box answered
# by keys, with the characters and colours tmux shows, and the terminal given back afterwards.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
out=$(mktemp)
esc=$'\e'

tmux_start 80 25
tmux_type "$build/screen_demo $out"; tmux_keys Enter
wait_for 'Press any key !'
expect_eq "$(pane_flag alternate_on)" 1 "alternate screen while running"
expect_eq "$(screen_row 1)" "  ╔══════════ Demo ════════════╗" "frame with title"
expect_eq "$(screen_row 2)" "  ║Framed window               ║" "text in the window"
expect_eq "$(screen_row 3)" "  ║Wide: 日本語 ä              ║" "wide and accented characters"
expect_eq "$(screen_row 15)" "                         A message box" "message text"
# Yellow on blue frame (0x1E), light grey on blue text (0x17), dark grey shadow (0x08).
sgr=$(screen_sgr)
expect_match "$(printf '%s' "$sgr" | sed -n 2p)" "${esc}\[93m${esc}\[44m╔" "frame colour"
expect_match "$(printf '%s' "$sgr" | sed -n 3p)" "${esc}\[37mFramed window" "text colour"
expect_match "$(printf '%s' "$sgr" | sed -n 3p)" "${esc}\[90m${esc}\[40m " "shadow colour"
expect_eq "$(pane_flag cursor_flag)" 0 "cursor hidden"

tmux_keys x
wait_for 'Exit QUILLDECK'
expect_eq "$(screen_row 17)" "                        │           < No >    < Yes >│" "yes/no buttons"
# The selected No button in the selected-files colour (yellow on black), Yes in the question colour.
expect_match "$(screen_sgr | sed -n 18p)" "${esc}\[93m${esc}\[40m< ${esc}\[96mN${esc}\[93mo >" "selected button"
tmux_keys Right
sleep 0.3
expect_match "$(screen_sgr | sed -n 18p)" "${esc}\[34m${esc}\[47m│ +< ${esc}\[96m${esc}\[40mN${esc}\[34m${esc}\[47mo > +${esc}\[93m${esc}\[40m< " "buttons after Right"
tmux_keys Enter
wait_for '^qd\$ ?$'
expect_eq "$(cat "$out")" "key=120 answer=Y" "answers read back"
expect_eq "$(pane_flag alternate_on)" 0 "normal screen after exit"
expect_eq "$(pane_flag cursor_flag)" 1 "cursor shown after exit"
tmux_type "stty -a > $out.stty; echo done"; tmux_keys Enter
wait_for '^done'
for mode in icanon echo isig ixon opost; do
  grep -qE -- "(^| )$mode( |$)" "$out.stty" || fail "terminal mode $mode not restored"
done
rm -f "$out.stty"

# ASCII frames, and ESC answering the question with 0.
tmux_keys C-l
tmux_type "clear; $build/screen_demo $out ascii"; tmux_keys Enter
wait_for 'Press any key !'
expect_eq "$(screen_row 1)" "  +---------- Demo ------------+" "ASCII frame"
tmux_keys Space
wait_for 'Exit QUILLDECK'
tmux_keys Escape
wait_for '^qd\$ ?$'
expect_eq "$(cat "$out")" "key=32 answer=0" "Esc answers 0"
rm -f "$out"
finish
