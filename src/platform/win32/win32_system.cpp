// Module, directories, locale, resources, profile files, message boxes and the launch over
// the Win32 API. Every text comes through a fixed buffer whose size is part of the
// behaviour; nothing is read past what the call reports it wrote. Texts cross through the
// wide calls, converted at this boundary (win32_text.h); a buffer size counts UTF-16 units.
#include <windows.h>

#include <algorithm>

#include "common/code_page.h"
#include "common/number_text.h"
#include "platform/system.h"
#include "platform/win32/win32_text.h"

namespace lzsfx::platform {
namespace {

constexpr DWORD DirectoryBufferSize = 260;  // UTF-16 units, MAX_PATH
constexpr int LocaleBufferSize = 8;         // bytes; a decimal separator has at most 3 characters
constexpr std::size_t CommandLineRoom = 32768;  // UTF-16 units, the longest command line there is

enum class SystemFolder { Temp, Windows, System };

// A folder's path as the system reports it: the length without the terminating zero, or
// the size it would need when the buffer is too small, or 0 on failure. Neither of the
// last two leaves a usable text, so both give an empty one.
Text SystemFolderText(SystemFolder folder) {
  wchar_t buffer[DirectoryBufferSize];
  const UINT length = folder == SystemFolder::Temp      ? GetTempPathW(DirectoryBufferSize, buffer)
                      : folder == SystemFolder::Windows ? GetWindowsDirectoryW(buffer, DirectoryBufferSize)
                                                        : GetSystemDirectoryW(buffer, DirectoryBufferSize);
  if (length == 0 || length >= DirectoryBufferSize) return {};
  return CoreText(buffer, length);
}

// The buffers of the calls whose size the caller gives: that size, as far as this room
// reaches (the core asks for at most 260 units).
constexpr std::size_t TextCallRoom = 1024;  // UTF-16 units
std::size_t CallBufferSize(std::size_t bufferSize) { return std::min(bufferSize, TextCallRoom); }

// CreateProcessW with the window shown as WinExec would; the caller closes the handles.
bool StartProcess(std::string_view commandLine, PROCESS_INFORMATION& process) {
  WideText mutableLine(commandLine);  // CreateProcessW may write into the command line
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  return mutableLine.text[0] != L'\0' &&
         CreateProcessW(nullptr, mutableLine.text, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
}

}  // namespace

void InitializeLocale() {
  char separator[LocaleBufferSize] = {};
  const int length = GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SDECIMAL, separator, LocaleBufferSize);
  SetDecimalSeparator(length > 0 && separator[0] != '\0' ? separator[0] : '.');
  SetAnsiCodePage(static_cast<int>(GetACP()));
}

Text ProgramPath(std::size_t bufferSize) {
  bufferSize = CallBufferSize(bufferSize);
  if (bufferSize == 0) return {};
  wchar_t buffer[TextCallRoom];
  const DWORD length = GetModuleFileNameW(GetModuleHandleA(nullptr), buffer, static_cast<DWORD>(bufferSize));
  // A truncated result fills the whole buffer: a cut path could name another installer,
  // so a path that does not fit gives nothing.
  if (length == 0 || length >= bufferSize) return {};
  return CoreText(buffer, length);
}

Text TempDirectory() {
  return SystemFolderText(SystemFolder::Temp);
}

bool TempDirectoryIsRunFolder() { return false; }

void RemoveRunTempDirectory() {}

void ShowFilesKeptIn(std::string_view) {}

Text UserVisiblePath(std::string_view path) { return Text(path); }

Text WindowsDirectory() {
  return SystemFolderText(SystemFolder::Windows);
}

Text SystemDirectory() {
  return SystemFolderText(SystemFolder::System);
}

Text LoadStringResource(unsigned id, std::size_t bufferSize) {
  // A buffer size of 0 would make LoadStringW hand out a pointer into the resource instead.
  bufferSize = CallBufferSize(bufferSize);
  if (bufferSize == 0) return {};
  wchar_t buffer[TextCallRoom];
  const int length = LoadStringW(GetModuleHandleA(nullptr), id, buffer, static_cast<int>(bufferSize));
  return CoreText(buffer, std::clamp<std::size_t>(length, 0, bufferSize - 1));
}

Text ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::string_view file,
                              std::size_t bufferSize) {
  bufferSize = CallBufferSize(bufferSize);
  if (bufferSize == 0) return {};
  wchar_t buffer[TextCallRoom];
  const DWORD length = GetPrivateProfileStringW(WideText(section).text, WideText(key).text, WideText(defaultValue).text,
                                                buffer, static_cast<DWORD>(bufferSize), WideText(file).text);
  return CoreText(buffer, std::min<std::size_t>(length, bufferSize - 1));
}

namespace {

// The overwrite question's dialog: the question is its creation parameter, and every
// button (Escape and the close box are Cancel's) ends it with its id, the answer. The
// focus goes to Yes, the first button.
INT_PTR CALLBACK OverwriteQuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return SetDlgItemTextW(dialog, LZSFX_QUESTION_TEXT, reinterpret_cast<const wchar_t*>(lParam));
  if (message == WM_COMMAND) return EndDialog(dialog, wParam);
  return FALSE;
}

}  // namespace

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) {
  const WideText wideText(text);
  // A question dialog that cannot be made gives -1, which no caller takes for an answer.
  if (style == MbOverwriteQuestion) {
    return static_cast<int>(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(LZSFX_QUESTION_DIALOG), nullptr, OverwriteQuestionProc,
                                            reinterpret_cast<LPARAM>(wideText.text)));
  }
  return MessageBoxW(nullptr, wideText.text, WideText(caption).text, style);
}

std::string_view ProgramCommandLine() {
  // Converted once and kept: the request holds views into it. A folder on the line is then
  // named in any script, as the names of a name table are.
  static const Text line = CoreText(GetCommandLineW(), CommandLineRoom);
  return line;
}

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
  PROCESS_INFORMATION process{};
  if (!StartProcess(commandLine, process)) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool LaunchAndWait(std::string_view commandLine, std::uint32_t& exitCode) {
  PROCESS_INFORMATION process{};
  if (!StartProcess(commandLine, process)) return false;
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
