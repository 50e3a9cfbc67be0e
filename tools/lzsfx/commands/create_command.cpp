/*
 * Implements the create command. RunCreate parses the options into CreateSettings, checks them and
 * converts them into a BuildOptions, then passes that to BuildInstaller, which does the work and
 * returns a summary. The order matters: output and inputs are checked first, and options.output
 * must be set before ChooseStub, which looks at its extension. The stub-and-name warning comes
 * only after the build, because the stub's image format is known only from the summary. Unless
 * --quiet is given, a line of sizes and the stub used are printed to stdout.
 */
#include "commands/lzsfx_commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "branding/installer_branding.h"
#include "branding/language_sets.h"
#include "branding/version_resource.h"
#include "build/embedded_stubs.h"
#include "build/installer_builder.h"
#include "cli/console_output.h"
#include "cli/shown_text.h"
#include "commands/command_support.h"
#include "common/ascii_text.h"
#include "files/file_date.h"
#include "files/stream_spool.h"
#include "files/tool_files.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

// Holds one field for each option of CreateOptions. Optional and IntegerArgument fields stay empty
// unless given, so defaults are chosen later, in RunCreate and its helpers.
struct CreateSettings {
  std::optional<std::string> output;
  std::optional<std::string> stub;
  std::optional<std::string> target;
  std::optional<std::string> exec;
  std::optional<std::string> params;
  bool allowMissingExec = false;
  bool followLinks = false;
  bool noUseDirs = false;
  bool askOverwrite = false;
  bool noAttributes = false;
  bool noFileDate = false;
  bool subfolder = false;
  bool wait = false;
  bool cleanup = false;
  bool noCommandLine = false;
  std::optional<std::string> icon;
  // Each --version-info adds one KEY=VALUE entry, in command-line order; duplicate keys are
  // settled in RunCreate.
  std::vector<std::string> versionInfo;
  std::optional<std::string> executionLevel;
  std::optional<std::string> language;
  std::optional<std::string> texts;
  IntegerArgument codePage;
  LevelChoice level;
  IntegerArgument jobs;
  bool quiet = false;
  bool help = false;
};

// Each definition holds a pointer to a field of settings, so settings must outlive the parse that
// fills it.
std::vector<OptionDefinition> CreateOptions(CreateSettings& settings) {
  return {
      {"output", 'o', &settings.output, "OUT", "the installer to write (required)"},
      {"stub", 0, &settings.stub, "FILE", "the stub program (default: $LZSFX_STUB, else a built-in one, see --target)"},
      {"target", 0, &settings.target, "NAME", "built-in stub: windows, windows64 or linux (default: windows for OUT.exe, else this system's)"},
      {"exec", 'e', &settings.exec, "PATH", "program to start, relative to the destination; must be stored"},
      {"params", 'p', &settings.params, "TEXT", "command-line parameters for it (<AD> <WD> <SD> <TD> <ED> are expanded)"},
      {"allow-missing-exec", 0, &settings.allowMissingExec, nullptr, "accept an --exec that is not among the stored files"},
      {"follow-links", 0, &settings.followLinks, nullptr, "store what symbolic links in INPUT folders lead to (refused otherwise)"},
      {"no-use-dirs", 0, &settings.noUseDirs, nullptr, "UseDirs=0: every file goes directly into the destination"},
      {"ask-overwrite", 0, &settings.askOverwrite, nullptr, "OverWrite=0: ask before replacing an existing file"},
      {"no-attributes", 0, &settings.noAttributes, nullptr, "Attributes=0: do not apply stored attributes"},
      {"no-file-date", 0, &settings.noFileDate, nullptr, "FileDate=0: do not apply stored dates"},
      {"subfolder", 0, &settings.subfolder, nullptr, "Subfolder=1: unpack into a new folder of its own (<ED> names it)"},
      {"wait", 0, &settings.wait, nullptr, "Wait=1: wait for the program and end with its exit code"},
      {"cleanup", 0, &settings.cleanup, nullptr, "Cleanup=1 (with --wait): remove what was unpacked once the program ends"},
      {"no-command-line", 0, &settings.noCommandLine, nullptr, "the installer ignores its command line (/S, /D=, --target, ...)"},
      {"icon", 0, &settings.icon, "FILE.ico", "the installer's icon (Windows stub; every image of the file)"},
      {"version-info", 0, &settings.versionInfo, "KEY=VALUE", "version information, repeatable (FileVersion, ProductVersion, CompanyName, ...)"},
      {"execution-level", 0, &settings.executionLevel, "LEVEL", "asInvoker (default), highestAvailable or requireAdministrator"},
      {"language", 0, &settings.language, "CODE", "the window's and messages' language: en (default), de, fr, es, or cs (the stub's own texts)"},
      {"texts", 0, &settings.texts, "FILE", "texts from FILE over the language's (the form of languages/en.txt, see docs/lzsfx.md)"},
      CodePageOption(settings.codePage),
      LevelOption(settings.level),
      FastOption(settings.level),
      BestOption(settings.level),
      {"jobs", 'j', &settings.jobs, "N", "files compressed at once (default: the processors); same bytes for any N"},
      {"quiet", 'q', &settings.quiet, nullptr, "no progress and no summary"},
      HelpOption(settings.help),
  };
}

unsigned WorkersOf(const IntegerArgument& jobs) {
  // Without -j the spool's default worker count is used; -j 0 or a negative number is refused as a
  // usage error.
  const int workers = jobs.ValueOr(static_cast<int>(StreamSpool::DefaultWorkers()));
  if (workers < 1) throw ToolError("-j needs a number of at least 1", ExitKind::Usage);
  return static_cast<unsigned>(workers);
}

constexpr const char* CreateUsage =
    "usage: lzsfx create -o OUT [options] INPUT...\n"
    "\n"
    "Builds a self-extracting installer: a copy of the stub, the archive offset patched\n"
    "into it, the files of INPUT compressed and appended, the configuration entry last.\n"
    "A file INPUT is stored under its own name; a folder INPUT contributes its contents,\n"
    "stored relative to the folder. Empty folders are kept. Names are stored sorted, so\n"
    "the same tree always gives the same bytes. The output appears only when complete.\n";

// Whether name ends in ".exe", in any letter case.
bool HasExeExtension(const fs::path& name) {
  // extension() is the last dot and what follows, so "SETUP.EXE" matches while "setup.exe.txt"
  // does not.
  return EqualIgnoringAsciiCase(name.extension().string(), ".exe");
}

std::string EmbeddedTargetNames() {
  std::string names;
  // Joins the built-in targets with commas, for the message about a missing stub.
  for (const EmbeddedStub& stub : EmbeddedStubs()) names += (names.empty() ? "" : ", ") + std::string(stub.target);
  return names;
}

// The stub: --stub FILE, --target NAME, $LZSFX_STUB, or the built-in stub that suits the
// output's name (a Windows stub for NAME.exe, this system's otherwise).
void ChooseStub(const CreateSettings& settings, BuildOptions& options) {
  // --stub and --target exclude each other; --stub also takes precedence over $LZSFX_STUB.
  if (settings.stub && settings.target) throw ToolError("give --stub or --target, not both", ExitKind::Usage);
  if (settings.stub) {
    options.stub = PathFromArgument(*settings.stub);
    options.stubName = Utf8FromPath(options.stub);
    return;
  }
  const char* fromEnvironment = std::getenv("LZSFX_STUB");
  // An empty LZSFX_STUB counts as unset, and --target overrides the environment variable.
  if (!settings.target && fromEnvironment && *fromEnvironment) {
    options.stub = PathFromArgument(fromEnvironment);
    options.stubName = Utf8FromPath(options.stub) + " (from LZSFX_STUB)";
    return;
  }
  std::string target;
  if (settings.target) {
    target = *settings.target;
    if (target != "windows" && target != "windows64" && target != "linux") {
      throw ToolError("--target is windows, windows64 or linux, not \"" + target + "\"", ExitKind::Usage);
    }
  } else {
    // A .exe output takes the windows stub when one is built in, and the native target otherwise.
    // If that leaves linux for a .exe name, the build is refused below rather than producing a
    // Linux program with a Windows name.
    target = HasExeExtension(options.output) && FindEmbeddedStub("windows") ? "windows" : NativeStubTarget();
    if (HasExeExtension(options.output) && target == "linux") {
      throw ToolError("this lzsfx has no Windows stub built in (it was built without mingw-w64); name one with "
                      "--stub FILE, or give --target linux for a Linux installer");
    }
  }
  // An accepted target name may still be missing from this build; the message then lists the
  // targets that are present.
  const EmbeddedStub* stub = FindEmbeddedStub(target);
  if (stub == nullptr) {
    throw ToolError("this lzsfx has no " + target + " stub built in (it has: " + EmbeddedTargetNames() +
                    "); name one with --stub FILE");
  }
  // Here the stub comes from memory rather than a path. stubName is what warnings and the summary
  // show.
  options.stubBytes = stub->bytes;
  options.stubName = "the built-in " + std::string(stub->description) + " stub";
}

// The installer speaks English unless told otherwise; cs keeps the stub's own texts.
void ChooseLanguage(const std::optional<std::string>& given, Branding& branding) {
  // CheckLanguage is applied to the default as well. The stub's own language leaves
  // branding.language unset, and languageGiven records whether --language appeared at all.
  const std::string code = given.value_or(std::string(DefaultLanguage));
  CheckLanguage(code);
  if (code != StubLanguage) branding.language = code;
  branding.languageGiven = given.has_value();
}

// A Windows program needs the .exe name to start by a double click, and a Linux one
// would be taken for a Windows program with it.
void WarnOfStubAndName(const BuildOptions& options, ImageFormat format) {
  // Both PE formats count as Windows; every other format is treated as a Linux program in the
  // warning.
  const bool windows = format == ImageFormat::Pe32 || format == ImageFormat::Pe32Plus;
  const bool exe = HasExeExtension(options.output);
  if (windows && !exe) {
    PrintF(stderr, "lzsfx: warning: %s is a Windows program, but its name does not end in .exe\n",
                 ShowableText(Utf8FromPath(options.output)).c_str());
  } else if (!windows && exe) {
    PrintF(stderr, "lzsfx: warning: %s ends in .exe, but it is a Linux program (%s)\n",
                 ShowableText(Utf8FromPath(options.output)).c_str(), ShowableText(options.stubName).c_str());
  }
}

}  // namespace

int RunCreate(const CommandContext& context) {
  CreateSettings settings;
  const std::vector<OptionDefinition> definitions = CreateOptions(settings);
  const std::vector<std::string> operands = ParseCommandLine(context.arguments, definitions);
  if (HandleHelp(settings.help, CreateUsage, definitions)) return ExitOk;
  BuildOptions options;
  const std::optional<std::string>& output = settings.output;
  // An empty -o argument is treated the same as a missing one.
  if (!output || output->empty()) throw ToolError("-o OUT is required", ExitKind::Usage);
  if (operands.empty()) throw ToolError("no INPUT files or folders given", ExitKind::Usage);
  // Set before ChooseStub, which decides the default stub from this name's extension.
  options.output = PathFromArgument(*output);
  options.inputs = operands;
  ChooseStub(settings, options);
  if (settings.exec) options.executable = ArgumentToUtf8(*settings.exec);
  if (settings.params) options.parameters = ArgumentToUtf8(*settings.params);
  options.allowMissingExecutable = settings.allowMissingExec;
  options.links = settings.followLinks ? LinkPolicy::Follow : LinkPolicy::Refuse;
  // The negative options become positive settings, so with none of them given UseDirs, OverWrite,
  // Attributes and FileDate are all on.
  options.useDirs = !settings.noUseDirs;
  options.overWrite = !settings.askOverwrite;
  options.attributes = !settings.noAttributes;
  options.fileDate = !settings.noFileDate;
  options.subfolder = settings.subfolder;
  options.wait = settings.wait;
  options.cleanup = settings.cleanup;
  options.commandLine = !settings.noCommandLine;
  options.codePage = CodePageOf(settings.codePage);
  options.dates = DatePolicy::FromEnvironment();
  options.quiet = settings.quiet;
  if (settings.icon) options.branding.icon = PathFromArgument(*settings.icon);
  for (const std::string& argument : settings.versionInfo) {
    auto pair = ParseVersionInfoArgument(ArgumentToUtf8(argument));
    // A repeated key replaces its earlier value and moves to the end: FileVersion=1 then
    // FileVersion=2 keeps only 2.
    std::erase_if(options.branding.versionInfo, [&](const auto& given) { return given.first == pair.first; });
    options.branding.versionInfo.push_back(std::move(pair));
  }
  if (settings.executionLevel) {
    // An unknown level name gives an empty result, which is refused as a usage error.
    options.branding.executionLevel = ParseExecutionLevel(*settings.executionLevel);
    if (!options.branding.executionLevel) {
      throw ToolError("--execution-level must be asInvoker, highestAvailable or requireAdministrator", ExitKind::Usage);
    }
  }
  ChooseLanguage(settings.language, options.branding);
  if (settings.texts) options.branding.texts = PathFromArgument(*settings.texts);
  // Level and worker count are checked before the build, so these usage errors come before any
  // work is done.
  options.level = LevelOf(settings.level);
  options.workers = WorkersOf(settings.jobs);
  // Build warnings may quote stored names or file arguments, so each line is escaped before it
  // reaches stderr.
  options.warn = [](const std::string& warning) {
    PrintF(stderr, "lzsfx: warning: %s\n", ShowableMessage(warning).c_str());
  };

  const BuildSummary summary = BuildInstaller(options);
  // Printed even with --quiet, which suppresses only progress and the summary.
  WarnOfStubAndName(options, summary.stubFormat);
  if (!options.quiet) {
    // With no input bytes the ratio shows as 0% instead of dividing by zero; 1000 bytes compressed
    // to 400 shows 40.0%.
    const double ratio = summary.originalBytes ? 100.0 * static_cast<double>(summary.compressedBytes) /
                                                     static_cast<double>(summary.originalBytes)
                                               : 0.0;
    // The output is named as typed on the command line, converted to UTF-8 and escaped for the
    // terminal.
    PrintF(stdout, "%s: %llu entries, %llu bytes compressed to %llu (%.1f%%), stub %llu bytes, %llu bytes in all\n",
                ShowableText(ArgumentToUtf8(*output)).c_str(), static_cast<unsigned long long>(summary.files),
                static_cast<unsigned long long>(summary.originalBytes),
                static_cast<unsigned long long>(summary.compressedBytes), ratio,
                static_cast<unsigned long long>(summary.stubBytes), static_cast<unsigned long long>(summary.totalBytes));
    PrintF(stdout, "stub: %s (%s)\n", ShowableText(options.stubName).c_str(), ImageFormatName(summary.stubFormat));
  }
  return ExitOk;
}

}  // namespace lzsfx::tool
