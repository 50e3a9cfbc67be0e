/*
 * Splits a Windows command line into the program readings that CreateProcess would try, each
 * paired with the text after it.
 */
#include "platform/posix/posix_command_line.h"

#include "common/command_line_text.h"

namespace lzsfx::platform::detail {

std::vector<ProgramCandidate> ProgramCandidates(std::string_view commandLine) {
  while (!commandLine.empty() && IsCommandLineBlank(commandLine.front())) commandLine.remove_prefix(1);
  std::vector<ProgramCandidate> candidates;
  if (commandLine.empty()) return candidates;
  if (commandLine.front() == '"') {
    // The search starts at 1 so the opening quote is not matched: "\"a b\" c" gives program "a b"
    // and rest " c".
    const std::size_t close = commandLine.find('"', 1);
    if (close != std::string_view::npos) {
      candidates.push_back({std::string(commandLine.substr(1, close - 1)), commandLine.substr(close + 1)});
      return candidates;
    }
    // An unclosed quote is no quoting: the quote is part of the name, read word by word.
  }
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    if (IsCommandLineBlank(commandLine[i])) {
      // The rest keeps the blank it was cut at.
      candidates.push_back({std::string(commandLine.substr(0, i)), commandLine.substr(i)});
    }
  }
  // The whole line is always the last reading, with nothing after it.
  candidates.push_back({std::string(commandLine), {}});
  return candidates;
}

}  // namespace lzsfx::platform::detail
