// The program entry of the stub: the whole run sequence (progress window, extraction into
// the temporary directory, launch) and the top-level failure report. The platform's own
// entry point (WinMain, or main on POSIX) calls it once and ends with its result.
#pragma once

#include "extract/installer_command_line.h"

namespace lzsfx {

// With a name table the run's paths and texts are UTF-8 from the start (the command line,
// the temporary folder, the program's own path, the names, the messages); the platform
// converts them at its boundary. Before the command line is read; RunProgram makes sure.
void ChooseRunCodePage();

// Runs the program for the request; gives the exit code: 0 after a normal end, 1 after
// the failure report (and for a damaged installer), 2 after a cancel.
int RunProgram(const InstallerRequest& request);


}  // namespace lzsfx
