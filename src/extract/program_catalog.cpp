#include "extract/program_catalog.h"

#include <cstdint>

#include "archive/catalog_reader.h"
#include "archive/entry_table.h"
#include "progress/extraction_state.h"
#include "common/number_text.h"
#include "common/runtime_text.h"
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

bool ReadCatalog() {
  // Not guarded: a bad offset text is a failure of the run, not of the catalog.
  const std::int32_t archiveOffset =
      ParseDecimal(platform::LoadStringResource(ArchiveOffsetResource, CatalogTextBufferSize));
  State.ArchivePath = platform::ProgramPath(CatalogTextBufferSize);

  CatalogResult catalog;
  {
    const ScopedFile file(platform::OpenForReading(State.ArchivePath));
    FileCatalogSource source(file.Get());
    std::int32_t lastSize = 0;
    // An entry table that cannot grow makes the catalog bad, as exhausted memory does.
    catalog = ReadCatalogEntries(source, archiveOffset, [&](const CatalogEntry& entry) {
      if (!EntryTableAdd(FormatEntryLine(entry))) source.Fail();
      lastSize = entry.OriginalSize;
    });
    catalog.valid = catalog.valid && IsUsableCatalog(static_cast<std::size_t>(EntryTableCount()), lastSize);
  }
  if (!catalog.valid) {
    ShowInvalidArchiveMessage();
    return false;
  }
  State.ArchiveOffset = archiveOffset;
  State.DataStart = catalog.dataStart;
  return true;
}

void ShowInvalidArchiveMessage() {
  platform::ShowMessageBox(RuntimeText(RuntimeTextId::InvalidArchive), RuntimeText(RuntimeTextId::InvalidArchiveCaption),
                           platform::MbOk | platform::MbIconExclamation);
}

}  // namespace lzsfx
