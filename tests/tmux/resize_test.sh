#!/usr/bin/env bash
# New terminal sizes on the real terminal path: a size change while a pulldown is open gives the
# same screen, once it is closed, as the size change with nothing open; a storm of sizes down to
# one cell ends on the right screen; a pulldown over wide characters neither shifts their row nor
# loses them.
set -u
build=$1
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
mkdir -p "$tmp/settings" "$tmp/work/sub"
: > "$tmp/work/a日本語のファイル名.txt"
: > "$tmp/work/bb日本語のファイル名のながいなまえ.txt"
: > "$tmp/work/plain.txt"

# Waits until the screen is exactly the given text ($3: tenths of a second, 10 s by default).
wait_screen() {
  local i
  for i in $(seq 1 "${3:-100}"); do
    [ "$(screen_text)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the screen is not the expected one"
  diff <(printf '%s\n' "$1") <(screen_text) >&2
  return 1
}
# The part of a row from display column $2 on (a wide character counts two columns).
columns_from() {
  python3 -c 'import sys, unicodedata
row, start = sys.argv[1], int(sys.argv[2])
col, out = 0, ""
for ch in row:
    if col >= start: out += ch
    col += 2 if unicodedata.east_asian_width(ch) in "WF" else 1
print(out)' "$1" "$2"
}
resize() { tmux -L "$TMUX_SOCKET" resize-window -t t -x "$1" -y "$2"; }
# Polls until two captures a moment apart agree: the program has drawn what it draws.
settle() {
  local i last now
  last=$(screen_text)
  for i in $(seq 1 50); do
    sleep 0.2
    now=$(screen_text)
    [ "$now" = "$last" ] && return 0
    last=$now
  done
}

tmux_start 80 25
tmux_type "cd $(printf %q "$tmp/work") && clear && QD=$(printf %q "$tmp/settings") $build/quilldeck"; tmux_keys Enter
wait_for ' 1Help +2Menue.*10Quit'
start80=$(screen_text)

# The screen a new size gives with nothing open.
resize 100 30
wait_for '^└─+┘└─+┘$'
wait_for '─{48}┘$'
sleep 0.3
ref100=$(screen_text)
expect_match "$(screen_row 29)" '^ 1Help +2Menue.*10Quit' "key bar on the last row of 30"
resize 80 25
wait_screen "$start80" "back at 80 x 25"

# F9, a new size, Esc.
tmux_keys F9
wait_for '│ Short +│'
resize 100 30
settle
tmux_keys Escape
# Right when the menu closes, not only after some later event repaints the screen.
wait_screen "$ref100" "F9, 80x25 -> 100x30, Esc" 15

# A storm of sizes with a menu open, then Esc.
resize 80 25
wait_screen "$start80" "back at 80 x 25 again"
tmux_keys F9
wait_for '│ Short +│'
for size in "10 3" "1 1" "200 60" "2 2" "39 11" "80 25"; do resize $size; done
tmux_keys Escape
wait_screen "$start80" "a storm of sizes with a menu open"
for size in "10 3" "1 1" "200 60" "80 25"; do resize $size; done
wait_screen "$start80" "a storm of sizes on the panels"

# The Special menu over wide characters (the left panel in the long form): the rest of each row
# keeps its place while the menu stands, and every character is back when it closes.
tmux_keys F9 Down Down Enter
wait_for '│a日本語のファイル名\.txt'
before=$(screen_text)
tmux_keys F9 Right Right Right
wait_for '│ Filefind +│'
open=$(screen_text)
for row in 5 6; do
  expect_eq "$(columns_from "$(printf '%s\n' "$open" | sed -n "$((row + 1))p")" 56)" \
    "$(columns_from "$(printf '%s\n' "$before" | sed -n "$((row + 1))p")" 56)" "row $row right of the menu"
done
tmux_keys Escape
wait_screen "$before" "the wide characters after the menu closed"

qd_exit
rm -rf "$tmp"
finish
