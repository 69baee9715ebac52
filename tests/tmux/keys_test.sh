#!/usr/bin/env bash
# Keys sent by tmux as a user's terminal sends them arrive as the right KeyCodes, typed UTF-8
# arrives as characters, and mouse clicks become the keys of their areas.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
out=$(mktemp)

# key name for tmux send-keys (or "-l text"), then the KeyCodes expected, in hex.
cases=(
  "F2:13c" "F10:144" "F11:185" "F12:186"
  "S-F1:154" "S-F5:158" "S-F12:188" "C-F1:15e" "C-F10:167" "C-F12:18a" "M-F1:168" "M-F10:171" "M-F12:18c"
  "M-a:11e" "M-x:12d" "M-5:17c" "M-0:181" "C-a:401" "C-z:41a" "C-c:403" "C-s:413" "C-q:411"
  "Up:148" "Down:150" "Left:14b" "Right:14d" "Home:147" "End:14f" "PPage:149" "NPage:151" "IC:152" "DC:153"
  "C-Left:173" "C-Right:174" "C-Home:177" "C-End:175" "C-PPage:184" "C-NPage:176" "C-Up:18d" "C-Down:191"
  "S-Up:148" "M-Up:198"
  "BTab:10f" "Tab:9" "Enter:d" "BSpace:8" "Escape:1b" "Space:20"
  "KP*:372a" "KP-:4a2d" "KP+:4e2b" "-:2d" "*:2a" "+:2b"
  "C-Enter:40a" "C-BSpace:47f"
)

tmux_start 80 25
tmux_type "$build/key_echo $out"; tmux_keys Enter
wait_for '^ready'
n=0
expected=""
for c in "${cases[@]}"; do
  name=${c%%:*}
  code=${c##*:}
  tmux_keys "$name"
  n=$((n + 1))
  expected+="$code"$'\n'
  wait_for "^keys $n last" || break
done
tmux_type "aä€"
n=$((n + 3)); expected+="61"$'\n'"e4"$'\n'"10020ac"$'\n'
wait_for "^keys $n last"
# A left click on the list area, a right click, and a click on the key bar row.
tmux_type $'\e[<0;10;5M'; tmux_type $'\e[<0;10;5m'
tmux_type $'\e[<2;12;6M'; tmux_type $'\e[<2;12;6m'
tmux_type $'\e[<0;3;25M'; tmux_type $'\e[<0;3;25m'
n=$((n + 3)); expected+="fe0d"$'\n'"fd0d"$'\n'"13f"$'\n'
wait_for "^keys $n last"
tmux_type "Q"
wait_for '^qd\$ ?$'

got=$(cat "$out")
if [ "$got"$'\n' != "$expected" ]; then
  fail "key codes differ (expected | got):"
  diff <(printf '%s' "$expected") <(printf '%s\n' "$got") | head -40 >&2
  paste -d' ' <(printf '%s' "$expected" | head -n 80) <(printf '%s\n' "$got") | awk '$1 != $2' | head -20 >&2
fi
rm -f "$out"
finish
