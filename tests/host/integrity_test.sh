#!/usr/bin/env bash
# The integrity record end to end with the host build: `create` writes it and its CRCs are
# the ones gzip computes; `list` says whether an installer carries one; a bit-flip table
# over the catalog, the streams and the record, each flip caught by `lzsfx test` and by the
# host stub, which then starts nothing and leaves no file that differs from the original;
# an installer without a record still tests, extracts and starts.
# Usage: integrity_test.sh LZSFX HOST_STUB
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1 stub=$2
make_work integrity-test
cd "$work"
# Runs an installer with the host stub into a folder; gives its exit code once it and any
# program it started have ended (the started program inherits the stub's output pipe, so
# the reader at its end sees the end only when both are gone).
run_stub() {  # installer folder
  TMPDIR=$work/$2 timeout 60 "./$1" </dev/null 2>&1 | cat >/dev/null
  return "${PIPESTATUS[0]}"
}

mkdir -p payload/data
head -c 20000 /dev/urandom >payload/data/random.bin
yes 'a line of the readme' | head -c 9000 >payload/readme.txt
printf '' >payload/empty.txt
cat >payload/run.sh <<'SCRIPT'
#!/bin/sh
echo started >"$(dirname "$0")/started.txt"
SCRIPT
chmod +x payload/run.sh
"$lzsfx" create -q -o setup --stub "$stub" --exec run.sh payload || { echo "create failed"; exit 1; }
chmod +x setup

# --- where everything lies ---------------------------------------------------------------
"$lzsfx" list setup >list.txt || fail "list"
grep -qx "integrity record (CRC-32 of the catalog and of every entry)" list.txt || fail "list: $(sed -n 2p list.txt)"
read -r archive data entries < <(sed -n 's/.*archive at offset \([0-9]*\), data at \([0-9]*\), \([0-9]*\) entries.*/\1 \2 \3/p' list.txt)
size=$(stat -c %s setup)
record=$((size - 24 - 4 * entries))
# Stream ends in catalog order: the listed files, then the configuration up to the record.
mapfile -t names < <(awk '/^ *original/ {table = 1; next} table && NF >= 6 {print $NF}' list.txt)
mapfile -t sizes < <(awk '/^ *original/ {table = 1; next} table && NF >= 6 {print $2}' list.txt)
stream_ends=() at=$data
for s in "${sizes[@]}"; do at=$((at + s)); stream_ends+=("$at"); done
stream_ends+=("$record")
[ ${#names[@]} = $((entries - 1)) ] || fail "list shows ${#names[@]} files of $entries entries"

# --- the stored CRCs are the ones of zip and gzip ------------------------------------------
le32() { od -An -tx4 -j "$2" -N4 "$1" | tr -d ' '; }
for i in "${!names[@]}"; do
  path=payload/$(tr '\\' / <<<"${names[$i]}")
  expected=$(gzip -c "$path" | tail -c 8 | od -An -tx4 -N4 | tr -d ' ')
  [ "$(le32 setup $((record + 20 + 4 * i)))" = "$expected" ] || fail "CRC of ${names[$i]}: $(le32 setup $((record + 20 + 4 * i))), gzip says $expected"
done
[ "$(head -c 8 <(tail -c +$((record + 1)) setup))" = LZSFXCRC ] || fail "no magic at the end of the last stream"

# --- a record announced but gone: damage ----------------------------------------------------
# The installer says before its archive that it carries a record; a tail cut before it, or
# zero-filled as a download that never got its last part leaves it, cannot switch the check
# off: list says so, test and extract refuse, the stub starts nothing and leaves nothing.
head -c "$record" setup >cut
{ cat cut; head -c $((size - record)) /dev/zero; } >zeroed
for damaged in cut zeroed; do
  chmod +x $damaged
  "$lzsfx" list $damaged | grep -qx "the integrity record it announces is missing" || fail "list of $damaged: $("$lzsfx" list $damaged | sed -n 2p)"
  "$lzsfx" test -q $damaged >/dev/null 2>&1 && fail "test passed $damaged"
  "$lzsfx" extract -q $damaged -o $damaged-out 2>/dev/null && fail "extract of $damaged"
  [ -z "$(ls -A $damaged-out 2>/dev/null)" ] || fail "extract of $damaged wrote files"
  mkdir $damaged-tmp
  run_stub $damaged $damaged-tmp
  status=$?
  [ $status = 1 ] || fail "stub of $damaged: exit code $status"
  [ -z "$(ls -A $damaged-tmp)" ] || fail "stub of $damaged left files: $(ls -A $damaged-tmp)"
done

# --- without a record: tests, extracts and starts as before --------------------------------
# An installer of an older builder: no record, and nothing announced (its feature slot as
# in a fresh stub).
features_at=$(readelf -SW cut | sed -n 's/.*\.lzsfx_features *PROGBITS *[0-9a-f]* \([0-9a-f]*\) .*/\1/p')
[ -n "$features_at" ] || fail "no feature slot in the installer"
cp cut plain && printf 00000000 | dd of=plain bs=1 seek=$((16#$features_at)) conv=notrunc 2>/dev/null && chmod +x plain
grep -qE "^announces: integrityRecord(, commandLine)?$" list.txt || fail "list does not show the announced record"
! "$lzsfx" list plain | grep -q "^announces:" || fail "the older installer still announces something"
"$lzsfx" list plain | grep -qx "no integrity record" || fail "list of an installer without a record"
"$lzsfx" test -q plain || fail "test of an installer without a record"
"$lzsfx" extract -q plain -o plain-out && diff -r payload plain-out >/dev/null || fail "extract without a record"
mkdir plain-tmp
run_stub plain plain-tmp || fail "stub without a record: exit code $?"
[ -f plain-tmp/started.txt ] || fail "stub without a record started nothing"
"$lzsfx" test -q setup || fail "test of the sound installer"
# The same cut inside its configuration entry (the last stream): test, extract and the stub
# all refuse it, although extract writes no configuration.
head -c $((record - 10)) plain >plain-cut && chmod +x plain-cut
"$lzsfx" test -q plain-cut >/dev/null 2>&1 && fail "test passed an installer cut in its configuration"
"$lzsfx" extract -q plain-cut -o plain-cut-out 2>/dev/null && fail "extract of an installer cut in its configuration"
[ -z "$(ls -A plain-cut-out 2>/dev/null)" ] || fail "extract of an installer cut in its configuration wrote files"
mkdir plain-cut-tmp
run_stub plain-cut plain-cut-tmp && fail "the stub ran an installer cut in its configuration"

# --- the bit-flip table ---------------------------------------------------------------------
# Every byte of the catalog (two bits each) and of the record, and 48 places spread over the
# streams. A stream's last byte is left out: the bits after its end bit are padding that
# the decoder never reads, so a flip there changes no file.
flips=()
for ((p = archive; p < data; p++)); do flips+=("$p:$((p % 8))" "$p:$(((p + 4) % 8))"); done
for ((p = record; p < size; p++)); do flips+=("$p:$((p % 8))"); done
step=$(((record - data) / 48))
for ((p = data; p < record; p += step)); do
  for end in "${stream_ends[@]}"; do [ $p = $((end - 1)) ] && p=$((p - 1)); done
  flips+=("$p:$((p % 8))")
done
flip() {  # source position bit target
  cp "$1" "$4"
  local byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ (1 << $3))))" | dd of="$4" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
# The stub, for every third flip: exit code 1 with the failure report, or the catalog
# refused with its message; never a started program, never a file unlike the original.
missed=0 stub_runs=0
for index in "${!flips[@]}"; do
  entry=${flips[$index]}
  position=${entry%:*} bit=${entry#*:}
  where="bit $bit at $position (catalog $archive..$((data - 1)), record $record..$((size - 1)))"
  flip setup "$position" "$bit" flipped
  if "$lzsfx" test -q flipped >/dev/null 2>&1; then
    missed=$((missed + 1))
    fail "lzsfx test passed a flip of $where"
  fi
  [ $((index % 3)) = 0 ] || continue
  stub_runs=$((stub_runs + 1))
  rm -rf run-tmp && mkdir run-tmp && chmod +x flipped
  rm -f boxes.txt
  LZSFX_MESSAGEBOX_LOG=$work/boxes.txt run_stub flipped run-tmp
  status=$?
  if [ $status = 0 ]; then
    grep -q "Damaged installer" boxes.txt 2>/dev/null || fail "the stub ended normally after a flip of $where"
  elif [ $status != 1 ]; then
    fail "the stub ended with $status after a flip of $where"
  fi
  [ ! -e run-tmp/started.txt ] || fail "the stub started the program after a flip of $where"
  while IFS= read -r f; do
    cmp -s "run-tmp/$f" "payload/$f" || fail "the stub left $f unlike the original after a flip of $where"
  done < <(cd run-tmp && find . -type f)
done
echo "${#flips[@]} flips, $missed missed by lzsfx test; $stub_runs of them run with the stub"

finish
