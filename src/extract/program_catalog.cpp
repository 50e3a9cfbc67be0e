#include "extract/program_catalog.h"

#include <cstdint>

#include "archive/catalog_reader.h"
#include "archive/entry_table.h"
#include "common/code_page.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/stub_layout.h"
#include "extract/announced_features.h"
#include "extract/failure_report.h"
#include "platform/files.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

// Closes the program file on every path out of ReadCatalog.
class ScopedFile {
 public:
  explicit ScopedFile(FileHandle file) : file_(file) {}
  ~ScopedFile() {
    if (file_ != InvalidFileHandle) platform::Close(file_);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  FileHandle Get() const { return file_; }

 private:
  FileHandle file_;
};

}  // namespace

bool ReadCatalog(ExtractionRun& run) {
  // Not guarded: a bad offset text is a failure of the run, not of the catalog.
  const std::int32_t archiveOffset =
      ParseDecimal(platform::LoadStringResource(ArchiveOffsetResource, CatalogTextBufferSize));
  run.ArchivePath = platform::ProgramPath(CatalogTextBufferSize);
  // hostile input: an announcement this stub cannot read could promise what it cannot check
  if (!AnnouncedFeatures()) {
    ShowDamagedInstallerMessage("the announced features cannot be read");
    return false;
  }

  CatalogResult catalog;
  {
    const ScopedFile file(platform::OpenForReading(run.ArchivePath));
    FileCatalogSource source(file.Get());
    std::int32_t lastSize = 0;
    // With a name table the run writes the table's names; the catalog's classic names
    // are held to the rules of the default code page, whatever the run's own is.
    const int namesCodePage = Announces(FeatureUnicodeNames) ? DefaultAnsiCodePage : AnsiCodePage();
    // An entry table that cannot grow makes the catalog bad, as exhausted memory does.
    catalog = ReadCatalogEntries(source, archiveOffset, [&](const CatalogEntry& entry) {
      if (!run.Entries.Add(FormatEntryLine(entry))) source.Fail();
      lastSize = entry.OriginalSize;
    }, namesCodePage);
    catalog.valid = catalog.valid && IsUsableCatalog(static_cast<std::size_t>(run.Entries.Count()), lastSize);
  }
  if (!catalog.valid) {
    ShowDamagedInstallerMessage("the catalog cannot be read");
    return false;
  }
  run.ArchiveOffset = archiveOffset;
  run.DataStart = catalog.dataStart;
  return true;
}

int ListStoredFiles() {
  ExtractionRun run;
  if (!ReadCatalog(run)) return 1;
  for (std::int32_t index = 0; index + 1 < run.Entries.Count(); ++index) {
    const CatalogEntry entry = ParseEntryLine(run.Entries.Line(index));
    Text size = FormatDecimal(entry.OriginalSize);
    if (size.size() < 12) size.insert(0, 12 - size.size(), ' ');
    platform::WriteStandardOutput(size + "  " + platform::UserVisiblePath(entry.Name) + "\n");
  }
  return 0;
}

}  // namespace lzsfx
