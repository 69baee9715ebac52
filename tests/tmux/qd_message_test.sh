#!/usr/bin/env bash
# Without QD the program keeps its settings beside its own file: the first start, which finds no
# settings file there, asks the user to set QD in Linux words and waits for a key; the next start
# finds the file and goes straight to the panels.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mkdir -p "$tmp/bin" "$tmp/home" "$tmp/work"
cp "$build/quilldeck" "$tmp/bin/quilldeck"

tmux_start 80 25
tmux_type "unset QD XDG_CONFIG_HOME; export HOME=$(printf %q "$tmp/home"); cd $(printf %q "$tmp/work") && clear"
tmux_keys Enter
tmux_type "$(printf %q "$tmp/bin/quilldeck")"; tmux_keys Enter
wait_for "in your shell profile with 'export QD=path'"
wait_for 'Please set QUILLDECK to the path of the program'
expect_match "$(screen_text)" "Please set QUILLDECK to the path of the program" "first line of the message"
expect_eq "$(screen_text | grep -c '1Help')" 0 "the message waits before the panels"
tmux_keys Enter
wait_for '1Help +2Menue'
qd_exit
[ -f "$tmp/bin/quilldeck.SET" ] || fail "settings written beside the program"

# The second start finds the settings file: no message.
tmux_type "clear; $(printf %q "$tmp/bin/quilldeck")"; tmux_keys Enter
wait_for '1Help +2Menue'
expect_eq "$(screen_text | grep -c 'Please set')" 0 "no message once the settings file exists"
qd_exit
rm -rf "$tmp"
finish
