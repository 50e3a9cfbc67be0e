// destination_folder.h over POSIX: the walk of the stub's write root (posix_write_root.h)
// from the folder's descriptor, and the *at calls on the last component.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/destination_folder.h"
#include "platform/files.h"
#include "platform/posix/posix_write_root.h"

namespace lzsfx::platform {
namespace {

constexpr mode_t NewFileMode = 0666;    // narrowed by the umask
constexpr mode_t NewFolderMode = 0777;  // narrowed by the umask
constexpr mode_t AllWritePermissions = S_IWUSR | S_IWGRP | S_IWOTH;

std::error_code Errno(int number) { return {number, std::generic_category()}; }
std::error_code LinkOnTheWay() { return std::make_error_code(std::errc::too_many_symbolic_link_levels); }

// A link met where a folder is entered, or opened with O_NOFOLLOW, fails with ELOOP
// (or ENOTDIR where the folder is expected): reported as the one link error.
std::error_code WalkError(int number) { return number == ELOOP ? LinkOnTheWay() : Errno(number); }

}  // namespace

struct DestinationFolder::Root {
  detail::WriteRoot folder;
  std::error_code openError;

  // The folder and last component of relative; an error when the walk there is refused.
  std::error_code Find(std::string_view relative, detail::PlaceBelowRoot& place) const {
    if (openError) return openError;
    if (!IsPlainRelativePath(relative)) return std::make_error_code(std::errc::invalid_argument);
    errno = 0;
    const std::string path = folder.Path() + "/" + std::string(relative);
    if (folder.Find(path, place) == detail::Placement::Found) return {};
    return errno != 0 ? WalkError(errno) : std::make_error_code(std::errc::invalid_argument);
  }
};

NewFile::~NewFile() { Close(); }

void NewFile::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

std::error_code NewFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Errno(written < 0 ? errno : EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code NewFile::Finish(std::optional<std::chrono::sys_seconds> lastWrite, std::uint32_t attributes) {
  const int descriptor = static_cast<int>(handle_);
  std::error_code error;
  if (lastWrite) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(lastWrite->time_since_epoch().count()), 0}};
    if (futimens(descriptor, times) != 0) error = Errno(errno);
  }
  struct stat status;
  if (!error && (attributes & AttributeReadOnly)) {
    if (fstat(descriptor, &status) != 0 || fchmod(descriptor, status.st_mode & 07777 & ~AllWritePermissions) != 0) {
      error = Errno(errno);
    }
  }
  if (close(descriptor) != 0 && !error) error = Errno(errno);  // a delayed write error shows here
  handle_ = -1;
  return error;
}

DestinationFolder::DestinationFolder(std::string_view utf8Path) : root_(std::make_unique<Root>()) {
  if (utf8Path.empty() || !root_->folder.Open(std::string(utf8Path))) root_->openError = Errno(errno ? errno : ENOENT);
}

DestinationFolder::~DestinationFolder() = default;

std::error_code DestinationFolder::OpenError() const { return root_->openError; }

std::error_code DestinationFolder::MakeFolder(std::string_view relative) {
  detail::PlaceBelowRoot place;
  if (const std::error_code error = root_->Find(relative, place)) return error;
  if (mkdirat(place.Folder(), place.Name(), NewFolderMode) == 0) return {};
  const int reason = errno;
  struct stat status;
  if (reason != EEXIST || fstatat(place.Folder(), place.Name(), &status, AT_SYMLINK_NOFOLLOW) != 0) return Errno(reason);
  if (S_ISDIR(status.st_mode)) return {};
  return S_ISLNK(status.st_mode) ? LinkOnTheWay() : Errno(ENOTDIR);
}

NameKind DestinationFolder::KindOf(std::string_view relative) const {
  detail::PlaceBelowRoot place;
  struct stat status;
  if (root_->Find(relative, place) || fstatat(place.Folder(), place.Name(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return NameKind::Missing;
  }
  if (S_ISDIR(status.st_mode)) return NameKind::Folder;
  return S_ISREG(status.st_mode) ? NameKind::File : NameKind::Other;
}

// Unlinking needs no permission on the file itself, so a read-only one is removed as it is.
std::error_code DestinationFolder::RemoveName(std::string_view relative) {
  detail::PlaceBelowRoot place;
  if (const std::error_code error = root_->Find(relative, place)) return error;
  if (unlinkat(place.Folder(), place.Name(), 0) != 0) return Errno(errno);
  return {};
}

std::error_code DestinationFolder::CreateNewFile(std::string_view relative, NewFile& file) {
  file.Close();
  detail::PlaceBelowRoot place;
  if (const std::error_code error = root_->Find(relative, place)) return error;
  int descriptor;
  do {
    descriptor = openat(place.Folder(), place.Name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return Errno(errno);
  file.handle_ = descriptor;
  return {};
}

}  // namespace lzsfx::platform
