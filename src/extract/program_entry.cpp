#include "extract/program_entry.h"

#include <memory>

#include "common/code_page.h"
#include "common/stub_layout.h"
#include "common/text.h"
#include "extract/extraction_run.h"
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
  ProgressWindow() = default;
  ~ProgressWindow() { Close(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  ProgressDialog* Open() {
    dialog_ = platform::CreateProgressDialog();
    return dialog_.get();
  }
  void Close() {
    State.Progress.Window = nullptr;
    dialog_.reset();
  }

 private:
  std::unique_ptr<ProgressDialog> dialog_;
};

// The end of a run, however it ended. The run's own folder (Subfolder's, or one that the
// system's temporary directory made for the run) goes with what the run put in it after a
// cancel or a failure; with Cleanup, what the run put anywhere goes once the program has
// ended. A folder of the run's own that stays (the program's own files are in it, or no
// Cleanup) is named to the user where the system has a place for that (a terminal).
// The command line can keep the files (--keep, and unpacking without starting anything).
void EndRun(bool completed, bool keepFiles = false) {
  const RunOptions& run = LastRunOptions();
  const bool ownFolder = run.Subfolder || platform::TempDirectoryIsRunFolder();
  if (completed ? run.Cleanup && !keepFiles : ownFolder) RemoveExtractedFiles();
  platform::RemoveRunTempDirectory();
  const Text folder = ExtractionDir();
  if (ownFolder && platform::GetAttributes(folder) != platform::InvalidFileAttributes) {
    platform::ShowFilesKeptIn(platform::UserVisiblePath(folder));
  }
}

// The failure report, then the end of the run as after a cancel. A failure while the run
// ends ends the program at once.
void ReportFailureAndEndRun(FailureClass failureClass, std::string_view message, const void* address) {
  SetFailureHandler(nullptr);
  ShowFailureReport(failureClass, message, address);
  platform::Close(State.OutputHandle);  // an open file could not be removed on Windows
  EndRun(false);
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
  // A failure ends in its report while the window is still on the screen behind it; the
  // window goes when the process ends.
  SetFailureHandler(ReportFailureAndEndRun);
  ChooseRunCodePage();
  if (request.Help) {
    platform::ShowHelp(RuntimeText(request.HelpText), FileNamePart(platform::ProgramPath(CatalogTextBufferSize)));
    return ExitNormal;
  }
  if (request.Unattended) SetUnattended(request.LogFile);
  // Nothing is unpacked without a temporary directory or the folder asked for (a message has said why).
  const Text destination = request.DestinationGiven ? DestinationFromCommandLine(request.Destination) : TempDir();
  if (destination.empty()) return ExitFailure;
  ProgressWindow window;
  ProgressDialog* dialog = request.Unattended ? nullptr : window.Open();
  RunEnd end = RunEnd::Completed;
  const Text command =
      RunExtraction(dialog, destination, &end, request.CheckOnly ? RunMode::CheckOnly : RunMode::Extract);
  window.Close();
  if (end != RunEnd::Completed) {
    EndRun(false);
    // A bad catalog has been reported in its message box; a script sees it in the exit code.
    // A cancelled run says so: a caller must not take it for a finished installation.
    return end == RunEnd::Cancelled ? ExitCancelled : ExitFailure;
  }
  if (command.empty() || request.NoExec) {
    EndRun(true, request.NoExec);
    return ExitNormal;
  }
  Text expanded = ExpandPlaceholders(command);
  // After the expansion: what the user typed reaches the program as typed, placeholders too.
  if (!request.ProgramArguments.empty()) {
    expanded += ' ';
    expanded += request.ProgramArguments;
  }
  const int exitCode = Launch(expanded, LastRunOptions());
  EndRun(true, request.Keep);
  return exitCode;
}

}  // namespace lzsfx
