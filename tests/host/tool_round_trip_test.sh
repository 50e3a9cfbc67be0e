#!/usr/bin/env bash
# End to end with the host build: `lzsfx create` on a tree with nested and empty folders,
# an empty file, a read-only file, Names of 255 and 256 bytes, sizes around the 4096-byte
# block, a code page 1252 name and a few MB of real files; `test`, `list`, `extract` and the
# host stub itself must give the tree back byte for byte with dates and attributes. Then
# bad input: each case a clear message, a non-zero exit and nothing half-written.
# Usage: tool_round_trip_test.sh LZSFX HOST_STUB
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1 stub=$2
make_work tool-test
cd "$work"

# --- the tree ---------------------------------------------------------------------------
mkdir -p tree/src/deep/er tree/empty/inner tree/docs tree/real tree/long tree/long2
printf '' >tree/empty-file.txt
for n in 1 4095 4096 4097 8192 65536; do head -c $n /dev/urandom >"tree/src/random-$n.bin"; done
yes 'the same line again and again' | head -c 300000 >tree/src/deep/er/repetitive.txt
echo "read me, do not change me" >tree/docs/read-only.txt
echo "une café" >"tree/docs/café.txt"
name250=$(printf 'n%.0s' $(seq 250))
echo 255 >"tree/long/$name250"    # stored Name "long\" + 250 = 255 bytes: TagString
echo 256 >"tree/long2/$name250"   # "long2\" + 250 = 256 bytes: TagLongString
find /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows /usr/share/common-licenses -maxdepth 1 -type f -size -700k 2>/dev/null |
  sort | head -n 16 | while read -r f; do cp "$f" tree/real/; done
cat >tree/run.sh <<'SCRIPT'
#!/bin/sh
echo "started $*" >"$(dirname "$0")/started.txt"
SCRIPT
# Even seconds: the stub applies two-second MS-DOS times.
find tree -exec touch -h -d '2021-06-15 10:20:30' {} +
touch -d '1999-02-10 12:20:56' tree/docs/café.txt
chmod 444 tree/docs/read-only.txt
echo "tree: $(find tree -type f | wc -l) files, $(du -sb tree | cut -f1) bytes"

# Compares a copy with the tree: bytes, empty folders, dates, read-only attribute.
same_tree() {  # copy label
  diff -r tree "$1" >/dev/null || fail "$2: contents differ: $(diff -rq tree "$1" | head -3)"
  while IFS= read -r f; do
    [ "$(stat -c %Y "tree/$f")" = "$(stat -c %Y "$1/$f" 2>/dev/null)" ] || fail "$2: date of $f"
  done < <(cd tree && find . -type f)
  [ -d "$1/empty/inner" ] || fail "$2: empty folder missing"
  case $(stat -c %A "$1/docs/read-only.txt") in
    ?r-?r-?r-?) ;; *) fail "$2: read-only.txt is writable: $(stat -c %A "$1/docs/read-only.txt")" ;;
  esac
  case $(stat -c %A "$1/docs/café.txt") in
    ?rw*) ;; *) fail "$2: café.txt lost its write permission" ;;
  esac
}

# --- round trip ---------------------------------------------------------------------------
"$lzsfx" create -q -o setup --stub "$stub" --exec run.sh --params "one two" tree || fail "create"
"$lzsfx" test -q setup || fail "test of a sound installer"
"$lzsfx" list setup >list.txt || fail "list"
grep -q "Executable=run.sh" list.txt || fail "list lacks the configuration"
grep -q "Parameters=one two" list.txt || fail "list lacks the parameters"
grep -qF "docs\\café.txt" list.txt || fail "list lacks the 1252 name in UTF-8"
grep -q "1999-02-10 12:20:56" list.txt || fail "list shows the wrong date: $(grep café list.txt)"
grep -qE "^\s+0\s+[0-9]+\s+.*empty\\\\inner\\\\$" list.txt || fail "list lacks the empty folder"
"$lzsfx" list --json setup | python3 -c '
import json, sys
d = json.load(sys.stdin)
names = {e["name"]: e for e in d["entries"]}
assert "Executable=run.sh" in d["configuration"]["text"]
assert d["integrity"] == "valid" and "text: Heading=\"Copying files...\"" in d["resources"]
assert names["docs\\café.txt"]["date"] == "1999-02-10 12:20:56"
assert names["empty\\inner\\"]["directory"] and not names["run.sh"]["directory"]
' || fail "list --json"
"$lzsfx" test --json setup | python3 -c 'import json, sys; d = json.load(sys.stdin); assert d["ok"] and d["damaged"] == 0' ||
  fail "test --json"
"$lzsfx" extract -q setup -o out || fail "extract"
same_tree out extract
"$lzsfx" extract -q setup -o out 2>err.txt && fail "extract over existing files must refuse"
"$lzsfx" extract -q -f setup -o out || fail "extract --force"

"$lzsfx" create -q -o setup-again --stub "$stub" --exec run.sh --params "one two" tree || fail "create again"
cmp -s setup setup-again || fail "two builds of the same tree differ"
# Files are compressed several at a time: the number of workers never changes a byte.
for jobs in 1 3 8; do
  "$lzsfx" create -q -j $jobs -o setup-j$jobs --stub "$stub" --exec run.sh --params "one two" tree || fail "create -j $jobs"
  cmp -s setup setup-j$jobs || fail "-j $jobs changes the bytes"
done
# Every level's streams decode to the tree; the fastest is larger than the best.
for level in --fast "--level 4" --best; do
  # shellcheck disable=SC2086
  "$lzsfx" create -q $level -o "setup$level" --stub "$stub" tree || fail "create $level"
  "$lzsfx" extract -q "setup$level" -o "out$level" && diff -r tree "out$level" >/dev/null || fail "$level: the tree does not come back"
done
[ "$(stat -c %s setup--fast)" -gt "$(stat -c %s setup--best)" ] || fail "--fast is not larger than --best"

# A response file holds the same build: one option or input a line, comments allowed.
printf '# the sample build\r\n--output setup-rsp\r\n-q\r\n--stub\r\n%s\r\n--exec run.sh\r\n--params one two\r\n\r\ntree\r\n' \
  "$stub" >build.rsp
"$lzsfx" create @build.rsp || fail "create @build.rsp"
cmp -s setup setup-rsp || fail "the response file's build differs from the command line's"

# Reproducible bytes: with SOURCE_DATE_EPOCH the time zone makes no difference, and no
# date lies after the epoch (2000-01-01 00:00:00 UTC; the tree's files are newer but one).
for zone in JST-9 EST5EDT; do
  SOURCE_DATE_EPOCH=946684800 TZ=$zone "$lzsfx" create -q -o "repro-$zone" --stub "$stub" --exec run.sh tree ||
    fail "create with SOURCE_DATE_EPOCH in $zone"
done
cmp -s repro-JST-9 repro-EST5EDT || fail "SOURCE_DATE_EPOCH builds differ between time zones"
"$lzsfx" list repro-JST-9 | grep -q "2000-01-01 00:00:00.*repetitive.txt" || fail "a date after SOURCE_DATE_EPOCH was not clamped"
"$lzsfx" list repro-JST-9 | grep -q "1999-02-10 .*café.txt" || fail "a date before SOURCE_DATE_EPOCH changed"
# Built-in stubs: a Windows one for NAME.exe when the build has it, --target picks one, the
# summary names it, and a stub that does not suit the name is a warning.
"$lzsfx" create -o built-in.exe tree >summary.txt 2>warnings.txt
case $? in
  0) "$lzsfx" list built-in.exe | grep -q "^PE32 stub" || fail "NAME.exe did not get the 32-bit Windows stub"
     grep -q "stub: the built-in 32-bit Windows stub" summary.txt || fail "the summary does not name the stub: $(cat summary.txt)"
     ! grep -qi "stub" warnings.txt || fail "a fitting stub and name gave a warning: $(cat warnings.txt)" ;;
  *) grep -q "no Windows stub built in" warnings.txt || fail "NAME.exe without a built-in Windows stub: $(cat warnings.txt)" ;;
esac
"$lzsfx" create -q --target linux -o linux-setup --exec run.sh --params "one two" tree 2>warnings.txt || fail "create --target linux"
cmp -s setup linux-setup || fail "--target linux is not the build's stub"
[ ! -s warnings.txt ] || fail "a Linux stub without .exe gave a warning: $(cat warnings.txt)"
"$lzsfx" create -q --target linux -o linux-setup.exe tree 2>warnings.txt || fail "create --target linux -o .exe"
grep -q "warning: .*ends in .exe, but it is a Linux program" warnings.txt || fail "no warning for a Linux stub named .exe"

# The host stub itself: unpacks into TMPDIR and starts run.sh.
mkdir tmp
chmod +x setup
TMPDIR=$work/tmp timeout 120 ./setup </dev/null >stub-out.txt 2>&1 || fail "host stub exit code $?"
for _ in $(seq 100); do [ -f tmp/started.txt ] && break; sleep 0.1; done
grep -qx "started one two" tmp/started.txt 2>/dev/null || fail "the stub did not start run.sh with its parameters"
rm -f tmp/started.txt
same_tree tmp "host stub"
[ ! -e tmp/lzsfx.ini ] || fail "the stub left the configuration file behind"

# compress / decompress, through pipes and files.
"$lzsfx" compress <tree/src/deep/er/repetitive.txt | "$lzsfx" decompress >pipe.txt || fail "pipe round trip"
cmp -s pipe.txt tree/src/deep/er/repetitive.txt || fail "pipe round trip differs"
"$lzsfx" compress -i tree/src/random-4097.bin -o r.lzh && "$lzsfx" decompress -i r.lzh -o r.bin || fail "file round trip"
cmp -s r.bin tree/src/random-4097.bin || fail "file round trip differs"

# --- bad input ------------------------------------------------------------------------------
leftovers() { ls "$1" | grep -E '\.(partial|spool)-' ; }
expect_failure() {  # code message-pattern label -- command...
  local code=$1 pattern=$2 label=$3
  shift 4
  "$@" >out.txt 2>err.txt
  local status=$?
  [ $status = "$code" ] || fail "$label: exit code $status, expected $code ($(cat err.txt))"
  grep -qiE -- "$pattern" err.txt || fail "$label: message \"$(cat err.txt)\" lacks /$pattern/"
  ! grep -qE '\.(partial|spool)-' err.txt || fail "$label: message names a temporary file: $(cat err.txt)"
}
expect_warning() {  # message-pattern label -- command...: done (exit 0), with a warning on stderr
  local pattern=$1 label=$2
  shift 3
  "$@" >out.txt 2>err.txt || fail "$label: exit code $? ($(cat err.txt))"
  grep -qiE -- "warning: .*$pattern" err.txt || fail "$label: warnings \"$(cat err.txt)\" lack /$pattern/"
}
mkdir bad
expect_failure 1 "missing.*no such file" "missing input" -- "$lzsfx" create -q -o bad/x --stub "$stub" tree missing
expect_failure 1 "nowhere/x: cannot create: no such file" "output folder missing" -- "$lzsfx" create -q -o nowhere/x --stub "$stub" tree
expect_failure 1 "cannot|is a directory" "output is a folder" -- "$lzsfx" create -q -o bad --stub "$stub" tree
expect_failure 1 "not a stub" "stub that is not a stub" -- "$lzsfx" create -q -o bad/x --stub tree/docs/read-only.txt tree
expect_failure 1 "already carries an archive|not the placeholder" "stub with an archive" -- "$lzsfx" create -q -o bad/x --stub setup tree
expect_failure 1 "not one of the stored files" "exec not stored" -- "$lzsfx" create -q -o bad/x --stub "$stub" --exec nothere.exe tree
mkdir -p cp/a && echo x >"cp/a/bad-$(printf '\377').txt"
expect_failure 1 "not valid UTF-8" "a file name that is not UTF-8" -- "$lzsfx" create -q -o bad/x --stub "$stub" cp
mkdir -p dev && echo x >dev/CON.txt
expect_failure 1 "not allowed" "device name" -- "$lzsfx" create -q -o bad/x --stub "$stub" dev
echo secret >unreadable.txt && chmod 000 unreadable.txt
if ! cat unreadable.txt >/dev/null 2>&1; then
  expect_failure 1 "unreadable.txt: cannot open: permission denied" "unreadable file" -- "$lzsfx" create -q -o bad/x --stub "$stub" unreadable.txt
fi
mkdir huge && truncate -s 2G huge/sparse.bin
expect_failure 1 "2 GiB" "a file of 2 GiB" -- "$lzsfx" create -q -o bad/x --stub "$stub" huge
rm -rf huge
[ -z "$(ls bad)" ] || fail "a failed build left files behind: $(ls bad)"
[ -z "$(leftovers .)" ] || fail "temporary files left behind: $(leftovers .)"
expect_failure 2 "required" "create without -o" -- "$lzsfx" create tree
expect_failure 2 "unknown option" "unknown option" -- "$lzsfx" list --bogus setup
expect_failure 2 "--target is windows" "unknown target" -- "$lzsfx" create -o x --target mac tree
expect_failure 2 "not both" "stub and target" -- "$lzsfx" create -o x --target linux --stub "$stub" tree
expect_failure 2 "--level must be" "level out of range" -- "$lzsfx" create -o x --level 10 tree
expect_failure 2 "one of --level" "two levels" -- "$lzsfx" create -o x --fast --best tree
expect_failure 2 "at least 1" "no workers" -- "$lzsfx" create -o x -j0 tree
expect_failure 2 "unknown command" "unknown command" -- "$lzsfx" frobnicate
expect_failure 1 "without an archive" "list of a bare stub" -- "$lzsfx" list "$stub"
expect_failure 1 "nosuch.exe: cannot open: no such file" "list of a missing file" -- "$lzsfx" list nosuch.exe
expect_failure 2 "--params needs --exec" "params without exec" -- "$lzsfx" create -q -o bad/x --stub "$stub" --params x tree
expect_failure 2 "unknown command" "help of an unknown command" -- "$lzsfx" help frobnicate
"$lzsfx" help create | grep -q "usage: lzsfx create" || fail "lzsfx help create does not describe create"
[ -z "$(ls bad)" ] || fail "a refused build left files behind: $(ls bad)"

# --- warnings: done, with a word on stderr ----------------------------------------------------
mkdir -p empty-input/only-folder
expect_warning "no files" "empty input" -- "$lzsfx" create -q -o warn1 --stub "$stub" --allow-missing-exec --exec x.exe empty-input
expect_warning "no --exec" "no exec" -- "$lzsfx" create -q -o warn2 --stub "$stub" tree
for params in "<XD>" "/d=<TD" "<AD> <ad>"; do
  expect_warning "--params" "placeholder $params" -- "$lzsfx" create -q -o warn3 --stub "$stub" --allow-missing-exec --exec x.exe --params "$params" tree
done
"$lzsfx" create -q -o warn4 --stub "$stub" --exec src/deep/er/repetitive.txt --params "<AD> <TD>" tree 2>err.txt
[ ! -s err.txt ] || fail "a plain build warned: $(cat err.txt)"

# --- Ctrl-C: exit code 130 and nothing left behind ---------------------------------------------
mkdir -p big && head -c 200000000 /dev/zero >big/zeros.bin
"$lzsfx" create -q -o big.exe --stub "$stub" big 2>err.txt &
pid=$!
sleep 1
kill -INT $pid
wait $pid
status=$?
[ $status = 130 ] || fail "an interrupted build: exit code $status, expected 130 ($(cat err.txt))"
[ ! -e big.exe ] && [ -z "$(leftovers .)" ] || fail "an interrupted build left files behind"
# SIGTERM while test or extract decodes a long entry ends it too.
"$lzsfx" create -q --fast -o big.exe --stub "$stub" big || fail "build of a large installer"
for command in "test" "extract -o big-out"; do
  timeout 60 "$lzsfx" $command big.exe >/dev/null 2>&1 &
  pid=$!
  sleep 0.3
  kill -TERM $pid
  wait $pid
  status=$?
  [ $status = 130 ] || fail "$command ended by SIGTERM: exit code $status, expected 130"
done
rm -rf big big.exe big-out

# SIGKILL while the output is being made: the output has no name until it is complete, so
# nothing of it is left (where the system makes unnamed files; elsewhere OUT.partial-N stays).
mkdir -p killed big && head -c 200000000 /dev/zero >big/zeros.bin
"$lzsfx" create -q -o killed/big.exe --stub "$stub" big 2>err.txt &
pid=$!
for _ in $(seq 100); do  # until the output is open: a descriptor on an unnamed file in killed/
  ls -l /proc/$pid/fd 2>/dev/null | grep -q "$work/killed/.*(deleted)" && break
  sleep 0.05
done
kill -KILL $pid
wait $pid 2>/dev/null
[ -z "$(ls -A killed)" ] || fail "a killed build left files behind: $(ls -A killed)"
rm -rf big killed

# The output never replaces a file the build stores; a previous build in the folder is left out.
mkdir -p own && echo "keep me" >own/readme.txt && cp tree/run.sh own/
expect_failure 1 "own/readme.txt: the output would replace" "output onto a stored file" -- \
  "$lzsfx" create -q -o own/readme.txt --stub "$stub" --exec run.sh own/
[ "$(cat own/readme.txt)" = "keep me" ] || fail "the output replaced a file it was to store"
"$lzsfx" create -q -o own/setup --stub "$stub" --exec run.sh own/ || fail "a first build into its input folder"
"$lzsfx" create -q -o own/setup --stub "$stub" --exec run.sh own/ || fail "a rebuild over a previous build"
[ "$("$lzsfx" list own/setup | grep -c 'setup$')" = 0 ] || fail "a previous build was stored in the next"

# Links in the payload: refused, each named with its target; --follow-links stores the
# target's content and warns of a target outside the input folder.
mkdir -p linked && echo public >linked/readme.txt && echo secret >outside-secret.txt
ln -s "$work/outside-secret.txt" linked/license.txt
ln -s readme.txt linked/same.txt
expect_failure 1 "license.txt -> $work/outside-secret.txt" "a link to a file outside" -- "$lzsfx" create -q -o bad/x --stub "$stub" linked
grep -q "same.txt -> readme.txt" err.txt || fail "the refusal does not name every link: $(cat err.txt)"
expect_warning "license.txt -> .* outside the input folder" "following links" -- \
  "$lzsfx" create -q -o followed --stub "$stub" --exec readme.txt --follow-links linked
[ "$(grep -c warning err.txt)" = 1 ] || fail "a link inside the input folder warned: $(cat err.txt)"
"$lzsfx" extract -q followed -o followed-out && [ "$(cat followed-out/license.txt)" = secret ] && [ ! -L followed-out/license.txt ] ||
  fail "--follow-links did not store the link's target"
expect_failure 1 "not a regular file" "@/dev/zero" -- "$lzsfx" create @/dev/zero
[ -z "$(ls bad)" ] || fail "a refused build left files behind: $(ls bad)"

# JSON stays valid and names stay distinct whatever the code page and the file's name: bytes
# that do not decode are kept beside the text. Text output and messages carry no raw
# terminal escapes or reordering characters, from the installer or from a file name.
mkdir -p accents && echo a >"accents/café.txt" && echo b >"accents/cafè.txt"
"$lzsfx" create -q -o accents.exe --stub "$stub" --exec "café.txt" accents || fail "build with accented names"
odd=$'odd\xff\e[31m.exe'
cp accents.exe "$odd"
for command in list test; do
  "$lzsfx" $command --json --codepage 65001 "$odd" >json.txt
  python3 - json.txt <<'PY' || fail "$command --json with undecodable names: $(head -c 600 json.txt)"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
assert report["fileBytes"] == "6f6464ff1b5b33316d2e657865", report["fileBytes"]
names = [(e["name"], e.get("nameBytes")) for e in report["entries"]]
assert len(set(names)) == len(names) and ("caf\ufffd.txt", "636166e92e747874") in names, names
PY
done
! grep -q $'\e' json.txt || fail "JSON output holds a raw escape"
if "$lzsfx" create -q -o branded.exe --target windows --exec "café.txt" \
    --version-info $'CompanyName=Evil\e[31m\u202etxt.exe' accents 2>err.txt; then
  "$lzsfx" list branded.exe >out.txt || fail "list of a branded installer"
  grep -qF 'CompanyName=Evil\x1B[31m\u202Etxt.exe' out.txt || fail "list shows version information unescaped: $(grep Company out.txt)"
  ! grep -q $'\e' out.txt || fail "list printed a raw escape"
fi
expect_failure 1 "cannot create" "an output named with escapes" -- "$lzsfx" create -q -o $'nowhere/\e[31mx' --stub "$stub" tree
! grep -q $'\e' err.txt || fail "a message printed a raw escape from a file name"

# One file, two archives: the section header of the offset slot points at a decoy naming a
# second archive appended after the first. The stub reads its slot where its segment loads
# it and runs the first; the tools read it there too, and refuse the file as ambiguous.
mkdir -p first second && cp tree/run.sh first/ && cp tree/run.sh second/ && echo 1 >first/first.txt && echo 2 >second/second.txt
"$lzsfx" create -q -o first.sfx --stub "$stub" --exec run.sh first && "$lzsfx" create -q -o second.sfx --stub "$stub" --exec run.sh second ||
  fail "builds for the decoy"
python3 - first.sfx second.sfx decoy.sfx <<'PY'
import struct, sys
first, second = (open(name, "rb").read() for name in sys.argv[1:3])
def slot_header(image):  # (header position, slot offset) of .lzsfx_offset in an ELF64 file
    shoff = struct.unpack_from("<Q", image, 0x28)[0]
    size, count, names_index = struct.unpack_from("<HHH", image, 0x3A)
    names = struct.unpack_from("<Q", image, shoff + names_index * size + 24)[0]
    for header in range(shoff, shoff + count * size, size):
        name = struct.unpack_from("<I", image, header)[0]
        if image[names + name:image.index(b"\0", names + name)] == b".lzsfx_offset":
            return header, struct.unpack_from("<Q", image, header + 24)[0]
header, _ = slot_header(first)
_, second_slot = slot_header(second)
decoy = bytearray(first) + second[int(second[second_slot:second_slot + 9]):]
struct.pack_into("<Q", decoy, header + 24, len(decoy))
decoy += b"%09d\0" % len(first)
open(sys.argv[3], "wb").write(decoy)
PY
for command in list test extract; do
  expect_failure 1 "disagrees with the segment" "$command of a file with a decoy slot" -- "$lzsfx" $command decoy.sfx
done
chmod +x decoy.sfx && mkdir -m 700 decoy-run && TMPDIR=$work/decoy-run timeout 60 ./decoy.sfx >/dev/null 2>&1
[ -n "$(find decoy-run -name first.txt)" ] && [ -z "$(find decoy-run -name second.txt)" ] ||
  fail "the stub did not unpack the decoy file's first archive alone"

# A file cut short inside the data: the catalog still reads, the last entries are damaged.
# The record the installer announces is gone, so extract refuses the file as the stub does.
size=$(stat -c %s setup)
head -c $((size - 3000)) setup >cut
expect_failure 1 "damaged" "list of a file cut in its data" -- "$lzsfx" list cut
"$lzsfx" list cut 2>/dev/null | grep -q "random-65536.bin" || fail "list of a cut file shows no entries"
expect_failure 1 "damaged" "test of a cut file" -- "$lzsfx" test -q cut
expect_failure 1 "nothing extracted" "extract of a cut file" -- "$lzsfx" extract -q cut -o cut-out
[ -z "$(ls -A cut-out 2>/dev/null)" ] || fail "extract of a cut file wrote files"
# A catalog with a wrong tag: every command refuses the file.
offset=$("$lzsfx" list setup | sed -n 's/.*archive at offset \([0-9]*\).*/\1/p')
cp setup bad-catalog && printf '\x07' | dd of=bad-catalog bs=1 seek=$((offset + 1)) conv=notrunc 2>/dev/null
for command in list test extract; do
  expect_failure 1 "catalog .* is damaged" "$command of a damaged catalog" -- "$lzsfx" $command bad-catalog
done

finish
