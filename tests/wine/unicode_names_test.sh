#!/usr/bin/env bash
# Names in any script with the Windows stub under wine: the host tool builds an installer
# of names in seven scripts (a name table), whose program has a Japanese name and Unicode
# parameters;
#   1. the stub writes every name whole into the prefix's temporary folder and starts the
#      program with its parameters;
#   2. the same with a temporary folder whose path the ANSI code page cannot name (TEMP and
#      TMP set to a Greek and Japanese folder);
#   3. the same into a folder named by /D= that the ANSI code page cannot name;
#   4. the installer with its announcement of the table taken away, as a stub that ignores
#      the table runs it: every file under its classic name or stand-in, the program started.
# Usage: unicode_names_test.sh HOST_LZSFX STUB_EXE PROBE_EXE
# Exit 77 (skipped) without a display or the host tool, or where the stub cannot run.
source "$(dirname "$0")/../lib/prologue.sh"
source "$(dirname "$0")/../lib/wine.sh"
export LC_ALL=C.UTF-8  # wine reads the names of its command line in the locale's encoding
lzsfx=$1 stub=$2 probe=$3
need_display "names in any script"
[ -x "$lzsfx" ] || skip "names in any script: no host tool at $lzsfx (cmake --build --preset host)"
need_to_run "$stub" "names in any script"
make_work wine-unicode
cd "$work"
find_wine_temp

names=("Čtěte mě.txt" "Ελληνικά.txt" "Привет/файл.txt" "説明書.txt" "مرحبا.txt" "😀 smile.txt" "plain.txt")
program="セットアップ.exe"
mkdir -p payload/Привет
for name in "${names[@]}"; do printf 'contents of %s\n' "$name" >"payload/$name"; done
cp "$probe" "payload/$program"
cp "$stub" stub.exe
"$lzsfx" create -q -o setup.exe --stub stub.exe --exec "$program" --params "record record.txt 説明書.txt Ωmega" payload ||
  { echo "cannot build setup.exe"; exit 1; }
chmod +x setup.exe
"$lzsfx" list setup.exe | grep -q "announces: .*unicodeNames" || fail "the installer announces no name table"

clean() { rm -rf "$1"/{"Čtěte mě.txt",Ελληνικά.txt,Привет,説明書.txt,مرحبا.txt,"😀 smile.txt",plain.txt,"$program",record.txt,_u*}; }

# Checks that every name of the payload is in folder with its contents, and that the
# program recorded a command line that names it in folder (Windows path) with the parameters.
check_run() {  # what folder windows-folder
  await "$2/record.txt" 300 || { fail "$1: the program was not started ($(ls "$2" | tr '\n' ' '))"; return; }
  for name in "${names[@]}"; do
    cmp -s "payload/$name" "$2/$name" || fail "$1: $name is not there whole ($(ls "$2" | tr '\n' ' '))"
  done
  local line
  line=$(head -n1 "$2/record.txt" | tr -d '\r')
  [ "$line" = "\"$3$program\" record record.txt 説明書.txt Ωmega" ] || fail "$1: the command line: $line"
}

# --- 1. the prefix's temporary folder -----------------------------------------------------
clean "$unix_temp"
wine_run setup.exe || fail "run: exit code $?"
check_run "run" "$unix_temp" "$tempdir"
settle
clean "$unix_temp"

# --- 2. a temporary folder that the ANSI code page cannot name ------------------------------
folder='Τεμπ 一時'
unix_folder="$(wine_prefix)/drive_c/$folder"
mkdir -p "$unix_folder"
# Wine sets TEMP and TMP from the prefix; a command shell passes its own to the installer.
wine_run cmd /c "set TEMP=C:\\$folder&& set TMP=C:\\$folder&& $(winpath "$work/setup.exe")" ||
  fail "run in a Greek and Japanese temporary folder: exit code $?"
check_run "Greek and Japanese temporary folder" "$unix_folder" "C:\\$folder\\"
settle
rm -rf "$unix_folder"

# --- 3. a destination on the command line that the ANSI code page cannot name ------------------
folder='Ζιελ一時'
unix_folder="$(wine_prefix)/drive_c/$folder"
wine_run setup.exe /S "/D=C:\\$folder" || fail "run into a Greek and Japanese folder named by /D=: exit code $?"
check_run "Greek and Japanese folder named by /D=" "$unix_folder" "C:\\$folder\\"
settle
rm -rf "$unix_folder"

# --- 4. a stub that ignores the table -------------------------------------------------------
python3 - setup.exe classic.exe <<'PY' || fail "no announcement to patch"
import re, sys
data = bytearray(open(sys.argv[1], "rb").read())
# String 2 of the string table, counted UTF-16 after string 1 (nine digits): the announced
# features, of which the name table (0x2) is taken away. Every copy: where the builder gave
# the resources a new section, the stub's own table stays behind in the old one.
hexdigit = rb"[0-9A-Fa-f]\x00"
found = list(re.finditer(rb"\x09\x00(?:[0-9]\x00){9}\x08\x00((?:" + hexdigit + rb"){8})", bytes(data)))
assert found
for match in found:
    features = int(match.group(1).decode("utf-16le"), 16) & ~0x2
    data[match.start(1):match.end(1)] = ("%08X" % features).encode("utf-16le")
open(sys.argv[2], "wb").write(data)
PY
wine_run classic.exe || fail "classic run: exit code $?"
await "$unix_temp/record.txt" 300 || fail "a stub that ignores the table did not start the program"
[ -f "$unix_temp/plain.txt" ] || fail "classic run: plain.txt is missing"
[ "$(find "$unix_temp" -maxdepth 2 -name '_u*' | wc -l)" -ge 6 ] ||
  fail "classic run: the stand-in names are missing: $(ls "$unix_temp" | tr '\n' ' ')"
settle
clean "$unix_temp"

finish "names in any script under wine: all ok"
