#!/usr/bin/env bash
# Packing selected files into an archive on the real terminal, cancelled between two files: zip
# (behind a wrapper that logs the file it works on and holds the first run until the test lets
# it go) packs a.txt, Esc during that run and "Y" to " Cancel operation ? " stop before b.txt,
# and the archive holds a.txt alone, made from one copy, with nothing hidden left beside it.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "no zip"; exit 0; }
tmp=$(mktemp -d)
mkdir -p "$tmp/qd" "$tmp/bin" "$tmp/w"
for f in a b c; do printf '%s\n' "$f" > "$tmp/w/$f.txt"; done
mkfifo "$tmp/go"
cat > "$tmp/bin/zip" <<WRAP
#!/bin/bash
for a; do case \$a in */.*.qd*/*) printf '%s\n' "\$a" >> "$tmp/runs.log";; esac; done
for a; do [ "\$a" = a.txt ] && read -r -t 30 _ <> "$tmp/go"; done
exec $(command -v zip) "\$@"
WRAP
chmod +x "$tmp/bin/zip"

tmux_start 80 25
tmux_type "cd $(printf %q "$tmp/w") && PATH=$(printf %q "$tmp/bin"):\$PATH QD=$(printf %q "$tmp/qd") $(printf %q "$build/quilldeck") /1$(printf %q "$tmp/w")"
tmux_keys Enter
wait_for '1Help +2Menue'
wait_for '│a       \.txt'

# "..", a.txt, b.txt, c.txt: all three selected and packed into the default ZB.ZIP.
tmux_keys Home Down Insert Insert Insert
wait_for ' 3/4 '
tmux_keys M-F5
wait_for 'Select Files'
tmux_keys s
wait_for 'Archivname :'
tmux_keys Enter
wait_until test -s "$tmp/runs.log"
tmux_keys Escape
echo go > "$tmp/go"
wait_for 'Cancel operation \?'
tmux_keys y
wait_for '│ZB      \.ZIP'
expect_eq "$(wc -l < "$tmp/runs.log")" "1" "one run before the cancel"
expect_eq "$(unzip -Z1 "$tmp/w/ZB.ZIP" | tr '\n' ' ')" "a.txt " "the archive holds what was packed before the cancel"
expect_eq "$(ls -A "$tmp/w" | grep -c '^\.')" "0" "nothing hidden stays beside the archive"

qd_exit
rm -rf "$tmp"
finish
