#!/usr/bin/env bash
# The installer's language, a table of language against what the installers show: the
# Linux installer run natively (its --help, the answer to an unknown option, its terminal
# window and where it leaves the files), the Windows installer read back with `lzsfx list`
# (the dialog template and the string table the stub loads). English is the default; cs
# keeps the stub's own texts; a texts file wins over the language for the texts it names.
# Usage: languages_test.sh LZSFX LINUX_STUB
source "$(dirname "$0")/../lib/prologue.sh"
lzsfx=$1 stub=$2
command -v script >/dev/null || skip "no script(1) to give the installer a terminal"
make_work languages
cd "$work"
mkdir payload shared
chmod 1777 shared  # shared, as /tmp: the installer makes a folder of its own there, and names it
printf 'x\n' >payload/a.txt
printf 'Heading=Bitte warten...\n' >own.txt
windows=$("$lzsfx" create --target windows -q -o probe.exe payload 2>/dev/null && echo yes)

# create's options | help's first line | unknown option | heading | where the files stay
rows=(
  "|Options:|--bogus: unknown option (--help lists the options)|Copying files...|The unpacked files are in"
  "--language en|Options:|--bogus: unknown option (--help lists the options)|Copying files...|The unpacked files are in"
  "--language de|Optionen:|--bogus: unbekannte Option (--help zeigt die Optionen)|Dateien werden kopiert...|Die entpackten Dateien liegen in"
  "--language fr|Options :|--bogus : option inconnue (--help liste les options)|Copie des fichiers...|Les fichiers extraits se trouvent dans"
  "--language es|Opciones:|--bogus: opción desconocida (--help muestra las opciones)|Copiando archivos...|Los archivos extraídos están en"
  "--language cs|Options:|--bogus: unknown option (--help lists the options)|Kopiruje se...|The unpacked files are in"
  "--language de --texts own.txt|Optionen:|--bogus: unbekannte Option (--help zeigt die Optionen)|Bitte warten...|Die entpackten Dateien liegen in"
)
for row in "${rows[@]}"; do
  IFS='|' read -r options help unknown heading kept <<<"$row"
  name="[${options:-default}]"
  # shellcheck disable=SC2086  # the options are words
  "$lzsfx" create -q $options --stub "$stub" -o setup payload 2>/dev/null || { fail "$name: create"; continue; }
  [ "$(./setup --help | head -n 1)" = "$help" ] || fail "$name: --help begins: $(./setup --help | head -n 1)"
  ./setup --bogus 2>err.txt >/dev/null && fail "$name: an unknown option is taken"
  [ "$(cat err.txt)" = "$unknown" ] || fail "$name: unknown option: $(cat err.txt)"
  TMPDIR=$work/shared timeout 60 script -qec ./setup /dev/null | tr '\r' '\n' >terminal.txt
  grep -qF "$heading  (Ctrl-C:" terminal.txt || fail "$name: the terminal window shows: $(head -n 3 terminal.txt)"
  grep -qF "$kept $work/shared/lzsfx-" terminal.txt || fail "$name: the kept folder is named: $(tail -n 2 terminal.txt)"
  rm -rf shared/lzsfx-*
  if [ -n "$windows" ]; then
    # shellcheck disable=SC2086
    "$lzsfx" create --target windows -q $options -o setup.exe payload 2>/dev/null || { fail "$name: create setup.exe"; continue; }
    "$lzsfx" list setup.exe | grep -qF "text: Heading=\"$heading" || fail "$name: Windows heading: $("$lzsfx" list setup.exe | grep Heading)"
  fi
done
[ -n "$windows" ] || echo "no Windows stub built into lzsfx: the Windows installers are not read back"

# A language that is not there is a usage mistake, and says which there are.
"$lzsfx" create -q --language nl -o setup payload 2>err.txt
[ $? = 2 ] && grep -q "one of en, de, fr, es, cs" err.txt || fail "--language nl: $(cat err.txt)"

finish "languages: all passed"
