/*
 * Runs the extract command. It parses its options into ExtractSettings and opens the installer. It
 * refuses to write anything when the integrity record, the configuration entry (the last catalog
 * entry) or the name table shows damage. Only after those three checks does it hand the
 * destination and the overwrite choice to ExtractInstaller, which reports each failed entry
 * through a callback. The command counts those failures and fails if there were any.
 */
#include "commands/lzsfx_commands.h"

#include <cstdio>

#include "cli/console_output.h"
#include "cli/shown_text.h"
#include "commands/command_support.h"
#include "commands/installer_listing.h"
#include "files/tool_files.h"
#include "read/entry_extractor.h"

namespace lzsfx::tool {
namespace {

// Filled in by ParseCommandLine through the pointers that ExtractOptions hands out; output stays
// empty when -o is not given, and the flags stay false.
struct ExtractSettings {
  std::optional<std::string> output;
  bool force = false;
  IntegerArgument codePage;
  bool quiet = false;
  bool help = false;
};

// Each definition points at a field of settings, so the returned list is only usable while
// settings lives; RunExtract keeps both on its own stack.
std::vector<OptionDefinition> ExtractOptions(ExtractSettings& settings) {
  return {
      {"output", 'o', &settings.output, "DIR", "folder to extract into (default: the current folder)"},
      {"force", 'f', &settings.force, nullptr, "replace existing files"},
      CodePageOption(settings.codePage),
      {"quiet", 'q', &settings.quiet, nullptr, "print nothing but problems"},
      HelpOption(settings.help),
  };
}

}  // namespace

int RunExtract(const CommandContext& context) {
  ExtractSettings settings;
  const std::vector<OptionDefinition> definitions = ExtractOptions(settings);
  // Parsing writes the option values into settings through the definitions' pointers; what is left
  // over are the operands.
  const std::vector<std::string> operands = ParseCommandLine(context.arguments, definitions);
  if (HandleHelp(settings.help,
                 "usage: lzsfx extract FILE [-o DIR]\n\nUnpacks the stored files below DIR without running "
                 "anything. Names that could\nleave DIR are refused, existing files are kept unless --force is "
                 "given, and\na damaged entry is an error that leaves no file behind. Directories are kept\nwhatever "
                 "UseDirs says; dates and attributes are applied.\n",
                 definitions)) {
    return ExitOk;
  }
  const std::string& file = SingleOperand(operands, "FILE");
  const Installer installer = OpenInstaller(PathFromArgument(file), CodePageOf(settings.codePage));
  // Prepared once for the per-entry error lines that the extraction callback prints.
  const std::string shownFile = ShowableText(ArgumentToUtf8(file));
  // Nothing is written from a catalog that its own record says is damaged.
  if (IsDamaged(installer.integrity)) {
    throw ToolError(ArgumentToUtf8(file) + ": " + DescribeIntegrityStatus(installer.integrity.Status) + "; nothing extracted");
  }
  // The stub reads the configuration entry before any other and refuses an installer whose
  // configuration is damaged; so does extract, although it writes no configuration.
  if (!installer.entries.empty()) {
    // The last catalog entry is the configuration; decoding it into a sink that discards the bytes
    // only checks that it decodes.
    const EntryCheck configuration = DecodeEntry(installer, installer.entries.size() - 1, [](std::span<const std::uint8_t>) {});
    if (!configuration.problem.empty()) {
      throw ToolError(file + ": the configuration entry " + DisplayName(installer, installer.entries.back().Name) +
                      ": " + configuration.problem + "; nothing extracted");
    }
  }
  if (installer.names == NameTableStatus::Damaged) {
    throw ToolError(file + ": " + DescribeNameTableStatus(installer.names) + "; nothing extracted");
  }
  ExtractCommandOptions options;
  // Without -o the current folder is the destination.
  options.destination = PathFromArgument(settings.output.value_or("."));
  options.overwrite = settings.force;
  const std::size_t problems = ExtractInstaller(installer, options, [&](const std::string& name, const std::string& problem) {
    PrintF(stderr, "lzsfx: %s: %s: %s\n", shownFile.c_str(), name.c_str(), problem.c_str());
  });
  // The configuration entry is not counted as a file, so 5 catalog entries mean 4 files; an empty
  // catalog gives 0 rather than wrapping below zero.
  const std::size_t files = installer.entries.empty() ? 0 : installer.entries.size() - 1;
  // Failure is decided after the whole pass; the callback has already printed each entry's cause,
  // so only the count is added here.
  if (problems) {
    PrintF(stderr, "lzsfx: %s: %zu of %zu entries not extracted\n", shownFile.c_str(), problems, files);
    return ExitFailure;
  }
  if (!settings.quiet) {
    PrintF(stdout, "%zu files extracted into %s\n", files, ShowableText(Utf8FromPath(options.destination)).c_str());
  }
  return ExitOk;
}

}  // namespace lzsfx::tool
