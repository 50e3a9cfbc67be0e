/*
 * Runs the list command. It parses --codepage, --json and --help into ListSettings and opens the
 * installer. It then prints either one JSON object or a text listing of the stub, statuses,
 * announced features, command-line switches, resources, configuration and an entry table with
 * totals. Damage found without decoding entries is reported first on stderr and turns the exit
 * code into failure, but the listing is still printed. The last catalog entry is the configuration
 * and is left out of the table and the file count.
 */
#include "commands/lzsfx_commands.h"

#include <algorithm>
#include <cstdio>

#include "cli/console_output.h"
#include "commands/command_support.h"
#include "commands/installer_listing.h"
#include "common/stub_layout.h"
#include "files/file_date.h"
#include "files/tool_files.h"

namespace lzsfx::tool {
namespace {

// Written by ParseCommandLine through the pointers that ListOptions hands out; codePage stays at
// its default when --codepage is absent.
struct ListSettings {
  IntegerArgument codePage;
  bool json = false;
  bool help = false;
};

std::vector<OptionDefinition> ListOptions(ListSettings& settings) {
  return {CodePageOption(settings.codePage), JsonOption(settings.json), HelpOption(settings.help)};
}

}  // namespace

int RunList(const CommandContext& context) {
  ListSettings settings;
  const std::vector<OptionDefinition> definitions = ListOptions(settings);
  const std::vector<std::string> operands = ParseCommandLine(context.arguments, definitions);
  if (HandleHelp(settings.help, "usage: lzsfx list FILE\n\nShows the stub, the configuration entry and a table of the stored files.\n",
                 definitions)) {
    return ExitOk;
  }
  const std::string& file = SingleOperand(operands, "FILE");
  const Installer installer = OpenInstaller(PathFromArgument(file), CodePageOf(settings.codePage));
  // A cut or damaged installer is listed as far as it goes, said to be damaged, and fails.
  const std::string damage = DamageSeenWithoutDecoding(installer);
  if (!damage.empty()) {
    PrintF(stderr, "lzsfx: %s: damaged: %s\n", ShowableText(ArgumentToUtf8(file)).c_str(), damage.c_str());
  }
  // Computed once so both the JSON path and the text path return it after printing everything.
  const int exitCode = damage.empty() ? ExitOk : ExitFailure;
  if (settings.json) {
    PrintInstallerJson(file, installer);
    return exitCode;
  }
  // archiveOffset and dataStart are printed as decimal numbers, and the entry count here includes
  // the configuration entry.
  PrintF(stdout, "%s stub, archive at offset %d, data at %d, %zu entries%s\n", ImageFormatName(installer.stub.format),
              installer.archiveOffset, installer.dataStart, installer.entries.size(),
              installer.stub.certificateTable.size ? ", signed" : "");
  PrintF(stdout, "%s\n", DescribeIntegrityStatus(installer.integrity.Status));
  // The features line is skipped when no feature bit is set.
  if (installer.features != 0) {
    std::string names;
    for (const std::string& feature : FeatureNames(installer.features)) names += (names.empty() ? "" : ", ") + feature;
    PrintF(stdout, "announces: %s\n", names.c_str());
  }
  // The name table line appears only when the installer has a name table, valid or damaged.
  if (installer.names != NameTableStatus::Absent) PrintF(stdout, "%s\n", DescribeNameTableStatus(installer.names));
  // The switches the installer takes (extract/installer_command_line.h).
  if (installer.features & FeatureCommandLine) {
    // ELF stubs take long options in the GNU style; every other stub format gets the slash
    // switches.
    PrintF(stdout, "command line: %s\n", installer.stub.format == ImageFormat::Elf32 || installer.stub.format == ImageFormat::Elf64
                                          ? "--help --list --check --target DIR --noexec --keep --quiet -- ARGS"
                                          : "/S /D=DIR /NOEXEC /CHECK /LOG=FILE /? -- ARGS (either case)");
  } else {
    PrintF(stdout, "command line: ignored\n");
  }
  PrintResources(installer);
  // With no entries there is no configuration to show and no table, but damage still sets the exit
  // code.
  if (installer.entries.empty()) return exitCode;
  PrintConfiguration(installer);
  PrintF(stdout, "\n%10s %10s %6s  %-19s  %-5s  %s\n", "original", "compressed", "ratio", "date", "attr", "name");
  std::uint64_t original = 0, compressed = 0;
  for (std::size_t i = 0; i + 1 < installer.entries.size(); ++i) {
    const CatalogEntry& entry = installer.entries[i];
    // Negative sizes are clamped to zero before entering the unsigned totals, so they cannot wrap
    // the sums.
    original += static_cast<std::uint64_t>(std::max(entry.OriginalSize, 0));
    compressed += static_cast<std::uint64_t>(std::max(entry.CompressedSize, 0));
    // Per-entry ratio in percent: 400 bytes compressed to 100 shows 25.0%; a zero original size
    // shows 0.0 instead of dividing by zero.
    const double ratio = entry.OriginalSize > 0 ? 100.0 * entry.CompressedSize / entry.OriginalSize : 0.0;
    PrintF(stdout, "%10d %10d %5.1f%%  %-19s  %-5s  %s\n", entry.OriginalSize, entry.CompressedSize, ratio,
                FormatDayCount(entry.Date).c_str(), AttributeLetters(entry.Attributes).c_str(),
                DisplayName(installer, entry.Name).c_str());
  }
  // The total ratio is taken from the 64-bit sums, again 0.0 when nothing was stored.
  const double ratio = original ? 100.0 * static_cast<double>(compressed) / static_cast<double>(original) : 0.0;
  // The file count excludes the configuration entry; entries is known to be non-empty here.
  PrintF(stdout, "%10llu %10llu %5.1f%%  %zu files\n", static_cast<unsigned long long>(original),
              static_cast<unsigned long long>(compressed), ratio, installer.entries.size() - 1);
  return exitCode;
}

}  // namespace lzsfx::tool
