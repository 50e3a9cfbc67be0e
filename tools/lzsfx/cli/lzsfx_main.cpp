// lzsfx: builds self-extracting installers and lists, tests and extracts them.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_output.h"
#include "cli/shown_text.h"
#include "commands/lzsfx_commands.h"
#include "common/failure.h"
#include "files/interruption.h"
#include "files/tool_files.h"

namespace {

using namespace lzsfx::tool;

// Goes to stderr when no command is given or the command is unknown, and to stdout when help is
// asked for.
constexpr const char* Overview =
    "usage: lzsfx COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Builds self-extracting installers: a stub program with LZHUF-compressed files\n"
    "appended, which unpacks them into the temporary folder and starts a setup program.\n"
    "\n"
    "commands:\n"
    "  create -o OUT INPUT...   build an installer from files and folders\n"
    "  list FILE                show the configuration and the stored files\n"
    "  test FILE                decode every entry and check it against the catalog\n"
    "  extract FILE [-o DIR]    unpack the files without running anything\n"
    "  compress                 raw LZHUF stream: stdin to stdout, or -i FILE -o FILE\n"
    "  decompress               the reverse\n"
    "\n"
    "An argument @FILE stands for the arguments in FILE, one a line.\n"
    "`lzsfx help COMMAND` describes a command. Exit codes: 0 done, 1 failure or damage\n"
    "found, 2 usage error, 130 interrupted.\n";

// One row of the dispatch table: the name as typed on the command line and the function that runs
// the command with its remaining arguments.
struct Command {
  const char* name;
  int (*run)(const CommandContext&);
};

constexpr Command Commands[] = {
    {"create", RunCreate},     {"list", RunList},         {"test", RunTest},
    {"extract", RunExtract},   {"compress", RunCompress}, {"decompress", RunDecompress},
};

// A linear search of Commands by exact name. It gives null for an unknown name, including "help"
// and the option-like names handled in Dispatch.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Runs the command that the arguments name; `running` is the command once it is known,
// for the usage hint of a failure.
int Dispatch(const std::vector<std::string>& programArguments, const Command*& running) {
  if (programArguments.empty()) {
    Print(stderr, Overview);
    return ExitUsage;
  }
  const std::string& name = programArguments.front();
  // running is set before the response files are expanded, so a usage failure during expansion is
  // already reported with this command's help hint.
  running = FindCommand(name);
  std::vector<std::string> arguments =
      ExpandResponseFiles(std::vector<std::string>(programArguments.begin() + 1, programArguments.end()));
  // A bare "help" with no argument skips this branch and prints the overview below.
  if (name == "help" && !arguments.empty()) {
    // `lzsfx help CMD` is `lzsfx CMD --help`.
    running = FindCommand(arguments.front());
    if (running == nullptr) throw ToolError("unknown command \"" + arguments.front() + "\"", ExitKind::Usage);
    // running still points to the named command here, so a usage failure of its help text is
    // reported with that command's hint.
    return running->run(CommandContext{{"--help"}});
  }
  if (name == "--help" || name == "-h" || name == "help") {
    Print(stdout, Overview);
    return ExitOk;
  }
  if (name == "--version") {
    Print(stdout, "lzsfx " LZSFX_VERSION "\n");
    return ExitOk;
  }
  if (running == nullptr) {
    // The unknown name comes straight from the command line and may hold control characters, so it
    // goes through ShowableText.
    PrintF(stderr, "lzsfx: unknown command \"%s\"\n\n%s", ShowableText(name).c_str(), Overview);
    return ExitUsage;
  }
  return running->run(CommandContext{std::move(arguments)});
}

void Report(const ToolError& error, const Command* running) {
  if (error.Kind() == ExitKind::Usage && running != nullptr) {
    PrintF(stderr, "lzsfx %s: %s\n(see lzsfx help %s)\n", running->name, ShowableMessage(error.what()).c_str(),
                 running->name);
  } else {
    PrintF(stderr, "lzsfx: %s\n", ShowableMessage(error.what()).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Called before any command runs, so that an interruption at any point can be noticed later by
  // ThrowIfInterrupted.
  CatchInterruptions();
  const Command* running = nullptr;
  try {
    const int code = Dispatch(ProgramArguments(argc, argv), running);
    // A signal that came where no loop looked for it still ends the command as interrupted.
    ThrowIfInterrupted();
    return code;
  } catch (const ToolError& e) {
    Report(e, running);
    // The exit code comes from the error itself rather than from ExitFailure.
    return e.ExitCode();
  } catch (const lzsfx::Exception& e) {
    // A failure of the core library is converted to a ToolError, so it is reported and given an
    // exit code the same way as the tool's own errors.
    const ToolError error = CoreFailure(e);
    Report(error, running);
    return error.ExitCode();
  } catch (const std::exception& e) {
    // Any other exception gets no usage hint and ends with ExitFailure after the catch.
    PrintF(stderr, "lzsfx: %s\n", ShowableMessage(e.what()).c_str());
  }
  return ExitFailure;
}
