#!/usr/bin/env bash
# A setting changed in Setup holds across a restart once saved: the confirmation before ending the
# program switched off in "Several Settings", " Save setup ", and the next start ends without the
# question and shows the switch off.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
qd="$tmp/settings"
mkdir -p "$qd" "$tmp/work"

tmux_start 80 25
tmux_type "export QD=$(printf %q "$qd"); cd $(printf %q "$tmp/work") && clear"; tmux_keys Enter
tmux_type "$(printf %q "$build/quilldeck")"; tmux_keys Enter
wait_for '1Help +2Menue'

# Setup > Confirmations (the last item above the separator): the second switch off.
several_settings() {
  setup_menu
  tmux_keys End Up Enter
  wait_for 'Several Settings'
}
several_settings
wait_for 'Confirmation before ending the program +\[YES\]'
expect_match "$(screen_text)" "Confirmation before ending the program +\\[YES\\]" "the switch on at first"
tmux_keys Down Space
wait_for 'Confirmation before ending the program +\[NO \]'
tmux_keys Enter
wait_for '1Help +2Menue'
setup_menu
option1() { od -An -tu2 -j 3268 -N 2 "$qd/quilldeck.SET" | tr -d ' '; }
expect_eq "$(option1)" 1 "option 1 on in the file before the save"
tmux_keys s
option1_off() { [ "$(option1)" = 0 ]; }
wait_until option1_off
expect_eq "$(option1)" 0 "option 1 saved off"

tmux_keys Escape  # no question any more
wait_for '^qd\$ ?$'

# The next start keeps the change.
tmux_type "$(printf %q "$build/quilldeck")"; tmux_keys Enter
wait_for '1Help +2Menue'
several_settings
wait_for 'Confirmation before ending the program +\[NO \]'
wait_for 'Confirmation before deleting files/directories +\[YES\]'
expect_match "$(screen_text)" "Confirmation before ending the program +\\[NO \\]" "the switch still off"
expect_match "$(screen_text)" "Confirmation before deleting files/directories +\\[YES\\]" "the others as they were"
tmux_keys Escape
wait_for '1Help +2Menue'
tmux_keys Escape
wait_for '^qd\$ ?$'
rm -rf "$tmp"
finish
