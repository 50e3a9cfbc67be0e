# Writes the manual page lzsfx(1) from what `lzsfx help` and `lzsfx help COMMAND` print, so
# that the page says what the program says.
# Usage: cmake -DLZSFX=PROGRAM -DOUTPUT=lzsfx.1 -DVERSION=x.y.z -P MakeManPage.cmake

# The help text as roff in no-fill mode: backslashes and minus signs escaped, and a line
# that starts with a control character shielded.
function(help_as_roff out)
  execute_process(COMMAND ${LZSFX} help ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lzsfx help ${ARGN} failed: ${result}")
  endif()
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}.fi\n" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${LZSFX} help OUTPUT_VARIABLE overview)
# The commands are the first words of the lines under "commands:".
string(REGEX MATCH "\ncommands:\n(  [^\n]*\n)+" listed "${overview}")
string(REGEX MATCHALL "\n  [a-z]+" commands "${listed}")

help_as_roff(page)
set(page ".TH LZSFX 1 \"\" \"lzsfx ${VERSION}\" \"User Commands\"
.SH NAME
lzsfx \\- build, list, test and extract self\\-extracting installers
.SH DESCRIPTION
${page}")
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  help_as_roff(help ${command})
  string(TOUPPER "${command}" heading)
  string(APPEND page ".SH ${heading}\n${help}")
endforeach()
string(APPEND page ".SH FILES
.TP
.I /usr/lib/lzsfx/
the stub programs, for \\-\\-stub
.TP
.I /usr/share/doc/lzsfx/
README.md, docs/ (lzsfx.md describes every command and option), languages/ (the texts of
\\-\\-language, the form of a \\-\\-texts file), examples/
")
file(WRITE "${OUTPUT}.new" "${page}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
