/*
 * Runs the create, list, test, extract, compress and decompress commands, each over a CommandLine
 * built from its own fixed option table. create gathers its options into BuildOptions, picks the
 * stub, and lets BuildInstaller write the file, then warns if the stub's format does not suit the
 * output's name. list, test and extract open the installer with OpenInstaller and share the
 * rendering and damage helpers in the second anonymous namespace. compress and decompress both run
 * RunCodec, which streams bytes between a file or a binary standard stream and the LZHUF codec.
 */
#include "commands/lzsfx_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "branding/installer_branding.h"
#include "build/embedded_stubs.h"
#include "build/installer_builder.h"
#include "cli/command_line.h"
#include "cli/json_text.h"
#include "common/code_page.h"
#include "files/file_date.h"
#include "files/stream_codec.h"
#include "files/stream_spool.h"
#include "files/tool_files.h"
#include "platform/files.h"
#include "read/entry_extractor.h"
#include "read/installer_reader.h"

namespace lzsfx::tool {
namespace {

namespace fs = std::filesystem;

// Definitions shared by several option tables: level and codepage take a value named N, while
// fast, best and help are flags with no value name.
const OptionDefinition LevelOption{"level", 0, true, "N", "compression level 1 (fastest) to 9 (smallest); default 6"};
const OptionDefinition FastOption{"fast", 0, false, nullptr, "the same as --level 1"};
const OptionDefinition BestOption{"best", 0, false, nullptr, "the same as --level 9"};
const OptionDefinition HelpOption{"help", 'h', false, nullptr, "show this text"};
const OptionDefinition CodePageOption{"codepage", 0, true, "N", "code page of stored names (default 1252)"};

// Prints help and gives true when --help was asked for.
bool HandleHelp(const CommandLine& line, const char* usage, const std::vector<OptionDefinition>& definitions) {
  // Only the presence of --help matters; when given, the usage and the option descriptions go to
  // stdout, and the caller returns ExitOk without doing any work.
  if (!line.Has("help")) return false;
  std::printf("%s\noptions:\n%s", usage, DescribeOptions(definitions).c_str());
  return true;
}

int CodePageOf(const CommandLine& line) {
  // Without --codepage, DefaultAnsiCodePage is used; an unsupported number is a usage error at
  // once rather than a conversion failure later.
  const int codePage = line.IntegerValue("codepage", DefaultAnsiCodePage);
  if (!IsSupportedCodePage(codePage)) throw ToolError("code page " + std::to_string(codePage) + " is not supported", ExitKind::Usage);
  return codePage;
}

const std::string& SingleOperand(const CommandLine& line, const char* what) {
  // Zero operands and several operands are both usage errors; the returned reference points into
  // line, so line must outlive it.
  if (line.Operands().size() != 1) throw ToolError(std::string("expects exactly one ") + what, ExitKind::Usage);
  return line.Operands().front();
}

// --- create ---------------------------------------------------------------------------

const std::vector<OptionDefinition> CreateOptions = {
    {"output", 'o', true, "OUT", "the installer to write (required)"},
    {"stub", 0, true, "FILE", "the stub program (default: $LZSFX_STUB, else a built-in one, see --target)"},
    {"target", 0, true, "NAME", "built-in stub: windows, windows64 or linux (default: windows for OUT.exe, else this system's)"},
    {"exec", 'e', true, "PATH", "program to start, relative to the destination; must be stored"},
    {"params", 'p', true, "TEXT", "command-line parameters for it (<AD> <WD> <SD> <TD> are expanded)"},
    {"allow-missing-exec", 0, false, nullptr, "accept an --exec that is not among the stored files"},
    {"follow-links", 0, false, nullptr, "store what symbolic links in INPUT folders lead to (refused otherwise)"},
    {"no-use-dirs", 0, false, nullptr, "UseDirs=0: every file goes directly into the destination"},
    {"ask-overwrite", 0, false, nullptr, "OverWrite=0: ask before replacing an existing file"},
    {"no-attributes", 0, false, nullptr, "Attributes=0: do not apply stored attributes"},
    {"no-file-date", 0, false, nullptr, "FileDate=0: do not apply stored dates"},
    {"subfolder", 0, false, nullptr, "Subfolder=1: unpack into a new folder of its own (<ED> names it)"},
    {"wait", 0, false, nullptr, "Wait=1: wait for the program and end with its exit code"},
    {"cleanup", 0, false, nullptr, "Cleanup=1 (with --wait): remove what was unpacked once the program ends"},
    {"icon", 0, true, "FILE.ico", "the installer's icon (Windows stub; every image of the file)"},
    {"version-info", 0, true, "KEY=VALUE", "version information, repeatable (FileVersion, ProductVersion, CompanyName, ...)"},
    {"execution-level", 0, true, "LEVEL", "asInvoker (default), highestAvailable or requireAdministrator"},
    {"texts", 0, true, "FILE", "the window's and messages' texts from FILE (see examples/texts-en.txt)"},
    CodePageOption,
    LevelOption,
    FastOption,
    BestOption,
    {"jobs", 'j', true, "N", "files compressed at once (default: the processors); same bytes for any N"},
    {"quiet", 'q', false, nullptr, "no progress and no summary"},
    HelpOption,
};

// --level N, --fast or --best; one of them at most.
int LevelOf(const CommandLine& line) {
  // Adding the three bools counts how many of the options were given, so --fast --best gives 2 and
  // is refused.
  const int given = line.Has("level") + line.Has("fast") + line.Has("best");
  if (given > 1) throw ToolError("give one of --level, --fast and --best", ExitKind::Usage);
  // --fast and --best map straight to the ends of the range and skip the range check.
  if (line.Has("fast")) return MinLevel;
  if (line.Has("best")) return MaxLevel;
  // Without any of the three options DefaultLevel is used; an explicit --level outside MinLevel to
  // MaxLevel is refused.
  const int level = line.IntegerValue("level", DefaultLevel);
  if (level < MinLevel || level > MaxLevel) {
    throw ToolError("--level must be " + std::to_string(MinLevel) + " to " + std::to_string(MaxLevel), ExitKind::Usage);
  }
  return level;
}

unsigned WorkersOf(const CommandLine& line) {
  // The default is StreamSpool's own worker count; zero or a negative number is a usage error, so
  // the unsigned cast below never sees a negative value.
  const int workers = line.IntegerValue("jobs", static_cast<int>(StreamSpool::DefaultWorkers()));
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
  // Only the last extension counts, so setup.tar.EXE matches but setup.exe.gz does not; letters
  // are lowered by hand, ASCII only.
  std::string extension = name.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".exe";
}

std::string EmbeddedTargetNames() {
  std::string names;
  // Joins the built-in stubs' target names with commas for the error message in ChooseStub.
  for (const EmbeddedStub& stub : EmbeddedStubs()) names += (names.empty() ? "" : ", ") + std::string(stub.target);
  return names;
}

// The stub: --stub FILE, --target NAME, $LZSFX_STUB, or the built-in stub that suits the
// output's name (a Windows stub for NAME.exe, this system's otherwise).
void ChooseStub(const CommandLine& line, BuildOptions& options) {
  // --stub and --target exclude each other; --stub beats LZSFX_STUB, and an explicit --target also
  // overrides it.
  if (line.Has("stub") && line.Has("target")) throw ToolError("give --stub or --target, not both", ExitKind::Usage);
  if (line.Has("stub")) {
    // For a stub file only options.stub is set; a built-in stub sets stubBytes instead, and
    // stubName describes whichever was chosen.
    options.stub = PathFromArgument(*line.Value("stub"));
    options.stubName = Utf8FromPath(options.stub);
    return;
  }
  const char* fromEnvironment = std::getenv("LZSFX_STUB");
  // An empty LZSFX_STUB is treated as if it were unset.
  if (!line.Has("target") && fromEnvironment && *fromEnvironment) {
    options.stub = PathFromArgument(fromEnvironment);
    options.stubName = Utf8FromPath(options.stub) + " (from LZSFX_STUB)";
    return;
  }
  std::string target;
  if (line.Has("target")) {
    target = *line.Value("target");
    // Only these three names are accepted, before any lookup among the built-in stubs.
    if (target != "windows" && target != "windows64" && target != "linux") {
      throw ToolError("--target is windows, windows64 or linux, not \"" + target + "\"", ExitKind::Usage);
    }
  } else {
    // For an .exe output the Windows stub is taken when it is built in; otherwise the native
    // target is used.
    target = HasExeExtension(options.output) && FindEmbeddedStub("windows") ? "windows" : NativeStubTarget();
    // An .exe output that fell back to the Linux stub is refused rather than producing a Linux
    // program with an .exe name.
    if (HasExeExtension(options.output) && target == "linux") {
      throw ToolError("this lzsfx has no Windows stub built in (it was built without mingw-w64); name one with "
                      "--stub FILE, or give --target linux for a Linux installer");
    }
  }
  // An explicitly named target may still be absent from this build, hence the lookup and the list
  // of what is available.
  const EmbeddedStub* stub = FindEmbeddedStub(target);
  if (stub == nullptr) {
    throw ToolError("this lzsfx has no " + target + " stub built in (it has: " + EmbeddedTargetNames() +
                    "); name one with --stub FILE");
  }
  options.stubBytes = stub->bytes;
  options.stubName = "the built-in " + std::string(stub->description) + " stub";
}

// A Windows program needs the .exe name to start by a double click, and a Linux one
// would be taken for a Windows program with it.
void WarnOfStubAndName(const BuildOptions& options, ImageFormat format) {
  // Both PE formats count as Windows; the format comes from the build summary, so this check can
  // only run after the build.
  const bool windows = format == ImageFormat::Pe32 || format == ImageFormat::Pe32Plus;
  const bool exe = HasExeExtension(options.output);
  if (windows && !exe) {
    std::fprintf(stderr, "lzsfx: warning: %s is a Windows program, but its name does not end in .exe\n",
                 ShowableText(Utf8FromPath(options.output)).c_str());
  } else if (!windows && exe) {
    std::fprintf(stderr, "lzsfx: warning: %s ends in .exe, but it is a Linux program (%s)\n",
                 ShowableText(Utf8FromPath(options.output)).c_str(), ShowableText(options.stubName).c_str());
  }
}

}  // namespace

int RunCreate(const CommandContext& context) {
  const CommandLine line(context.arguments, CreateOptions);
  if (HandleHelp(line, CreateUsage, CreateOptions)) return ExitOk;
  BuildOptions options;
  const std::optional<std::string> output = line.Value("output");
  // An empty -o value is refused like a missing one.
  if (!output || output->empty()) throw ToolError("-o OUT is required", ExitKind::Usage);
  if (line.Operands().empty()) throw ToolError("no INPUT files or folders given", ExitKind::Usage);
  options.output = PathFromArgument(*output);
  // Operands are passed on unchanged; how each file or folder is stored is left to the builder.
  options.inputs = line.Operands();
  ChooseStub(line, options);
  if (const auto exec = line.Value("exec")) options.executable = ArgumentToUtf8(*exec);
  if (const auto params = line.Value("params")) options.parameters = ArgumentToUtf8(*params);
  options.allowMissingExecutable = line.Has("allow-missing-exec");
  options.links = line.Has("follow-links") ? LinkPolicy::Follow : LinkPolicy::Refuse;
  // Each no-* and ask-* switch is inverted into a positive setting, so these settings are true
  // unless the switch was given.
  options.useDirs = !line.Has("no-use-dirs");
  options.overWrite = !line.Has("ask-overwrite");
  options.attributes = !line.Has("no-attributes");
  options.fileDate = !line.Has("no-file-date");
  options.subfolder = line.Has("subfolder");
  options.wait = line.Has("wait");
  options.cleanup = line.Has("cleanup");
  options.codePage = CodePageOf(line);
  // Date handling comes from the environment rather than from any option.
  options.dates = DatePolicy::FromEnvironment();
  options.quiet = line.Has("quiet");
  if (const auto icon = line.Value("icon")) options.branding.icon = PathFromArgument(*icon);
  // For a repeated --version-info key the later value wins and moves to the end: FileVersion=1
  // then FileVersion=2 keeps only FileVersion=2.
  for (const std::string& argument : line.AllValues("version-info")) {
    auto pair = ParseVersionInfoArgument(ArgumentToUtf8(argument));
    std::erase_if(options.branding.versionInfo, [&](const auto& given) { return given.first == pair.first; });
    options.branding.versionInfo.push_back(std::move(pair));
  }
  if (const auto level = line.Value("execution-level")) {
    options.branding.executionLevel = ParseExecutionLevel(*level);
    // ParseExecutionLevel yields an empty result for an unknown name, which becomes a usage error.
    if (!options.branding.executionLevel) {
      throw ToolError("--execution-level must be asInvoker, highestAvailable or requireAdministrator", ExitKind::Usage);
    }
  }
  if (const auto texts = line.Value("texts")) options.branding.texts = PathFromArgument(*texts);
  options.level = LevelOf(line);
  options.workers = WorkersOf(line);
  // Builder warnings go to stderr through ShowableMessage as they arise.
  options.warn = [](const std::string& warning) {
    std::fprintf(stderr, "lzsfx: warning: %s\n", ShowableMessage(warning).c_str());
  };

  // BuildInstaller does the writing; its summary supplies the stub format and the byte counts used
  // below.
  const BuildSummary summary = BuildInstaller(options);
  WarnOfStubAndName(options, summary.stubFormat);
  if (!options.quiet) {
    // Ratio in percent, or 0.0 when nothing was stored: 1000 bytes compressed to 250 prints 25.0%.
    const double ratio = summary.originalBytes ? 100.0 * static_cast<double>(summary.compressedBytes) /
                                                     static_cast<double>(summary.originalBytes)
                                               : 0.0;
    std::printf("%s: %llu entries, %llu bytes compressed to %llu (%.1f%%), stub %llu bytes, %llu bytes in all\n",
                ShowableText(ArgumentToUtf8(*output)).c_str(), static_cast<unsigned long long>(summary.files),
                static_cast<unsigned long long>(summary.originalBytes),
                static_cast<unsigned long long>(summary.compressedBytes), ratio,
                static_cast<unsigned long long>(summary.stubBytes), static_cast<unsigned long long>(summary.totalBytes));
    std::printf("stub: %s (%s)\n", ShowableText(options.stubName).c_str(), ImageFormatName(summary.stubFormat));
  }
  return ExitOk;
}

// --- list, test, extract ----------------------------------------------------------------

namespace {

// Shared by the list and test option tables.
const OptionDefinition JsonOption{"json", 0, false, nullptr, "print one JSON object instead of text (docs/lzsfx.md)"};
const std::vector<OptionDefinition> ListOptions = {CodePageOption, JsonOption, HelpOption};
const std::vector<OptionDefinition> TestOptions = {
    CodePageOption, {"quiet", 'q', false, nullptr, "report damaged entries only"}, JsonOption, HelpOption};
const std::vector<OptionDefinition> ExtractOptionSpecs = {
    {"output", 'o', true, "DIR", "folder to extract into (default: the current folder)"},
    {"force", 'f', false, nullptr, "replace existing files"},
    CodePageOption,
    {"quiet", 'q', false, nullptr, "print nothing but problems"},
    HelpOption,
};

// Bits are tested in the fixed order R, H, S, D, A, so a hidden system file gives "-HS--".
std::string AttributeLetters(std::int32_t attributes) {
  const struct {
    std::uint32_t bit;
    char letter;
  } letters[] = {{platform::AttributeReadOnly, 'R'}, {platform::AttributeHidden, 'H'}, {platform::AttributeSystem, 'S'},
                 {platform::AttributeDirectory, 'D'}, {platform::AttributeArchive, 'A'}};
  std::string text;
  for (const auto& l : letters) text += (static_cast<std::uint32_t>(attributes) & l.bit) ? l.letter : '-';
  return text;
}

// Icon, version information, execution level and texts of a Windows stub, a line each.
std::vector<std::string> ResourceLines(const Installer& installer) {
  // Only PE stubs have resources to describe here; other stubs give no lines, so both the heading
  // and the JSON array stay empty.
  if (!installer.stub.IsPe()) return {};
  // A resource tree that cannot be parsed becomes one line instead of aborting the listing.
  try {
    return DescribeResources(ReadResourceTree(*installer.file, ReadPeHeaders(*installer.file)));
  } catch (const ToolError& e) {
    return {std::string("cannot be read: ") + e.what()};
  }
}

void PrintResources(const Installer& installer) {
  const std::vector<std::string> lines = ResourceLines(installer);
  // No heading is printed when there is nothing to show.
  if (lines.empty()) return;
  std::printf("resources:\n");
  for (const std::string& line : lines) std::printf("  %s\n", ShowableText(line).c_str());
}

// Only DamagedRecord, DamagedCatalog and Missing count as damage; Absent and Valid do not.
bool IsDamaged(const IntegrityRecord& integrity) {
  return integrity.Status == IntegrityStatus::DamagedRecord || integrity.Status == IntegrityStatus::DamagedCatalog ||
         integrity.Status == IntegrityStatus::Missing;
}

void PrintConfiguration(const Installer& installer) {
  // Precondition: the catalog must not be empty, since back() is taken unguarded; RunList checks
  // this before calling.
  const CatalogEntry& configuration = installer.entries.back();
  std::printf("configuration (%s):\n", DisplayName(installer, configuration.Name).c_str());
  const std::string text = ConfigurationText(installer);
  std::string lineText;
  // Splits on LF with CR dropped, so CRLF text prints like LF text; empty lines are skipped, and a
  // final line without a newline is printed after the loop.
  for (char c : text) {
    if (c == '\n') {
      if (!lineText.empty()) std::printf("  %s\n", ShowableText(lineText).c_str());
      lineText.clear();
    } else if (c != '\r') {
      lineText += c;
    }
  }
  if (!lineText.empty()) std::printf("  %s\n", ShowableText(lineText).c_str());
}

const char* IntegrityKeyword(IntegrityStatus status) {
  switch (status) {
    case IntegrityStatus::Absent: return "absent";
    case IntegrityStatus::Valid: return "valid";
    case IntegrityStatus::DamagedRecord: return "damaged-record";
    case IntegrityStatus::DamagedCatalog: return "damaged-catalog";
    case IntegrityStatus::Missing: return "missing";
  }
  return "?";
}

// A stored name in JSON: its text, and its bytes beside it when the text cannot give them
// back (a byte the code page does not decode), so that distinct names stay distinct.
JsonWriter& StoredName(JsonWriter& json, std::string_view key, const Installer& installer, std::string_view stored) {
  const std::string text = Utf8Name(installer, stored);
  // If the UTF-8 text converts back to exactly the stored bytes, the text alone is exact; a byte
  // the code page cannot decode fails the round trip, and the bytes are added.
  const std::optional<Text> back = Utf8ToCodePage(text, installer.codePage);
  return json.ExactText(key, text, stored, back && std::string_view(*back) == stored);
}

// The FILE argument in JSON: as text, and as bytes when it is not UTF-8.
JsonWriter& FileArgument(JsonWriter& json, const std::string& file) {
  const std::string text = ArgumentToUtf8(file);
  // Exact only when UTF-8 conversion did not change the argument and the result converts back
  // under the UTF-8 code page.
  return json.ExactText("file", text, file, text == file && Utf8ToCodePage(text, Utf8CodePage).has_value());
}

const char* NameTableKeyword(NameTableStatus status) {
  switch (status) {
    case NameTableStatus::Absent: return "absent";
    case NameTableStatus::Valid: return "valid";
    case NameTableStatus::Damaged: return "damaged";
  }
  return "?";
}

// The installer as one JSON object; its keys are documented in docs/lzsfx.md and stay.
void PrintInstallerJson(const std::string& file, const Installer& installer) {
  JsonWriter json;
  json.BeginObject();
  // Keys are written in a fixed order; signed is true for any certificate table of non-zero size.
  FileArgument(json, file)
      .String("stub", ImageFormatName(installer.stub.format))
      .Boolean("signed", installer.stub.certificateTable.size != 0)
      .Integer("archiveOffset", installer.archiveOffset)
      .Integer("dataStart", installer.dataStart)
      .String("integrity", IntegrityKeyword(installer.integrity.Status))
      .String("nameTable", NameTableKeyword(installer.names));
  json.BeginArray("features");
  for (const std::string& feature : FeatureNames(installer.features)) json.String({}, feature);
  json.EndArray();
  json.BeginArray("resources");
  for (const std::string& resource : ResourceLines(installer)) json.String({}, resource);
  json.EndArray();
  // The configuration object is omitted for an empty catalog.
  if (!installer.entries.empty()) {
    json.BeginObject("configuration");
    StoredName(json, "name", installer, installer.entries.back().Name).String("text", ConfigurationText(installer)).EndObject();
  }
  json.BeginArray("entries");
  // The test i + 1 < size skips the last entry, the configuration, without wrapping when the
  // catalog is empty.
  for (std::size_t i = 0; i + 1 < installer.entries.size(); ++i) {
    const CatalogEntry& entry = installer.entries[i];
    json.BeginObject();
    StoredName(json, "name", installer, entry.Name)
        .String("classicName", installer.classicNames.empty()
                                   ? Utf8Name(installer, entry.Name)
                                   : std::string(CodePageToUtf8(installer.classicNames[i], installer.classicCodePage)))
        .Boolean("directory", !entry.Name.empty() && entry.Name.back() == '\\')
        .Integer("originalSize", entry.OriginalSize)
        .Integer("compressedSize", entry.CompressedSize)
        .Integer("offset", entry.Offset)
        .Integer("attributes", entry.Attributes)
        .String("date", FormatDayCount(entry.Date))
        .Real("dayCount", static_cast<double>(entry.Date))
        .EndObject();
  }
  json.EndArray().EndObject();
  std::fputs(json.Text().c_str(), stdout);
}

}  // namespace

int RunList(const CommandContext& context) {
  const CommandLine line(context.arguments, ListOptions);
  if (HandleHelp(line, "usage: lzsfx list FILE\n\nShows the stub, the configuration entry and a table of the stored files.\n",
                 ListOptions)) {
    return ExitOk;
  }
  const std::string& file = SingleOperand(line, "FILE");
  const Installer installer = OpenInstaller(PathFromArgument(file), CodePageOf(line));
  // JSON output replaces the text listing entirely.
  if (line.Has("json")) {
    PrintInstallerJson(file, installer);
    return ExitOk;
  }
  // The entry count printed here includes the configuration entry.
  std::printf("%s stub, archive at offset %d, data at %d, %zu entries%s\n", ImageFormatName(installer.stub.format),
              installer.archiveOffset, installer.dataStart, installer.entries.size(),
              installer.stub.certificateTable.size ? ", signed" : "");
  std::printf("%s\n", DescribeIntegrityStatus(installer.integrity.Status));
  if (installer.features != 0) {
    std::string names;
    for (const std::string& feature : FeatureNames(installer.features)) names += (names.empty() ? "" : ", ") + feature;
    std::printf("announces: %s\n", names.c_str());
  }
  if (installer.names != NameTableStatus::Absent) std::printf("%s\n", DescribeNameTableStatus(installer.names));
  PrintResources(installer);
  // An empty catalog has neither a configuration nor a table to print.
  if (installer.entries.empty()) return ExitOk;
  PrintConfiguration(installer);
  std::printf("\n%10s %10s %6s  %-19s  %-5s  %s\n", "original", "compressed", "ratio", "date", "attr", "name");
  std::uint64_t original = 0, compressed = 0;
  for (std::size_t i = 0; i + 1 < installer.entries.size(); ++i) {
    const CatalogEntry& entry = installer.entries[i];
    // Negative sizes are clamped to zero before entering the unsigned totals.
    original += static_cast<std::uint64_t>(std::max(entry.OriginalSize, 0));
    compressed += static_cast<std::uint64_t>(std::max(entry.CompressedSize, 0));
    // Per-entry ratio in percent; a zero original size shows 0.0 instead of dividing by zero.
    const double ratio = entry.OriginalSize > 0 ? 100.0 * entry.CompressedSize / entry.OriginalSize : 0.0;
    std::printf("%10d %10d %5.1f%%  %-19s  %-5s  %s\n", entry.OriginalSize, entry.CompressedSize, ratio,
                FormatDayCount(entry.Date).c_str(), AttributeLetters(entry.Attributes).c_str(),
                DisplayName(installer, entry.Name).c_str());
  }
  const double ratio = original ? 100.0 * static_cast<double>(compressed) / static_cast<double>(original) : 0.0;
  // Counts files without the configuration entry; entries is non-empty at this point.
  std::printf("%10llu %10llu %5.1f%%  %zu files\n", static_cast<unsigned long long>(original),
              static_cast<unsigned long long>(compressed), ratio, installer.entries.size() - 1);
  return ExitOk;
}

int RunTest(const CommandContext& context) {
  const CommandLine line(context.arguments, TestOptions);
  if (HandleHelp(line,
                 "usage: lzsfx test FILE\n\nDecodes every entry, the configuration entry included, and checks it "
                 "against the catalog:\nits data must lie inside the file and decode to OriginalSize bytes. With "
                 "an integrity\nrecord the catalog and every entry must also match their CRC-32.\n",
                 TestOptions)) {
    return ExitOk;
  }
  const std::string& file = SingleOperand(line, "FILE");
  const Installer installer = OpenInstaller(PathFromArgument(file), CodePageOf(line));
  const std::string shownFile = ShowableText(ArgumentToUtf8(file));
  // Test writes either the JSON report or text lines, never both.
  const bool json = line.Has("json");
  JsonWriter report;
  // The report is built even without --json, but it is only printed with it.
  report.BeginObject();
  FileArgument(report, file).BeginArray("entries");
  // Counts places of damage, not entries: a damaged integrity record and a damaged name table each
  // add one, as does each entry that fails to decode.
  std::size_t damaged = 0;
  if (IsDamaged(installer.integrity)) {
    ++damaged;
    std::fprintf(stderr, "lzsfx: %s: %s\n", shownFile.c_str(), DescribeIntegrityStatus(installer.integrity.Status));
  }
  if (installer.names == NameTableStatus::Damaged) {
    ++damaged;
    std::fprintf(stderr, "lzsfx: %s: %s\n", file.c_str(), DescribeNameTableStatus(installer.names));
  }
  // Unlike the list table and extract, this loop covers every entry, the configuration included.
  for (std::size_t i = 0; i < installer.entries.size(); ++i) {
    const std::string name = DisplayName(installer, installer.entries[i].Name);
    // The decoded bytes are discarded; only the problem text decides the verdict.
    const EntryCheck check = DecodeEntry(installer, i, [](std::span<const std::uint8_t>) {});
    if (!check.problem.empty()) ++damaged;
    // In JSON every entry gets an object, good or bad; in text, failures go to stderr and
    // successes to stdout unless --quiet is given.
    if (json) {
      report.BeginObject();
      StoredName(report, "name", installer, installer.entries[i].Name)
          .Boolean("ok", check.problem.empty())
          .String("problem", check.problem)
          .EndObject();
    } else if (!check.problem.empty()) {
      std::fprintf(stderr, "lzsfx: %s: %s: %s\n", shownFile.c_str(), name.c_str(), check.problem.c_str());
    } else if (!line.Has("quiet")) {
      std::printf("ok  %s\n", name.c_str());
    }
  }
  if (json) {
    // damaged counts places, so ok is true only when nothing at all was found.
    report.EndArray().Integer("damaged", static_cast<std::int64_t>(damaged)).Boolean("ok", damaged == 0).EndObject();
    std::fputs(report.Text().c_str(), stdout);
    return damaged ? ExitFailure : ExitOk;
  }
  if (damaged) {
    // The count of places can exceed the entry count printed beside it, because record and
    // name-table damage also add to it.
    std::fprintf(stderr, "lzsfx: %s: damage found in %zu places (%zu entries)\n", shownFile.c_str(), damaged,
                 installer.entries.size());
    return ExitFailure;
  }
  if (!line.Has("quiet")) std::printf("%s: all %zu entries ok\n", shownFile.c_str(), installer.entries.size());
  return ExitOk;
}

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
  const std::string shownFile = ShowableText(ArgumentToUtf8(file));
  // Nothing is written from a catalog that its own record says is damaged.
  if (IsDamaged(installer.integrity)) {
    throw ToolError(ArgumentToUtf8(file) + ": " + DescribeIntegrityStatus(installer.integrity.Status) + "; nothing extracted");
  }
  // The stub reads the configuration entry before any other and refuses an installer whose
  // configuration is damaged; so does extract, although it writes no configuration.
  if (!installer.entries.empty()) {
    // The last entry is the configuration; decoding it into a sink that drops the bytes only
    // checks that it decodes.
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
  options.destination = PathFromArgument(line.Value("output").value_or("."));
  options.overwrite = line.Has("force");
  const std::size_t problems = ExtractInstaller(installer, options, [&](const std::string& name, const std::string& problem) {
    std::fprintf(stderr, "lzsfx: %s: %s: %s\n", shownFile.c_str(), name.c_str(), problem.c_str());
  });
  // Files exclude the configuration entry: 5 catalog entries mean 4 files, and an empty catalog
  // gives 0 without wrapping.
  const std::size_t files = installer.entries.empty() ? 0 : installer.entries.size() - 1;
  // Any problem fails the command after the whole pass; the callback has already printed each
  // cause.
  if (problems) {
    std::fprintf(stderr, "lzsfx: %s: %zu of %zu entries not extracted\n", shownFile.c_str(), problems, files);
    return ExitFailure;
  }
  if (!line.Has("quiet")) {
    std::printf("%zu files extracted into %s\n", files, ShowableText(Utf8FromPath(options.destination)).c_str());
  }
  return ExitOk;
}

// --- compress, decompress ----------------------------------------------------------------

namespace {

const std::vector<OptionDefinition> CodecOptions = {
    {"input", 'i', true, "FILE", "read from FILE instead of stdin"},
    {"output", 'o', true, "FILE", "write to FILE instead of stdout"},
    LevelOption,
    FastOption,
    BestOption,
    HelpOption,
};

// Binary standard streams: stdio in binary mode where the system distinguishes it. Where it
// cannot be switched (some Windows run-times) text mode would corrupt the bytes, so the
// command refuses and asks for -i/-o.
std::FILE* BinaryStandardStream(std::FILE* stream, const char* mode, const char* option) {
  // freopen with a null path only changes the mode of the open stream; a failure becomes a
  // ToolError that names the option to use instead.
  std::FILE* reopened = std::freopen(nullptr, mode, stream);
  if (reopened == nullptr) throw ToolError(std::string("cannot switch the standard stream to binary; use ") + option + " FILE");
  return reopened;
}

int RunCodec(const CommandContext& context, bool compress) {
  const CommandLine line(context.arguments, CodecOptions);
  // The usage text depends on the direction; both directions share one option table.
  const char* usage = compress ? "usage: lzsfx compress [-i FILE] [-o FILE] [--level N]\n\nWrites one raw LZHUF stream of the input.\n"
                               : "usage: lzsfx decompress [-i FILE] [-o FILE]\n\nDecodes one raw LZHUF stream.\n";
  if (HandleHelp(line, usage, CodecOptions)) return ExitOk;
  // The codec reads no operands; input and output come only from -i and -o.
  if (!line.Operands().empty()) throw ToolError("unexpected argument " + line.Operands().front(), ExitKind::Usage);
  // Level options are refused for decompress; for compress, LevelOf still checks that at most one
  // of them was given.
  if (!compress && (line.Has("level") || line.Has("fast") || line.Has("best"))) {
    throw ToolError("decompress takes no level: every level decodes the same way", ExitKind::Usage);
  }
  // Also computed for decompress, where no level option can be present, so it yields DefaultLevel,
  // which the decoder never uses.
  const int level = LevelOf(line);

  std::FILE* in = nullptr;
  // Used in error messages: the converted path, or "standard input" when -i is absent.
  const std::string inputName = line.Has("input") ? ArgumentToUtf8(*line.Value("input")) : "standard input";
  if (const auto path = line.Value("input")) {
    in = std::fopen(path->c_str(), "rb");
    if (in == nullptr) throw FileError(inputName, "open", errno);
  } else {
    in = BinaryStandardStream(stdin, "rb", "-i");
  }
  std::unique_ptr<OutputFile> file;
  // Output to a file goes through OutputFile and is committed only after a successful run; without
  // -o, stdout is switched to binary instead.
  if (const auto path = line.Value("output")) file = std::make_unique<OutputFile>(PathFromArgument(*path), OutputKind::Data);
  std::FILE* out = file ? nullptr : BinaryStandardStream(stdout, "wb", "-o");

  // fread returning 0 means end of input or an error; only ferror tells them apart, and an error
  // throws with errno.
  const ByteReader reader = [&](std::span<std::uint8_t> buffer) -> std::size_t {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got == 0 && std::ferror(in)) throw FileError(inputName, "read", errno);
    return got;
  };
  // Bytes go to the output file when one was opened, otherwise to stdout, where a short fwrite
  // throws.
  const ByteSink sink = [&](std::span<const std::uint8_t> bytes) {
    if (file) {
      file->Write(bytes);
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      throw FileError("standard output", "write", errno);
    }
  };
  // The input is closed on both the success path and the error path, except stdin, which stays
  // open; the exception is rethrown unchanged.
  try {
    compress ? EncodeStreamWith(reader, sink, level) : DecodeStreamWith(reader, sink);
  } catch (...) {
    if (in != stdin) std::fclose(in);
    throw;
  }
  if (in != stdin) std::fclose(in);
  // Commit runs only after coding has finished; stdout is flushed so that a late write error is
  // still reported as a failure.
  if (file) {
    file->Commit();
  } else if (std::fflush(out) != 0) {
    throw FileError("standard output", "write", errno);
  }
  return ExitOk;
}

}  // namespace

// Both commands share RunCodec; the flag selects encoding or decoding.
int RunCompress(const CommandContext& context) { return RunCodec(context, true); }
int RunDecompress(const CommandContext& context) { return RunCodec(context, false); }

}  // namespace lzsfx::tool
