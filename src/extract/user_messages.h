// Every message of the stub reaches the user here: as a message box, or in an unattended
// run (the installer's /S, --quiet on Linux) as a line of the run's log, without waiting
// for anyone. An unattended run asks nothing: a question takes the answer of its first
// button (the overwrite question its Yes). The mode is a process setting, made once by
// the program entry from the command line.
#pragma once

#include <string_view>

#include "common/runtime_text.h"
#include "common/text.h"

namespace lzsfx {

// From now on messages go to the log at logPath (the standard error stream when empty).
void SetUnattended(std::string_view logPath);
bool IsUnattended();

// Shows a message box (no owner window, the platform's styles and results); unattended,
// writes "caption: text" and detail, when there is one, to the log instead. A question
// (Yes, No and Cancel) is not logged: it gets its Yes answer.
int TellUser(std::string_view text, std::string_view caption, unsigned style, std::string_view detail = {});

// Tells the user of an error: the text message with its "%s" replaced by argument, caption
// ErrorCaption, an exclamation mark and an OK button.
void TellUserError(RuntimeTextId message, std::string_view argument);

}  // namespace lzsfx
