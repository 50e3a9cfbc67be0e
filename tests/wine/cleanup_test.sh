#!/usr/bin/env bash
# Subfolder, Wait and Cleanup with the Windows stub under wine on a virtual display.
# The stub starts the probe, which records its command line (<ED> expanded) and what it finds
# beside itself into the temporary folder, then ends with exit code 7. Afterwards:
#   - the stub's exit code is the probe's;
#   - with Subfolder the probe saw a folder of the run's own below the temporary folder, one
#     that was not there before (a folder planted with the same prefix is left as it was);
#   - the probe could not rename <ED> away: the stub holds it from creation to cleanup;
#   - nothing that the run extracted remains, its own folder and a read-only file included;
#   - a file and a folder planted in the temporary folder beforehand are untouched.
# Usage: cleanup_test.sh STUB_EXE FIXTURE_EXE PROBE_EXE
# Exit 77 (skipped) without a display, or where the stub cannot run.
source "$(dirname "$0")/../lib/prologue.sh"
source "$(dirname "$0")/../lib/wine.sh"
export LC_ALL=C  # the texts are ANSI bytes, not UTF-8
stub=$1 fixture=$2 probe=$3
need_display "Subfolder, Wait and Cleanup"
need_to_run "$stub" "Subfolder, Wait and Cleanup"
make_work wine-cleanup
find_wine_temp

# Someone else's things in the temporary folder: names an entry also has, and a folder
# named like a run's own.
plant() {
  rm -rf "$unix_temp"/{CLEANUP.REC,DATA.TXT,SUB,probe.exe,SETUP.INI,KEEP.TXT,lzsfx-0000cafe}
  printf keep >"$unix_temp/KEEP.TXT"
  mkdir "$unix_temp/lzsfx-0000cafe" && printf theirs >"$unix_temp/lzsfx-0000cafe/THEIRS.TXT"
}
run_folders() { (cd "$unix_temp" && ls -d lzsfx-* 2>/dev/null); }

# Runs one case: kind, expected <ED> ("own" or the temporary folder itself).
run_case() {
  local kind=$1 expected_folder=$2
  plant
  local before; before=$(run_folders)
  wine_run "$fixture" "$(winpath "$stub")" "$(winpath "$probe")" "$(winpath "$work/$kind.exe")" "$kind" ||
    { fail "$kind: cannot build the fixture"; return; }
  wine_run "$work/$kind.exe"
  local status=$?
  [ $status = 7 ] || fail "$kind: exit code $status, not the program's 7"

  if [ ! -f "$unix_temp/CLEANUP.REC" ]; then
    fail "$kind: the probe did not record its start"
    return
  fi
  tr -d '\r' <"$unix_temp/CLEANUP.REC" >"$work/$kind.rec"
  echo "$kind record:"; cat "$work/$kind.rec"
  # The command line ends in: exit 7 <TD>CLEANUP.REC <ED> SUB\DATA.TXT DATA.TXT !
  local folder; folder=$(head -n1 "$work/$kind.rec" | awk '{ print $(NF-3) }')
  if [ "$expected_folder" = own ]; then
    local name=${folder:${#tempdir}}
    [ "${folder:0:${#tempdir}}" = "$tempdir" ] && [[ $name =~ ^lzsfx-[0-9a-f]{8}\\$ ]] ||
      fail "$kind: <ED> is $folder, not a folder of its own below $tempdir"
    grep -qxF -- "${name%\\}" <<<"$before" && fail "$kind: <ED> $folder was there before the run"
  else
    [ "$folder" = "$expected_folder" ] || fail "$kind: <ED> is $folder, not $expected_folder"
  fi
  # The probe found <ED> a folder and both files in it (attributes and a date, not "missing"),
  # SUB\DATA.TXT read-only.
  [ "$(sed -n '2s/ .*//p;3,4s/ .*//p' "$work/$kind.rec" | tr '\n' ' ')" = "10 21 20 " ] ||
    fail "$kind: the program did not find its folder with the extracted files"
  # Nobody renames the run's folder away while the stub waits for its program.
  [ "$(sed -n 5p "$work/$kind.rec")" = held ] || fail "$kind: <ED> could be renamed during the run"

  # Nothing extracted remains; the planted things do, as they were.
  for name in DATA.TXT SUB probe.exe SETUP.INI; do
    [ ! -e "$unix_temp/$name" ] || fail "$kind: $name remains in the temporary folder"
  done
  [ "$(run_folders)" = "$before" ] || fail "$kind: run folders before: $before; after: $(run_folders)"
  [ "$(cat "$unix_temp/KEEP.TXT" 2>/dev/null)" = keep ] || fail "$kind: the planted KEEP.TXT was touched"
  [ "$(cat "$unix_temp/lzsfx-0000cafe/THEIRS.TXT" 2>/dev/null)" = theirs ] ||
    fail "$kind: the planted folder's file was touched"
  rm -f "$unix_temp/CLEANUP.REC"
}

run_case cleanup own
run_case cleanup-loose "$tempdir"
rm -rf "$unix_temp"/{KEEP.TXT,lzsfx-0000cafe}

finish "wine cleanup runs: ok"
