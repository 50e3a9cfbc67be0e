#include "extract/user_messages.h"

#include "platform/system.h"

namespace lzsfx {
namespace {

bool Unattended = false;
Text LogPath;

}  // namespace

void SetUnattended(std::string_view logPath) {
  Unattended = true;
  LogPath = logPath;
}

bool IsUnattended() { return Unattended; }

int TellUser(std::string_view text, std::string_view caption, unsigned style, std::string_view detail) {
  if (!Unattended) return platform::ShowMessageBox(text, caption, style);
  if ((style & platform::MbYesNoCancel) == platform::MbYesNoCancel) return platform::IdYes;
  Text line(caption);
  line += ": ";
  line += text;
  if (!detail.empty()) {
    line += " (";
    line += detail;
    line += ')';
  }
  platform::AppendLogLine(LogPath, line);
  return platform::IdOk;
}

}  // namespace lzsfx
