// The installer's command line, read only when the builder announced it
// (FeatureCommandLine, extract/announced_features.h); an installer that does not announce
// it ignores every argument, as the classic stub did. The switches, in the conventions of
// each system (README and docs/lzsfx.md list them):
//
//   Windows (either case)  POSIX            what
//   /?                     --help           the help (a message box; the standard output), nothing else
//   -                      --list           the stored files (standard output), nothing unpacked
//   /CHECK                 --check          every entry and the record checked, nothing written
//   /D=DIR                 --target DIR     unpack into DIR instead of the temporary folder
//   /NOEXEC                --noexec         unpack only, start nothing (and remove nothing)
//   -                      --keep           keep the files although Cleanup is set
//   /S                     --quiet          unattended: no window, no question, messages to the log
//   /LOG=FILE              -                the log of an unattended run (else: standard error)
//   --                     --               the rest is for the started program
//
// Windows reads its switches from the front of the command line, each a whole word in
// either case ("/S/NOEXEC" is none): /D= takes the rest of the line as the folder, blanks
// included and without quotes, as NSIS does (or a folder in double quotes, after which
// switches may follow); /LOG= takes one word, or a path in double quotes; the first word
// that is none of the switches (or the one after --) starts the arguments for the
// program, which get the rest of the line exactly as typed. On POSIX an unknown option is
// refused (the help says what there is); the first word that is no option, or what
// follows --, goes to the program, each argument quoted so that it arrives as typed.
#pragma once

#include <span>
#include <string_view>

#include "common/runtime_text.h"
#include "common/text.h"

namespace lzsfx {

struct InstallerRequest {
  bool Help = false;
  bool List = false;       // handled by the POSIX entry point (ListStoredFiles)
  bool CheckOnly = false;
  bool NoExec = false;
  bool Keep = false;
  bool Unattended = false;
  bool DestinationGiven = false;  // else the temporary folder
  Text Destination;        // the core's path form; empty when given: no folder, refused
  Text LogFile;            // empty: the standard error stream
  Text ProgramArguments;   // appended to the program's command line after its Parameters
  Text UnknownOption;      // the first option that the stub does not know (POSIX entry point)
  RuntimeTextId HelpText = RuntimeTextId::WindowsHelp;
};

// Whether the installer announces that it reads its command line (FeatureCommandLine); the
// entry point reads it only then, else it runs with the empty request.
bool ReadsCommandLine();

// The Windows command line, the program's own name first (GetCommandLineA).
InstallerRequest ReadWindowsCommandLine(std::string_view commandLine);

// The POSIX arguments after the program's name, as the system gave them (UTF-8).
InstallerRequest ReadPosixArguments(std::span<const char* const> arguments);

}  // namespace lzsfx
