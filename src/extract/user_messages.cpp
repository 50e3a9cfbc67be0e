/*
 * Routes every message through one process-wide switch: after SetUnattended, TellUser writes log
 * lines instead of showing boxes, and TellUserError is built on TellUser.
 */
#include "extract/user_messages.h"

#include "platform/files.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

bool Unattended = false;
StoredFileHandle Log;  // open from SetUnattended to the end of the process

}  // namespace

void SetUnattended(std::string_view logPath) {
  Unattended = true;
  Log = platform::OpenLog(logPath);
}

bool IsUnattended() { return Unattended; }

int TellUser(std::string_view text, std::string_view caption, unsigned style, std::string_view detail) {
  if (!Unattended) return platform::ShowMessageBox(text, caption, style);
  // A Yes/No/Cancel question is checked before logging, so in an unattended run it is answered Yes
  // silently and never reaches the log.
  if ((style & platform::MbYesNoCancel) == platform::MbYesNoCancel) return platform::IdYes;
  const bool detailed = !detail.empty();
  // Example: caption "Error", text "x" and detail "d" give "Error: x (d)"; without a detail the
  // line is "Error: x".
  platform::WriteLogLine(Log, {caption, ": ", text, detailed ? " (" : "", detail, detailed ? ")" : ""});
  return platform::IdOk;
}

void TellUserError(RuntimeTextId message, std::string_view argument) {
  TellUser(FormatRuntimeText(message, argument), RuntimeText(RuntimeTextId::ErrorCaption),
           platform::MbOk | platform::MbIconExclamation);
}

}  // namespace lzsfx
