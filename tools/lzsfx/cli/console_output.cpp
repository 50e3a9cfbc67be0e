#include "cli/console_output.h"

#include <algorithm>
#include <cstdarg>
#include <optional>
#include <string>

#include "common/utf16_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace lzsfx::tool {
namespace {

#ifdef _WIN32
// Writes utf8 to the console behind stream when there is one; false when there is none,
// or the text is not UTF-8 (then the bytes go as they are).
bool WriteToConsole(std::FILE* stream, std::string_view utf8) {
  const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  const std::optional<std::u16string> wide = TryUtf16FromUtf8(utf8);
  if (!wide) return false;
  std::fflush(stream);  // what went through the run-time before stays before
  const auto* at = reinterpret_cast<const wchar_t*>(wide->data());
  for (std::size_t left = wide->size(); left > 0;) {
    DWORD written = 0;
    const auto part = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
    if (!WriteConsoleW(console, at, part, &written, nullptr) || written == 0) break;
    at += written;
    left -= written;
  }
  return true;
}
#else
bool WriteToConsole(std::FILE*, std::string_view) { return false; }
#endif

}  // namespace

void Print(std::FILE* stream, std::string_view utf8) {
  if (!WriteToConsole(stream, utf8)) std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

int PrintF(std::FILE* stream, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  Print(stream, text);
  return static_cast<int>(text.size());
}

}  // namespace lzsfx::tool
