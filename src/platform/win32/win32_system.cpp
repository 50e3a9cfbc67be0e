// Module, directories, locale, resources, profile files, message boxes and WinExec over
// the Win32 API. Every text comes through a fixed buffer whose size is part of the
// behaviour; nothing is read past what the call reports it wrote.
#include <windows.h>

#include <algorithm>

#include "common/code_page.h"
#include "common/number_text.h"
#include "platform/system.h"

namespace lzsfx::platform {
namespace {

constexpr DWORD DirectoryBufferSize = 260;  // bytes, MAX_PATH
constexpr int LocaleBufferSize = 8;         // bytes; a decimal separator has at most 3 characters
constexpr UINT WinExecFailureLimit = 31;    // WinExec results up to this value are errors

// A directory getter's text: the getter reports the length without the terminating zero,
// or the size it would need when the buffer is too small, or 0 on failure. Neither of the
// last two leaves a usable text, so both give an empty one.
template <class Getter>
Text DirectoryText(Getter getter) {
  char buffer[DirectoryBufferSize];
  const DWORD length = getter(buffer);
  if (length == 0 || length >= DirectoryBufferSize) return {};
  return Text(std::string_view(buffer, length));
}

// The text in a buffer that a call has filled, up to its terminating zero or the
// buffer's end, whichever comes first.
Text TerminatedText(const char* buffer, std::size_t limit) {
  return Text(std::string_view(buffer, static_cast<std::size_t>(std::find(buffer, buffer + limit, '\0') - buffer)));
}

}  // namespace

void InitializeLocale() {
  char separator[LocaleBufferSize] = {};
  const int length = GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SDECIMAL, separator, LocaleBufferSize);
  SetDecimalSeparator(length > 0 && separator[0] != '\0' ? separator[0] : '.');
  SetAnsiCodePage(static_cast<int>(GetACP()));
}

Text ProgramPath(std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  Text buffer(bufferSize, '\0');
  const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer.data(), static_cast<DWORD>(bufferSize));
  // A truncated result fills the whole buffer: a cut path could name another installer,
  // so a path that does not fit gives nothing.
  if (length == 0 || length >= bufferSize) return {};
  return TerminatedText(buffer.data(), length);
}

Text TempDirectory() {
  return DirectoryText([](char* buffer) { return GetTempPathA(DirectoryBufferSize, buffer); });
}

bool TempDirectoryIsRunFolder() { return false; }

void RemoveRunTempDirectory() {}

void ShowFilesKeptIn(std::string_view) {}

Text UserVisiblePath(std::string_view path) { return Text(path); }

Text WindowsDirectory() {
  return DirectoryText([](char* buffer) { return GetWindowsDirectoryA(buffer, DirectoryBufferSize); });
}

Text SystemDirectory() {
  return DirectoryText([](char* buffer) { return GetSystemDirectoryA(buffer, DirectoryBufferSize); });
}

Text LoadStringResource(unsigned id, std::size_t bufferSize) {
  // A buffer size of 0 would make LoadStringA hand out a pointer into the resource instead.
  if (bufferSize == 0) return {};
  Text buffer(bufferSize, '\0');
  const int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer.data(), static_cast<int>(bufferSize));
  return TerminatedText(buffer.data(), std::clamp<std::size_t>(length, 0, bufferSize - 1));
}

Text ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::string_view file,
                              std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  Text buffer(bufferSize, '\0');
  const DWORD length = GetPrivateProfileStringA(Text(section).c_str(), Text(key).c_str(), Text(defaultValue).c_str(),
                                                buffer.data(), static_cast<DWORD>(bufferSize), Text(file).c_str());
  return TerminatedText(buffer.data(), std::min<std::size_t>(length, bufferSize - 1));
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) {
  return MessageBoxA(nullptr, Text(text).c_str(), Text(caption).c_str(), style);
}

std::string_view ProgramCommandLine() { return GetCommandLineA(); }

Text CoreTextFromArgument(std::string_view argument) { return argument; }

Text CorePathFromArgument(std::string_view argument) { return argument; }

void ShowHelp(std::string_view text, std::string_view caption) { ShowMessageBox(text, caption, MB_OK | MB_ICONINFORMATION); }

bool WriteStandardOutput(std::string_view text) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool OthersMayChangeFolder(std::string_view) { return false; }

bool LaunchCommand(std::string_view commandLine) {
  return WinExec(Text(commandLine).c_str(), SW_SHOWNORMAL) > WinExecFailureLimit;
}

bool LaunchAndWait(std::string_view commandLine, std::uint32_t& exitCode) {
  Text mutableLine(commandLine);  // CreateProcessA may write into the command line
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  exitCode = ended ? code : 1;
  return true;
}

std::uint32_t RunSeed() { return GetCurrentProcessId() * 2654435761u ^ GetTickCount(); }

bool StandardErrorIsTerminal() { return GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR; }

}  // namespace lzsfx::platform
