#!/usr/bin/env bash
# Resources written by the builder, checked with the Windows stub and tool under wine:
#   1. an installer with an icon, version information, requireAdministrator and English
#      texts: wrestool lists the resources and gives the icon and the manifest back, the
#      probe reads the version information with the Windows calls, `lzsfx list` shows it
#      all, the CheckSum is right and `lzsfx test` finds the archive through string 1;
#   2. signed afterwards, it verifies with osslsigncode;
#   3. with a display, it runs: the started probe reads the installer's own version;
#   4. with xdotool too, a stub message shows in the texts given: an installer whose
#      program cannot be started says so in a box with the translated caption.
# Usage: branding_test.sh LZSFX_EXE STUB_EXE PROBE_EXE TEXTS_FILE
# Exit 77 (skipped) where the tool cannot run.
source "$(dirname "$0")/../lib/prologue.sh"
source "$(dirname "$0")/../lib/wine.sh"
lzsfx_exe=$1 stub=$2 probe=$3 texts=$4
here=$(cd "$(dirname "$0")" && pwd)
need_to_run "$lzsfx_exe" "the builder's resources"
make_work windows-branding
cd "$work"
lzsfx() { wine_run "$lzsfx_exe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# Command-line arguments of the Windows tool pass through the ANSI code page (1252 here),
# so the non-ASCII version text keeps to its letters.

# A two-image icon.
python3 "$lzsfx_root/tests/lib/make_icon.py" app.ico

# 1. Build and read back.
mkdir payload
cp "$probe" payload/probe.exe
lzsfx create -q -o setup.exe --stub "$(winpath "$stub")" --icon app.ico --execution-level requireAdministrator \
  --version-info "FileVersion=1.2.3.4 beta" --version-info ProductVersion=5.6 \
  --version-info "CompanyName=Bücher & Söhne" --version-info "ProductName=Demo" \
  --version-info "FileDescription=Demo setup" --version-info "LegalCopyright=(c) 2026" \
  --version-info OriginalFilename=setup.exe --texts "$(winpath "$texts")" \
  --exec probe.exe --params '<AD>setup.exe <TD>version-report.txt' payload || fail "create"
[ -f setup.exe ] || { echo "no installer built"; exit 1; }

listing=$(wrestool -l setup.exe)
for type in icon group_icon version dialog string; do
  grep -q "type=$type" <<<"$listing" || fail "wrestool does not list a $type resource: $listing"
done
wrestool -x --type=group_icon setup.exe >group.ico 2>/dev/null
[ "$(icotool -l group.ico | wc -l)" = 2 ] || fail "the icon group does not hold both images"
cmp -s <(icotool -x --index=2 -o - group.ico) <(icotool -x --index=2 -o - app.ico) || fail "the 32x32 image differs"
wrestool -x --raw --type=24 setup.exe | grep -q 'level="requireAdministrator"' || fail "the manifest does not require administrator"
read -r _ stored computed < <(python3 "$here/pe_checksum.py" setup.exe)
[ "$stored" = "$computed" ] || fail "CheckSum $stored, computed $computed"
lzsfx test -q setup.exe || fail "lzsfx test does not find the archive"

expected=$'Fixed=1.2.3.4/5.6.0.0\nFileVersion=1.2.3.4 beta\nProductVersion=5.6\nCompanyName=Bücher & Söhne\nProductName=Demo\nFileDescription=Demo setup\nLegalCopyright=(c) 2026\nOriginalFilename=setup.exe'
wine_run "$probe" setup.exe probe.txt || fail "the probe finds no version information"
[ "$(tr -d '\r' <probe.txt 2>/dev/null)" = "$expected" ] || fail "the probe read: $(cat probe.txt 2>/dev/null)"

shown=$(lzsfx list setup.exe)
for line in "icon: 2 images (16x16, 32x32)" "version: CompanyName=Bücher & Söhne" "execution level: requireAdministrator" \
            'text: Caption="Setup"' 'text: CancelButton="Cancel"' 'text: FailureCaption="Application error"'; do
  grep -qxF "  $line" <<<"$shown" || fail "list does not show \"$line\": $shown"
done

# 2. Sign after building.
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=lzsfx test signer" \
    -addext extendedKeyUsage=codeSigning -keyout signer.key -out signer.pem 2>/dev/null
  osslsigncode sign -certs signer.pem -key signer.key -n "Demo" -in setup.exe -out signed.exe >/dev/null ||
    fail "osslsigncode sign"
  osslsigncode verify -CAfile signer.pem -in signed.exe >verify.txt 2>&1 || fail "osslsigncode verify: $(tail -3 verify.txt)"
  lzsfx test -q signed.exe || fail "test of the signed installer"
else
  echo "no osslsigncode or openssl: signing not tested"
fi

# 3. Run it: the probe it starts reads the installer's version information.
if [ -n "${DISPLAY:-}" ]; then
  find_wine_temp
  rm -f "$unix_temp/version-report.txt" "$unix_temp/probe.exe"
  wine_run setup.exe || fail "installer exit code $?"
  for _ in $(seq 300); do [ -s "$unix_temp/version-report.txt" ] && break; sleep 0.1; done
  [ "$(tr -d '\r' <"$unix_temp/version-report.txt" 2>/dev/null)" = "$expected" ] ||
    fail "the started probe read: $(cat "$unix_temp/version-report.txt" 2>/dev/null)"
  rm -f "$unix_temp/version-report.txt" "$unix_temp/probe.exe"

  if command -v xdotool >/dev/null; then
    mkdir broken && printf 'no program' >broken/notes.exe
    cat >cs.txt <<'TEXTS'
ErrorCaption=Spusteni selhalo
LaunchError=Program nelze spustit:\n%s
TEXTS
    lzsfx create -q -o broken.exe --stub "$(winpath "$stub")" --texts cs.txt --exec notes.exe broken ||
      fail "create with translated texts"
    wine_run broken.exe &
    stub_pid=$!
    window=$(timeout 60 xdotool search --sync --name "^Spusteni selhalo$" | head -n1)
    if [ -n "$window" ]; then
      xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
      xdotool key Return
    else
      fail "no message box with the translated caption"
    fi
    wait $stub_pid
    status=$?
    [ $status = 1 ] || fail "a program that cannot be started: exit code $status"
    rm -f "$unix_temp/notes.exe"
  fi
else
  echo "no DISPLAY: the run under wine is not tested"
fi
finish
