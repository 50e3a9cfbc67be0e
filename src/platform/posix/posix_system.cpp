// Module, directories and locale of the POSIX layer.
//
// The Windows and system directories have no Linux counterpart; the layer reports
//   WindowsDirectory() = "\etc"      where the system's own settings live, as win.ini
//                                    and system.ini lived in the Windows directory;
//   SystemDirectory()  = "\usr\lib"  where the shared libraries live, as the DLLs live
//                                    in the system directory.
// Both without a trailing '\', as the Win32 getters report a directory that is no root.
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/code_page.h"
#include "common/number_text.h"
#include "platform/posix/posix_hook_state.h"
#include "platform/posix/posix_paths.h"
#include "platform/system.h"

namespace lzsfx::platform {
namespace {

using detail::FitDirectoryBuffer;
using detail::Hooks;
using detail::ToWindowsPath;

constexpr const char* CodePageVariable = "LZSFX_CODEPAGE";
constexpr std::size_t LinkBufferSize = 4096;  // bytes, PATH_MAX
constexpr char DefaultTemporaryDirectory[] = "/tmp";
constexpr char PrivateFolderPattern[] = "/lzsfx-XXXXXX";  // mkdtemp makes it with mode 0700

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

// A folder that is the user's alone: owned by the user, and no one else may add or
// remove names in it.
bool IsPrivateFolder(const std::string& directory) {
  struct stat status;
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A fresh folder of the stub's own in directory (mode 0700); empty when none can be made.
std::string NewPrivateFolderIn(const std::string& directory) {
  std::string pattern = directory + PrivateFolderPattern;
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// TMPDIR when it is set, absolute and the user's alone. A shared folder such as /tmp is no
// destination (anyone could have put the setup program there before): the stub then
// makes a fresh folder of its own in it, once per process, and uses that. A folder that
// cannot be used or that the code page cannot name gives way to one made in /tmp; empty
// (nothing usable) only if that fails too.
std::string TemporaryDirectoryOfSystem() {
  static std::string madeFor, made;  // the TMPDIR a folder was made for, and that folder
  const char* variable = std::getenv("TMPDIR");
  const std::string base = variable != nullptr && variable[0] == '/' ? variable : DefaultTemporaryDirectory;
  if (base == madeFor && !made.empty()) return made;
  for (const std::string& directory : {base, std::string(DefaultTemporaryDirectory)}) {
    const bool own = IsPrivateFolder(directory);
    std::string folder = own ? directory : NewPrivateFolderIn(directory);
    if (folder.empty()) continue;
    if (folder.back() != '/') folder += '/';
    if (auto windowsPath = ToWindowsPath(folder)) {
      if (!own) {
        madeFor = base;
        made = *windowsPath;
      }
      return *windowsPath;
    }
    if (!own) rmdir(folder.c_str());
  }
  return {};
}

}  // namespace

void InitializeLocale() {
  SetAnsiCodePage(CodePageFromEnvironment());  // first: the separator is converted to it
  SetDecimalSeparator(DecimalSeparatorFromLocale());
}

Text ProgramPath(std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  std::string path = Hooks().programPath ? *Hooks().programPath : RunningProgramPath();
  // A cut path could name another installer: a path that does not fit gives nothing.
  if (path.size() > bufferSize - 1) return {};
  return Text(path);
}

Text TempDirectory() {
  return Text(FitDirectoryBuffer(Hooks().tempDirectory ? *Hooks().tempDirectory : TemporaryDirectoryOfSystem()));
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

}  // namespace lzsfx::platform
