#include "extract/extraction_driver.h"

#include <cstdint>

#include "archive/catalog_reader.h"
#include "archive/entry_table.h"
#include "archive/integrity_record.h"
#include "archive/name_table.h"
#include "common/stub_layout.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/runtime_text.h"
#include "extract/announced_features.h"
#include "extract/extracted_files.h"
#include "extract/program_catalog.h"
#include "extract/user_messages.h"
#include "platform/files.h"
#include "platform/system.h"

namespace lzsfx {
namespace {


// The archive handle and the entry lines belong to one run; they are released however the
// run ends, also when a failure passes through. The write root stays: the launch and the
// cleanup act below it too.
class RunResources {
 public:
  explicit RunResources(ExtractionRun& run) : run_(run) {}
  ~RunResources() {
    if (archiveOpen_) CloseArchive(run_);
    run_.Entries.Clear();
  }
  RunResources(const RunResources&) = delete;
  RunResources& operator=(const RunResources&) = delete;
  void ArchiveOpened() { archiveOpen_ = true; }

 private:
  ExtractionRun& run_;
  bool archiveOpen_ = false;
};

// The sum wraps like the 32-bit count it is (only a damaged archive gets near the limit).
std::int32_t SumCompressedSizes(const EntryTable& entries) {
  std::uint32_t total = 0;
  for (std::int32_t index = 0; index < entries.Count(); ++index) {
    total += static_cast<std::uint32_t>(ParseDecimal(ExtractField(entries.Line(index), EntryFieldDelimiter, FieldCompressedSize)));
  }
  return static_cast<std::int32_t>(total);
}

// Ends the run: the installer named is damaged, for the reason given.
[[noreturn]] void ReportDamagedArchive(const ExtractionRun& run, std::string_view reason) {
  ReportDamagedInstaller(Text("The installer ") + platform::UserVisiblePath(run.ArchivePath) + " is damaged: " + reason);
}

// A damaged installer is refused before anything is written: a record that is there must be
// sound and match the catalog. Sets run.IntegrityRecordAt when there is one to check the
// entries against.
void CheckInstallerIntegrity(ExtractionRun& run, std::int32_t count) {
  run.IntegrityRecordAt = 0;
  FileCatalogSource source(run.ArchiveHandle);
  // A record that the installer announces cannot be switched off by a cut or zeroed tail.
  const bool announced = (AnnouncedFeatures().value_or(0) & FeatureIntegrityRecord) != 0;
  const IntegrityRecord record = FindIntegrityRecord(
      source, run.ArchiveOffset, run.DataStart, count,
      [&run](std::int32_t index) {
        const Text& line = run.Entries.Line(index);
        return CatalogStream{ParseDecimal(ExtractField(line, EntryFieldDelimiter, FieldOffset)),
                             ParseDecimal(ExtractField(line, EntryFieldDelimiter, FieldCompressedSize))};
      },
      announced ? RecordAnnouncement::Announced : RecordAnnouncement::None);
  switch (record.Status) {
    case IntegrityStatus::Absent:
      return;
    case IntegrityStatus::Valid:
      run.IntegrityRecordAt = record.Position;
      return;
    case IntegrityStatus::DamagedRecord:
    case IntegrityStatus::DamagedCatalog:
    case IntegrityStatus::Missing:
      ReportDamagedArchive(run, DescribeIntegrityDamage(record.Status));
  }
}

// With the name table announced, every entry takes its UTF-8 name from the table, which
// must follow the sound integrity record; an installer without it is damaged.
void TakeNamesFromTable(ExtractionRun& run, std::int32_t count) {
  NameTableStatus status = NameTableStatus::Absent;
  if (run.IntegrityRecordAt != 0) {  // a record never starts the file
    FileCatalogSource source(run.ArchiveHandle);
    const IntegrityRecord record{IntegrityStatus::Valid, run.IntegrityRecordAt, count};
    status = ReadNameTable(source, NameTablePosition(record), count,
                           [&run](std::int32_t index, std::string_view name) { run.Entries.SetName(index, name); });
  }
  if (status != NameTableStatus::Valid) {
    ReportDamagedArchive(run, status == NameTableStatus::Absent ? "its name table is missing" : DescribeNameTableStatus(status));
  }
}

bool OptionValue(std::string_view configPath, const char* key) {
  return IsOptionOn(ReadConfigValue(ConfigurationSection, key, "", configPath));
}

// Our own keys are off unless given: a missing key keeps the classic behaviour.
bool RunOptionValue(std::string_view configPath, const char* key) {
  const Text value = ReadConfigValue(ConfigurationSection, key, "", configPath);
  return !value.empty() && IsOptionOn(value);
}

// One run, reporting to whatever run.Progress.Window is.
Text ExtractArchive(ExtractionRun& run, std::string_view destination, RunEnd& end, RunMode mode) {
  run.Progress.Aborted = false;
  run.Progress.FirstProgress = true;
  ResetExtractedFiles(run);
  platform::SetWriteRoot({});  // an earlier run's, kept for its cleanup
  run.Options = {};
  run.ExtractionFolder = WithTrailingBackslash(destination);

  run.Entries.Clear();
  RunResources resources(run);
  end = RunEnd::ArchiveFailed;
  if (!ReadCatalog(run)) return {};
  const std::int32_t count = run.Entries.Count();

  run.Progress.TotalRead = 0;
  run.Progress.TotalCompressed = SumCompressedSizes(run.Entries);

  if (!OpenArchive(run)) return {};
  resources.ArchiveOpened();
  end = RunEnd::Completed;
  CheckInstallerIntegrity(run, count);
  if (Announces(FeatureUnicodeNames)) TakeNamesFromTable(run, count);
  if (mode == RunMode::CheckOnly) {
    constexpr ExtractionOptions checkOptions{.CheckOnly = true};
    for (std::int32_t index = 0; index < count && !run.Progress.Aborted; ++index) ExtractEntry(run, index, destination, checkOptions);
    if (run.Progress.Aborted) end = RunEnd::Cancelled;
    run.Progress.Aborted = false;
    return {};
  }
  // Everything of the run is written below the destination, and never through a link
  // that someone placed there; the root stays set after the run, for the launch and the
  // cleanup (a later SetWriteRoot ends it).
  platform::SetWriteRoot(destination);

  // The configuration entry lands directly in the destination under its file name, and is
  // read and deleted at that same path.
  const std::int32_t configIndex = count - 1;
  constexpr ExtractionOptions configOptions{.UseDirs = false, .OverWrite = true, .Attributes = false, .FileDate = false};
  const Text configPath = ExtractEntry(run, configIndex, destination, configOptions);
  Configuration configuration = ReadConfiguration(configPath, destination);
  run.Options = configuration.Run;
  // With Subfolder the entries, and so the program, go into a new folder of the run's own.
  Text entriesDestination(destination);
  if (configuration.Run.Subfolder) {
    const Text folder = CreateRunFolder(run, destination, platform::RunSeed());
    if (folder.empty()) {
      platform::RemoveFile(configPath);
      Raise<Exception>(Text("Cannot create a new folder in ") + platform::UserVisiblePath(destination));
    }
    entriesDestination = folder;
    run.ExtractionFolder = folder;
    configuration.LaunchCommand = ReadConfiguration(configPath, entriesDestination).LaunchCommand;
  }
  platform::RemoveFile(configPath);

  for (std::int32_t index = 0; index < configIndex && !run.Progress.Aborted; ++index) {
    ExtractEntry(run, index, entriesDestination, configuration.Options);
  }

  if (run.Progress.Aborted) {
    configuration.LaunchCommand.clear();
    end = RunEnd::Cancelled;
  }
  run.Progress.Aborted = false;
  return configuration.LaunchCommand;
}

}  // namespace

RunResult RunExtraction(ExtractionRun& run, ProgressDialog* window, std::string_view destination, RunMode mode) {
  run.Progress.Window = window;
  RunResult result;
  result.LaunchCommand = ExtractArchive(run, destination, result.End, mode);
  // The caller closes the window next. After a failure it stays set: the window is still up
  // behind the failure report.
  run.Progress.Window = nullptr;
  return result;
}

Configuration ReadConfiguration(std::string_view configPath, std::string_view destination) {
  Configuration configuration;
  // With the name table the program and its parameters are read in UTF-8 from keys of
  // their own; Executable and Parameters hold the classic names for older stubs.
  const bool unicode = Announces(FeatureUnicodeNames);
  const Text executable = ReadConfigValue(ConfigurationSection, unicode ? UnicodeExecutableKey : ExecutableKey, "", configPath);
  if (!executable.empty()) {
    // Quoted, so that no blank in the destination (a user name with a space) can make the
    // system start a shorter path that someone placed there; Parameters follow unchanged.
    if (executable.find('"') != Text::npos) {
      Raise<Exception>(Text("The program to start cannot be named on a command line: ") + executable);
    }
    configuration.LaunchCommand = '"' + platform::UserVisiblePath(WithTrailingBackslash(destination) + executable) + '"';
  }
  const Text parameters = ReadConfigValue(ConfigurationSection, unicode ? UnicodeParametersKey : ParametersKey, "", configPath);
  if (!parameters.empty() && !configuration.LaunchCommand.empty()) configuration.LaunchCommand += " " + parameters;

  configuration.Options.UseDirs = OptionValue(configPath, UseDirsKey);
  configuration.Options.OverWrite = OptionValue(configPath, OverWriteKey);
  configuration.Options.Attributes = OptionValue(configPath, AttributesKey);
  configuration.Options.FileDate = OptionValue(configPath, FileDateKey);
  configuration.Run.Subfolder = RunOptionValue(configPath, SubfolderKey);
  configuration.Run.Wait = RunOptionValue(configPath, WaitKey);
  configuration.Run.Cleanup = configuration.Run.Wait && RunOptionValue(configPath, CleanupKey);
  return configuration;
}

Text ReadConfigValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::string_view file) {
  return platform::ReadProfileString(section, key, defaultValue, file, ConfigValueBufferSize);
}

bool OpenArchive(ExtractionRun& run) {
  run.ArchiveHandle = platform::OpenForReading(run.ArchivePath);
  if (run.ArchiveHandle != InvalidFileHandle) return true;
  TellUserError(RuntimeTextId::ArchiveOpenError, platform::UserVisiblePath(run.ArchivePath));
  return false;
}

void CloseArchive(ExtractionRun& run) {
  platform::Close(run.ArchiveHandle);
  run.ArchiveHandle = InvalidFileHandle;
}

}  // namespace lzsfx
