#!/usr/bin/env bash
# The real program's start and end in a terminal: the title and OS windows, the stand-in for the
# panels, the terminal given back and cleared with the title, the settings and the exit command
# file beside them, which a shell function sources to land in the last directory.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
esc=$'\e'
tmp=$(mktemp -d)
qd="$tmp/settings"
mkdir -p "$qd"
work="$tmp/it's a \"dir\" \$x"
mkdir -p "$work"
os="$(uname -s) $(uname -r | grep -oE '^[0-9]+(\.[0-9]+)?')"

tmux_start 80 25
tmux_type "export QD=$(printf %q "$qd"); qd() { command $(printf %q "$build/quilldeck") \"\$@\"; [ -f \"\${QD%%;*}/__qdcd.cmd\" ] && . \"\${QD%%;*}/__qdcd.cmd\"; }"
tmux_keys Enter
tmux_type "cd $(printf %q "$work") && clear && qd"; tmux_keys Enter
wait_for 'the file panels are not built yet'
expect_eq "$(pane_flag alternate_on)" 1 "alternate screen while running"
row=$(screen_row 1)
expect_eq "${row:52:15}" " QUILLDECK 0.1 " "title window at column 53 of row 2"
expect_match "$row" "${os}\$" "OS window at the right edge"
# Title: the Background colour 0x1B swapped (blue on light cyan); OS text in the Pulldown colour.
sgr=$(screen_sgr | sed -n 2p)
expect_match "$sgr" "${esc}\[34m${esc}\[106m QUILLDECK 0.1 " "title colour"
expect_match "$sgr" "${esc}\[93m${esc}\[44m${os}" "OS window colour"
expect_eq "$(pane_flag cursor_flag)" 0 "cursor hidden"

tmux_keys Enter
wait_for '^qd\$ ?$'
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
