#!/bin/bash
# vexlo.exe in a real Windows console under wine, as a user has it: each
# case starts "wine cmd" in a tmux pane, types its command lines and keys
# there and reads the screen back. Cases: a "Hit Any Key" wait ended by a
# key, and by Ctrl-C (an ordinary key there); Ctrl-C typed during a pause
# ends the pause, and the key poll of the next file then ends the run;
# Ctrl-C during the pause of the last file ends only the pause; the
# console's input mode is the same after every run as before it; the
# Japanese texts read as Japanese whatever the console's code page.
#
# Keys are typed with tmux send-keys. Ctrl-C is the exception: wine's
# console makes a Ctrl-C typed at its terminal an interrupt of every
# program whatever the input mode, so a typist program in the console puts
# the Ctrl-C key press into the console's input instead, which the console
# then takes by the input mode as Windows does (tests/windows/typist_win32.cpp).
#
# Every wait polls the screen or a file and gives up after k_wait seconds.
#   tests/windows/console.sh BUILD_DIR   (wine, WINEPREFIX and a wineserver ready)
set -u
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
bin=$build/bin
k_wait=20
export LC_ALL=C.UTF-8  # the console writes UTF-8 to the pane, tmux reads it so
failures=0
root=$(mktemp -d)
tmux_cmd=(tmux -L "vexlo-console-$$" -f /dev/null)
trap '"${tmux_cmd[@]}" kill-server 2>/dev/null; rm -rf "$root"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check_eq() {  # what expected actual
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# The pane's text as shown, its history included, without trailing blanks.
screen() { "${tmux_cmd[@]}" capture-pane -p -J -S - -t "$session" | sed 's/[[:space:]]*$//'; }
# Waits until `test_command` succeeds; false after k_wait seconds.
wait_until() {
  local deadline=$((SECONDS + k_wait))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}
screen_has_line() { screen | grep -qxF -- "$1"; }
screen_count_is() { [ "$(screen | grep -cxF -- "$1")" -ge "$2" ]; }
# The last line holding anything is the bare prompt: cmd waits for a line.
at_prompt() { [ "$(screen | grep -v '^$' | tail -1)" = "vx>" ]; }
# cmd shows its first prompt, whatever it is.
cmd_ready() { screen | grep -v '^$' | tail -1 | grep -q '>$'; }

# A case directory: prog\vexlo.exe with CONFIG beside it and the real
# ish.exe, bin\ on PATH with the stand-in "show" and the typist, sd\ for the
# stand-in's records, log.txt carrying FILES (name=text ...), an empty
# work\; then a console in it, with the prompt "vx>".
start_case() {  # name config files...
  local name=$1 config=$2 item
  shift 2
  dir=$root/$name
  session=$name
  mkdir -p "$dir/prog" "$dir/bin" "$dir/sd" "$dir/work" "$dir/carried"
  cp "$bin/vexlo.exe" "$bin/ish.exe" "$dir/prog/"
  printf '%s' "$config" > "$dir/prog/vexlo.cfg"
  cp "$build/tests/standin.exe" "$dir/bin/show.exe"
  cp "$build/tests/typist.exe" "$dir/bin/"
  local names=()
  for item in "$@"; do
    printf '%s' "${item#*=}" > "$dir/carried/${item%%=*}"
    names+=("${item%%=*}")
  done
  if [ ${#names[@]} -gt 0 ]; then
    (cd "$dir/carried" && wine "$bin/ish.exe" -e jis7 "${names[@]}" > "$dir/log.txt" 2>/dev/null) ||
      fail "$name: the log could not be made"
  fi
  "${tmux_cmd[@]}" new-session -d -s "$session" -x 120 -y 50 -c "$dir" \
    env STANDIN_DIR="$(winpath "$dir/sd")" WINEPATH="$(winpath "$dir/bin")" wine cmd
  wait_until cmd_ready || fail "$name: cmd did not start"
  type_line 'prompt vx$G'
  wait_until at_prompt || fail "$name: no prompt"
}
type_line() {
  "${tmux_cmd[@]}" send-keys -t "$session" -l -- "$1"
  "${tmux_cmd[@]}" send-keys -t "$session" Enter
}
# Types the command line and waits until cmd shows it, so that a prompt
# seen from then on is the one after it.
start_line() {
  type_line "$1"
  wait_until screen_has_line "vx>$1" || fail "$session: the line \"$1\" did not show"
}
# After a run: waits for the prompt, then reads the run's exit status and
# the console's input mode from cmd. Sets status, mode and shown (the lines
# between the command line and the prompt).
finish_run() {  # command line of the run
  wait_until at_prompt || fail "$session: the run did not end within $k_wait seconds"
  shown=$(screen | LINE="vx>$1" awk 'found && /^vx>/ { exit } found { print } $0 == ENVIRON["LINE"] { found = 1 }')
  type_line 'echo status %ERRORLEVEL%'
  wait_until screen_count_is "vx>echo status %ERRORLEVEL%" 1 || true
  type_line 'typist mode'
  wait_until screen_count_is "vx>typist mode" 2 || true
  wait_until at_prompt || true
  status=$(screen | sed -n 's/^status \([0-9]*\)$/\1/p' | tail -1)
  mode=$(screen | sed -n 's/^input mode //p' | tail -1)
}
# The console's input mode before a run, with cmd at its prompt.
mode_before() {
  type_line 'typist mode'
  wait_until screen_count_is "vx>typist mode" 1 || true
  wait_until at_prompt || true
  before=$(screen | sed -n 's/^input mode //p' | tail -1)
  [ -n "$before" ] || fail "$session: the typist did not tell the input mode"
}
called() { grep -qF "$1" "$dir/sd/calls.log" 2>/dev/null; }
calls() { tr -d '\r' < "$dir/sd/calls.log" 2>/dev/null | sed 's#^[^ ]*\\##'; }
left() { ls "$dir/work" | tr '\n' ' ' | sed 's/ $//'; }
banner=$'vexlo 1.0 - opens the files carried in a communications log\n(c) the vexlo project'
run='prog\vexlo.exe log.txt work\'

# "Hit Any Key" after each successful command: a key ends the wait, the
# run goes on to its end (the files are deleted by their rule), status 0
# as on Linux; the keys are not echoed.
hit_key_cfg=$'<*****+-+> txt = show $FILE$\r\n'
start_case hit-key "$hit_key_cfg" "HELLO.TXT=hello" "NOTES.TXT=notes"
mode_before
start_line "$run"
wait_until screen_count_is "Hit Any Key" 1 || fail "hit key: no first wait"
"${tmux_cmd[@]}" send-keys -t "$session" x
wait_until screen_count_is "Hit Any Key" 2 || fail "hit key: the first key did not end the wait"
"${tmux_cmd[@]}" send-keys -t "$session" y
finish_run "$run"
check_eq "hit key: status" 0 "$status"
# Standard error is the console too: each command is announced with its
# file and rule, and the run ends with its summary.
label() {  # NAME: the line before NAME's command of the rule of line 1
  printf 'vexlo: %s, rule "txt" (%s line 1): show work\\%s' "$1" "$(winpath "$dir/prog/vexlo.cfg")" "$1"
}
check_eq "hit key: screen" "$banner"$'\nHELLO.TXT 5 ok\nNOTES.TXT 5 ok\n'"$(label HELLO.TXT)"$'\nHit Any Key\n'"$(label NOTES.TXT)"$'\nHit Any Key\nvexlo: 2 files restored, 2 handled, 0 kept, 2 deleted; nothing failed' "$shown"
check_eq "hit key: commands" $'show.exe work\\HELLO.TXT\nshow.exe work\\NOTES.TXT' "$(calls)"
check_eq "hit key: files left" "" "$(left)"
check_eq "hit key: console mode" "$before" "$mode"

# Ctrl-C at "Hit Any Key" is the awaited key: the run goes on.
start_case hit-ctrl-c "$hit_key_cfg" "HELLO.TXT=hello" "NOTES.TXT=notes"
mode_before
type_line 'start /b typist ctrl-c sd\go'
start_line "$run"
wait_until screen_count_is "Hit Any Key" 1 || fail "hit ctrl-c: no first wait"
touch "$dir/sd/go"
wait_until screen_count_is "Hit Any Key" 2 || fail "hit ctrl-c: Ctrl-C did not end the wait"
"${tmux_cmd[@]}" send-keys -t "$session" y
finish_run "$run"
check_eq "hit ctrl-c: status" 0 "$status"
check_eq "hit ctrl-c: commands" $'show.exe work\\HELLO.TXT\nshow.exe work\\NOTES.TXT' "$(calls)"
check_eq "hit ctrl-c: files left" "" "$(left)"
check_eq "hit ctrl-c: console mode" "$before" "$mode"

# Ctrl-C typed during a pause of 30 seconds (from the instruction file)
# ends the pause at once, and the key poll before the next file ends the
# run: no more commands, no clean-up, the status of the run so far (0x00:
# a command succeeded, nothing went wrong).
pause_cfg=$'txt = show $FILE$\r\n'
start_case pause-poll "$pause_cfg" "A.TXT=a" "B.TXT=b" $'KEYS.VXL=A.TXT 3000\r\nB.TXT 3000\r\n'
mode_before
type_line 'start /b typist ctrl-c sd\go'
start_line "$run"
wait_until called 'A.TXT' || fail "pause poll: the first command did not run"
touch "$dir/sd/go"
typed=$SECONDS
finish_run "$run"
[ $((SECONDS - typed)) -lt 15 ] || fail "pause poll: the pause went on after Ctrl-C"
check_eq "pause poll: status" 0 "$status"
check_eq "pause poll: screen" "$banner"$'\nA.TXT 1 ok\nB.TXT 1 ok\nKEYS.VXL 24 ok\n'"$(label A.TXT)"$'\nvexlo: 2 files restored, 1 handled, 2 kept, 0 deleted (Ctrl-C ended the commands); nothing failed' "$shown"
check_eq "pause poll: commands" 'show.exe work\A.TXT' "$(calls)"
check_eq "pause poll: files left (no clean-up)" "A.TXT B.TXT KEYS.VXL" "$(left)"
check_eq "pause poll: console mode" "$before" "$mode"

# Ctrl-C during the pause of the last file: the pause ends, no key poll
# follows, the run ends normally and cleans up.
start_case pause-last "$pause_cfg" "A.TXT=a" $'KEYS.VXL=A.TXT 3000\r\n'
mode_before
type_line 'start /b typist ctrl-c sd\go'
start_line "$run"
wait_until called 'A.TXT' || fail "pause last: the command did not run"
touch "$dir/sd/go"
typed=$SECONDS
finish_run "$run"
[ $((SECONDS - typed)) -lt 15 ] || fail "pause last: the pause went on after Ctrl-C"
check_eq "pause last: status" 0 "$status"
check_eq "pause last: commands" 'show.exe work\A.TXT' "$(calls)"
check_eq "pause last: files left" "KEYS.VXL" "$(left)"
check_eq "pause last: console mode" "$before" "$mode"

# The usage line and the missing-configuration message read as Japanese in
# the console whatever its code page.
start_case japanese ""
rm "$dir/prog/vexlo.cfg"
runs=0
for page in 932 437 65001; do
  type_line "chcp $page"
  wait_until screen_has_line "Active code page: $page" || fail "japanese: chcp $page"
  start_line 'prog\vexlo.exe'
  wait_until at_prompt || fail "japanese: the usage run did not end"
  start_line 'prog\vexlo.exe log.txt'
  wait_until at_prompt || fail "japanese: the run without configuration did not end"
  runs=$((runs + 1))
  usage=$(screen | grep -cxF '( ･･)/使い方 vexlo.exe <ログファイル名> <作業ディレクトリ>')
  missing=$(screen | grep -cxF "$(winpath "$dir")\\prog\\vexlo.cfgファイルがありません(;_;)")
  check_eq "japanese: the usage line in code page $page" "$runs" "$usage"
  check_eq "japanese: no configuration in code page $page" "$runs" "$missing"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures Windows console check(s) failed"
  exit 1
fi
echo "Windows console checks passed"
