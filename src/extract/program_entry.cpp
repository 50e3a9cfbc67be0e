#include "extract/program_entry.h"

#include <memory>

#include "common/code_page.h"
#include "common/stub_layout.h"
#include "common/text.h"
#include "common/failure.h"
#include "common/path_text.h"
#include "common/runtime_text.h"
#include "extract/announced_features.h"
#include "extract/extracted_files.h"
#include "extract/extraction_driver.h"
#include "extract/failure_report.h"
#include "extract/launch_command.h"
#include "extract/user_messages.h"
#include "platform/files.h"
#include "window/progress_window.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

constexpr int ExitNormal = 0;
constexpr int ExitFailure = 1;
constexpr int ExitCancelled = 2;

// Starts the command; a command that does not start is reported, not passed over. With
// Wait the program's exit code becomes ours.
int Launch(std::string_view command, const RunOptions& run) {
  std::uint32_t exitCode = ExitNormal;
  const bool started = run.Wait ? platform::LaunchAndWait(command, exitCode) : platform::LaunchCommand(command);
  if (started) return static_cast<int>(exitCode);
  TellUserError(RuntimeTextId::LaunchError, command);
  return ExitFailure;
}

// The progress window of the run; nothing refers to it once it is gone.
class ProgressWindow {
 public:
  explicit ProgressWindow(ExtractionRun& run) : run_(run) {}
  ~ProgressWindow() { Close(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  ProgressDialog* Open() {
    dialog_ = platform::CreateProgressDialog();
    return dialog_.get();
  }
  void Close() {
    run_.Progress.Window = nullptr;
    dialog_.reset();
  }

 private:
  ExtractionRun& run_;
  std::unique_ptr<ProgressDialog> dialog_;
};

// The end of a run, however it ended. The run's own folder (Subfolder's, or one that the
// system's temporary directory made for the run) goes with what the run put in it after a
// cancel or a failure; with Cleanup, what the run put anywhere goes once the program has
// ended. A folder of the run's own that stays (the program's own files are in it, or no
// Cleanup) is named to the user where the system has a place for that (a terminal).
// The command line can keep the files (--keep, and unpacking without starting anything).
void EndRun(ExtractionRun& run, bool completed, bool keepFiles = false) {
  const bool ownFolder = run.Options.Subfolder || platform::TempDirectoryIsRunFolder();
  if (completed ? run.Options.Cleanup && !keepFiles : ownFolder) RemoveExtractedFiles(run);
  platform::RemoveRunTempDirectory();
  const Text folder = run.ExtractionFolder.empty() ? TempDir() : run.ExtractionFolder;
  if (ownFolder && platform::GetAttributes(folder) != platform::InvalidFileAttributes) {
    platform::ShowFilesKeptIn(platform::UserVisiblePath(folder));
  }
}

// The failure report, then the end of the run as after a cancel. A failure while the run
// ends ends the program at once.
void ReportFailureAndEndRun(void* context, FailureClass failureClass, std::string_view message, const void* address) {
  ExtractionRun& run = *static_cast<ExtractionRun*>(context);
  SetFailureHandler(nullptr);
  ShowFailureReport(failureClass, message, address);
  platform::Close(run.OutputHandle);  // an open file could not be removed on Windows
  EndRun(run, false);
}

// The folder named on the command line, made when it is missing. It is as hostile as any
// other: one that others may change under the run is refused, with a message that names
// it; so is an empty name. Empty when refused.
Text DestinationFromCommandLine(std::string_view folder) {
  platform::NewDirectory(folder);  // an empty name names none
  const std::uint32_t attributes = platform::GetAttributes(folder);
  if (attributes == platform::InvalidFileAttributes || (attributes & platform::AttributeDirectory) == 0 ||
      platform::OthersMayChangeFolder(folder)) {
    TellUserError(RuntimeTextId::DestinationRefused, platform::UserVisiblePath(folder));
    return {};
  }
  return WithTrailingBackslash(folder);
}

}  // namespace

void ChooseRunCodePage() {
  if (Announces(FeatureUnicodeNames)) SetAnsiCodePage(Utf8CodePage);
}

int RunProgram(const InstallerRequest& request) {
  ExtractionRun run;
  // A failure ends in its report while the window is still on the screen behind it; the
  // window goes when the process ends.
  SetFailureHandler(ReportFailureAndEndRun, &run);
  ChooseRunCodePage();
  if (request.Help) {
    platform::ShowHelp(RuntimeText(request.HelpText), FileNamePart(platform::ProgramPath(CatalogTextBufferSize)));
    return ExitNormal;
  }
  if (request.Unattended) SetUnattended(request.LogFile);
  // Nothing is unpacked without a temporary directory or the folder asked for (a message has said why).
  const Text destination = request.DestinationGiven ? DestinationFromCommandLine(request.Destination) : TempDir();
  if (destination.empty()) return ExitFailure;
  ProgressWindow window(run);
  ProgressDialog* dialog = request.Unattended ? nullptr : window.Open();
  const RunResult result =
      RunExtraction(run, dialog, destination, request.CheckOnly ? RunMode::CheckOnly : RunMode::Extract);
  window.Close();
  if (result.End != RunEnd::Completed) {
    EndRun(run, false);
    // A bad catalog has been reported in its message box; a script sees it in the exit code.
    // A cancelled run says so: a caller must not take it for a finished installation.
    return result.End == RunEnd::Cancelled ? ExitCancelled : ExitFailure;
  }
  if (result.LaunchCommand.empty() || request.NoExec) {
    EndRun(run, true, request.NoExec);
    return ExitNormal;
  }
  Text expanded = ExpandPlaceholders(result.LaunchCommand, run.ExtractionFolder);
  // After the expansion: what the user typed reaches the program as typed, placeholders too.
  if (!request.ProgramArguments.empty()) {
    expanded += ' ';
    expanded += request.ProgramArguments;
  }
  const int exitCode = Launch(expanded, run.Options);
  EndRun(run, true, request.Keep);
  return exitCode;
}

}  // namespace lzsfx
