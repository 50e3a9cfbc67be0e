// The progress window of the platform: the Win32 dialog or the POSIX terminal display,
// behind the progress/ interface. It sits above the progress library, whose report, path
// compaction and bar geometry it uses (window.cmake).
#pragma once

#include <memory>

#include "progress/progress_dialog.h"

namespace lzsfx::platform {

// Creates and shows the progress window; destroying the object destroys the window. Always
// gives an object: if the window cannot be created, its operations do nothing.
std::unique_ptr<ProgressDialog> CreateProgressDialog();

}  // namespace lzsfx::platform
