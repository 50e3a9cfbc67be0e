#include "extract/installer_command_line.h"

#include "common/ascii_text.h"
#include "common/stub_layout.h"
#include "extract/announced_features.h"
#include "common/command_line_text.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase({text.data(), prefix.size()}, prefix);
}

// The Windows command line is read with two pointers rather than string_view's members,
// which the stub pays for in code at every call.
const char* SkipBlanks(const char* from, const char* end) {
  while (from != end && IsCommandLineBlank(*from)) ++from;
  return from;
}

// Where the word at from ends: at the next blank, or when quoted at the next '"'.
const char* WordEnd(const char* from, const char* end, bool quoted) {
  while (from != end && (quoted ? *from != '"' : !IsCommandLineBlank(*from))) ++from;
  return from;
}

// The switches that only switch something on.
struct FlagSwitch {
  char name[sizeof "/NOEXEC"];  // held here, not pointed to: nothing to relocate
  bool InstallerRequest::*flag;
};
constexpr FlagSwitch FlagSwitches[] = {
    {"/S", &InstallerRequest::Unattended},
    {"/NOEXEC", &InstallerRequest::NoExec},
    {"/CHECK", &InstallerRequest::CheckOnly},
    {"/?", &InstallerRequest::Help},
};

// --target DIR: an empty DIR, or one that the code page cannot name, stays empty, and the
// run refuses it rather than unpack into the temporary or the current folder, or into a
// look-alike.
void SetTarget(InstallerRequest& request, std::string_view folder) {
  request.DestinationGiven = true;
  if (!folder.empty()) request.Destination = platform::CorePathFromArgument(folder);
}

}  // namespace

bool ReadsCommandLine() {
  const std::optional<std::uint32_t> features = AnnouncedFeatures();
  return features && (*features & FeatureCommandLine);
}

InstallerRequest ReadWindowsCommandLine(std::string_view commandLine) {
  InstallerRequest request;
  const char* next = commandLine.data();
  const char* end = next + commandLine.size();
  while (end != next && IsCommandLineBlank(end[-1])) --end;
  // The program's name, as a Windows program's run-time skips it: up to the closing quote
  // when it starts with one, else up to the first blank.
  bool quoted = next != end && *next == '"';
  next = WordEnd(next + quoted, end, quoted);
  for (;;) {
    next = SkipBlanks(next + (next != end), end);  // past the blank or quote that ended the last word
    if (next == end) break;
    const char* wordEnd = WordEnd(next, end, false);
    const std::string_view word(next, static_cast<std::size_t>(wordEnd - next));
    const bool destination = StartsWithIgnoringCase(word, "/D=");
    if (destination || StartsWithIgnoringCase(word, "/LOG=")) {
      // The value: in quotes when it opens with one, else up to the next blank, or for the
      // destination (as NSIS reads /D=) to the end of the line.
      next += destination ? 3 : 5;
      quoted = next != end && *next == '"';
      next += quoted;
      wordEnd = quoted || !destination ? WordEnd(next, end, quoted) : end;
      (destination ? request.Destination : request.LogFile) = std::string_view(next, static_cast<std::size_t>(wordEnd - next));
      request.DestinationGiven |= destination;
      next = wordEnd;
      continue;
    }
    bool known = false;
    for (const FlagSwitch& flagSwitch : FlagSwitches) {
      if (EqualIgnoringAsciiCase(word, flagSwitch.name)) known = request.*flagSwitch.flag = true;
    }
    if (!known) {
      // The first word that is no switch, or what follows --, is for the program, as typed.
      if (word == "--") next = SkipBlanks(wordEnd, end);
      request.ProgramArguments = std::string_view(next, static_cast<std::size_t>(end - next));
      break;
    }
    next = wordEnd;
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
      SetTarget(request, arguments[++index]);
    } else if (argument.starts_with("--target=")) {
      SetTarget(request, argument.substr(9));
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
