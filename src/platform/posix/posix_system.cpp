// Module, directories and locale of the POSIX layer.
//
// The Windows and system directories have no Linux counterpart; the layer reports
//   WindowsDirectory() = "\etc"      where the system's own settings live, as win.ini
//                                    and system.ini lived in the Windows directory;
//   SystemDirectory()  = "\usr\lib"  where the shared libraries live, as the DLLs live
//                                    in the system directory.
// Both without a trailing '\', as the Win32 getters report a directory that is no root.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/code_page.h"
#include "common/number_text.h"
#include "common/runtime_text.h"
#include "platform/posix/posix_overrides.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_temporary_folder.h"
#include "platform/system.h"

namespace lzsfx::platform {
namespace {

using detail::FitDirectoryBuffer;
using detail::ToWindowsPath;

constexpr const char* CodePageVariable = "LZSFX_CODEPAGE";
constexpr std::size_t LinkBufferSize = 4096;  // bytes, PATH_MAX

int CodePageFromEnvironment() {
  const char* text = std::getenv(CodePageVariable);
  if (text == nullptr || *text == '\0') return DefaultAnsiCodePage;
  const std::optional<std::int32_t> value = ParseInteger(text);
  return value && IsSupportedCodePage(*value) ? *value : DefaultAnsiCodePage;
}

// The first character of the user's numeric locale's radix, '.' when it cannot be read
// or has no single-byte form in the ANSI code page.
char DecimalSeparatorFromLocale() {
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) return '.';
  const std::string radix = detail::Utf8ToAnsi(nl_langinfo_l(RADIXCHAR, numeric));
  freelocale(numeric);
  return radix.size() == 1 && radix[0] != '?' ? radix[0] : '.';
}

std::string RunningProgramPath() {
  char link[LinkBufferSize];
  const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return {};
  // Without an exact form the catalog cannot be read, and says so.
  return ToWindowsPath(std::string_view(link, static_cast<std::size_t>(length))).value_or("");
}

const std::string* ReplacedTempDirectory() {
  return ActiveOverrides != nullptr ? ActiveOverrides->TempDirectory() : nullptr;
}

}  // namespace

SystemOverrides* ActiveOverrides = nullptr;

void InitializeLocale() {
  SetAnsiCodePage(CodePageFromEnvironment());  // first: the separator is converted to it
  SetDecimalSeparator(DecimalSeparatorFromLocale());
}

Text ProgramPath(std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  const std::string* replaced = ActiveOverrides != nullptr ? ActiveOverrides->ProgramPath() : nullptr;
  std::string path = replaced != nullptr ? *replaced : RunningProgramPath();
  // A cut path could name another installer: a path that does not fit gives nothing.
  if (path.size() > bufferSize - 1) return {};
  return Text(path);
}

// The folder of posix_temporary_folder.h, held from the first call on.
Text TempDirectory() {
  if (const std::string* replaced = ReplacedTempDirectory()) return Text(FitDirectoryBuffer(*replaced));
  const detail::TemporaryFolder* folder = detail::ChooseTemporaryFolder();
  return folder != nullptr ? Text(FitDirectoryBuffer(folder->windowsPath)) : Text();
}

bool TempDirectoryIsRunFolder() {
  const detail::TemporaryFolder* folder = detail::ChosenTemporaryFolder();
  return ReplacedTempDirectory() == nullptr && folder != nullptr && folder->parent >= 0;
}

void RemoveRunTempDirectory() {
  if (TempDirectoryIsRunFolder()) detail::RemoveTemporaryFolderIfEmpty();
}

void ShowFilesKeptIn(std::string_view folder) {
  const std::string line = detail::AnsiToUtf8(FormatRuntimeText(RuntimeTextId::FilesKeptIn, folder)) + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// Every supported code page is single-byte or UTF-8, where a byte 0x5C is a '\' and
// nothing else, so the separators are swapped in place.
Text UserVisiblePath(std::string_view path) {
  Text native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

Text WindowsDirectory() { return "\\etc"; }

Text SystemDirectory() { return "\\usr\\lib"; }

std::uint32_t RunSeed() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(getpid()) * 2654435761u ^ static_cast<std::uint32_t>(now.tv_nsec);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::string_view ProgramCommandLine() { return {}; }

Text CoreTextFromArgument(std::string_view argument) { return Text(detail::Utf8ToAnsi(argument)); }

Text CorePathFromArgument(std::string_view argument) {
  std::string path(argument);
  if (!path.starts_with("/")) {
    char* current = getcwd(nullptr, 0);
    if (current == nullptr) return {};
    path = std::string(current) + "/" + path;
    std::free(current);
  }
  return Text(ToWindowsPath(path).value_or(""));
}

void ShowHelp(std::string_view text, std::string_view) { WriteStandardOutput(Text(text) + "\n"); }

bool WriteStandardOutput(std::string_view text) {
  const std::string utf8 = detail::AnsiToUtf8(text);
  std::size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t written = write(STDOUT_FILENO, utf8.data() + done, utf8.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool OthersMayChangeFolder(std::string_view folder) {
  struct stat status {};
  if (lstat(detail::ToPosixPath(folder).c_str(), &status) != 0) return false;
  const bool ownedByUs = status.st_uid == geteuid() || status.st_uid == 0;
  const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
  return !S_ISDIR(status.st_mode) || !ownedByUs || othersWrite;
}

}  // namespace lzsfx::platform
