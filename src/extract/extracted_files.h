// What one run put on disk, so that Cleanup can take exactly that away again, and the
// run's own folder (Subfolder).
//
// The record lives in the run (extract/extraction_run.h): the entry output records every
// file it creates and every folder it makes; nothing else is ever removed. Removal goes files first (a
// read-only one too), then folders innermost first, each only when empty; a file that
// cannot be removed (still in use) stays, and so do the folders above it, and the rest goes. No removal follows a
// link: a link in a recorded file's place is removed itself, a link in a folder's place
// is no empty folder and stays.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"
#include "extract/extraction_run.h"

namespace lzsfx {

// Forgets what an earlier run recorded (the start of a run).
void ResetExtractedFiles(ExtractionRun& run);
void RecordCreatedFile(ExtractionRun& run, std::string_view path);
void RecordCreatedFolder(ExtractionRun& run, std::string_view path);

// Removes what was recorded, as described above, read-only files too, and forgets it. It
// acts below the write root that the run set on its destination, the same guard as while
// writing (the root is never opened again), and clears the root afterwards.
void RemoveExtractedFiles(ExtractionRun& run);

// Removes a file whether it is read-only or not (its attributes are cleared first).
bool RemoveFileEvenReadOnly(std::string_view path);

// Makes a new folder below parent whose name no one could have prepared: "lzsfx-" and
// eight hexadecimal digits derived from seed. The folder is created exclusively; a name
// that is taken (a folder, a file, a link) is passed over for the next one. Gives the new
// folder's path with its trailing '\' (and records it), or an empty text when none could be made.
Text CreateRunFolder(ExtractionRun& run, std::string_view parent, std::uint32_t seed);

}  // namespace lzsfx
