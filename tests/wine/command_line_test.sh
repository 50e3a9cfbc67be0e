#!/usr/bin/env bash
# The installer's command line with the Windows stub under wine on a virtual display: a
# table of command lines against what is observed (exit code, where the files went, the
# started program's command line after its configured parameters). The installers are
# built by the Windows tool, wait for their program, the probe, which records its command
# line and ends with 7. Wine makes each Linux argument a Windows word as a C run-time
# reads it back (blanks in quotes, a quote as \"), so that is what the program gets.
# Usage: command_line_test.sh LZSFX_EXE STUB_EXE PROBE_EXE
# Exit 77 (skipped) without a display, or where the stub cannot run.
source "$(dirname "$0")/../lib/prologue.sh"
source "$(dirname "$0")/../lib/wine.sh"
export LC_ALL=C
export LZSFX_WINE_TIMEOUT=60  # a row that waits for a box nobody answers fails after this
lzsfx_exe=$1 stub=$2 probe=$3
need_display "the installer's command line"
need_to_run "$stub" "the installer's command line"
make_work wine-command-line
cd "$work"
lzsfx() { wine_run "$lzsfx_exe" "$@"; }
find_wine_temp

mkdir -p payload/sub
echo data >payload/sub/data.txt
cp "$probe" payload/probe.exe
record=$(winpath "$work/record.txt")
build() {  # installer [create options]
  local out=$1
  shift
  lzsfx create -q -o "$out" --stub "$(winpath "$stub")" --exec probe.exe --params "exit 7 $record" --wait "$@" payload ||
    { echo "cannot build $out"; exit 1; }
}
build setup.exe
build ask.exe --ask-overwrite
build classic.exe --no-command-line
head -c $(($(stat -c %s setup.exe) - 30)) setup.exe >cut.exe
dest=$(winpath "$work/dest")
log=$(winpath "$work/log.txt")

clean() { rm -rf "$unix_temp"/{probe.exe,sub,lzsfx.ini} dest record.txt log.txt help.box; }
unpacked_where() {
  if [ -e dest/sub/data.txt ]; then echo dest
  elif [ -e "$unix_temp/sub/data.txt" ]; then echo temp
  else echo none
  fi
}
# What the program got after its parameters ("-": it was not started).
program_arguments() {
  [ -f record.txt ] || { echo -; return; }
  local line
  line=$(head -n1 record.txt | tr -d '\r')
  line=${line#*"$record"}
  echo "${line# }"
}

# One row: installer, expected exit code, where, the program's arguments, then the command line.
row() {
  local installer=$1 expected_status=$2 expected_where=$3 expected_arguments=$4
  shift 4
  clean
  wine_run "$work/$installer" "$@"
  local status=$?
  settle
  local seen expected="exit $expected_status, $expected_where, [$expected_arguments]"
  seen="exit $status, $(unpacked_where), [$(program_arguments)]"
  [ "$seen" = "$expected" ] || fail "$installer $*: $seen, expected $expected"
}

# installer   exit where arguments                 command line
row setup.exe   7  temp  ''
row setup.exe   7  temp  ''                       /S
row setup.exe   7  dest  ''                       /s "/D=$dest"
row setup.exe   0  dest  -                        /S /NOEXEC "/D=$dest"
row setup.exe   0  none  -                        /S /CHECK
row setup.exe   1  none  -                        /S "/LOG=$log" /D=
grep -q 'Cannot unpack into ""' log.txt 2>/dev/null || fail "an empty /D= logged: $(cat log.txt 2>/dev/null)"
row setup.exe   7  temp  'extra /S'               /S extra /S
row setup.exe   7  temp  '"a b" x\"y 100% %TEMP%' /S -- "a b" 'x"y' 100% %TEMP%
row classic.exe 7  temp  ''                       /S "/D=$dest" /NOEXEC
row cut.exe     1  none  -                        /S "/LOG=$log"
grep -q "Damaged installer" log.txt 2>/dev/null || fail "the unattended damaged run logged: $(cat log.txt 2>/dev/null)"

# Unattended, the overwrite question takes its Yes without a box.
clean
mkdir -p dest/sub && echo old >dest/sub/data.txt
wine_run "$work/ask.exe" /S "/D=$dest"
status=$?
[ $status = 7 ] || fail "ask.exe /S over an existing file: exit code $status"
[ "$(tr -d '\r' <dest/sub/data.txt)" = data ] || fail "ask.exe /S did not replace the existing file"

# The help: a box captioned with the installer's name; nothing unpacked, nothing started.
clean
wine_run "$work/setup.exe" '/?' &
runner=$!
wine_run "$probe" readbox setup.exe "$(winpath "$work/help.box")" || fail "no help box came"
wait $runner
status=$?
[ $status = 0 ] || fail "/?: exit code $status"
grep -q "/NOEXEC" help.box 2>/dev/null || fail "the help box does not list /NOEXEC: $(cat help.box 2>/dev/null)"
[ "$(unpacked_where) $(program_arguments)" = "none -" ] || fail "/? unpacked or started something"

finish "wine command line table: ok"
