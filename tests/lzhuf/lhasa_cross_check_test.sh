#!/usr/bin/env bash
# An outside decoder agrees: streams of every kind of level, made by `lzsfx compress`, are
# wrapped as -lh1- members of an LZH archive and lhasa's `lha -t` checks them against the
# CRC of the original bytes.
# Usage: lhasa_cross_check_test.sh LZSFX     (exit 77 when lha is not installed)
set -u
lzsfx=$1
here=$(dirname "$(realpath "$0")")
command -v lha >/dev/null || { echo "lha not installed"; exit 77; }
work=$(mktemp -d /tmp/lzsfx-lhasa-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

printf 'x' >one.txt
head -c 5000 /dev/zero >zeros.bin
head -c 70000 /dev/urandom >random.bin
yes 'the installer writes files into a temporary folder' | head -c 100000 >prose.txt
cat /usr/share/common-licenses/GPL-3 random.bin prose.txt >mixed.bin 2>/dev/null || cat random.bin prose.txt >mixed.bin
for level in 1 3 6 9; do
  python3 "$here/make_lzh_archive.py" "$lzsfx" "level$level.lzh" "$level" one.txt zeros.bin random.bin prose.txt mixed.bin ||
    { echo "FAIL: level $level: the archive could not be made"; failures=$((failures + 1)); continue; }
  lha -tq "level$level.lzh" || { echo "FAIL: level $level: lhasa rejects the streams"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "lhasa cross-check: all passed"
exit $((failures > 0))
