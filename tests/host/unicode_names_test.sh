#!/usr/bin/env bash
# Names in any script end to end with the host build: `create` stores the names the file
# system gives (a name table after the integrity record, classic names or ASCII stand-ins
# in the catalog), `list`, `list --json`, `test` and `extract` show and write them, the
# host stub writes them without any setting and starts a program so named with parameters
# so named; the same installer run as a stub that ignores the table (its announcement
# patched to nothing) writes every file under its classic name and starts the program; a
# damaged or missing table is refused; names that Windows would fold together are refused.
# Usage: unicode_names_test.sh LZSFX HOST_STUB
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1 stub=$2
make_work unicode-names
cd "$work"
run_stub() {  # installer folder: its exit code once it and what it started have ended
  mkdir -p "$2" && chmod 700 "$2"
  TMPDIR=$work/$2 timeout 60 "./$1" </dev/null 2>&1 | cat >"$2.out"
  return "${PIPESTATUS[0]}"
}

# Latin with diacritics, Greek, Cyrillic (a folder), Japanese, Arabic, an emoji beyond the
# Basic Multilingual Plane, and one name composed (NFC) beside the same decomposed (NFD):
# names are stored exactly as given, so those are two files, as on Windows and Linux.
nfc=$'caf\xC3\xA9.txt' nfd=$'cafe\xCC\x81.txt'
names=("Čtěte mě.txt" "Ελληνικά.txt" "Привет/файл.txt" "説明書.txt" "مرحبا.txt" "😀 smile.txt" "$nfc" "$nfd" "plain.txt")
mkdir -p payload/Привет
for name in "${names[@]}"; do printf 'contents of %s\n' "$name" >"payload/$name"; done
program="セットアップ.sh"
cat >"payload/$program" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$0" "$@" >"$(dirname "$0")/started.txt"
SCRIPT
chmod +x "payload/$program"
"$lzsfx" create -q -o setup --stub "$stub" --exec "$program" --params "説明書.txt Ωmega" payload || { echo "create failed"; exit 1; }
chmod +x setup

# --- the tools show and write the names ---------------------------------------------------
"$lzsfx" list setup >list.txt || fail "list"
grep -qx "name table (the UTF-8 name of every entry)" list.txt || fail "list does not show the name table"
grep -q "announces: .*unicodeNames" list.txt || fail "list: no unicodeNames announced: $(grep announces list.txt)"
for name in "${names[@]}" "$program"; do
  grep -qF "${name//\//\\}" list.txt || fail "list lacks $name"
done
grep -qF "UnicodeExecutable=$program" list.txt || fail "list: no UnicodeExecutable"
"$lzsfx" list --json setup >list.json || fail "list --json"
python3 - list.json "${names[@]}" <<'PY' || fail "list --json: names"
import json, sys
data = json.load(open(sys.argv[1]))
assert data["nameTable"] == "valid", data["nameTable"]
names = {e["name"] for e in data["entries"]}
for name in sys.argv[2:]:
    assert name.replace("/", "\\") in names, name
for e in data["entries"]:
    classic = e["classicName"]  # the code page's name (ASCII here, or é) or a stand-in
    assert classic.startswith("_u") or classic.replace("\u00e9", "e").isascii(), classic
PY
"$lzsfx" test -q setup || fail "test"
"$lzsfx" extract -q setup -o out || fail "extract"
diff -r payload out >/dev/null || fail "extract: the tree differs: $(diff -r payload out | head -3)"

# --- the host stub writes them without any setting ---------------------------------------
run_stub setup run || fail "host stub exit code $? ($(cat run.out))"
await run/started.txt 100 || fail "the program with a Japanese name was not started"
[ "$(sed -n 2,3p run/started.txt 2>/dev/null | tr '\n' ' ')" = "説明書.txt Ωmega " ] ||
  fail "the program's parameters: $(cat run/started.txt 2>/dev/null)"
rm -f run/started.txt
diff -r payload run >/dev/null || fail "host stub: the tree differs: $(diff -r payload run | head -3)"

# --- a stub that ignores the table: classic names, the program started -------------------
cp setup classic && chmod +x classic
read -r offset < <(readelf -SW classic | sed 's/\[ */[/' | awk '$2 == ".lzsfx_features" {print $5}')
[ -n "$offset" ] && printf '00000000' | dd of=classic bs=1 seek=$((0x$offset)) conv=notrunc status=none || fail "no feature slot"
"$lzsfx" list classic | grep -q "announces:" && fail "the patched copy still announces a feature"
run_stub classic old || fail "classic run exit code $? ($(cat old.out))"
await old/started.txt 100 || fail "a stub that ignores the table did not start the program"
files=$(find old -type f ! -name started.txt | wc -l)
[ "$files" = $(( ${#names[@]} + 1 )) ] || fail "a stub that ignores the table wrote $files files: $(find old -type f)"
[ -f old/plain.txt ] && [ -f "old/$nfc" ] || fail "classic names in the code page are kept: $(ls old)"
[ -n "$(find old -maxdepth 1 -type d -name '_u??????')" ] || fail "no stand-in folder for Привет: $(ls old)"

# --- the Windows stub honours the table too: its installer carries it ----------------------
# (a tool built without a Windows stub, as under the sanitizers, cannot show it)
if "$lzsfx" create -o win.exe --target windows --exec "$program" payload 2>win.err; then
  grep -q "does not write names from a name table" win.err && fail "the Windows stub is taken for one without the table"
  "$lzsfx" list --json win.exe | python3 -c 'import json,sys; d=json.load(sys.stdin); assert d["nameTable"] == "valid" and "unicodeNames" in d["features"], d' ||
    fail "the Windows stub's installer carries no name table"
elif grep -q "has no windows stub built in" win.err; then
  echo "no Windows stub built into this lzsfx: the Windows stub's installer not checked"
else
  fail "create with the Windows stub: $(cat win.err)"
fi

# --- a damaged or missing table is refused --------------------------------------------------
size=$(stat -c %s setup)
cp setup flipped && chmod +x flipped
printf 'X' | dd of=flipped bs=1 seek=$((size - 10)) conv=notrunc status=none
"$lzsfx" test -q flipped 2>/dev/null && fail "test accepts a damaged name table"
run_stub flipped bad && fail "the stub accepts a damaged name table"
[ -z "$(ls bad)" ] || fail "the stub wrote files from a damaged name table: $(ls bad)"
table=$(python3 -c "import sys; d=open('setup','rb').read(); print(d.rindex(b'LZSFXUTF'))")
head -c "$table" setup >cut && chmod +x cut
"$lzsfx" test -q cut 2>/dev/null && fail "test accepts an announced name table that is missing"
run_stub cut missing && fail "the stub accepts an announced name table that is missing"
[ -z "$(ls missing)" ] || fail "the stub wrote files without its name table: $(ls missing)"

# --- names Windows takes for one are refused -------------------------------------------------
mkdir -p fold && echo a >fold/Ωmega.txt && echo b >fold/ωMEGA.txt
"$lzsfx" create -q -o folded --stub "$stub" fold 2>err.txt && fail "names that differ in case only are accepted"
grep -q "would be one file on Windows" err.txt || fail "case-only collision: $(cat err.txt)"

finish "unicode names: all ok"
