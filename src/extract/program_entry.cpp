#include "extract/program_entry.h"

#include <memory>

#include "common/text.h"
#include "progress/extraction_state.h"
#include "common/failure.h"
#include "common/runtime_text.h"
#include "extract/extracted_files.h"
#include "extract/extraction_driver.h"
#include "extract/failure_report.h"
#include "extract/launch_command.h"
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
  platform::ShowMessageBox(FormatRuntimeText(RuntimeTextId::LaunchError, command), RuntimeText(RuntimeTextId::ErrorCaption),
                           platform::MbOk | platform::MbIconExclamation);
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
    State.ProgressWindow = nullptr;
    dialog_.reset();
  }

 private:
  std::unique_ptr<ProgressDialog> dialog_;
};

}  // namespace

int RunProgram() {
  // A failure ends in its report while the window is still on the screen behind it; the
  // window goes when the process ends.
  SetFailureHandler(ShowFailureReport);
  ProgressWindow window;
  ProgressDialog* dialog = window.Open();
  const Text destination = TempDir();
  RunEnd end = RunEnd::Completed;
  const Text command = RunExtraction(dialog, destination, &end);
  window.Close();
  // A bad catalog has been reported in its message box; a script sees it in the exit code.
  if (end == RunEnd::ArchiveFailed) return ExitFailure;
  // A cancelled run says so: a caller must not take it for a finished installation.
  if (end == RunEnd::Cancelled) return ExitCancelled;
  const RunOptions run = LastRunOptions();
  const int exitCode = command.empty() ? ExitNormal : Launch(ExpandPlaceholders(command), run);
  if (run.Cleanup) RemoveExtractedFiles(destination);
  return exitCode;
}

}  // namespace lzsfx
