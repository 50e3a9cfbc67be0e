#!/usr/bin/env bash
# An outside decoder agrees: streams of every kind of level, made by `lzsfx compress`, are
# wrapped as -lh1- members of an LZH archive and lhasa's `lha -t` checks them against the
# CRC of the original bytes.
# Usage: lhasa_cross_check_test.sh LZSFX     (exit 77 when lha is not installed)
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1
here=$(dirname "$(realpath "$0")")
command -v lha >/dev/null || skip "the cross-check with lhasa: lha is not installed"
make_work lhasa-test
cd "$work"

printf 'x' >one.txt
head -c 5000 /dev/zero >zeros.bin
head -c 70000 /dev/urandom >random.bin
yes 'the installer writes files into a temporary folder' | head -c 100000 >prose.txt
cat /usr/share/common-licenses/GPL-3 random.bin prose.txt >mixed.bin 2>/dev/null || cat random.bin prose.txt >mixed.bin
for level in 1 3 6 9; do
  python3 "$here/make_lzh_archive.py" "$lzsfx" "level$level.lzh" "$level" one.txt zeros.bin random.bin prose.txt mixed.bin ||
    { fail "level $level: the archive could not be made"; continue; }
  lha -tq "level$level.lzh" || fail "level $level: lhasa rejects the streams"
done
finish "lhasa cross-check: all passed"
