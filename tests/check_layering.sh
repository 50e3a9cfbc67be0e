#!/usr/bin/env bash
# Checks that every folder of src/ includes only its own headers and those of the layers
# below it, in the order that src/CMakeLists.txt writes down, and that the builder
# (tools/) uses every layer but the stub program. Operating-system headers belong to the
# layers that are written once per system: platform/, window/ and stub/.
set -u
src=${1:?usage: check_layering.sh SRC_DIR [TOOLS_DIR]}
tools=${2:-}
order="common platform lzhuf archive progress window extract stub"
status=0
grep -rnE '#include[[:space:]]+"[^"]+/' "$src" ${tools:+"$tools"} --include='*.cpp' --include='*.h' --include='*.inc' --include='*.rc' |
awk -v src="$src/" -v tools="$tools/" -v order="$order" '
  BEGIN { n = split(order, layers, " "); for (i = 1; i <= n; ++i) rank[layers[i]] = i }
  {
    file = substr($0, 1, index($0, ":") - 1)
    if (tools != "/" && index(file, tools) == 1) {
      dir = "tool"; mine = rank["stub"]           # beside the stub: every layer below it
    } else {
      dir = substr(file, length(src) + 1); sub(/\/.*/, "", dir)
      if (!(dir in rank)) { print "layering: " file " is in no layer"; bad = 1; next }
      mine = rank[dir] + 1
    }
    match($0, /#include[[:space:]]+"[^"]+\//)
    target = substr($0, RSTART, RLENGTH); sub(/.*"/, "", target); sub(/\/$/, "", target)
    sub(/^\.\.\//, "", target)
    if (!(target in rank)) next                    # a folder of the tool or of the tests
    if (rank[target] >= mine) {
      print "layering: " file " includes from " target "/, which " dir "/ may not use"
      bad = 1
    }
  }
  END { exit bad }' || status=1
if grep -rnE '#include[[:space:]]*<(windows|winbase|winuser|unistd|fcntl|sys/[a-z_]+)\.h>' \
     "$src" --include='*.cpp' --include='*.h' | grep -vE "^$src/(platform|window|stub)/"; then
  echo "layering: operating-system headers outside platform/, window/ and stub/"
  status=1
fi
[ $status = 0 ] && echo "layering: ok"
exit $status
