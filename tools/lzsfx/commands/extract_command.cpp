// lzsfx extract: unpacks the stored files without running anything.
#include <cstdio>

#include "commands/command_support.h"
#include "commands/installer_listing.h"
#include "commands/lzsfx_commands.h"
#include "files/tool_files.h"
#include "read/entry_extractor.h"

namespace lzsfx::tool {
namespace {

const std::vector<OptionDefinition> ExtractOptionSpecs = {
    {"output", 'o', true, "DIR", "folder to extract into (default: the current folder)"},
    {"force", 'f', false, nullptr, "replace existing files"},
    CodePageOption,
    {"quiet", 'q', false, nullptr, "print nothing but problems"},
    HelpOption,
};

}  // namespace

int RunExtract(const CommandContext& context) {
  const CommandLine line(context.arguments, ExtractOptionSpecs);
  if (HandleHelp(line,
                 "usage: lzsfx extract FILE [-o DIR]\n\nUnpacks the stored files below DIR without running "
                 "anything. Names that could\nleave DIR are refused, existing files are kept unless --force is "
                 "given, and\na damaged entry is an error that leaves no file behind. Directories are kept\nwhatever "
                 "UseDirs says; dates and attributes are applied.\n",
                 ExtractOptionSpecs)) {
    return ExitOk;
  }
  const std::string& file = SingleOperand(line, "FILE");
  const Installer installer = OpenInstaller(PathFromArgument(file), CodePageOf(line));
  // Nothing is written from a catalog that its own record says is damaged.
  if (IsDamaged(installer.integrity)) {
    throw ToolError(file + ": " + DescribeIntegrityStatus(installer.integrity.Status) + "; nothing extracted");
  }
  ExtractCommandOptions options;
  options.destination = PathFromArgument(line.Value("output").value_or("."));
  options.overwrite = line.Has("force");
  const std::size_t problems = ExtractInstaller(installer, options, [&](const std::string& name, const std::string& problem) {
    std::fprintf(stderr, "lzsfx: %s: %s: %s\n", file.c_str(), name.c_str(), problem.c_str());
  });
  const std::size_t files = installer.entries.empty() ? 0 : installer.entries.size() - 1;
  if (problems) {
    std::fprintf(stderr, "lzsfx: %s: %zu of %zu entries not extracted\n", file.c_str(), problems, files);
    return ExitFailure;
  }
  if (!line.Has("quiet")) {
    std::printf("%zu files extracted into %s\n", files, Utf8FromPath(options.destination).c_str());
  }
  return ExitOk;
}

}  // namespace lzsfx::tool
