// unnamed_file.h over Linux: open(O_TMPFILE) in the folder, linkat through /proc/self/fd
// (which needs no privilege, unlike AT_EMPTY_PATH) to name it. Elsewhere O_TMPFILE is
// missing and Create reports that it is not supported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/unnamed_file.h"

namespace lzsfx::platform {
namespace {

constexpr mode_t NewFileMode = 0666;  // narrowed by the umask

std::error_code Errno(int number) { return {number, std::generic_category()}; }

}  // namespace

std::unique_ptr<UnnamedFile> UnnamedFile::Create(std::string_view utf8Folder, std::error_code& error) {
#ifdef O_TMPFILE
  const int file = ::open(std::string(utf8Folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
  if (file >= 0) {
    error.clear();
    return std::unique_ptr<UnnamedFile>(new UnnamedFile(file));
  }
  error = Errno(errno);
#else
  error = std::make_error_code(std::errc::not_supported);
#endif
  return nullptr;
}

UnnamedFile::~UnnamedFile() { ::close(static_cast<int>(handle_)); }

std::error_code UnnamedFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Errno(written < 0 ? errno : EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code UnnamedFile::MakeExecutable() {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) return Errno(errno);
  const mode_t readable = status.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  if (::fchmod(static_cast<int>(handle_), (status.st_mode & 07777) | (readable >> 2)) != 0) return Errno(errno);
  return {};
}

std::error_code UnnamedFile::Link(std::string_view utf8Path) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, std::string(utf8Path).c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return Errno(errno);
  }
  return {};
}

}  // namespace lzsfx::platform
