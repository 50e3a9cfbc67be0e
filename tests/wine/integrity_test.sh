#!/usr/bin/env bash
# The integrity record and the cancel button with the Windows stub under wine on a
# virtual display; the installers are built by the Windows tool (with the record):
#   1. single bit flips in the catalog, a stream and the record, a tail zero-filled (as a
#      download manager leaves a file whose last segment never came) and a tail cut off: each
#      run ends in the failure report or the bad-archive box, with exit code 1, and starts nothing;
#   2. a click on the progress window's cancel button in the middle of a large entry:
#      exit code 2, the interrupted file gone, the earlier one intact, nothing after it
#      written, nothing started;
#   3. an installer signed after the build: its record is still found from the catalog,
#      the tool tests it, the stub runs it; with a byte of its record changed both refuse it.
# Usage: integrity_test.sh LZSFX_EXE STUB_EXE PROBE_EXE
# Exit 77 (skipped) without a display or xdotool, or where the stub cannot run.
source "$(dirname "$0")/../lib/prologue.sh"
source "$(dirname "$0")/../lib/wine.sh"
export LC_ALL=C
lzsfx_exe=$1 stub=$2 probe=$3
need_display "the integrity record and the cancel button" xdotool
need_to_run "$stub" "the integrity record and the cancel button"
make_work wine-integrity
stub_pid=
at_exit '[ -n "$stub_pid" ] && kill -CONT "$stub_pid" 2>/dev/null'
cd "$work"
lzsfx() { wine_run "$lzsfx_exe" "$@"; }
find_wine_temp
# The payloads' names, and what the probe writes when it is started.
clean_temp() {
  rm -rf "$unix_temp"/{a-readme.txt,b-data.bin,1-before.txt,2-large.bin,3-after.txt,probe.exe,record.txt,lzsfx.ini}
}

build() {  # installer payload-folder [create options]
  local out=$1 folder=$2
  shift 2
  lzsfx create -q -o "$out" --stub "$(winpath "$stub")" --exec probe.exe --params "record record.txt" "$@" "$folder" ||
    { echo "cannot build $out"; exit 1; }
}

# Where the archive's parts lie: archive, data, entries; record = where the record starts.
locate() {
  read -r archive data entries < <(lzsfx list "$1" | tr -d '\r' |
    sed -n 's/.*archive at offset \([0-9]*\), data at \([0-9]*\), \([0-9]*\) entries.*/\1 \2 \3/p')
  record=$(($(stat -c %s "$1") - 24 - 4 * entries))
}

flip() {  # source position bit target
  cp "$1" "$4"
  local byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ (1 << $3))))" | dd of="$4" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

# Runs an installer that must end in a message box with exit code 1 and start nothing;
# the box's texts go to $work/<name>.box.
expect_refused() {  # installer name
  clean_temp
  wine_run "$1" &
  local runner=$!
  local box=$(timeout 60 xdotool search --sync --name "^(Chyba aplikace|Damaged installer)$" | head -n1)
  if [ -n "$box" ]; then
    wine_run "$probe" readbox "$(xdotool getwindowname "$box")" "$(winpath "$work/$2.box")" ||
      fail "$2: the box could not be read"
  else
    fail "$2: neither the failure report nor the bad-archive box came"
  fi
  wait $runner
  local status=$?
  [ $status = 1 ] || fail "$2: exit code $status"
  settle
  [ ! -e "$unix_temp/record.txt" ] || fail "$2: the probe was started"
  [ ! -e "$unix_temp/probe.exe" ] || fail "$2: probe.exe was left behind"
  [ -f "$work/$2.box" ] && echo "$2: $(tr -d '\r' <"$work/$2.box" | tr '\n' ' ')"
}

# --- 1. Bit flips -----------------------------------------------------------------------------
mkdir small
yes 'a line of the readme' | head -c 9000 >small/a-readme.txt
head -c 20000 /dev/urandom >small/b-data.bin
cp "$probe" small/probe.exe
build setup.exe small
locate setup.exe
lzsfx list setup.exe | tr -d '\r' | grep -qx "integrity record (CRC-32 of the catalog and of every entry)" ||
  fail "setup.exe carries no integrity record"
# A byte inside the catalog, one early in the first stream (the readme's, read for sure),
# and the readme's CRC in the record.
for case in "catalog:$((archive + (data - archive) / 2)):3" "stream:$((data + 10)):5" "record:$((record + 20)):0"; do
  IFS=: read -r name position bit <<<"$case"
  flip setup.exe "$position" "$bit" "flip-$name.exe"
  expect_refused "flip-$name.exe" "flip in the $name"
done
# The record and the end of the last stream gone: the installer announces its record, so a
# tail that no longer holds one is damage, not an installer without a record.
size=$(stat -c %s setup.exe)
cp setup.exe zero-tail.exe
dd if=/dev/zero of=zero-tail.exe bs=1 seek=$((record - 100)) count=$((size - record + 100)) conv=notrunc 2>/dev/null
head -c $((record - 100)) setup.exe >cut-tail.exe
for name in zero-tail cut-tail; do
  lzsfx test -q $name.exe >/dev/null 2>&1 && fail "$name: lzsfx test passed it"
  expect_refused $name.exe "$name"
done

# --- 2. The cancel button, mid-entry -------------------------------------------------------
# The stub is frozen once the large entry has its first bytes; the click waits in its
# queue and is taken at the next block, long before the entry's end.
mkdir large
echo before >large/1-before.txt
head -c $((48 << 20)) /dev/urandom >large/2-large.bin
echo after >large/3-after.txt
cp "$probe" large/probe.exe
build cancel.exe large --level 1
clean_temp
# Run by the script itself, not a function, so that the stub is the runner's child.
"$lzsfx_root/scripts/wine-run.sh" "$work/cancel.exe" &
runner=$!
for _ in $(seq 600); do
  stub_pid=$(pgrep -P "$runner" | head -n1)
  [ -n "$stub_pid" ] && [ -s "$unix_temp/2-large.bin" ] && break
  sleep 0.05
done
if [ -n "$stub_pid" ] && [ -s "$unix_temp/2-large.bin" ]; then
  kill -STOP "$stub_pid"
  size_when_clicked=$(stat -c %s "$unix_temp/2-large.bin")
  position=$(wine_run "$probe" control Setup 3 | tr -d '\r')
  if [ -n "$position" ]; then
    xdotool mousemove $position click 1
    xdotool getmouselocation >/dev/null  # a round trip: the click has reached the window's queue
  else
    fail "cancel: no cancel button found"
  fi
  kill -CONT "$stub_pid"
  stub_pid=
  wait $runner
  status=$?
  if [ "$size_when_clicked" -ge $((48 << 20)) ]; then
    echo "cancel: the entry was complete before the click: not checked"
  else
    echo "cancel: clicked at $size_when_clicked bytes of $((48 << 20))"
    [ $status = 2 ] || fail "cancel: exit code $status"
    [ "$(cat "$unix_temp/1-before.txt" 2>/dev/null)" = before ] || fail "cancel: the earlier file is not intact"
    [ ! -e "$unix_temp/2-large.bin" ] || fail "cancel: the interrupted file stayed"
    [ ! -e "$unix_temp/3-after.txt" ] || fail "cancel: an entry after the cancel was written"
    settle
    [ ! -e "$unix_temp/record.txt" ] || fail "cancel: the probe was started"
  fi
else
  fail "cancel: the large entry was never begun"
  wait $runner
fi

# --- 3. Signed after the build ----------------------------------------------------------------
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=lzsfx test signer" \
    -keyout signer.key -out signer.pem 2>/dev/null
  osslsigncode sign -certs signer.pem -key signer.key -n "lzsfx test" -in setup.exe -out signed.exe >/dev/null ||
    fail "osslsigncode sign"
  [ "$(stat -c %s signed.exe)" -gt "$(stat -c %s setup.exe)" ] || fail "signing added nothing"
  lzsfx list signed.exe | tr -d '\r' >signed-list.txt
  grep -qx "integrity record (CRC-32 of the catalog and of every entry)" signed-list.txt ||
    fail "signed: no record found: $(sed -n 2p signed-list.txt)"
  lzsfx test -q signed.exe || fail "signed: lzsfx test"
  clean_temp
  wine_run "$work/signed.exe"
  status=$?
  [ $status = 0 ] || fail "signed: exit code $status"
  await "$unix_temp/record.txt" 300 || fail "signed: the probe was not started"
  cmp -s "$unix_temp/b-data.bin" small/b-data.bin || fail "signed: b-data.bin differs"
  # The record lies where it lay before signing; a changed byte there must still be seen.
  flip signed.exe "$((record + 20))" 0 signed-flipped.exe
  lzsfx test -q signed-flipped.exe >/dev/null 2>&1 && fail "signed: lzsfx test passed a changed record"
  expect_refused signed-flipped.exe "signed, record changed"
else
  echo "no osslsigncode or openssl: signing not tested"
fi

clean_temp
finish "wine integrity runs: ok"
