// The shared state of one extraction run, one instance per process. Its life across a run
// is the extraction driver's business (RunExtraction); who reads and writes each field
// is noted beside it. Everything runs on one thread, so plain fields suffice.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace lzsfx {

class ProgressDialog;  // the progress window, progress/progress_dialog.h

// A file handle of the platform: a Win32 HANDLE or a POSIX descriptor.
using FileHandle = std::intptr_t;
inline constexpr FileHandle InvalidFileHandle = -1;

// A FileHandle kept plus one, so that the zero of static storage reads as InvalidFileHandle:
// the process's State then takes no initialised data (a page of the Windows stub).
class StoredFileHandle {
 public:
  constexpr operator FileHandle() const { return stored_ - 1; }
  constexpr StoredFileHandle& operator=(FileHandle handle) {
    stored_ = handle + 1;
    return *this;
  }

 private:
  FileHandle stored_ = 0;
};

struct ExtractionState {
  bool Aborted = false;                        // set by cancel; read by InputHook and the driver
  bool FirstProgress = false;                  // the next report repaints the whole window first
  ProgressDialog* ProgressWindow = nullptr;    // the dialog of the run
  Text ArchivePath;                     // full path of the running program file
  StoredFileHandle ArchiveHandle;               // InvalidFileHandle until the archive is open
  StoredFileHandle OutputHandle;                // InvalidFileHandle while no entry is written
  std::int32_t ArchiveOffset = 0;              // file position of the catalog
  std::int32_t DataStart = 0;                  // file position after the catalog's end tag
  std::int64_t IntegrityRecordAt = 0;          // file position of the run's checked integrity record; 0: none
  Text CurrentFile;                            // target path of the entry being written
  std::int32_t TotalRead = 0;                  // compressed bytes delivered in the whole run
  std::int32_t TotalCompressed = 0;            // sum of all CompressedSize fields
  // What the run put on disk, for Cleanup: created files and folders, each path ended by a
  // NUL, in the order of creation (extract/extracted_files.h).
  Text CreatedFiles;
  Text CreatedFolders;
  Text ExtractionFolder;                       // where the entries went, with its '\'; <ED>
};

extern ExtractionState State;

}  // namespace lzsfx
