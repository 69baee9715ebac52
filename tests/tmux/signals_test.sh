#!/usr/bin/env bash
# Signals and faults on the real terminal: every signal that ends the program gives the terminal
# back (normal screen, mouse reporting off); SIGPIPE and SIGXFSZ are ignored; a file-size limit
# lets start-up go on without leaving temporary files; FIFOs in place of the program's own files
# do not hang it; a SIGINT from outside asks "Abort program " at once.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
pidfile="$tmp/pid"
program="$build/quilldeck"

# Starts the program with QD=$1 (and the shell words in $2 before it) and notes its pid; the line
# "ended <status>" shows when it is over.
start_qd() {
  rm -f "$pidfile"
  tmux_type "clear; ${2:-} env QD=$(printf %q "$1") sh -c 'echo \$\$ > $(printf %q "$pidfile"); exec $(printf %q "$program")'; echo \"ended \$?\""
  tmux_keys Enter
  wait_for '1Help +2Menue' || return 1
  pid=$(cat "$pidfile")
}

# The program has ended with this status and the terminal is the shell's again.
expect_ended() {
  wait_for "^ended [0-9]+" || return 1
  expect_eq "$(screen_text | grep -oE '^ended [0-9]+' | tail -n 1)" "ended $1" "$2: exit status"
  expect_eq "$(pane_flag alternate_on)" 0 "$2: normal screen"
  expect_eq "$(pane_flag mouse_any_flag)" 0 "$2: mouse reporting off"
  expect_eq "$(pane_flag cursor_flag)" 1 "$2: cursor shown"
}

quit_qd() {
  tmux_keys Escape
  wait_for 'Exit QUILLDECK' || return 1
  tmux_keys y
}

tmux_start 100 30
tmux_type "ulimit -c 0; cd $(printf %q "$tmp")"; tmux_keys Enter
qd="$tmp/qd"
mkdir -p "$qd"

for sig in TERM HUP QUIT USR1 USR2 ALRM TRAP XCPU VTALRM PROF SYS SEGV BUS FPE ILL ABRT STKFLT IO PWR RTMIN RTMIN+5 RTMAX; do
  start_qd "$qd" || break
  expect_eq "$(pane_flag alternate_on)" 1 "SIG$sig: alternate screen while running"
  expect_eq "$(pane_flag mouse_any_flag)" 1 "SIG$sig: mouse reporting while running"
  number=$(kill -l "$sig")
  kill -s "$sig" "$pid"
  expect_ended $((128 + number)) "SIG$sig"
  if [ "$sig" = SEGV ]; then
    expect_match "$(screen_text)" "Program just crashing : Signal SIGSEGV" "SIGSEGV: the crash text on the shell's screen"
  fi
done

# SIGPIPE and SIGXFSZ are ignored: the program goes on and ends normally.
start_qd "$qd"
kill -s PIPE "$pid"
kill -s XFSZ "$pid"
tmux_keys Down
quit_qd
expect_ended 0 "after SIGPIPE and SIGXFSZ"

# A file-size limit below the settings file's size: the writes fail, start-up goes on, nothing
# half written stays behind.
fresh="$tmp/fresh"
mkdir -p "$fresh"
start_qd "$fresh" "ulimit -f 1;"
expect_eq "$(find "$fresh" -name '*.tmp' | wc -l)" 0 "file-size limit: no temporary file after start-up"
quit_qd
expect_ended 0 "file-size limit"
expect_eq "$(find "$fresh" -name '*.tmp' | wc -l)" 0 "file-size limit: no temporary file after exit"
[ -e "$fresh/quilldeck.SET" ] && fail "file-size limit: a settings file was written: $(stat -c %s "$fresh/quilldeck.SET")"

# The same without QD: the settings beside the program, which a first start reports with the
# "QD" message; with the writes failing, every start is such a first start.
mkdir -p "$tmp/bin" "$tmp/home"
cp "$program" "$tmp/bin/quilldeck"
for round in 1 2; do
  tmux_type "clear; (ulimit -f 1; unset QD XDG_CONFIG_HOME; HOME=$(printf %q "$tmp/home") $(printf %q "$tmp/bin/quilldeck")); echo \"ended \$?\""
  tmux_keys Enter
  wait_for "in your shell profile with 'export QD=path'" || break
  tmux_keys Enter
  wait_for '1Help +2Menue' || break
  quit_qd
  expect_ended 0 "file-size limit without QD, start $round"
done
expect_eq "$(find "$tmp/bin" -name '*.tmp' | wc -l)" 0 "file-size limit without QD: no temporary file"

# FIFOs as the settings file, the previous-directories file and the help file.
fifos="$tmp/fifos"
mkdir -p "$fifos"
for name in quilldeck.SET quilldeck.__S quilldeck.hlp; do mkfifo "$fifos/$name"; done
start_qd "$fifos"
tmux_keys F1
tmux_keys Escape
quit_qd
expect_ended 0 "FIFO companions"
for name in quilldeck.SET quilldeck.__S quilldeck.hlp; do
  [ -p "$fifos/$name" ] || fail "FIFO $name was replaced"
done

# SIGINT from outside: the question comes without a key; No goes on, Yes ends the program.
start_qd "$qd"
kill -s INT "$pid"
wait_for 'Abort program'
tmux_keys n
for i in $(seq 1 100); do
  screen_text | grep -q 'Abort program' || break
  sleep 0.1
done
expect_eq "$(screen_text | grep -c 'Abort program')" 0 "SIGINT: No closes the question"
kill -0 "$pid" 2>/dev/null || fail "SIGINT: No keeps the program running"
kill -s INT "$pid"
wait_for 'Abort program'
tmux_keys y
expect_ended 255 "SIGINT, Yes"
expect_match "$(screen_text)" "ABNORMAL TERMINATION" "SIGINT: the text on the shell's screen"

rm -rf "$tmp"
finish
