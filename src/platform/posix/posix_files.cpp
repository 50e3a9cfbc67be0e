// The file operations of the seam over POSIX, with the results the Win32 calls give:
// a directory cannot be opened as a file, and a read-only file (no owner write
// permission, the POSIX form of the read-only attribute) can be neither opened for
// writing nor deleted, whatever the caller's own rights (root included). The Win32
// share modes have no POSIX counterpart and are not emulated.
//
// A symbolic link at a path is never followed by what writes or changes a file: it counts
// as an existing file (unless it leads to a directory), is deleted itself, and is neither
// opened for writing, re-dated nor given attributes, so a planted link cannot make the
// extraction write or change anything outside its destination. Below the write root
// (posix_write_root.h) no link on the way is followed either: each of those operations
// walks there from the root's descriptor. A new file is always created exclusively, so
// nothing is ever written into a file that someone else made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "common/stored_date.h"
#include "platform/files.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/posix_write_root.h"

namespace lzsfx::platform {
namespace {

using detail::Placement;
using detail::ToPosixPath;

constexpr mode_t NewFileMode = 0666;       // narrowed by the umask
constexpr mode_t NewDirectoryMode = 0777;  // narrowed by the umask
constexpr mode_t AllWritePermissions = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnly(const struct stat& status) { return (status.st_mode & S_IWUSR) == 0; }

// The permissions that a file's Windows attributes give it.
mode_t PermissionsFor(mode_t permissions, std::uint32_t attributes) {
  return (attributes & AttributeReadOnly) ? permissions & ~AllWritePermissions : permissions | S_IWUSR;
}

// The offset from UTC, in seconds, that the local time zone has at an instant.
std::optional<long> LocalOffsetAt(time_t instant) {
  struct tm fields;
  if (localtime_r(&instant, &fields) == nullptr) return std::nullopt;
  return fields.tm_gmtoff;
}

// The instant that a local date and time names, by the time zone the C library reads (TZ,
// else /etc/localtime). Each C library's mktime settles the hour that a change to summer
// time skips and the hour that the change back repeats in a way of its own (glibc's even
// depends on its previous call); here both are fixed. A skipped time is read with the
// offset before the change, so 02:30 on the night Berlin moves from 02:00 to 03:00 is
// 03:30 summer time, and a repeated one is the later of its two instants (winter time).
// Empty when the zone cannot be read.
std::optional<time_t> InstantOfLocalTime(const DateTime& local) {
  constexpr time_t SecondsPerDay = 86400;
  tzset();
  struct tm fields = ToLocalTm(local);
  const time_t asUtc = timegm(&fields);
  // An offset lies within a day of UTC, so the offsets a day before and a day after are
  // those on either side of the change, if any, that the instant is near.
  const std::optional<long> before = LocalOffsetAt(asUtc - SecondsPerDay);
  const std::optional<long> after = LocalOffsetAt(asUtc + SecondsPerDay);
  if (!before || !after) return std::nullopt;
  std::optional<time_t> latest;
  for (const long offset : {*before, *after}) {
    const time_t instant = asUtc - offset;
    if (LocalOffsetAt(instant) == offset && (!latest || instant > *latest)) latest = instant;
  }
  return latest ? *latest : asUtc - *before;
}

// Where an operation that changes something acts: below the write root, the walked folder
// and the last component; elsewhere the path as it stands.
class WritePlace {
 public:
  explicit WritePlace(std::string_view windowsPath) : path_(ToPosixPath(windowsPath)) {
    placement_ = detail::ExtractionRoot().Find(path_, below_);
  }
  bool Refused() const { return placement_ == Placement::Refused; }
  int Folder() const { return placement_ == Placement::Found ? below_.Folder() : AT_FDCWD; }
  const char* Name() const { return placement_ == Placement::Found ? below_.Name() : path_.c_str(); }
  // The link itself when there is one.
  bool Status(struct stat& status) const {
    return !Refused() && fstatat(Folder(), Name(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  }
  bool IsLinkToDirectory() const {
    struct stat target;
    return fstatat(Folder(), Name(), &target, 0) == 0 && S_ISDIR(target.st_mode);
  }
  int OpenNoFollow(int flags) const {
    int descriptor;
    do {
      descriptor = openat(Folder(), Name(), flags | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
  }

 private:
  std::string path_;
  detail::PlaceBelowRoot below_;
  Placement placement_;
};

// Refuses what the Win32 open refuses before the file is touched: a directory, and a
// read-only file for writing.
FileHandle OpenToRead(std::string_view path) {
  const std::string posixPath = ToPosixPath(path);
  struct stat status;
  if (stat(posixPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return InvalidFileHandle;
  int descriptor;
  do {
    descriptor = open(posixPath.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor < 0 ? InvalidFileHandle : descriptor;
}

FileHandle OpenToWrite(std::string_view path, int flags) {
  const WritePlace place(path);
  struct stat status;
  if (place.Refused()) return InvalidFileHandle;
  if (place.Status(status) && (S_ISDIR(status.st_mode) || IsReadOnly(status))) return InvalidFileHandle;
  const int descriptor = place.OpenNoFollow(flags);
  return descriptor < 0 ? InvalidFileHandle : descriptor;
}

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// ReadFile and WriteFile move everything they can in one call; read() and write() may
// stop short, so both loop until done, at the end of the file, or at an error.
template <class Transfer, class Byte>
bool TransferAll(Transfer transfer, Byte* bytes, std::uint32_t count, std::uint32_t& transferred) {
  transferred = 0;
  while (transferred < count) {
    const ssize_t moved = transfer(bytes + transferred, count - transferred);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return false;
    if (moved == 0) break;
    transferred += static_cast<std::uint32_t>(moved);
  }
  return true;
}

// A run reads its catalog a tag and a field at a time, and then for each entry a word of
// the integrity record and the entry's data: one file at a time is read through two
// read-ahead windows, its position kept here and each read made at it (pread), so that a
// small read or a seek costs no call to the system. A window is filled where a read misses
// both, in place of the one used less recently; a read of a whole window or more goes to the
// file directly. The file gets its position back when another file is read or this one is
// written, and is forgotten when it is closed.
class ReadAhead {
 public:
  bool Holds(int descriptor) const { return descriptor >= 0 && descriptor == descriptor_; }
  // Takes the file on at its position; false for one without positions (a pipe).
  bool Adopt(int descriptor) {
    Release();
    position_ = lseek(descriptor, 0, SEEK_CUR);
    if (position_ < 0) return false;
    descriptor_ = descriptor;
    return true;
  }
  void Release() {
    if (descriptor_ >= 0) lseek(descriptor_, position_, SEEK_SET);
    Forget();
  }
  void Forget() {
    descriptor_ = -1;
    for (Window& window : windows_) window.length = 0;
  }
  std::int64_t Position() const { return position_; }
  void MoveTo(std::int64_t position) { position_ = position; }

  bool Read(char* bytes, std::uint32_t count, std::uint32_t& transferred) {
    transferred = 0;
    while (transferred < count) {
      const std::uint32_t wanted = count - transferred;
      if (Window* window = WindowAtPosition()) {
        const auto offset = static_cast<std::uint32_t>(position_ - window->start);
        const std::uint32_t part = std::min(wanted, window->length - offset);
        std::memcpy(bytes + transferred, window->bytes + offset, part);
        transferred += part;
        position_ += part;
        continue;
      }
      Window& refilled = windows_[1 - lastUsed_];
      const bool direct = wanted >= WindowSize;
      const ssize_t moved =
          pread(descriptor_, direct ? bytes + transferred : refilled.bytes, direct ? wanted : WindowSize, position_);
      if (moved < 0 && errno == EINTR) continue;
      if (moved < 0) return false;
      if (moved == 0) break;
      if (direct) {
        transferred += static_cast<std::uint32_t>(moved);
        position_ += moved;
      } else {
        refilled.start = position_;
        refilled.length = static_cast<std::uint32_t>(moved);
      }
    }
    return true;
  }

 private:
  static constexpr std::uint32_t WindowSize = 8192;
  struct Window {
    std::int64_t start = 0;  // the file position of bytes[0]
    std::uint32_t length = 0;
    char bytes[WindowSize];
  };

  Window* WindowAtPosition() {
    for (int index = 0; index < 2; ++index) {
      Window& window = windows_[index];
      if (position_ >= window.start && position_ < window.start + window.length) {
        lastUsed_ = index;
        return &window;
      }
    }
    return nullptr;
  }

  int descriptor_ = -1;
  std::int64_t position_ = 0;
  Window windows_[2];
  int lastUsed_ = 0;
};

ReadAhead Reading;

}  // namespace

FileHandle OpenForReading(std::string_view path) { return OpenToRead(path); }

// Exclusive: whatever is at path, a directory or a link too, makes the create fail.
FileHandle CreateForWriting(std::string_view path) {
  const WritePlace place(path);
  if (place.Refused()) return InvalidFileHandle;
  const int descriptor = place.OpenNoFollow(O_RDWR | O_CREAT | O_EXCL);
  return descriptor < 0 ? InvalidFileHandle : descriptor;
}

FileHandle OpenForWriting(std::string_view path) { return OpenToWrite(path, O_WRONLY); }

FileHandle OpenLog(std::string_view path) {
  if (path.empty()) return STDERR_FILENO;
  return open(detail::ToPosixPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

bool WriteLogLine(FileHandle log, std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (const std::string_view piece : pieces) line += detail::AnsiToUtf8(piece);
  line += '\n';
  std::uint32_t written = 0;
  return Write(log, line.data(), static_cast<std::uint32_t>(line.size()), written);
}

void Close(FileHandle file) {
  if (file == InvalidFileHandle) return;
  if (Reading.Holds(Descriptor(file))) Reading.Forget();
  close(Descriptor(file));
}

bool Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& transferred) {
  const int descriptor = Descriptor(file);
  if (Reading.Holds(descriptor) || Reading.Adopt(descriptor)) {
    return Reading.Read(static_cast<char*>(buffer), count, transferred);
  }
  return TransferAll([descriptor](char* at, std::uint32_t n) { return read(descriptor, at, n); },
                     static_cast<char*>(buffer), count, transferred);
}

bool Write(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& transferred) {
  const int descriptor = Descriptor(file);
  if (Reading.Holds(descriptor)) Reading.Release();
  return TransferAll([descriptor](const char* at, std::uint32_t n) { return write(descriptor, at, n); },
                     static_cast<const char*>(buffer), count, transferred);
}

bool Seek(FileHandle file, std::int32_t position) {
  if (position < 0) return false;
  if (!Reading.Holds(Descriptor(file))) return lseek(Descriptor(file), position, SEEK_SET) >= 0;
  Reading.MoveTo(position);
  return true;
}

std::int64_t Tell(FileHandle file) {
  return Reading.Holds(Descriptor(file)) ? Reading.Position() : lseek(Descriptor(file), 0, SEEK_CUR);
}

std::int64_t FileSize(FileHandle file) {
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) return -1;
  return status.st_size;
}

// Below the write root what the walk from its descriptor finds, as every change there acts
// on that: a folder renamed on the way meanwhile cannot make the run take another's for its own.
std::uint32_t GetAttributes(std::string_view path) {
  const WritePlace place(path);
  const int root = detail::ExtractionRoot().FolderNamed(ToPosixPath(path));
  struct stat status;
  if (root >= 0 ? fstat(root, &status) != 0
                : place.Refused() || fstatat(place.Folder(), place.Name(), &status, 0) != 0) {
    return InvalidFileAttributes;
  }
  if (S_ISDIR(status.st_mode)) return AttributeDirectory;
  return AttributeArchive | (IsReadOnly(status) ? AttributeReadOnly : 0);
}

// Only the read-only bit has a POSIX form. A directory keeps its permissions: on
// Windows its read-only bit does not stop files being made in it, on POSIX it would.
// A link keeps its target's permissions. The permissions are set on the file as opened
// (not through a link), and only on a regular file.
bool SetAttributes(std::string_view path, std::uint32_t attributes) {
  const WritePlace place(path);
  struct stat status;
  if (!place.Status(status)) return false;
  if (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode)) return true;
  if (S_ISREG(status.st_mode) && PermissionsFor(status.st_mode & 07777, attributes) == (status.st_mode & 07777)) {
    return true;  // nothing to change
  }
  const int descriptor = place.OpenNoFollow(O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return false;
  bool ok = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (ok) {
    const mode_t permissions = status.st_mode & 07777;
    const mode_t wanted = PermissionsFor(permissions, attributes);
    ok = wanted == permissions || fchmod(descriptor, wanted) == 0;
  }
  close(descriptor);
  return ok;
}

bool NewDirectory(std::string_view path) {
  const WritePlace place(path);
  return !place.Refused() && mkdirat(place.Folder(), place.Name(), NewDirectoryMode) == 0;
}

// A link in the folder's place is no folder: unlinkat with AT_REMOVEDIR leaves it.
bool RemoveEmptyDirectory(std::string_view path) {
  const WritePlace place(path);
  if (place.Refused() || unlinkat(place.Folder(), place.Name(), AT_REMOVEDIR) != 0) return false;
  detail::ExtractionRoot().ForgetHeldFolders();  // it may have been one of them
  return true;
}

// A link is deleted itself, whatever it leads to (links carry no permissions of their own).
bool RemoveFile(std::string_view path) {
  const WritePlace place(path);
  struct stat status;
  if (!place.Status(status) || S_ISDIR(status.st_mode)) return false;
  if (S_ISREG(status.st_mode) && IsReadOnly(status)) return false;
  return unlinkat(place.Folder(), place.Name(), 0) == 0;
}

// A link counts as the file it is, also when it leads nowhere, as the search finds the
// link's own entry; only a link to a directory counts as the directory.
bool FileExists(std::string_view path) {
  const WritePlace place(path);
  struct stat status;
  if (!place.Status(status) || S_ISDIR(status.st_mode)) return false;
  return !S_ISLNK(status.st_mode) || !place.IsLinkToDirectory();
}

bool SetWriteRoot(std::string_view directory) {
  return detail::ExtractionRoot().Open(directory.empty() ? std::string() : ToPosixPath(directory));
}

bool SetLastWriteDosTime(std::string_view path, std::uint32_t packedDateTime) {
  const std::optional<DateTime> fields = UnpackDosDateTime(packedDateTime);
  if (!fields) return false;
  const std::optional<time_t> lastWrite = InstantOfLocalTime(*fields);
  if (!lastWrite) return false;
  // Only where the Win32 sequence could open the file for writing: a read-only file keeps
  // its time, and a link is no file to date (the link's own time is changed, should one
  // take the file's place after the look).
  const WritePlace place(path);
  struct stat status;
  if (!place.Status(status) || !S_ISREG(status.st_mode) || IsReadOnly(status)) return false;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {*lastWrite, 0}};
  return utimensat(place.Folder(), place.Name(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace lzsfx::platform
