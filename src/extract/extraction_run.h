// The state of one extraction run: the program entry holds one and hands it down by
// reference to the driver, the entry output and the cleanup. Its life across a run is the
// extraction driver's business (RunExtraction); who reads and writes each field is noted
// beside it. Everything runs on one thread, so plain fields suffice.
#pragma once

#include <cstdint>

#include "archive/entry_table.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/system.h"
#include "progress/progress_report.h"

namespace lzsfx {

// The run options of the configuration entry (our own keys; all off in a classic one).
struct RunOptions {
  bool Subfolder = false;
  bool Wait = false;
  bool Cleanup = false;  // only together with Wait
};

// The answers to the overwrite question, by the ids of its buttons (platform/system.h); Ask
// (not an answer) while none holds for all.
enum class OverwriteAnswer : std::uint8_t {
  Ask = 0,
  Cancel = platform::IdCancel,
  Yes = platform::IdYes,
  No = platform::IdNo,
  YesToAll = platform::IdYesToAll,
  NoToAll = platform::IdNoToAll,
};

struct ExtractionRun {
  ProgressReporter Progress;                   // the window, the totals, the cancel
  Text ArchivePath;                            // full path of the running program file
  EntryTable Entries;                          // one line per catalog entry, from ReadCatalog
  StoredFileHandle ArchiveHandle;              // InvalidFileHandle until the archive is open
  StoredFileHandle OutputHandle;               // InvalidFileHandle while no entry is written
  std::int32_t ArchiveOffset = 0;              // file position of the catalog
  std::int32_t DataStart = 0;                  // file position after the catalog's end tag
  std::int64_t IntegrityRecordAt = 0;          // file position of the run's checked integrity record; 0: none
  // What the run put on disk, for Cleanup: created files and folders, each path ended by a
  // NUL, in the order of creation (extract/extracted_files.h).
  Text CreatedFiles;
  Text CreatedFolders;
  Text ExtractionFolder;                       // where the entries went, with its '\'; <ED>
  RunOptions Options;                          // set once the configuration is read
  // YesToAll or NoToAll once the user answered for all; one byte, in the padding after Options.
  OverwriteAnswer OverwriteForAll = OverwriteAnswer::Ask;
};

}  // namespace lzsfx
