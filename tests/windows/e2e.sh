#!/bin/bash
# End-to-end scenarios of the Windows programs under wine: usage, the
# bundled sample log with the real ish.exe and a stand-in lha.exe, the same
# with only the zip's programs (the real lha.exe beside vexlo.exe), a missing
# program, the reasons for a command of cmd, a command file and a file that
# is no program, "cmd /c type" on awkward names, the zip's configuration,
# a command tail over 126 characters, replace mode, a Shift-JIS
# file name, a Shift-JIS log name on the command line and a Japanese PATH
# directory, vexlo's own ish.exe beside it before PATH, qorvet on the ray
# fixtures, ish on the sample vectors and a path with a directory part, and
# the zip as it is staged (its examples, README.TXT, its first steps).
#   tests/windows/e2e.sh BUILD_DIR   (wine, WINEPREFIX and a wineserver ready)
set -u
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
bin=$build/bin
standin=$build/tests/standin.exe
failures=0
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check_eq() {  # what expected actual
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# A scenario directory: prog\vexlo.exe with CONFIG beside it, bin\ on PATH
# holding the real ish.exe and stand-ins for lha, show and list, sd\ for
# the stand-ins' records, the sample log and an empty work\.
setup() {
  dir=$root/$1
  pathdir=$dir/bin
  mkdir -p "$dir/prog" "$dir/bin" "$dir/sd" "$dir/work"
  cp "$bin/vexlo.exe" "$dir/prog/"
  printf '%s' "$2" > "$dir/prog/vexlo.cfg"
  cp "$bin/ish.exe" "$dir/bin/"
  for program in lha show list; do cp "$standin" "$dir/bin/$program.exe"; done
  cp "$src/sample/log.txt" "$dir/"
  printf 'work\\HELLO.TXT\nwork\\NOTES.DOC\nwork\\DATA.BIN\n' > "$dir/sd/lha.touch"
}
# Runs vexlo.exe in the scenario directory with keys from a pipe; sets
# out (hex of standard output), status and calls (the recorded lines).
# The keys come from a file: wine cannot look into a pipe of the host
# without reading it (PeekNamedPipe answers "not supported"), so vexlo.exe
# would take a piped input for one that has ended.
run_vexlo() {
  local keys=$1
  shift
  printf "$keys" > "$dir/keys"
  (cd "$dir" && STANDIN_DIR="$(winpath "$dir/sd")" WINEPATH="$(winpath "$pathdir")" \
    wine "$dir/prog/vexlo.exe" "$@" < "$dir/keys" > "$dir/out" 2> "$dir/err")
  status=$?
  out=$(od -An -tx1 "$dir/out" | tr -d ' \n')
  calls=$(sed "s#$(winpath "$pathdir" | sed 's/\\/\\\\/g')\\\\##" "$dir/sd/calls.log" 2>/dev/null | tr -d '\r')
}
hex() { printf "$1" | od -An -tx1 | tr -d ' \n'; }
banner='vexlo 1.0 - opens the files carried in a communications log\r\n(c) the vexlo project\r\n'
opened='README.TXT 91 ok\r\nGAME.LZH 511 ok\r\n'
opened_hex=$(hex "$banner$opened")

# No argument: the usage bytes, as on Linux.
setup usage 'txt = show $FILE$\r\n'
out=$(cd "$dir" && wine "$dir/prog/vexlo.exe" </dev/null | od -An -tx1 | tr -d ' \n')
check_eq "usage" "$(od -An -tx1 "$src/tests/windows/usage.out" | tr -d ' \n')" "$out"

# --help of each program shows the Windows forms.
for check in 'vexlo.exe|usage: vexlo LOGFILE [WORKDIR\]|reachable as .\--help.|See README.TXT beside vexlo.exe.|1. %VEXLO_CONFIG% (not set)|0x18 (24)|%ERRORLEVEL%' \
  'qorvet.exe|reachable as .\--help.|See README.TXT beside qorvet.exe.' \
  'ish.exe|("w\x-" writes w\x-NAME)|ended by Ctrl-C, Ctrl-Break or closing the console:'; do
  program=${check%%|*}
  help=$(cd "$root" && wine "$bin/$program" --help 2>&1 | tr -d '\r')
  rest=${check#*|}
  while [ -n "$rest" ]; do
    part=${rest%%|*}
    case "$help" in *"$part"*) ;; *) fail "$program --help: no \"$part\"" ;; esac
    [ "$part" = "$rest" ] && break
    rest=${rest#*|}
  done
  case "$help" in *WORKDIR/*|*./--help*|*SIGINT*|*'$VEXLO_CONFIG'*) fail "$program --help: a POSIX form: $help" ;; esac
done

# The sample log: every carried file opened as its configuration says.
sample_cfg='txt = show $FILE$\r\ndoc = show $FILE$\r\n<******--> ??? = list $FILE$\r\n'
setup sample "$(printf "$sample_cfg")"
rm -rf "$dir/work"; mkdir "$dir/work"
run_vexlo '' log.txt 'work\'
check_eq "sample: status" 0 "$((status))"
check_eq "sample: output" "$(hex "$banner$opened")" "$out"
check_eq "sample: command lines" "$(printf 'lha.exe e work\\GAME.LZH work\\\nshow.exe work\\README.TXT\nshow.exe work\\HELLO.TXT\nshow.exe work\\NOTES.DOC\nlist.exe work\\DATA.BIN')" "$calls"
check_eq "sample: files left" "DATA.BIN" "$(ls "$dir/work" | tr '\n' ' ' | sed 's/ $//')"
cmp -s "$dir/log.txt" "$src/sample/log.txt" || fail "sample: the log changed"

# A program that is not there: nothing runs for its files, nothing is
# deleted, the run goes on.
setup missing "$(printf 'txt = nosuchprogram $FILE$\r\n??? = list $FILE$\r\n')"
run_vexlo '' log.txt 'work\'
check_eq "missing: status" 0 "$((status))"
check_eq "missing: command lines" "$(printf 'lha.exe e work\\GAME.LZH work\\\nlist.exe work\\NOTES.DOC\nlist.exe work\\DATA.BIN')" "$calls"
check_eq "missing: text files kept" "HELLO.TXT README.TXT" "$(ls "$dir/work" | tr '\n' ' ' | sed 's/ $//')"

# A command of cmd, a command file and a file that is no program: each is
# told on standard error in plain words, with what to write instead.
setup reasons "$(printf 'txt = type $FILE$\r\ndoc = run.bat $FILE$\r\n??? = bad.exe $FILE$\r\n')"
printf '@echo off\r\n' > "$dir/bin/run.bat"
printf 'not a program\r\n' > "$dir/bin/bad.exe"
run_vexlo '' log.txt 'work\'
check_eq "reasons: status" 8 "$((status))"
bindir=$(winpath "$pathdir")
cfg="$(winpath "$dir/prog")\\vexlo.cfg"
# Each program once, with the file it was for and its rule's line.
check_eq "reasons: standard error" "$(printf '%s\n' \
  "vexlo: cannot find the program \"type\" for README.TXT ($cfg line 1) in the directories of PATH (absolute entries only); \"type\" is a command of cmd, not a program: write \"cmd /c type ...\" in the configuration" \
  "vexlo: cannot start $bindir\\run.bat for NOTES.DOC ($cfg line 2): it is a command file, not a program; write \"cmd /c $bindir\\run.bat ...\" in the configuration to run it" \
  "vexlo: cannot start $bindir\\bad.exe for DATA.BIN ($cfg line 3): it is no program this Windows runs (a DOS or 16-bit program, or no program at all)")" \
  "$(grep -av 'lha\|GAME' "$dir/err" | tr -d '\r')"

# What the Windows configuration writes instead: "cmd /c type" shows each
# text, also one with a Japanese name and one whose name cmd would split
# at its "&" if it were not quoted.
setup via-cmd "$(printf '<******--> txt = cmd /c type $FILE$\r\n')"
mkdir "$dir/carried"
printf 'an ampersand\r\n' > "$dir/carried/A&B.TXT"
(cd "$dir/carried" && wine "$bin/ish.exe" -e jis7 'A&B.TXT' > "$dir/log.txt" 2>/dev/null)
cat "$src/tests/windows/sjis-name.ish" >> "$dir/log.txt"
run_vexlo '' log.txt 'work\'
check_eq "via cmd: status" 0 "$((status))"
shown=$(tr -d '\r' < "$dir/out")
case "$shown" in *"an ampersand"*"Shift-JIS name"*) ;; *) fail "via cmd: the texts were not shown: $shown" ;; esac
[ -s "$dir/err" ] && fail "via cmd: standard error: $(cat "$dir/err")"

# The Windows configuration of the zip on the sample log: texts are shown
# by "cmd /c type", the rest listed by "cmd /c dir", every file is kept.
setup shipped "$(cat "$src/packaging/windows/vexlo.cfg")"
run_vexlo '' log.txt 'work\'
check_eq "shipped: status" 0 "$((status))"
shown=$(tr -d '\r' < "$dir/out")
case "$shown" in *"vexlo sample: README.TXT"*"DATA.BIN"*) ;; *) fail "shipped: not shown: $shown" ;; esac
check_eq "shipped: files kept" "DATA.BIN HELLO.TXT NOTES.DOC README.TXT" "$(ls "$dir/work" | tr '\n' ' ' | sed 's/ $//')"
# (wine's own dir may add a line of its own about the volume of Z:.)
check_eq "shipped: vexlo's reports" "" "$(grep -a '^vexlo:' "$dir/err")"

# A command tail of 127 characters starts nothing; one of 126 starts.
long=$(printf 'a%.0s' $(seq 1 109))
setup tail "$(printf 'txt = show %s $FILE$\r\ndoc = show %s $FILE$\r\n??? = list $FILE$\r\n' "$long" "${long}aa")"
run_vexlo '' log.txt 'work\'
check_eq "tail: command lines" "$(printf 'lha.exe e work\\GAME.LZH work\\\nshow.exe %s work\\README.TXT\nshow.exe %s work\\HELLO.TXT\nlist.exe work\\DATA.BIN' "$long" "$long")" "$calls"
check_eq "tail: the document is kept" "NOTES.DOC" "$(ls "$dir/work" | tr '\n' ' ' | sed 's/ $//')"

# Replace mode: the first program's exit code ends vexlo.
setup replace "$(printf '<**-*****> txt = show $FILE$\r\n??? = list $FILE$\r\n')"
echo 7 > "$dir/sd/show.exit"
run_vexlo '' log.txt 'work\'
check_eq "replace: status" 7 "$status"
check_eq "replace: command lines" "$(printf 'lha.exe e work\\GAME.LZH work\\\nshow.exe work\\README.TXT')" "$calls"

# A Shift-JIS file name from the log: created, run and deleted under its
# own name (the second byte of the first character is a backslash).
sjis=$(printf '\x95\x5c\x8e\xa6.TXT')
setup sjis "$(printf 'txt = show $FILE$\r\n')"
cp "$src/tests/windows/sjis-name.ish" "$dir/log.txt"
run_vexlo '' log.txt 'work\'
check_eq "sjis: status" 0 "$((status))"
check_eq "sjis: command lines" "$(printf 'show.exe work\\%s' "$sjis")" "$calls"
[ -z "$(ls "$dir/work")" ] || fail "sjis: files left: $(ls "$dir/work" | od -c | head -3)"

# A log whose name is Shift-JIS ("ログ.txt"), typed in the host's UTF-8:
# vexlo.exe takes it from the wide command line whatever the ANSI code
# page, hands it to ish.exe in Shift-JIS and opens it under its own name.
log_utf8=$(printf '\xe3\x83\xad\xe3\x82\xb0.txt')
log_sjis=$(printf '\x83\x8d\x83\x4f.txt')
setup sjis-log "$(printf "$sample_cfg")"
cp "$standin" "$dir/bin/ish.exe"
mv "$dir/log.txt" "$dir/$log_utf8"
run_vexlo '' "$log_utf8" 'work\'
check_eq "sjis log: ish's command line" "$(printf 'ish.exe %s /m work\\ /? work\\ /* work\\' "$log_sjis")" \
  "$(printf '%s\n' "$calls" | grep -a '^ish\.exe' | head -1)"
setup sjis-log-real "$(printf "$sample_cfg")"
mv "$dir/log.txt" "$dir/$log_utf8"
run_vexlo '' "$log_utf8" 'work\'
check_eq "sjis log: status" 0 "$((status))"
check_eq "sjis log: output" "$(hex "$banner$opened")" "$out"

# A PATH directory with a Japanese name ("道具"): ish.exe, lha.exe and the
# commands are all found there.
setup sjis-path "$(printf "$sample_cfg")"
mv "$dir/bin" "$dir/$(printf '\xe9\x81\x93\xe5\x85\xb7')"
pathdir=$dir/$(printf '\xe9\x81\x93\xe5\x85\xb7')
run_vexlo '' log.txt 'work\'
check_eq "sjis path: status" 0 "$((status))"
check_eq "sjis path: output" "$(hex "$banner$opened")" "$out"

# vexlo.exe's own ish.exe beside it, none on PATH: the sample still opens.
setup own-ish "$(printf "$sample_cfg")"
mv "$dir/bin/ish.exe" "$dir/prog/"
run_vexlo '' log.txt 'work\'
check_eq "own ish: status" 0 "$((status))"
check_eq "own ish: output" "$(hex "$banner$opened")" "$out"
# And an ish.exe on PATH is never started while one lies beside vexlo.exe.
setup hostile-ish "$(printf "$sample_cfg")"
mv "$dir/bin/ish.exe" "$dir/prog/"
cp "$standin" "$dir/bin/ish.exe"
echo 99 > "$dir/sd/ish.exit"
run_vexlo '' log.txt 'work\'
check_eq "hostile ish: status" 0 "$((status))"
check_eq "hostile ish: output" "$(hex "$banner$opened")" "$out"
case "$calls" in *ish.exe*) fail "hostile ish: the ish.exe on PATH ran: $calls" ;; esac

# The zip's programs alone: vexlo.exe with its own ish.exe and lha.exe
# beside it and the zip's vexlo.cfg (whose commands are cmd's own), nothing
# of ours on PATH. The sample opens, GAME.LZH is expanded by the real
# lha.exe (every member verified and in place), status 0x00.
game_members='DATA.BIN 7dce874a66d3b2282637ac8ade999eca615d4d583051c8f558549e14fb97e290
HELLO.TXT 36517c9d963e0d2f89a5e7cd48a32cb9523c7b33f01e4fcb8fc04085c1cb0676
NOTES.DOC 6bf08c6563ce6802c41d71de5b9becc4db1bf88bd665cd4c65711e18d9e95bed'
members_of() {  # DIR: "NAME SHA256" of the GAME.LZH members found there
  for name in DATA.BIN HELLO.TXT NOTES.DOC; do
    [ -f "$1/$name" ] && echo "$name $(sha256sum < "$1/$name" | cut -d' ' -f1)"
  done
}
setup zip ''
sed 's/$/\r/' "$src/packaging/windows/vexlo.cfg" > "$dir/prog/vexlo.cfg"
rm -f "$dir"/bin/*
cp "$bin/ish.exe" "$bin/lha.exe" "$dir/prog/"
run_vexlo '' log.txt 'work\'
check_eq "zip programs: status" 0 "$((status))"
check_eq "zip programs: output" "$(hex "$banner$opened")" "$(printf '%s' "$out" | cut -c1-${#opened_hex})"
check_eq "zip programs: GAME.LZH fully extracted" "$game_members" "$(members_of "$dir/work")"
check_eq "zip programs: files left" "DATA.BIN HELLO.TXT NOTES.DOC README.TXT" "$(ls "$dir/work" | tr '\n' ' ' | sed 's/ $//')"
# And an lha.exe on PATH is never started while one lies beside vexlo.exe.
setup hostile-lha "$(printf '<******--> ??? = attrib.exe $FILE$\r\n')"
cp "$bin/ish.exe" "$bin/lha.exe" "$dir/prog/"
echo 99 > "$dir/sd/lha.exit"
run_vexlo '' log.txt 'work\'
check_eq "hostile lha: status" 0 "$((status))"
check_eq "hostile lha: GAME.LZH fully extracted" "$game_members" "$(members_of "$dir/work")"
case "$calls" in *lha.exe*) fail "hostile lha: the lha.exe on PATH ran: $calls" ;; esac

# The unpacked zip as the work directory: a carried QORVET.EXE (any case
# is the same file here) starts no ish.exe, and qorvet.exe and ish.exe
# keep their bytes.
setup companions "$(printf "$sample_cfg")"
mv "$dir/bin/ish.exe" "$dir/prog/"
cp "$bin/qorvet.exe" "$dir/prog/"
mkdir -p "$dir/src"
printf 'not qorvet\r\n' > "$dir/src/QORVET.EXE"
(cd "$dir/src" && wine "$dir/prog/ish.exe" -e jis7 QORVET.EXE > "$dir/log.txt" 2>/dev/null)
run_vexlo '' log.txt 'prog\'
check_eq "companions: status" $((0x18)) "$((status))"
cmp -s "$dir/prog/qorvet.exe" "$bin/qorvet.exe" || fail "companions: qorvet.exe changed"
cmp -s "$dir/prog/ish.exe" "$bin/ish.exe" || fail "companions: ish.exe changed"
grep -q 'vexlo: ish not started: QORVET.EXE would land on' "$dir/err" ||
  fail "companions: no refusal on standard error: $(cat "$dir/err")"

# Instruction-file names in any case: "a.txt" runs the restored A.TXT.
setup vxl-case "$(printf 'txt = show $FILE$\r\n')"
mkdir -p "$dir/src"
printf 'new\r\n' > "$dir/src/A.TXT"
printf 'a.txt 5\r\n' > "$dir/src/LIST.VXL"
(cd "$dir/src" && wine "$dir/bin/ish.exe" -e jis7 A.TXT LIST.VXL > "$dir/log.txt" 2>/dev/null)
run_vexlo '' log.txt 'work\'
check_eq "vxl case: status" 0 "$((status))"
check_eq "vxl case: command lines" "$(printf 'show.exe work\\A.TXT')" "$calls"

# qorvet.exe lists every ray fixture as qorvet does on Linux.
for ray in "$src"/fuzz/corpus/ray/*.ray; do
  expected="$src/tests/windows/qorvet/$(basename "$ray" .ray).out"
  [ -f "$expected" ] || continue
  cp "$ray" "$root/fixture.ray"
  got=$(cd "$root" && wine "$bin/qorvet.exe" fixture.ray | od -An -tx1 | tr -d ' \n')
  check_eq "qorvet $(basename "$ray")" "$(od -An -tx1 "$expected" | tr -d ' \n')" "$got"
done

# ish.exe decodes every sample vector byte for byte, and what it encodes
# decodes back to the same bytes.
for vector in "$src"/tests/data/ish/test-*.ish; do
  rm -rf "$root/ish"; mkdir -p "$root/ish"
  cp "$vector" "$root/ish/in.ish"
  (cd "$root/ish" && wine "$bin/ish.exe" -d . in.ish >/dev/null 2>&1) || fail "ish decode $(basename "$vector")"
  cmp -s "$root/ish/TEST.TXT" "$src/tests/data/ish/test.txt" 2>/dev/null ||
    cmp -s "$root/ish/test.txt" "$src/tests/data/ish/test.txt" || fail "ish decode $(basename "$vector"): bytes differ"
done
for mode in jis7 jis8 sjis nonkana; do
  rm -rf "$root/ish"; mkdir -p "$root/ish/out"
  cp "$src/tests/data/ish/rand5000.bin" "$root/ish/R.BIN"
  (cd "$root/ish" && wine "$bin/ish.exe" -e "$mode" R.BIN > enc.ish 2>/dev/null &&
    wine "$bin/ish.exe" -d out enc.ish >/dev/null 2>&1) || fail "ish encode $mode"
  cmp -s "$root/ish/out/R.BIN" "$src/tests/data/ish/rand5000.bin" || fail "ish encode $mode: bytes differ"
done

# ish.exe names an encoded file by the part of its path after the last "\":
# sub\README.TXT is encoded and restored as README.TXT, with no note.
rm -rf "$root/ish"; mkdir -p "$root/ish/sub" "$root/ish/out"
cp "$src/tests/data/ish/test.txt" "$root/ish/sub/README.TXT"
(cd "$root/ish" && wine "$bin/ish.exe" -e jis7 'sub\README.TXT' > enc.ish 2> err &&
  wine "$bin/ish.exe" -d out enc.ish >/dev/null 2>&1) || fail "ish encode sub\README.TXT"
check_eq "ish encode sub\README.TXT: header" "<<< README.TXT for" "$(head -c 18 "$root/ish/enc.ish")"
check_eq "ish encode sub\README.TXT: note" "" "$(cat "$root/ish/err")"
check_eq "ish encode sub\README.TXT: restored" "README.TXT" "$(ls "$root/ish/out")"
cmp -s "$root/ish/out/README.TXT" "$src/tests/data/ish/test.txt" || fail "ish encode sub\README.TXT: bytes differ"

# The zip as tools/build-windows stages it, here from this build's
# programs: examples\ with the sample log and demo.ray; README.TXT in plain
# ASCII with CR LF line ends, so that Notepad and "type" in code pages 932
# and 437 show the same text; its first steps, which open the sample with
# the zip's configuration: texts typed, every other file listed in one line.
zip=$root/zip/vexlo
sh "$src/packaging/windows/stage-zip" "$src" "$bin" "$zip" >/dev/null || fail "zip: staging"
for file in vexlo.exe ish.exe lha.exe qorvet.exe vexlo.cfg README.TXT examples/log.txt examples/demo.ray; do
  [ -s "$zip/$file" ] || fail "zip: no $file"
done
cmp -s "$zip/examples/log.txt" "$src/sample/log.txt" || fail "zip: examples\\log.txt is not the sample log"
readme=$zip/README.TXT
LC_ALL=C grep -q -P '[^\x00-\x7F]' "$readme" && fail "README.TXT: a byte outside ASCII"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] && fail "README.TXT: a byte-order mark"
cp932=$(iconv -f CP932 -t UTF-8 "$readme") || fail "README.TXT: does not decode in code page 932"
cp437=$(iconv -f CP437 -t UTF-8 "$readme") || fail "README.TXT: does not decode in code page 437"
[ "$cp932" = "$cp437" ] || fail "README.TXT: reads differently in code pages 932 and 437"
check_eq "README.TXT: CR LF line ends" "$(wc -l < "$readme")" "$(grep -c $'\r$' "$readme")"
for part in 'cd C:\vexlo\examples' '..\vexlo.exe log.txt work\' '..\qorvet.exe demo.ray' \
  '24 (0x18)' '+ 16 (0x10)' 'examples\'; do
  case "$cp437" in *"$part"*) ;; *) fail "README.TXT: no \"$part\"" ;; esac
done
first=$( (cd "$zip/examples" && env -u VEXLO_CONFIG wine ../vexlo.exe log.txt 'work\' </dev/null 2>/dev/null); echo "status $?")
first=$(printf '%s' "$first" | tr -d '\r')
case "$first" in *"status 0") ;; *) fail "zip first steps: vexlo ended with: $first" ;; esac
case "$first" in *'vexlo sample: README.TXT'*) ;; *) fail "zip first steps: README.TXT not shown: $first" ;; esac
printf '%s\n' "$first" | grep -qx 'DATA.BIN' || fail "zip first steps: DATA.BIN not listed in one line: $first"
case "$first" in *Volume*|*'bytes free'*|*'Directory of'*) fail "zip first steps: dir's volume lines: $first" ;; esac
check_eq "zip first steps: files" "DATA.BIN HELLO.TXT NOTES.DOC README.TXT" "$(ls "$zip/examples/work" | tr '\n' ' ' | sed 's/ $//')"
ray=$(cd "$zip/examples" && wine ../qorvet.exe demo.ray 2>&1 | tr -d '\r')
case "$ray" in *'F:SetKey(10,200);'*) ;; *) fail "zip first steps: qorvet demo.ray: $ray" ;; esac

if [ "$failures" -ne 0 ]; then
  echo "$failures Windows end-to-end check(s) failed"
  exit 1
fi
echo "Windows end-to-end checks passed"
