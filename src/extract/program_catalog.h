// The catalog of the running program: the stub's first step of a run. It locates the
// archive inside the program's own file through string resource 1, reads the catalog
// (archive/catalog_reader.h) into the entry table and reports a bad one as a damaged
// installer. The format and its parser live in archive/; this is the run's use of them.
#pragma once

#include "extract/extraction_run.h"

namespace lzsfx {

// The catalog of the running program. Takes ArchiveOffset from string resource 1
// (ParseDecimal: its EConvertError passes out, before any file is opened), sets
// run.ArchivePath to the program's path, and adds one entry line per entry to the entry
// table. An announcement of features (string resource 2) that does not parse makes the
// catalog bad. True when the whole catalog was read and IsUsableCatalog holds; run.ArchiveOffset
// and run.DataStart are then set. False after ShowDamagedInstallerMessage
// (extract/failure_report.h), also when the entry table cannot grow; the lines added before stay in the table for the
// caller to clear. The program file is closed on every path.
bool ReadCatalog(ExtractionRun& run);

// The POSIX stub's --list: the stored files, one line each (size and name), the
// configuration entry aside, on the standard output. 1 for a bad catalog.
int ListStoredFiles();

}  // namespace lzsfx
