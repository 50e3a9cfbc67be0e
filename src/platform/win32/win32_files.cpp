// The file operations of the seam over the Win32 API, each the one call its declaration
// names, with the access, sharing and disposition written there. Below the write root a
// component that is a reparse point (a symbolic link, a junction, a mount point) is
// refused, and the last component is opened with FILE_FLAG_OPEN_REPARSE_POINT, so what a
// planted link leads to is never opened, created, re-dated or given attributes. Wine shows
// a POSIX link to a file as that file, and opens, re-attributes and deletes the file it
// leads to even through FILE_FLAG_OPEN_REPARSE_POINT; where the system tells the path an
// open file resolves to (GetFinalPathNameByHandleW), a name below the root that resolves
// elsewhere counts as a link too. Paths reach the system through the wide calls
// (win32_text.h).
#include <windows.h>

#include "common/text.h"
#include "platform/files.h"
#include "platform/win32/win32_folder_walk.h"
#include "platform/win32/win32_text.h"

namespace lzsfx::platform {
namespace {

// GetFinalPathNameByHandleW, looked up at run time: systems older than Vista have none.
using FinalPathGetter = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// What the run writes below and holds.
struct WriteRootState {
  Text root;  // with its trailing '\'; empty when none is set
  std::size_t rootUnits = 0;  // UTF-16 units of the root as the wide calls get it
  Text finalPath;  // what the root resolves to, without a trailing '\'; empty when unknown
  HANDLE folder = nullptr;  // held while it is the root; null when none is
  // The folders the run made below the root, held like it (newest last, as raw handle
  // bytes): cleanup removes them newest first, each let go just before.
  Text heldFolders;
  FinalPathGetter getFinalPath = nullptr;
};

// Reached through one call rather than by name: each use is then a short offset from it,
// not an address of its own for the loader to relocate.
[[gnu::noinline]] WriteRootState& Root() {
  static WriteRootState state;
  return state;
}

HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle FromHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

enum class Resolution { Missing, Resolved, Unknown };

// What path resolves to ("\\?\C:\..."), in `resolved`: Missing when it cannot be opened,
// Unknown when the system cannot tell. The name itself is opened where `flags` holds
// FILE_FLAG_OPEN_REPARSE_POINT.
HANDLE OpenName(const Text& path, DWORD access, DWORD share, DWORD flags) {
  return CreateFileW(WideText(path).text, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

Resolution FinalPath(HANDLE file, Text& resolved) {
  WriteRootState& run = Root();
  if (file == INVALID_HANDLE_VALUE) return Resolution::Missing;
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = run.getFinalPath ? run.getFinalPath(file, buffer, MAX_PATH * 4, 0) : 0;
  if (length == 0 || length >= MAX_PATH * 4) return Resolution::Unknown;
  resolved = CoreText(buffer, length);
  return Resolution::Resolved;
}

Resolution Resolve(const Text& path, DWORD flags, Text& resolved) {
  const HANDLE file = OpenName(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, flags);
  const Resolution resolution = FinalPath(file, resolved);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return resolution;
}

// A name below the root (its folders already checked) that resolves to another path, or
// to one too long to tell, which only a link can.
bool ResolvesElsewhere(const Text& path) {
  WriteRootState& run = Root();
  if (run.finalPath.empty()) return false;
  Text resolved;
  const Resolution resolution = Resolve(path, FILE_FLAG_OPEN_REPARSE_POINT, resolved);
  if (resolution != Resolution::Resolved) return resolution == Resolution::Unknown;
  Text expected = run.finalPath;
  expected += std::string_view(path).substr(run.root.size() - 1);
  while (expected.size() > run.finalPath.size() && expected.back() == '\\') expected.pop_back();
  return lstrcmpiW(WideText(resolved).text, WideText(expected).text) != 0;
}

enum class Placement { OutsideRoot, Refused, Found };

// Where a path that is to be changed lies: outside the root (used as it stands), below it
// with no reparse point among its folders, or refused (a reparse point on the way, or the
// root itself).
Placement PlaceOf(const Text& path, bool throughLast = false) {
  WriteRootState& run = Root();
  if (run.root.empty() || !path.starts_with(run.root)) return Placement::OutsideRoot;
  std::size_t end = path.size();
  while (end > run.root.size() && path[end - 1] == '\\') --end;
  if (end == run.root.size()) return Placement::Refused;
  WideText wide(path.substr(0, end));
  return CheckFoldersOnTheWay(wide.text, run.rootUnits, wide.length, throughLast) == FolderOnTheWay::ReparsePoint
             ? Placement::Refused
             : Placement::Found;
}

// The last component must be no reparse point (nor resolve elsewhere) either when it is
// changed or removed.
bool MayChangeInPlace(const Text& path) {
  const Placement place = PlaceOf(path, true);
  return place == Placement::OutsideRoot || (place == Placement::Found && !ResolvesElsewhere(path));
}

FileHandle Open(const Text& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return FromHandle(CreateFileW(WideText(path).text, access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr));
}

}  // namespace

FileHandle OpenForReading(std::string_view path) {
  return Open(Text(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

FileHandle CreateForWriting(std::string_view path) {
  const Text text(path);
  if (PlaceOf(text) == Placement::Refused) return InvalidFileHandle;
  return Open(text, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
}

FileHandle OpenForWriting(std::string_view path) {
  const Text text(path);
  if (!MayChangeInPlace(text)) return InvalidFileHandle;
  return Open(text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
}

FileHandle OpenLog(std::string_view path) {
  // A program without a console has no standard error stream: its writes then fail.
  if (path.empty()) return FromHandle(GetStdHandle(STD_ERROR_HANDLE));
  return Open(Text(path), FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
}

bool WriteLogLine(FileHandle log, std::initializer_list<std::string_view> pieces) {
  bool complete = true;
  std::uint32_t written = 0;
  for (const std::string_view piece : pieces) {
    complete = Write(log, piece.data(), static_cast<std::uint32_t>(piece.size()), written) && written == piece.size() &&
               complete;
  }
  return Write(log, "\r\n", 2, written) && written == 2 && complete;
}

void Close(FileHandle file) {
  if (file != InvalidFileHandle) CloseHandle(ToHandle(file));
}

bool Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& transferred) {
  DWORD moved = 0;
  const bool ok = ReadFile(ToHandle(file), buffer, count, &moved, nullptr);
  transferred = moved;
  return ok;
}

bool Write(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& transferred) {
  DWORD moved = 0;
  const bool ok = WriteFile(ToHandle(file), buffer, count, &moved, nullptr);
  transferred = moved;
  return ok;
}

bool Seek(FileHandle file, std::int32_t position) {
  if (position < 0) return false;
  // Without a high part, a non-negative 32-bit position cannot legitimately come back as
  // INVALID_SET_FILE_POINTER, so that value alone means failure.
  return SetFilePointer(ToHandle(file), position, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

std::int64_t Tell(FileHandle file) {
  LARGE_INTEGER current{};
  if (!SetFilePointerEx(ToHandle(file), LARGE_INTEGER{}, &current, FILE_CURRENT)) return -1;
  return current.QuadPart;
}

std::int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(ToHandle(file), &size)) return -1;
  return size.QuadPart;
}

std::uint32_t GetAttributes(std::string_view path) { return GetFileAttributesW(WideText(path).text); }

bool SetAttributes(std::string_view path, std::uint32_t attributes) {
  const Text text(path);
  return MayChangeInPlace(text) && SetFileAttributesW(WideText(text).text, attributes);
}

HANDLE HoldFolder(const Text& path, DWORD flags) {
  // Its share mode binds others only while it is held with a data access (listing).
  return OpenName(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, flags);
}

void ReleaseNewestFolder() {
  WriteRootState& run = Root();
  if (run.heldFolders.size() < sizeof(HANDLE)) return;
  HANDLE held;
  const std::size_t newest = run.heldFolders.size() - sizeof held;
  CopyMemory(&held, run.heldFolders.data() + newest, sizeof held);
  CloseHandle(held);  // fails harmlessly for a folder that could not be held
  run.heldFolders.resize(newest);
}

bool NewDirectory(std::string_view path) {
  WriteRootState& run = Root();
  const Text text(path);
  if (PlaceOf(text) == Placement::Refused || !CreateDirectoryW(WideText(text).text, nullptr)) return false;
  const HANDLE held = HoldFolder(text, FILE_FLAG_OPEN_REPARSE_POINT);
  run.heldFolders.append(std::string_view(reinterpret_cast<const char*>(&held), sizeof held));
  return true;
}

// A reparse point is deleted itself, whatever it leads to; a name that resolves elsewhere
// (a link as wine shows it) is left, as deleting it would delete what it leads to.
bool RemoveFile(std::string_view path) {
  const Text text(path);
  const Placement place = PlaceOf(text);
  if (place == Placement::Refused || (place == Placement::Found && ResolvesElsewhere(text))) return false;
  return DeleteFileW(WideText(text).text);
}

// A reparse point in the folder's place is removed itself, never what it leads to.
bool RemoveEmptyDirectory(std::string_view path) {
  const Text text(path);
  ReleaseNewestFolder();
  return PlaceOf(text) != Placement::Refused && RemoveDirectoryW(WideText(text).text);
}

bool FileExists(std::string_view path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WideText(path).text, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The root is held open without FILE_SHARE_DELETE until it is cleared or replaced, so that
// no one can rename or remove it while the run writes below it, starts its program there
// and cleans up; the same root set again keeps its handle.
bool SetWriteRoot(std::string_view directory) {
  WriteRootState& run = Root();
  Text root(directory);
  if (!root.empty() && root.back() != '\\') root += '\\';
  if (run.folder != nullptr && root == run.root) return true;
  while (!run.heldFolders.empty()) ReleaseNewestFolder();
  if (run.folder != nullptr) CloseHandle(run.folder);
  run.folder = nullptr;
  run.root = root;
  run.rootUnits = WideText(root).length;
  run.finalPath = Text();
  if (run.root.empty()) return true;
  const DWORD attributes = GetFileAttributesW(WideText(run.root).text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if (const HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
    run.getFinalPath = reinterpret_cast<FinalPathGetter>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetFinalPathNameByHandleW")));
  }
  const HANDLE folder = HoldFolder(run.root, 0);
  if (folder == INVALID_HANDLE_VALUE) return false;
  run.folder = folder;
  // The root itself as the system names it, links included.
  if (FinalPath(run.folder, run.finalPath) != Resolution::Resolved) run.finalPath = Text();
  while (!run.finalPath.empty() && run.finalPath.back() == '\\') run.finalPath.pop_back();
  return true;
}

bool SetLastWriteDosTime(std::string_view path, std::uint32_t packedDateTime) {
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(packedDateTime >> 16),
                             static_cast<WORD>(packedDateTime & 0xFFFF), &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return false;
  }
  const FileHandle file = OpenForWriting(path);
  if (file == InvalidFileHandle) return false;
  const bool ok = SetFileTime(ToHandle(file), nullptr, nullptr, &utc);
  Close(file);
  return ok;
}

}  // namespace lzsfx::platform
