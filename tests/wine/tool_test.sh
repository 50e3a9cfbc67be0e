#!/usr/bin/env bash
# The Windows tool and stub of one build under wine:
#   1. lzsfx.exe builds an installer from a payload with the sample program (the same bytes
#      with its built-in stub on two threads); it has the stub's PE format, its CheckSum
#      is right (a second reader), and lzsfx.exe tests and lists it;
#   2. the installer signed afterwards (osslsigncode, a throw-away CA made by openssl)
#      verifies, still lists, tests and extracts, and cannot serve as a stub;
#   3. extracting into a folder prepared with links (made on the POSIX side: wine shows a
#      link to a folder as a reparse point and a link to a file as that file) writes,
#      replaces and changes nothing they lead to, with or without --force;
#   4. the tool takes names in other scripts on its command line (its input, output and
#      destination) and shows them on a console;
#   5. with a display, the signed installer unpacks into the temporary folder and starts
#      the program, whose report lists what it found.
# Usage: tool_test.sh LZSFX_EXE STUB_EXE HELLO_EXE
# Exit 77 (skipped) where the tool cannot run.
source "$(dirname "$0")/../lib/prologue.sh"
source "$(dirname "$0")/../lib/wine.sh"
lzsfx_exe=$1 stub=$2 hello=$3
here=$(cd "$(dirname "$0")" && pwd)
need_to_run "$lzsfx_exe" "the Windows tool"
make_work windows-tool
cd "$work"
lzsfx() { wine_run "$lzsfx_exe" "$@"; }

# 1. Build with the Windows tool.
mkdir -p payload/docs payload/empty
cp "$hello" payload/hello.exe
echo "read me" >payload/docs/readme.txt
lzsfx create -q -o setup.exe --stub "$(winpath "$stub")" \
  --exec hello.exe --params "--close-after 1" payload || fail "create under wine"
[ -f setup.exe ] || { echo "no installer built"; exit 1; }
read -r magic stored computed < <(python3 "$here/pe_checksum.py" setup.exe)
read -r stub_magic _ < <(python3 "$here/pe_checksum.py" "$stub")
[ "$magic" = "$stub_magic" ] || fail "optional header magic $magic, the stub's $stub_magic"
[ "$stored" = "$computed" ] || fail "CheckSum $stored, computed $computed"
lzsfx test -q setup.exe || fail "test under wine"
lzsfx list setup.exe | tr -d '\r' | grep -qx "  Executable=hello.exe" || fail "list under wine"
# The same build with the tool's built-in stub (this one), on two threads: the same bytes.
lzsfx create -q -j 2 -o builtin.exe --exec hello.exe --params "--close-after 1" payload || fail "create -j 2 under wine"
cmp -s setup.exe builtin.exe || fail "the built-in stub on two threads gives other bytes"

# 2. Sign after building.
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=lzsfx test CA" \
    -keyout ca.key -out ca.pem 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=lzsfx test signer" -keyout signer.key -out signer.csr 2>/dev/null
  printf 'extendedKeyUsage=codeSigning\n' >ext.cnf
  openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf \
    -out signer.pem 2>/dev/null
  osslsigncode sign -certs signer.pem -key signer.key -n "lzsfx test" -in setup.exe -out signed.exe >/dev/null ||
    fail "osslsigncode sign"
  osslsigncode verify -CAfile ca.pem -in signed.exe >verify.txt 2>&1 || fail "osslsigncode verify: $(tail -3 verify.txt)"
  lzsfx list signed.exe | tr -d '\r' | head -n1 | grep -q ", signed$" || fail "list of the signed installer"
  lzsfx test -q signed.exe || fail "test of the signed installer"
  lzsfx extract -q signed.exe -o signed-out || fail "extract of the signed installer"
  diff -r payload signed-out >/dev/null || fail "the signed installer extracts different files"
  lzsfx create -q -o again.exe --stub signed.exe payload 2>err.txt && fail "a signed file accepted as stub"
  [ ! -e again.exe ] || fail "a refused build left again.exe"
  installer=signed.exe
else
  echo "no osslsigncode or openssl: signing not tested"
  installer=setup.exe
fi

# 3. Extract into a prepared folder.
mkdir -p outside prepared
echo outside >outside/readme.txt
chmod a-w outside/readme.txt
ln -s ../outside prepared/docs
ln -s ../outside/readme.txt prepared/hello.exe
for force in --quiet --force; do
  lzsfx extract -q "$force" setup.exe -o prepared 2>/dev/null && fail "extract $force through links succeeded"
done
[ "$(ls outside)" = readme.txt ] || fail "extract wrote beside the links' targets: $(ls outside)"
[ "$(cat outside/readme.txt)" = outside ] && [ "$(stat -c %a outside/readme.txt)" = 444 ] ||
  fail "extract changed a link's target"
[ -L prepared/docs ] && [ -L prepared/hello.exe ] || fail "extract removed a link it could not tell from a file"

# 4. Names in other scripts on the tool's command line (read wide, not in the ANSI code page).
mkdir -p "Данные 説明"
echo "да" >"Данные 説明/файл.txt"
LC_ALL=C.UTF-8 lzsfx create -q -o "Установка.exe" --stub "$(winpath "$stub")" "Данные 説明" ||
  fail "create with names in other scripts on the command line"
[ -f "Установка.exe" ] || fail "no installer under its name in Cyrillic: $(ls)"
LC_ALL=C.UTF-8 lzsfx extract -q "Установка.exe" -o "Вывод" || fail "extract with names in other scripts"
cmp -s "Данные 説明/файл.txt" "Вывод/файл.txt" || fail "the file extracted into Вывод differs: $(ls Вывод)"
# And it prints them as themselves on a console (a terminal that script(1) gives it), which
# would otherwise read the UTF-8 bytes in its own code page. Control sequences taken out.
if command -v script >/dev/null && script -qec true /dev/null </dev/null >/dev/null 2>&1; then
  on_console() {
    LC_ALL=C.UTF-8 script -qec "$(printf '%q ' "$lzsfx_root/scripts/wine-run.sh" "$lzsfx_exe" "$@")" /dev/null \
      </dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
  }
  shown=$(on_console list "Установка.exe")
  grep -qF "файл.txt" <<<"$shown" || fail "list on a console does not show файл.txt: $shown"
  shown=$(on_console list missing-Ελληνικά.exe)
  grep -qF "missing-Ελληνικά.exe: cannot open" <<<"$shown" || fail "an error on a console does not show its name: $shown"
else
  echo "no terminal from script(1): the output on a console is not tested"
fi

# 5. Run it.
if [ -n "${DISPLAY:-}" ]; then
  find_wine_temp
  rm -rf "$unix_temp/hello.exe" "$unix_temp/hello-report.txt" "$unix_temp/docs" "$unix_temp/empty"
  wine_run "$installer" || fail "installer exit code $?"
  for _ in $(seq 300); do [ -s "$unix_temp/hello-report.txt" ] && break; sleep 0.1; done
  report=$(tr -d '\r' <"$unix_temp/hello-report.txt" 2>/dev/null)
  grep -q 'hello.exe" --close-after 1' <<<"$report" || fail "the program did not report its command line: $report"
  grep -qF "docs\\readme.txt" <<<"$report" || fail "the program did not find docs\\readme.txt: $report"
  [ -d "$unix_temp/empty" ] || fail "the empty folder was not created"
  [ ! -e "$unix_temp/lzsfx.ini" ] || fail "the configuration file was left behind"
  rm -rf "$unix_temp/hello.exe" "$unix_temp/hello-report.txt" "$unix_temp/docs" "$unix_temp/empty"
else
  echo "no DISPLAY: the run under wine is not tested"
fi
finish
