/*
 * Checks an installer without writing anything: after the options are parsed and the file opened,
 * damage in the integrity record, in the name table and in each entry's decoded data is counted.
 * Each of these adds one to the count. Text mode reports damaged entries on stderr and, unless
 * quiet, good ones on stdout. JSON mode builds a single report object printed at the end. The exit
 * code is 1 whenever the count is nonzero.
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

struct TestSettings {
  IntegerArgument codePage;
  bool quiet = false;
  bool json = false;
  bool help = false;
};

std::vector<OptionDefinition> TestOptions(TestSettings& settings) {
  return {CodePageOption(settings.codePage), {"quiet", 'q', &settings.quiet, nullptr, "report damaged entries only"},
          JsonOption(settings.json), HelpOption(settings.help)};
}

}  // namespace

int RunTest(const CommandContext& context) {
  TestSettings settings;
  const std::vector<OptionDefinition> definitions = TestOptions(settings);
  // Operands are whatever is left once the defined options are taken out; they are checked only
  // after help is handled, so help works without a FILE.
  const std::vector<std::string> operands = ParseCommandLine(context.arguments, definitions);
  if (HandleHelp(settings.help,
                 "usage: lzsfx test FILE\n\nDecodes every entry, the configuration entry included, and checks it "
                 "against the catalog:\nits data must lie inside the file and decode to OriginalSize bytes. With "
                 "an integrity\nrecord the catalog and every entry must also match their CRC-32.\n",
                 definitions)) {
    return ExitOk;
  }
  const std::string& file = SingleOperand(operands, "FILE");
  const Installer installer = OpenInstaller(PathFromArgument(file), CodePageOf(settings.codePage));
  const std::string shownFile = ShowableText(ArgumentToUtf8(file));
  const bool json = settings.json;
  JsonWriter report;
  report.BeginObject();
  // Every entry's object goes into this array, which is closed before the totals are added.
  FileArgument(report, file).BeginArray("entries");
  std::size_t damaged = 0;
  // These two file-level messages go to stderr even in JSON mode, and each counts as one damaged
  // place beside the entries.
  if (IsDamaged(installer.integrity)) {
    ++damaged;
    PrintF(stderr, "lzsfx: %s: %s\n", shownFile.c_str(), DescribeIntegrityStatus(installer.integrity.Status));
  }
  if (installer.names == NameTableStatus::Damaged) {
    ++damaged;
    PrintF(stderr, "lzsfx: %s: %s\n", file.c_str(), DescribeNameTableStatus(installer.names));
  }
  for (std::size_t i = 0; i < installer.entries.size(); ++i) {
    const std::string name = DisplayName(installer, installer.entries[i].Name);
    // The sink throws the bytes away; decoding is done only to get the problem text, which is
    // empty for a good entry.
    const EntryCheck check = DecodeEntry(installer, i, [](std::span<const std::uint8_t>) {});
    if (!check.problem.empty()) ++damaged;
    if (json) {
      report.BeginObject();
      StoredName(report, "name", installer, installer.entries[i].Name)
          .Boolean("ok", check.problem.empty())
          .String("problem", check.problem)
          .EndObject();
    } else if (!check.problem.empty()) {
      PrintF(stderr, "lzsfx: %s: %s: %s\n", shownFile.c_str(), name.c_str(), check.problem.c_str());
    } else if (!settings.quiet) {
      PrintF(stdout, "ok  %s\n", name.c_str());
    }
  }
  if (json) {
    // The damage count and an overall ok flag follow the entries array, so the JSON object holds
    // the same verdict as the exit code.
    report.EndArray().Integer("damaged", static_cast<std::int64_t>(damaged)).Boolean("ok", damaged == 0).EndObject();
    Print(stdout, report.Text().c_str());
    return damaged ? ExitFailure : ExitOk;
  }
  if (damaged) {
    // The count can exceed the number of entries, because the integrity and name table damage are
    // counted as well.
    PrintF(stderr, "lzsfx: %s: damaged: damage found in %zu places (%zu entries)\n", shownFile.c_str(), damaged,
                 installer.entries.size());
    return ExitFailure;
  }
  if (!settings.quiet) PrintF(stdout, "%s: all %zu entries ok\n", shownFile.c_str(), installer.entries.size());
  return ExitOk;
}

}  // namespace lzsfx::tool
