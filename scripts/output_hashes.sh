#!/usr/bin/env bash
# Prints the sha256 of every built stub, of installers the tool makes from fixed inputs
# (the demo's files and the benchmark corpus, each stub, the branding options, the demo's
# response file) and of what list, test and extract print for one of them. Two trees that
# print the same lines make the same bytes: run it before and after a change that should not
# alter any output, and diff the two. A change of the stubs' code alone changes the lines of
# the stubs and whole installers, not those of the archives.
# Usage: scripts/output_hashes.sh [BUILD_ROOT]   (default build/; needs its host, win32 and
# win64 builds)
# A PE file's link time (COFF TimeDateStamp) and CheckSum change with every link of the same
# code; they are zeroed before hashing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
builds=$(realpath -m "${1:-build}")
export SOURCE_DATE_EPOCH=1700000000 TZ=UTC

stub_host=$builds/host/src/stub/lzsfx-stub
stub_w32=$builds/win32/src/stub/lzsfx-stub.exe
stub_w64=$builds/win64/src/stub/lzsfx-stub.exe
lzsfx=$builds/host/tools/lzsfx/lzsfx
for f in "$stub_host" "$stub_w32" "$stub_w64" "$lzsfx"; do
  [ -f "$f" ] || { echo "missing $f: build host, win32 and win64 first" >&2; exit 2; }
done

hash() {
  python3 - "$1" <<'PY'
import hashlib, struct, sys
b = bytearray(open(sys.argv[1], "rb").read())
if b[:2] == b"MZ":
    pe = struct.unpack_from("<I", b, 0x3C)[0]
    b[pe + 8:pe + 12] = bytes(4)            # link time
    b[pe + 24 + 64:pe + 24 + 68] = bytes(4)  # CheckSum
print(hashlib.sha256(b).hexdigest())
PY
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs, with fixed dates.
mkdir -p "$work/hello" "$work/corpus"
cp -r examples/hello/files/. "$work/hello/"
cp examples/hello/hello.sh "$work/hello/"
printf 'MZ fake program\n' >"$work/hello/hello.exe"
seq 1 200000 >"$work/hello/data/numbers.txt"
bench/make_corpus.sh "$work/corpus" >/dev/null
cp tests/archive/hostile/*.bin "$work/corpus/" 2>/dev/null || true
find "$work/hello" "$work/corpus" -exec touch -h -d @1700000000 {} +
python3 tests/lib/make_icon.py "$work/app.ico"
printf 'Caption=Instalace\nCancelButton=Zrušit\n' >"$work/texts-cs.txt"

for f in "$stub_host" "$stub_w32" "$stub_w64" \
         "$builds"/host/stubs/windows/src/stub/lzsfx-stub.exe \
         "$builds"/host/stubs/windows64/src/stub/lzsfx-stub.exe; do
  [ -f "$f" ] && printf '%s  stub %s\n' "$(hash "$f")" "${f#"$builds"/}"
done
printf 'size of the 32-bit stub: %s\n' "$(stat -c %s "$stub_w32")"

# Each installer twice: the whole file, and its archive alone (from the archive offset on),
# which stays the same when only the stub's code changes.
installer() {  # name, create's arguments...
  local name=$1 offset; shift
  if (cd "$work" && "$lzsfx" create -q -o "$work/$name.exe" "$@" >/dev/null 2>&1); then
    printf '%s  %s\n' "$(hash "$work/$name.exe")" "$name"
    offset=$("$lzsfx" list --json "$work/$name.exe" | python3 -c 'import json, sys; print(json.load(sys.stdin)["archiveOffset"])')
    printf '%s  %s archive\n' "$(tail -c +$((offset + 1)) "$work/$name.exe" | sha256sum | cut -c1-64)" "$name"
  else
    echo "FAILED $name"
  fi
  rm -f "$work/$name.exe"
}
for s in host:$stub_host w32:$stub_w32 w64:$stub_w64; do
  n=${s%%:*} f=${s#*:}
  installer hello-$n --stub "$f" --exec hello.exe --params "--close-after 5 <AD>" hello
  installer hello-sub-$n --stub "$f" --exec hello.sh --subfolder --wait --cleanup --ask-overwrite \
    --codepage 1250 --params '"<ED>x" <TD>' hello
  installer corpus-$n --stub "$f" --exec setup.ini --allow-missing-exec corpus
  installer corpus-best-$n --stub "$f" --best --no-use-dirs --no-file-date --no-attributes \
    --exec setup.ini corpus
done
for s in w32:$stub_w32 w64:$stub_w64; do
  n=${s%%:*} f=${s#*:}
  installer brand-$n --stub "$f" --icon app.ico --execution-level requireAdministrator \
    --version-info "FileVersion=1.2.3.4 beta" --version-info ProductVersion=5.6 \
    --version-info "CompanyName=Bücher & Söhne" --version-info ProductName=Demo \
    --version-info "FileDescription=Demo setup" --version-info "LegalCopyright=(c) 2026" \
    --version-info OriginalFilename=setup.exe --texts "$root/languages/en.txt" --exec hello.exe hello
  installer brand-cs-$n --stub "$f" --texts texts-cs.txt --execution-level highestAvailable \
    --exec hello.exe hello
done
for t in windows windows64 linux; do installer target-$t --target $t --exec hello.exe hello; done

# The demo's response file, its paths pointed at this work folder.
sed -e "s|build/demo/hello-setup-win32.exe|$work/rsp.exe|" -e "s|build/win32/src/stub/lzsfx-stub.exe|$stub_w32|" \
    -e "s|build/demo/payload-win32|$work/hello|" examples/hello/hello-win32.rsp >"$work/demo.rsp"
if "$lzsfx" create -q @"$work/demo.rsp" >/dev/null 2>&1; then
  printf '%s  rsp\n' "$(hash "$work/rsp.exe")"
else
  echo "FAILED rsp"
fi

# What list, test and extract give for one installer.
(cd "$work" && "$lzsfx" create -q -o l.exe --stub "$stub_w32" --icon app.ico \
   --texts "$root/languages/en.txt" --exec hello.exe hello >/dev/null 2>&1)
printf '%s  list --json\n' "$(cd "$work" && "$lzsfx" list --json l.exe | sha256sum | cut -c1-64)"
printf '%s  list\n' "$(cd "$work" && "$lzsfx" list l.exe | sha256sum | cut -c1-64)"
printf '%s  test --json\n' "$(cd "$work" && "$lzsfx" test --json l.exe | sha256sum | cut -c1-64)"
"$lzsfx" extract -q "$work/l.exe" -o "$work/x" >/dev/null
printf '%s  extract\n' "$( (cd "$work/x" && find . -type f -print0 | sort -z | xargs -0 sha256sum) | sha256sum | cut -c1-64)"
