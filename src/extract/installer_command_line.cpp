#include "extract/installer_command_line.h"

#include "common/ascii_text.h"
#include "common/stub_layout.h"
#include "extract/announced_features.h"
#include "common/command_line_text.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string_view WithoutBlanksAround(std::string_view text) {
  while (!text.empty() && IsCommandLineBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCommandLineBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The program's name as a Windows program's run-time skips it: up to the closing quote
// when it starts with one, else up to the first blank.
std::string_view AfterProgramName(std::string_view line) {
  const bool quoted = !line.empty() && line.front() == '"';
  const std::size_t end = quoted ? line.find('"', 1) : line.find_first_of(" \t");
  return end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
}

}  // namespace

bool ReadsCommandLine() {
  const std::optional<std::uint32_t> features = AnnouncedFeatures();
  return features && (*features & FeatureCommandLine);
}

InstallerRequest ReadWindowsCommandLine(std::string_view commandLine) {
  InstallerRequest request;
  std::string_view rest = AfterProgramName(commandLine);
  for (;;) {
    rest = WithoutBlanksAround(rest);
    if (rest.empty()) break;
    if (StartsWithIgnoringCase(rest, "/D=")) {
      rest.remove_prefix(3);
      if (rest.empty() || rest.front() != '"') {
        request.Destination = rest;
        break;
      }
      request.Destination = TakeArgument(rest);
      continue;
    }
    const std::string_view word = rest;
    const Text argument = TakeArgument(rest);
    if (EqualIgnoringAsciiCase(argument, "/S")) {
      request.Unattended = true;
    } else if (EqualIgnoringAsciiCase(argument, "/NOEXEC")) {
      request.NoExec = true;
    } else if (EqualIgnoringAsciiCase(argument, "/CHECK")) {
      request.CheckOnly = true;
    } else if (argument == "/?") {
      request.Help = true;
    } else if (StartsWithIgnoringCase(argument, "/LOG=")) {
      request.LogFile = argument.view().substr(5);
    } else {
      request.ProgramArguments = WithoutBlanksAround(argument == "--" ? rest : word);
      break;
    }
  }
  return request;
}

InstallerRequest ReadPosixArguments(std::span<const char* const> arguments) {
  InstallerRequest request;
  request.HelpText = RuntimeTextId::LinuxHelp;
  std::size_t index = 0;
  for (; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    if (argument == "--") {
      ++index;
      break;
    }
    if (argument == "--help") {
      request.Help = true;
    } else if (argument == "--list") {
      request.List = true;
    } else if (argument == "--check") {
      request.CheckOnly = true;
    } else if (argument == "--noexec") {
      request.NoExec = true;
    } else if (argument == "--keep") {
      request.Keep = true;
    } else if (argument == "--quiet") {
      request.Unattended = true;
    } else if (argument == "--target" && index + 1 < arguments.size()) {
      request.Destination = platform::CorePathFromArgument(arguments[++index]);
      // A folder that the code page cannot name is refused, not replaced by a look-alike.
      if (request.Destination.empty()) request.UnknownOption = Text(argument);
    } else if (argument.starts_with("-")) {
      request.UnknownOption = platform::CoreTextFromArgument(argument);
      return request;
    } else {
      break;
    }
  }
  for (; index < arguments.size(); ++index) {
    if (!request.ProgramArguments.empty()) request.ProgramArguments += ' ';
    request.ProgramArguments += QuoteArgument(platform::CoreTextFromArgument(arguments[index]));
  }
  return request;
}

}  // namespace lzsfx
