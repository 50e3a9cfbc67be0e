// Module, directories, locale, string resources, profile files, message boxes and the
// launch of a command: the rest of the platform seam. Texts are in the core's code page:
// the system's ANSI code page, or UTF-8 once the installer's name table set it so
// (AnsiCodePage() == Utf8CodePage); buffer sizes count characters of the system's calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/stub_layout.h"
#include "common/text.h"

namespace lzsfx::platform {

// The announced features (InstallerFeature bits) that the stub honours: its string 3.
inline constexpr std::uint32_t ReadableFeatures = *ParseFeatureFlags(LZSFX_READABLE_FEATURES);

// Whether the stub writes the UTF-8 names of an installer's name table (archive/name_table.h).
inline constexpr bool WritesNameTable = (ReadableFeatures & FeatureUnicodeNames) != 0;

// Reads the locale settings once: the decimal separator of the system's default locale
// and the ANSI code page, stored with SetDecimalSeparator and SetAnsiCodePage.
void InitializeLocale();

// Full path of the running program file (GetModuleFileNameA for the process's own
// module) when it fits a buffer of bufferSize bytes; empty when it does not, since the
// path cut to the buffer could name another file.
Text ProgramPath(std::size_t bufferSize);

// GetTempPathA, GetWindowsDirectoryA, GetSystemDirectoryA into 260-byte buffers, the text
// as the system reports it (the temporary directory ends with '\'; the other two may not).
// On POSIX the temporary directory is a folder that only the user can change, held open from
// the first call on (posix_temporary_folder.h); empty, after telling the user why, when
// there is none.
Text TempDirectory();
Text WindowsDirectory();
Text SystemDirectory();

// True when TempDirectory made a folder for this run (POSIX, in a shared temporary
// folder); Windows gives the system's own, which is never removed.
bool TempDirectoryIsRunFolder();

// Removes the folder that TempDirectory made for the run when it is empty, from the folder
// it was made in and only when it is still that folder.
void RemoveRunTempDirectory();

// Tells the user that the run's files stay in folder: a line on the standard error on POSIX,
// where the run's folder has a name no one knows; nothing on Windows.
void ShowFilesKeptIn(std::string_view folder);

// A path of the core's (Windows-style, in the ANSI code page) as the system's users and
// programs write it: unchanged on Windows, with '/' separators on POSIX. For every path
// that a person is shown or a started program is given.
Text UserVisiblePath(std::string_view path);

// LoadStringA from the program's own resources into a buffer of bufferSize bytes: at most
// bufferSize - 1 characters; empty when there is no such string.
Text LoadStringResource(unsigned id, std::size_t bufferSize);

// GetPrivateProfileStringA(section, key, defaultValue, buffer, bufferSize, file).
Text ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::string_view file,
                              std::size_t bufferSize);

// Message box styles and results, with their Win32 values.
inline constexpr unsigned MbOk = 0x00;
inline constexpr unsigned MbYesNoCancel = 0x03;
inline constexpr unsigned MbIconError = 0x10;
inline constexpr unsigned MbIconQuestion = 0x20;
inline constexpr unsigned MbIconExclamation = 0x30;
inline constexpr unsigned MbTaskModal = 0x2000;
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
// The overwrite question: Yes, Yes to all, No, No to all and Cancel. Its button set (7) is
// one that MessageBox has not: Windows shows the stub's own dialog (common/stub_layout.h),
// whose caption is in its template, so caption is not used there. Its low bits hold
// MbYesNoCancel, so that whoever answers a question unattended takes it for one.
inline constexpr unsigned MbOverwriteQuestion = 0x07 | MbIconQuestion;
inline constexpr int IdYesToAll = LZSFX_QUESTION_YES_TO_ALL;
inline constexpr int IdNoToAll = LZSFX_QUESTION_NO_TO_ALL;

// MessageBoxA with no owner window (the overwrite question: see MbOverwriteQuestion). 0
// when the box could not be shown (the question's dialog on Windows: -1).
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style);

// The program's command line as the system gives it (GetCommandLineW) in the run's code
// page, the program's own name first, for the whole life of the process: read after the
// code page is chosen. Only the Windows stub reads it; the POSIX stub has its argument
// vector.
std::string_view ProgramCommandLine();

// An argument of the POSIX stub's command line (UTF-8) in the core's form: the text in the
// ANSI code page (what it cannot hold replaced); a path also with '\' separators and made
// absolute against the current folder, empty when the code page cannot name it exactly.
Text CoreTextFromArgument(std::string_view argument);
Text CorePathFromArgument(std::string_view argument);

// The installer's help: a message box (OK, information icon) on Windows, the standard
// output on POSIX.
void ShowHelp(std::string_view text, std::string_view caption);

// Writes text to the standard output stream (as UTF-8 on POSIX). False when it cannot.
bool WriteStandardOutput(std::string_view text);

// True when someone other than the user or the system's administrator owns the folder, or
// may add and remove names in it (POSIX: group or others may write, without the sticky
// bit): a destination named on the command line that others could change under the run is
// refused. Windows leaves this to the folder's access rules: false.
bool OthersMayChangeFolder(std::string_view folder);

// Starts the command without waiting for it, its window shown normally (as WinExec(commandLine,
// SW_SHOWNORMAL) does; CreateProcessW, which takes a command line in any script).
// True when it was started.
bool LaunchCommand(std::string_view commandLine);

// Starts the command as LaunchCommand does, waits until the program has ended and gives
// its exit code in exitCode (CreateProcessA, WaitForSingleObject, GetExitCodeProcess).
// False when it could not be started.
bool LaunchAndWait(std::string_view commandLine, std::uint32_t& exitCode);

// A number that differs from run to run (process id and clock mixed), for names that must
// not be guessed easily; uniqueness itself comes from creating them exclusively.
std::uint32_t RunSeed();

// True when the standard error stream is a terminal (a console on Windows): where a
// command-line program may draw a progress line.
bool StandardErrorIsTerminal();

}  // namespace lzsfx::platform
