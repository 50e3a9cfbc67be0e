// The extraction driver: one run over the archive appended to the program file. It reads
// the catalog, extracts the configuration entry (the catalog's last entry) into the
// destination, takes the launch command and the four options from it, deletes it, and
// extracts every other entry in catalog order until the end or a cancel.
//
// The run (extract/extraction_run.h) lives here: Aborted and FirstProgress are set at the
// start, ArchiveHandle is open from OpenArchive to the end of the run (also when a failure
// passes through), and Aborted is cleared again at a normal end. A bad or empty catalog and an
// archive that cannot be opened end the run with their message box and an empty command;
// failures of the entries (see entry_output.h) leave RunExtraction as raised Exceptions.
#pragma once

#include "common/text.h"

#include "archive/configuration_format.h"
#include "extract/entry_output.h"
#include "extract/extraction_run.h"

namespace lzsfx {

class ProgressDialog;

// What the configuration entry asks for.
struct Configuration {
  Text LaunchCommand;  // empty: nothing is started
  ExtractionOptions Options;
  RunOptions Run;
};

// How a run that returns ended: every entry written; at a bad catalog or an archive that
// could not be opened (after their message box); or cancelled (the cancel button, Ctrl-C
// on Linux, Cancel at the overwrite question). Only a completed run starts anything.
enum class RunEnd { Completed, ArchiveFailed, Cancelled };

// What a run does with the entries: writes them, or (the installer's check switch) decodes
// and checks every one of them, the configuration entry included, and writes nothing.
enum class RunMode { Extract, CheckOnly };

// What a run that returns gives: the launch command, empty when nothing is to be started,
// and how the run ended. The run options are the run's (run.Options): a failure that ends
// the run needs them too.
struct RunResult {
  Text LaunchCommand;
  RunEnd End = RunEnd::Completed;
};

// Runs the extraction below destination (with or without its trailing '\') as run, reporting
// to window (run.Progress.Window, cleared again at the end unless a failure passes through).
//
// An installer that carries an integrity record (archive/integrity_record.h) is checked
// before anything is written: a damaged record, or a catalog that does not match it, ends
// the run with a raised Exception; each entry's CRC is then checked as it is written.
RunResult RunExtraction(ExtractionRun& run, ProgressDialog* window, std::string_view destination,
                        RunMode mode = RunMode::Extract);

// Reads the configuration file at configPath: Executable (appended to the destination),
// Parameters (after one blank, only with an Executable), and the four options, each off
// only for exactly "0". A missing file, section or key reads as the empty text.
Configuration ReadConfiguration(std::string_view configPath, std::string_view destination);

// One value of the configuration section, at most 259 characters; defaultValue when missing.
Text ReadConfigValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::string_view file);

// Opens run.ArchivePath for reading as run.ArchiveHandle; on failure shows "Error opening
// archive file." with a description, and gives false.
bool OpenArchive(ExtractionRun& run);
void CloseArchive(ExtractionRun& run);

}  // namespace lzsfx
