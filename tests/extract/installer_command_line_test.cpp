// The installer's command line as each stub reads it: which switches it takes and what
// reaches the started program.
#include "extract/installer_command_line.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lzsfx {
namespace {

// What a request holds, as one comparable line.
std::string Describe(const InstallerRequest& request) {
  std::string flags;
  if (request.Help) flags += "help ";
  if (request.List) flags += "list ";
  if (request.CheckOnly) flags += "check ";
  if (request.NoExec) flags += "noexec ";
  if (request.Keep) flags += "keep ";
  if (request.Unattended) flags += "quiet ";
  return flags + "dir[" + std::string(request.Destination.view()) + "] log[" + std::string(request.LogFile.view()) +
         "] args[" + std::string(request.ProgramArguments.view()) + "] unknown[" +
         std::string(request.UnknownOption.view()) + "]";
}

struct WindowsCase {
  const char* commandLine;
  const char* expected;
};

const WindowsCase WindowsCases[] = {
    {"setup.exe", "dir[] log[] args[] unknown[]"},
    {"\"C:\\My Files\\setup.exe\"", "dir[] log[] args[] unknown[]"},
    {"\"C:\\My Files\\setup.exe\" /S", "quiet dir[] log[] args[] unknown[]"},
    {"setup.exe  /s\t/noexec /Check /?  ", "help check noexec quiet dir[] log[] args[] unknown[]"},
    // /D= takes the rest of the line, blanks and all, as NSIS reads it.
    {"setup.exe /S /D=C:\\My App\\x /S", "quiet dir[C:\\My App\\x /S] log[] args[] unknown[]"},
    {"setup.exe /D=\"C:\\My App\" /NOEXEC", "noexec dir[C:\\My App] log[] args[] unknown[]"},
    {"setup.exe /LOG=\"C:\\my logs\\a.log\" /S", "quiet dir[] log[C:\\my logs\\a.log] args[] unknown[]"},
    {"setup.exe /log=a.log extra", "dir[] log[a.log] args[extra] unknown[]"},
    // The first word that is no switch starts the program's arguments, kept as typed.
    {"setup.exe /S -q \"a b\" 100% /S", "quiet dir[] log[] args[-q \"a b\" 100% /S] unknown[]"},
    {"setup.exe /S --  /S \"x\"", "quiet dir[] log[] args[/S \"x\"] unknown[]"},
    {"setup.exe /SILENT", "dir[] log[] args[/SILENT] unknown[]"},
    {"setup.exe /S/NOEXEC", "dir[] log[] args[/S/NOEXEC] unknown[]"},
};

TEST(InstallerCommandLine, WindowsSwitchesAndProgramArguments) {
  for (const WindowsCase& row : WindowsCases) {
    EXPECT_EQ(Describe(ReadWindowsCommandLine(row.commandLine)), row.expected) << row.commandLine;
  }
}

struct PosixCase {
  std::vector<const char*> arguments;
  const char* expected;
};

TEST(InstallerCommandLine, PosixOptionsAndProgramArguments) {
  const PosixCase cases[] = {
      {{}, "dir[] log[] args[] unknown[]"},
      {{"--help"}, "help dir[] log[] args[] unknown[]"},
      {{"--list", "--check", "--noexec", "--keep", "--quiet"}, "list check noexec keep quiet dir[] log[] args[] unknown[]"},
      // Arguments reach the program quoted so that each arrives as typed.
      {{"--quiet", "--", "--help", "a b", "x\"y"}, "quiet dir[] log[] args[--help \"a b\" \"x\\\"y\"] unknown[]"},
      {{"plain", "--quiet"}, "dir[] log[] args[plain --quiet] unknown[]"},
      // Refused: an unknown option, a single-dash long one, a --target without a folder.
      {{"--silent", "--help"}, "dir[] log[] args[] unknown[--silent]"},
      {{"-target", "/opt"}, "dir[] log[] args[] unknown[-target]"},
      {{"--target"}, "dir[] log[] args[] unknown[--target]"},
  };
  for (const PosixCase& row : cases) {
    EXPECT_EQ(Describe(ReadPosixArguments(row.arguments)), row.expected) << row.expected;
  }
  // The folder in the core's path form, whatever options follow.
  const std::vector<const char*> target{"--target", "/opt/my app", "--noexec"};
  EXPECT_EQ(Describe(ReadPosixArguments(target)),
            "noexec dir[" + std::string(platform::CorePathFromArgument("/opt/my app").view()) + "] log[] args[] unknown[]");
}

}  // namespace
}  // namespace lzsfx
