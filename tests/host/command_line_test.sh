#!/usr/bin/env bash
# The installer's command line with the host build's tool and Linux stub: a table of command
# lines against what is observed (exit code, where files were unpacked, which arguments the
# started program received). The program records its arguments one a line and ends with 7,
# so that exit code 7 says it ran (the installers wait for it).
# Usage: command_line_test.sh LZSFX HOST_STUB
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1 stub=$2
make_work command-line-test
cd "$work"

mkdir -p payload/sub
printf 'data\n' >payload/sub/data.txt
cat >payload/run.sh <<'SCRIPT'
#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done >"$ARGUMENTS_RECORD"
exit 7
SCRIPT
chmod +x payload/run.sh
build() {  # installer [create options]
  local out=$1
  shift
  "$lzsfx" create -q -o "$out" --stub "$stub" --exec run.sh --params first --wait "$@" payload &&
    chmod +x "$out" || { echo "cannot build $out"; exit 1; }
}
build setup
build setup-cleanup --cleanup
build setup-classic --no-command-line
head -c $(($(stat -c %s setup) - 30)) setup >setup-cut && chmod +x setup-cut
mkdir open && chmod 777 open  # a folder anyone may change

# Where the run unpacked: "dest", "temp" (its own folder below $TMPDIR), "none" (and left
# nothing in $TMPDIR), else what it left there.
unpacked_where() {
  if [ -e dest/sub/data.txt ]; then echo dest
  elif [ -n "$(find tmp -name data.txt)" ]; then echo temp
  elif [ -z "$(ls -A tmp)" ]; then echo none
  else echo "left $(ls -A tmp)"
  fi
}

# One row: installer, expected exit code, where, the program's arguments joined by | ("-":
# not started), then the command line.
row() {
  local installer=$1 expected_status=$2 expected_where=$3 expected_arguments=$4
  shift 4
  rm -rf tmp dest arguments.txt out.txt && mkdir tmp
  ARGUMENTS_RECORD=$work/arguments.txt TMPDIR=$work/tmp timeout 60 "./$installer" "$@" </dev/null >out.txt 2>&1
  local status=$? where arguments=-
  where=$(unpacked_where)
  [ -f arguments.txt ] && arguments=$(paste -sd'|' arguments.txt)
  local seen="exit $status, $where, [$arguments]" expected="exit $expected_status, $expected_where, [$expected_arguments]"
  [ "$seen" = "$expected" ] || fail "$installer $*: $seen, expected $expected; it said: $(head -c 300 out.txt)"
}

# installer        exit where argument           command line
row setup          7    temp  'first'
row setup          0    none  -                  --help
row setup          1    none  -                  --bogus
row setup          1    none  -                  -target dest       # a long option needs two dashes
row setup          1    none  -                  --target           # without its folder
row setup          0    none  -                  --list
row setup          0    none  -                  --check
row setup          0    dest  -                  --noexec --target dest
row setup          7    dest  'first'            --quiet --target dest
row setup          7    temp  'first|plain|--quiet' plain --quiet
row setup          7    dest  'first|a b|x"y|100%|$HOME||\'   --target dest -- 'a b' 'x"y' '100%' '$HOME' '' '\'
row setup          1    none  -                  --target ''        # no folder: neither the temporary nor the current one
row setup          1    none  -                  --target=
row setup          7    dest  'first'            --target=dest
row setup          1    none  -                  --target open      # others may change it
grep -q 'Cannot unpack into ".*/open"' out.txt && ! grep -q Exception out.txt ||
  fail "a refused folder is not named in a clear message: $(cat out.txt)"
row setup-cleanup  7    none  'first'            --target dest
row setup-cleanup  7    dest  'first'            --keep --target dest
row setup-classic  7    temp  'first'            --help --target dest -- x
row setup-cut      1    none  -                  --check

# A folder named in UTF-8 reaches an installer with a name table whole, whatever the
# classic code page.
build setup-utf8 --codepage 65001
rm -rf tmp && mkdir tmp
ARGUMENTS_RECORD=/dev/null TMPDIR=$work/tmp timeout 60 ./setup-utf8 --noexec --target 'dest-Жλ' </dev/null >out.txt 2>&1 ||
  fail "a UTF-8 --target: exit $?: $(cat out.txt)"
[ -f 'dest-Жλ/sub/data.txt' ] || fail "a UTF-8 --target is not where the files went: $(ls)"

# What help and list print.
ARGUMENTS_RECORD=/dev/null ./setup --help | grep -q -- '--target DIR' || fail "--help does not list --target"
ARGUMENTS_RECORD=/dev/null ./setup --list | grep -q 'sub/data.txt' || fail "--list does not list sub/data.txt"
ARGUMENTS_RECORD=/dev/null ./setup --bogus 2>&1 | grep -q -- '--bogus' || fail "an unknown option is not named"

finish "command line table: ok"
