#include "extract/entry_output.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "archive/entry_name.h"
#include "archive/entry_table.h"
#include "archive/integrity_record.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/runtime_text.h"
#include "common/stored_date.h"
#include "extract/extracted_files.h"
#include "extract/user_messages.h"
#include "lzhuf/entry_decoder.h"
#include "platform/files.h"
#include "platform/system.h"
#include "progress/progress_report.h"

namespace lzsfx {
namespace {

constexpr char InvalidDirectoryMessage[] = "This is not a valid directory name";

constexpr std::uint16_t ExtractionBufferSize = 4096;  // bytes, both decoder buffers

// The entry being written: what the two callbacks of its decoding need.
struct EntryWriting {
  ExtractionRun& Run;
  std::string_view Path;        // the target path (the stored name when checking), as reported
  bool DirectoryEntry = false;  // the stream is read and counted, nothing is written
  bool SeekFailed = false;      // the stream's start could not be reached: nothing is read
};

bool IsDirectoryEntry(std::string_view path) { return !path.empty() && path.back() == '\\'; }

// Reads the entry's compressed bytes from ArchiveHandle; nothing once Aborted is set.
bool ReadArchiveData(void* user, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& transferred) {
  const auto& entry = *static_cast<const EntryWriting*>(user);
  ExtractionRun& run = entry.Run;
  transferred = 0;
  if (entry.SeekFailed) return false;
  if (run.Progress.Aborted) return true;
  if (!platform::Read(run.ArchiveHandle, buffer, count, transferred)) return false;
  transferred = std::min(transferred, count);
  // Overlapping entries of a hostile catalog may read more than 2 GiB in all: the sum
  // wraps like the 32-bit count it is (as SumCompressedSizes does); the progress report
  // copes with any value.
  run.Progress.TotalRead = static_cast<std::int32_t>(static_cast<std::uint32_t>(run.Progress.TotalRead) + transferred);
  return true;
}

// Writes a decoded block and reports progress after every block, written or not.
bool WriteOutputBlock(void* user, const std::uint8_t* data, std::uint32_t count) {
  const auto& entry = *static_cast<const EntryWriting*>(user);
  ExtractionRun& run = entry.Run;
  std::uint32_t written = 0;
  const bool ok = count == 0 || entry.DirectoryEntry ||
                  (platform::Write(run.OutputHandle, data, count, written) && written == count);
  ReportProgress(run.Progress, entry.Path);
  return ok;
}

// The integrity record's CRC of entry index, when the run checks one.
EntryCrcCheck EntryCrcOf(const ExtractionRun& run, std::int32_t index) {
  if (run.IntegrityRecordAt == 0) return {};  // a record never starts the file
  FileCatalogSource source(run.ArchiveHandle);
  const IntegrityRecord record{IntegrityStatus::Valid, run.IntegrityRecordAt, run.Entries.Count()};
  std::uint32_t crc = 0;
  if (!ReadEntryCrc(source, record, index, crc)) ReportDamagedInstaller(Text("Cannot read the integrity record of ") + platform::UserVisiblePath(run.ArchivePath));
  return {true, crc};
}

// Ends the run for an entry that left its file short or wrong.
[[noreturn]] void RaiseEntryFailure(std::string_view corePath, EntryOutcome outcome) {
  const Text path = platform::UserVisiblePath(corePath);
  switch (outcome) {
    case EntryOutcome::ReadFailed:
      ReportDamagedInstaller(Text("Cannot read the archive data of ") + path);
    case EntryOutcome::WriteFailed:
      Raise<Exception>(Text("Cannot write the file ") + path + " (is the disk full?)");
    case EntryOutcome::Truncated:
      ReportDamagedInstaller(Text("The archive ends inside the data of ") + path);
    case EntryOutcome::CrcMismatch:
      ReportDamagedInstaller(Text("The archive data of ") + path + " does not match its CRC-32: the installer is damaged");
    case EntryOutcome::DecodedShort:
    case EntryOutcome::Complete:
      break;
  }
  ReportDamagedInstaller(Text("The archive data of ") + path + " is damaged");
}

void ApplyDateAndAttributes(std::string_view path, const CatalogEntry& entry, std::uint32_t packedDate,
                            const ExtractionOptions& options) {
  // The date first: a read-only attribute would keep it from being set.
  if (options.FileDate && packedDate != 0) platform::SetLastWriteDosTime(path, packedDate);
  if (options.Attributes) platform::SetAttributes(path, static_cast<std::uint32_t>(entry.Attributes));
}

// Closes the output file however the decoding ends.
class OutputFile {
 public:
  OutputFile(ExtractionRun& run, FileHandle handle) : run_(run) { run_.OutputHandle = handle; }
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void Close() {
    if (run_.OutputHandle != InvalidFileHandle) platform::Close(run_.OutputHandle);
    run_.OutputHandle = InvalidFileHandle;
  }

 private:
  ExtractionRun& run_;
};

// Decodes the entry's stream from the archive, reporting progress under writing.Path; with
// DirectoryEntry set, nothing is written.
EntryResult DecodeEntryStream(const CatalogEntry& entry, EntryWriting writing, EntryCrcCheck crcCheck) {
  ExtractionRun& run = writing.Run;
  // Data start plus offset lies beyond 2 GiB only in a damaged archive; the seek then fails
  // and the entry counts as unreadable.
  const std::int64_t streamStart = std::int64_t{run.DataStart} + entry.Offset;
  writing.SeekFailed =
      streamStart > INT32_MAX || !platform::Seek(run.ArchiveHandle, static_cast<std::int32_t>(streamStart));
  const EntryIo io{&writing, ReadArchiveData, WriteOutputBlock, ExtractionBufferSize};
  return DecodeEntry(io, static_cast<std::uint32_t>(entry.CompressedSize), static_cast<std::uint32_t>(entry.OriginalSize),
                     crcCheck);
}

}  // namespace

Text ExtractEntry(ExtractionRun& run, std::int32_t index, std::string_view destination, const ExtractionOptions& options) {
  const CatalogEntry entry = ParseEntryLine(run.Entries.Line(index));
  const std::uint32_t packedDate = PackDosDateTime(entry.Date);
  // Hostile archives: whatever the catalog reader let through, nothing is written outside
  // the destination, and sizes that no builder writes are refused.
  if (!IsSafeEntryName(entry.Name)) ReportDamagedInstaller("The archive holds an unsafe file name: " + entry.Name);
  // Without UseDirs the name lands cut to its file name part, and that to 255 characters:
  // a cut could turn it into another name (NUL and blanks are the null device), so a
  // name that would be cut is refused.
  if (!options.UseDirs && DirectoryPart(entry.Name).size() + FileNamePart(entry.Name).size() != entry.Name.size()) {
    Raise<Exception>("The archive holds a file name that is too long: " + entry.Name);
  }
  if (entry.OriginalSize < 0 || entry.CompressedSize < 0 || entry.Offset < 0) {
    ReportDamagedInstaller("The archive entry of " + entry.Name + " is damaged");
  }
  if (options.CheckOnly) {
    const EntryResult result = DecodeEntryStream(entry, EntryWriting{run, entry.Name, true, false}, EntryCrcOf(run, index));
    if (result.outcome != EntryOutcome::Complete && !run.Progress.Aborted) RaiseEntryFailure(entry.Name, result.outcome);
    return {};
  }
  const Text path = EntryTargetPath(run, destination, entry.Name, options.UseDirs);
  WriteEntryFile(run, path, entry, packedDate, options, EntryCrcOf(run, index));
  return path;
}

Text TargetPath(std::string_view directory, std::string_view name, bool useDirs) {
  Text path = WithTrailingBackslash(directory);
  if (!useDirs) {
    path += FileNamePart(name);
  } else if (!name.empty() && name.front() == '\\') {
    path += name.substr(1);  // only one leading '\' is dropped
  } else {
    path += name;
  }
  return path;
}

Text EntryTargetPath(ExtractionRun& run, std::string_view directory, std::string_view name, bool useDirs) {
  Text path = TargetPath(directory, name, useDirs);
  EnsureDirectory(run, DirectoryPart(path));
  return path;
}

void EnsureDirectory(ExtractionRun& run, std::string_view path) {
  // Walks up to the first directory that exists, then creates the missing ones from the
  // outermost inwards. A loop, not recursion: a stored Name may hold any number of levels.
  // Every missing directory is a leading part of path, so only its length is kept.
  constexpr std::size_t ShortestCreatablePath = 3;  // "C:" and shorter count as existing
  const std::unique_ptr<std::size_t[]> missing(new std::size_t[path.size() + 1]);
  std::size_t missingCount = 0;
  for (;;) {
    if (path.empty()) Raise<Exception>(InvalidDirectoryMessage);
    if (path.back() == '\\') path.remove_suffix(1);
    if (path.size() < ShortestCreatablePath || IsDirectory(path)) break;
    missing[missingCount++] = path.size();
    path = path.substr(0, DirectoryPartLength(path));
  }
  while (missingCount > 0) {
    if (!MakeDirectory(run, std::string_view(path.data(), missing[--missingCount]))) {
      Raise<Exception>(InvalidDirectoryMessage);
    }
  }
}

bool IsDirectory(std::string_view path) {
  const std::uint32_t attributes = platform::GetAttributes(path);
  return attributes != platform::InvalidFileAttributes && (attributes & platform::AttributeDirectory) != 0;
}

bool MakeDirectory(ExtractionRun& run, std::string_view path) {
  if (!platform::NewDirectory(path)) return false;
  RecordCreatedFolder(run, path);
  return true;
}

bool PrepareTarget(ExtractionRun& run, std::string_view path, bool overWrite) {
  if (!platform::FileExists(path)) return true;
  OverwriteAnswer answer = overWrite ? OverwriteAnswer::Yes : run.OverwriteForAll;
  if (answer == OverwriteAnswer::Ask) answer = AskOverwrite(path);
  if (answer == OverwriteAnswer::YesToAll || answer == OverwriteAnswer::NoToAll) run.OverwriteForAll = answer;
  if (answer == OverwriteAnswer::Cancel) run.Progress.Aborted = true;
  // Anything but No and Cancel counts as Yes: a question that could not be asked too.
  if (answer == OverwriteAnswer::Cancel || answer == OverwriteAnswer::No || answer == OverwriteAnswer::NoToAll) return false;
  RemoveFileEvenReadOnly(path);
  return true;
}

OverwriteAnswer AskOverwrite(std::string_view path) {
  // The question's caption is the platform's: in the Windows dialog's template, under its
  // text id on the POSIX terminal.
  return static_cast<OverwriteAnswer>(TellUser(FormatRuntimeText(RuntimeTextId::OverwriteQuestion, platform::UserVisiblePath(path)),
                                               {}, platform::MbOverwriteQuestion));
}

void WriteEntryFile(ExtractionRun& run, std::string_view path, const CatalogEntry& entry, std::uint32_t packedDate,
                    const ExtractionOptions& options, EntryCrcCheck crcCheck) {
  const bool directoryEntry = IsDirectoryEntry(path);
  if (!directoryEntry && !PrepareTarget(run, path, options.OverWrite)) return;

  OutputFile output(run, directoryEntry ? InvalidFileHandle : platform::CreateForWriting(path));
  if (!directoryEntry && run.OutputHandle == InvalidFileHandle) Raise<Exception>(Text("Cannot create the file ") + platform::UserVisiblePath(path));
  if (!directoryEntry) RecordCreatedFile(run, path);

  const EntryResult result = DecodeEntryStream(entry, EntryWriting{run, path, directoryEntry, false}, crcCheck);
  output.Close();

  if (result.outcome != EntryOutcome::Complete) {
    // Nothing that looks complete stays behind: the file is this run's own (created anew
    // above), whether a cancel cut it short or its data is damaged.
    if (!directoryEntry) platform::RemoveFile(path);
    if (run.Progress.Aborted) return;  // cancelled: no date, no attributes, nothing raised
    RaiseEntryFailure(path, result.outcome);
  }
  // A directory takes its attributes too (its date step fails by itself: a directory cannot
  // be opened as a file). Without UseDirs a directory entry names the destination itself,
  // which keeps its own.
  if (!directoryEntry || options.UseDirs) ApplyDateAndAttributes(path, entry, packedDate, options);
}

}  // namespace lzsfx
