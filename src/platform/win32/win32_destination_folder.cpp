// destination_folder.h over the Win32 API, with the stub's rule for its destination
// (win32_files.cpp) and its walk (win32_folder_walk.h): a folder on the way that is a reparse point (a symbolic link, a
// junction, a mount point) is refused, and the last component is opened with
// FILE_FLAG_OPEN_REPARSE_POINT, created with CREATE_NEW, and changed or removed through
// its own handle, so what a planted link leads to is never opened. Wine shows a POSIX link
// to a file as a plain file and opens its target even then; a handle whose final path is
// not the path asked for is therefore taken for a link as well. Paths are converted from
// UTF-8 to the wide API, so every name the builder stores can be written.
#include <windows.h>

#include <string>

#include "platform/destination_folder.h"
#include "platform/files.h"
#include "platform/win32/win32_folder_walk.h"

namespace lzsfx::platform {
namespace {

constexpr std::int64_t UnixEpochInFileTime = 116444736000000000;  // 100 ns units from 1601
constexpr std::int64_t FileTimeUnitsPerSecond = 10000000;

std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }
std::error_code LinkOnTheWay() { return std::make_error_code(std::errc::too_many_symbolic_link_levels); }

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// A path below the folder ('/' between components) as the wide calls take it.
std::wstring WideRelative(std::string_view relative) {
  std::wstring wide = Wide(relative);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

HANDLE ToHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The basic information of an open file, its attributes changed; zero times stay as they are.
bool SetHandleAttributes(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// The path the system resolves an open file to ("\\?\C:\..."); empty when it has none.
std::wstring FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

HANDLE OpenItself(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

struct DestinationFolder::Root {
  std::wstring path;       // with its trailing '\'
  std::wstring finalPath;  // the folder's final path, without a trailing '\'
  std::error_code openError;

  // Whether an open handle is the file at relative itself, not what a link there leads to.
  bool IsOpenedAsNamed(HANDLE file, std::string_view relative) const {
    const std::wstring expected = finalPath + L'\\' + WideRelative(relative);
    const std::wstring opened = FinalPath(file);
    return !opened.empty() && CompareStringOrdinal(opened.c_str(), static_cast<int>(opened.size()), expected.c_str(),
                                                   static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
  }

  // The full path of relative; an error when it is no plain path or a folder on the way
  // is a reparse point or no folder.
  std::error_code Walk(std::string_view relative, std::wstring& full) const {
    if (openError) return openError;
    if (!IsPlainRelativePath(relative)) return std::make_error_code(std::errc::invalid_argument);
    full = path + WideRelative(relative);
    switch (CheckFoldersOnTheWay(full.data(), path.size(), full.size())) {
      case FolderOnTheWay::AllPlain:
        return {};
      case FolderOnTheWay::Missing:
        return LastError();
      case FolderOnTheWay::ReparsePoint:
        return LinkOnTheWay();
      case FolderOnTheWay::NotAFolder:
        return std::make_error_code(std::errc::not_a_directory);
    }
    return {};
  }
};

NewFile::~NewFile() { Close(); }

void NewFile::Close() {
  if (handle_ != -1) CloseHandle(ToHandle(handle_));
  handle_ = -1;
}

std::error_code NewFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(ToHandle(handle_), bytes.data(), chunk, &written, nullptr)) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(written);
  }
  return {};
}

std::error_code NewFile::Finish(std::optional<std::chrono::sys_seconds> lastWrite, std::uint32_t attributes) {
  const HANDLE file = ToHandle(handle_);
  std::error_code error;
  if (lastWrite) {
    const std::int64_t units = lastWrite->time_since_epoch().count() * FileTimeUnitsPerSecond + UnixEpochInFileTime;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(units >> 32);
    if (!SetFileTime(file, nullptr, nullptr, &time)) error = LastError();
  }
  if (!error && (attributes & AttributeReadOnly) && !SetHandleAttributes(file, FILE_ATTRIBUTE_READONLY)) error = LastError();
  if (!CloseHandle(file) && !error) error = LastError();
  handle_ = -1;
  return error;
}

DestinationFolder::DestinationFolder(std::string_view utf8Path) : root_(std::make_unique<Root>()) {
  root_->path = Wide(utf8Path);
  if (!root_->path.empty() && root_->path.back() != L'\\' && root_->path.back() != L'/') root_->path += L'\\';
  const DWORD attributes = root_->path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(root_->path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    root_->openError = root_->path.empty() ? std::make_error_code(std::errc::no_such_file_or_directory) : LastError();
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    root_->openError = std::make_error_code(std::errc::not_a_directory);
  } else {
    // The folder as the user named it, links included: its final path is what lies below.
    const HANDLE folder = CreateFileW(root_->path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
      root_->openError = LastError();
      return;
    }
    root_->finalPath = FinalPath(folder);
    if (root_->finalPath.empty()) root_->openError = LastError();
    CloseHandle(folder);
    while (!root_->finalPath.empty() && root_->finalPath.back() == L'\\') root_->finalPath.pop_back();
  }
}

DestinationFolder::~DestinationFolder() = default;

std::error_code DestinationFolder::OpenError() const { return root_->openError; }

std::error_code DestinationFolder::MakeFolder(std::string_view relative) {
  std::wstring full;
  if (const std::error_code error = root_->Walk(relative, full)) return error;
  if (CreateDirectoryW(full.c_str(), nullptr)) return {};
  const std::error_code reason = LastError();
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (reason.value() != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES) return reason;
  if (IsReparsePoint(attributes)) return LinkOnTheWay();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
}

NameKind DestinationFolder::KindOf(std::string_view relative) const {
  std::wstring full;
  if (root_->Walk(relative, full)) return NameKind::Missing;
  const DWORD attributes = GetFileAttributesW(full.c_str());  // a link's own, not its target's
  if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::Missing;
  if (IsReparsePoint(attributes)) return NameKind::Other;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NameKind::Folder;
  const HANDLE file = OpenItself(full, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return NameKind::Other;
  const bool named = root_->IsOpenedAsNamed(file, relative);
  CloseHandle(file);
  return named ? NameKind::File : NameKind::Other;
}

// Opened itself (a link too), made writable through its own handle where it is read-only,
// and deleted through that handle. What opens as something else than the name (a link
// under wine) is left alone, and so is a read-only file with other names: its attribute
// is theirs too.
std::error_code DestinationFolder::RemoveName(std::string_view relative) {
  std::wstring full;
  if (const std::error_code error = root_->Walk(relative, full)) return error;
  const HANDLE file = OpenItself(full, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  std::error_code error;
  BY_HANDLE_FILE_INFORMATION information;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!GetFileInformationByHandle(file, &information)) {
    error = LastError();
  } else if (!IsReparsePoint(information.dwFileAttributes) && !root_->IsOpenedAsNamed(file, relative)) {
    error = LinkOnTheWay();
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsReparsePoint(information.dwFileAttributes)) {
    error = std::make_error_code(std::errc::is_a_directory);
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && information.nNumberOfLinks > 1) {
    error = std::make_error_code(std::errc::too_many_links);
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
             !SetHandleAttributes(file, information.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY)) {
    error = LastError();
  } else if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
    error = LastError();
  }
  CloseHandle(file);
  return error;
}

std::error_code DestinationFolder::CreateNewFile(std::string_view relative, NewFile& file) {
  file.Close();
  std::wstring full;
  if (const std::error_code error = root_->Walk(relative, full)) return error;
  const HANDLE created = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (created == INVALID_HANDLE_VALUE) {
    // CREATE_NEW fails on any existing name, a link that leads nowhere included.
    const DWORD reason = GetLastError();
    if (reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS) return std::make_error_code(std::errc::file_exists);
    return LastError();
  }
  file.handle_ = reinterpret_cast<std::intptr_t>(created);
  return {};
}

}  // namespace lzsfx::platform
