// Entry output: turns one line of the entry table into one file below the destination.
// ExtractEntry converts the line's fields, builds the target path (creating the missing
// directories), settles an existing file (replace it, or ask), creates the file and lets
// the decoder stream the entry into it (reading from ArchiveHandle, reporting progress
// after every block), then applies the stored date and attributes when the options ask
// for them.
//
// Contract with hostile or damaged archives: no path outside the destination is created
// or written (every Name is checked again, whatever the catalog reader accepted); no byte
// beyond an entry's OriginalSize is written; an entry whose data ends early, decodes short,
// does not match its CRC in the integrity record (run.IntegrityRecordAt), cannot be read,
// cannot be written or whose file cannot be created ends the run with a raised Exception
// that names the file, and its file is removed. A cancelled entry (Aborted) ends quietly:
// the file it was writing is removed, and gets no date. Everything runs on one thread, on
// the run it is handed.
#pragma once

#include <cstdint>
#include "common/text.h"
#include <string_view>

#include "archive/catalog_format.h"
#include "extract/extraction_run.h"
#include "lzhuf/entry_decoder.h"  // EntryCrcCheck

namespace lzsfx {

// The four options of a run, read from the configuration entry.
struct ExtractionOptions {
  bool UseDirs = true;     // keep the stored directory part below the destination
  bool OverWrite = true;   // replace existing files without asking
  bool Attributes = true;  // apply the stored attributes
  bool FileDate = true;    // apply the stored date as the last-write time
  bool CheckOnly = false;  // decode and check the entry (its size, the record's CRC), write nothing
};

// Extracts entry `index` of the entry table below `destination`; gives its target path.
// With CheckOnly it writes nothing, reports progress under the stored name and gives an
// empty path; a damaged entry ends the run (ReportDamagedInstaller) either way.
Text ExtractEntry(ExtractionRun& run, std::int32_t index, std::string_view destination, const ExtractionOptions& options);

// The target path of a Name below a directory, without touching the disk: with useDirs the
// Name keeps its directory part (one leading '\' dropped), without it only its file name.
Text TargetPath(std::string_view directory, std::string_view name, bool useDirs);

// TargetPath, after making sure that the target's directory exists.
Text EntryTargetPath(ExtractionRun& run, std::string_view directory, std::string_view name, bool useDirs);

// Makes sure that a directory exists, creating missing parents from the outermost inwards.
// Raises Exception("This is not a valid directory name") for an empty path and for every
// directory that cannot be created. A path shorter than 3 characters (C:\) counts as existing.
// The directories it makes are the run's (RecordCreatedFolder).
void EnsureDirectory(ExtractionRun& run, std::string_view path);

bool IsDirectory(std::string_view path);
bool MakeDirectory(ExtractionRun& run, std::string_view path);

// True when the entry is to be written at path: nothing there, an existing file replaced
// (OverWrite, or the answer Yes). The answer Cancel sets the run's Aborted; an answer for
// all is kept in the run and answers every later question of the run without asking.
bool PrepareTarget(ExtractionRun& run, std::string_view path, bool overWrite);

// The question "<path> exists. Overwrite?", with the answers for all; a box that cannot be
// shown counts as Yes.
OverwriteAnswer AskOverwrite(std::string_view path);

// Writes one entry at an already built target path. A path ending in '\' is a directory
// entry: its stream is read and counted, no file is created, and the directory takes the
// stored attributes (with UseDirs: without it the path is the destination itself).
void WriteEntryFile(ExtractionRun& run, std::string_view path, const CatalogEntry& entry, std::uint32_t packedDate,
                    const ExtractionOptions& options, EntryCrcCheck crcCheck = {});

}  // namespace lzsfx
