// How a Windows command line names its program, as WinExec (that is CreateProcess without
// an application name) reads it; its arguments follow common/command_line_text.h. Pure
// text rules, so that the POSIX launch follows them without a Windows system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lzsfx::platform::detail {

// One reading of the command line: this program, with the text after it.
struct ProgramCandidate {
  std::string program;  // Windows-style, as written (without the quotes)
  std::string_view rest;
};

// The readings in the order CreateProcess tries them. A first token in double quotes is
// the program, the only reading. Otherwise the line is cut at each blank (space or tab)
// in turn, shortest first: "c:\program files\sub dir\program name" tries "c:\program",
// "c:\program files\sub", "c:\program files\sub dir\program" and the whole line.
// Blanks before the program are skipped; an empty line has no reading.
std::vector<ProgramCandidate> ProgramCandidates(std::string_view commandLine);


}  // namespace lzsfx::platform::detail
