#!/usr/bin/env bash
# The Debian package: CPack makes it from the build, dpkg unpacks it into a scratch root;
# it carries the documents that README and the help point to and the manual page, and the
# tool installed there builds installers that its own `test` accepts: with the
# built-in stub for NAME.exe (the 32-bit Windows one when the package carries it) and with
# the stub files it installs.
# Usage: package_install_test.sh CPACK CPACK_CONFIG
source "$(dirname "$0")/../lib/prologue.sh"
cpack=$1 config=$2
make_work package-test
cd "$work"

"$cpack" --config "$config" -G DEB -B "$work/package" >cpack.txt 2>&1 || { cat cpack.txt; echo "FAIL: cpack"; exit 1; }
deb=$(ls package/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb in $(ls package)"; exit 1; }
dpkg-deb --info "$deb" | grep -q "Package: lzsfx" || fail "the package is not named lzsfx"
dpkg -x "$deb" root || { echo "FAIL: dpkg -x"; exit 1; }
lzsfx=root/usr/bin/lzsfx
[ -x "$lzsfx" ] || { echo "FAIL: no usr/bin/lzsfx in the package: $(dpkg-deb --contents "$deb")"; exit 1; }

# What README and the help point to is there, laid out as README's links expect, and the
# manual page says what the installed tool's help says.
doc=root/usr/share/doc/lzsfx
[ -f "$doc/README.md" ] || fail "no README.md in usr/share/doc/lzsfx"
pointed=$( (grep -oE '\]\([^)#:]+\)' "$doc/README.md" | sed 's/^](//; s/)$//'
            { cat "$doc/README.md"; "$lzsfx" help create; } | grep -oE '(docs|languages|examples)/[A-Za-z0-9_./-]*[A-Za-z0-9]') | sort -u)
for path in $pointed; do
  [ -e "$doc/$path" ] || fail "README or the help points to $path, which the package does not carry"
done
for code in en de fr es; do [ -f "$doc/languages/$code.txt" ] || fail "no languages/$code.txt"; done
page=root/usr/share/man/man1/lzsfx.1
if [ -f "$page" ]; then
  for command in create list test extract; do
    grep -q "^\.SH ${command^^}$" "$page" || fail "the manual page has no section for $command"
  done
  while IFS= read -r line; do
    grep -qxF -- "$(sed 's/\\/\\e/g; s/-/\\-/g' <<<"$line")" "$page" || fail "the manual page lacks the help's line: $line"
  done < <("$lzsfx" help create | grep -e '--language' -e '--texts')
else
  fail "no usr/share/man/man1/lzsfx.1 in the package"
fi
# cmake --install puts the same there.
build=$(dirname "$config")
cmake --install "$build" --prefix "$work/prefix" --component lzsfx >install.txt 2>&1 || fail "cmake --install: $(tail -3 install.txt)"
cmp -s "$page" "$work/prefix/share/man/man1/lzsfx.1" || fail "cmake --install does not install the manual page"
[ -f "$work/prefix/share/doc/lzsfx/languages/de.txt" ] || fail "cmake --install does not install the language sets"

mkdir payload
printf 'hello from the package test\n' >payload/readme.txt
head -c 20000 /dev/urandom >payload/data.bin

# The built-in stub, from the tool's installed place.
LZSFX_STUB='' "$lzsfx" create -q -o setup.exe payload 2>err.txt
case $? in
  0) "$lzsfx" list setup.exe | grep -q "^PE32 stub" || fail "setup.exe did not get the Windows stub"
     "$lzsfx" test -q setup.exe || fail "test of setup.exe" ;;
  *) grep -q "no Windows stub built in" err.txt || fail "create -o setup.exe: $(cat err.txt)" ;;
esac

# Every installed stub file works with --stub.
stubs=$(find root/usr/lib -name 'lzsfx-stub*' -type f)
[ -n "$stubs" ] || fail "no stub files installed"
for stub in $stubs; do
  name=setup-$(basename "$stub")
  "$lzsfx" create -q --stub "$stub" -o "$name" payload 2>/dev/null || fail "create with the installed $(basename "$stub")"
  "$lzsfx" extract -q "$name" -o "out-$name" && diff -r payload "out-$name" >/dev/null || fail "$name does not give the payload back"
done

# The Linux stub runs from the scratch root too.
"$lzsfx" create -q --target linux -o setup-linux payload || fail "create --target linux"
mkdir tmp
TMPDIR=$work/tmp timeout 60 ./setup-linux </dev/null >/dev/null 2>&1 || fail "the installed tool's Linux installer exits with $?"
diff -r payload tmp >/dev/null 2>&1 || diff -r payload "$(find tmp -mindepth 1 -maxdepth 1 -type d | head -n 1)" >/dev/null 2>&1 ||
  fail "the Linux installer did not unpack the payload: $(find tmp | head)"

finish "package install: all passed"
