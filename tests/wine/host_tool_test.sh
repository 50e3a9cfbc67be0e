#!/usr/bin/env bash
# The 32-bit product stub read without running it: an installer made from it by the
# host tool is a PE32 GUI program whose string resource 1 holds the archive offset, read
# back by our reader (lzsfx list) and by a second one (wrestool), whose CheckSum is right,
# and whose archive tests and extracts cleanly.
# Usage: host_tool_test.sh HOST_LZSFX STUB_EXE HELLO_EXE   (exit 77: no host tool)
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1 stub=$2 hello=$3
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$lzsfx" ] || skip "the 32-bit stub read by the host tool: no host lzsfx at $lzsfx (build the host preset first)"
command -v wrestool >/dev/null || skip "the 32-bit stub read by a second reader: no wrestool"
make_work win32-stub

mkdir -p "$work/payload/docs"
cp "$hello" "$work/payload/hello.exe"
echo "read me" >"$work/payload/docs/readme.txt"
"$lzsfx" create -q -o "$work/setup.exe" --stub "$stub" --exec hello.exe "$work/payload" || fail "create"

stub_size=$(stat -c %s "$stub")
expected=$(printf '%09d' "$stub_size")
file "$work/setup.exe" | grep -q "PE32 executable (GUI) Intel 80386" || fail "not a PE32 GUI program: $(file "$work/setup.exe")"
"$lzsfx" list "$work/setup.exe" | head -n1 | grep -q "^PE32 stub, archive at offset $stub_size," ||
  fail "our reader: $("$lzsfx" list "$work/setup.exe" | head -n1)"
wrestool -x --raw --type=6 --name=1 "$work/setup.exe" >"$work/block.bin" 2>/dev/null || fail "wrestool finds no string block 1"
[ "$(python3 "$here/string_one.py" "$work/block.bin")" = "$expected" ] ||
  fail "wrestool reads string 1 as $(python3 "$here/string_one.py" "$work/block.bin"), expected $expected"
read -r magic stored computed < <(python3 "$here/pe_checksum.py" "$work/setup.exe")
[ "$magic" = PE32 ] || fail "optional header magic $magic"
[ "$stored" = "$computed" ] || fail "CheckSum $stored, computed $computed"
"$lzsfx" test -q "$work/setup.exe" || fail "test"
"$lzsfx" extract -q "$work/setup.exe" -o "$work/out" || fail "extract"
diff -r "$work/payload" "$work/out" >/dev/null || fail "extracted files differ"
echo "stub $stub_size bytes, installer $(stat -c %s "$work/setup.exe") bytes"
finish
