// The file operations of the platform seam. Paths are Windows-style byte strings in the
// core's code page (the ANSI code page, or UTF-8 with a name table); the Win32 implementation
// passes them to the wide calls, the POSIX one translates '\' to '/' and the code page to
// UTF-8 at this boundary. No operation raises a failure: results tell what happened.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace lzsfx {

// A file handle of the platform: a Win32 HANDLE or a POSIX descriptor.
using FileHandle = std::intptr_t;
inline constexpr FileHandle InvalidFileHandle = -1;

// A FileHandle kept plus one, so that the zero of static storage reads as InvalidFileHandle:
// a handle of static storage then takes no initialised data (a page of the Windows stub).
class StoredFileHandle {
 public:
  constexpr operator FileHandle() const { return stored_ - 1; }
  constexpr StoredFileHandle& operator=(FileHandle handle) {
    stored_ = handle + 1;
    return *this;
  }

 private:
  FileHandle stored_ = 0;
};

}  // namespace lzsfx

namespace lzsfx::platform {

inline constexpr std::uint32_t InvalidFileAttributes = 0xFFFFFFFF;
inline constexpr std::uint32_t AttributeReadOnly = 0x01;
inline constexpr std::uint32_t AttributeHidden = 0x02;
inline constexpr std::uint32_t AttributeSystem = 0x04;
inline constexpr std::uint32_t AttributeDirectory = 0x10;
inline constexpr std::uint32_t AttributeArchive = 0x20;
inline constexpr std::uint32_t AttributeNormal = 0x80;

// An existing file for reading while others may read and write it
// (CreateFileA: GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING).
FileHandle OpenForReading(std::string_view path);

// A new file for reading and writing, not shared (CreateFileA: GENERIC_READ |
// GENERIC_WRITE, share 0, CREATE_NEW). Nothing may be at path: an existing file is removed
// first, so that nothing is ever written into a file that someone else made.
FileHandle CreateForWriting(std::string_view path);

// An existing file for writing, shared (GENERIC_WRITE, FILE_SHARE_READ | WRITE, OPEN_EXISTING).
FileHandle OpenForWriting(std::string_view path);

void Close(FileHandle file);

// The log of an unattended run: the file at path for appending, created when it is missing
// (CreateFileA: FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS), or the standard error
// stream when path is empty. InvalidFileHandle when it cannot be opened.
FileHandle OpenLog(std::string_view path);

// Writes one line to the log, made of pieces and the system's line end (on POSIX in
// UTF-8). False when not all of it was written.
bool WriteLogLine(FileHandle log, std::initializer_list<std::string_view> pieces);

// Reads up to count bytes at the current position; `transferred` gets how many moved
// (fewer at the end of the file). False when the read itself failed.
bool Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& transferred);

// Writes count bytes; `transferred` gets how many were written. False on failure.
bool Write(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& transferred);

// Moves to a position from the start of the file (SetFilePointer, FILE_BEGIN). A negative
// position fails and leaves the position unchanged.
bool Seek(FileHandle file, std::int32_t position);

// Current position from the start of the file, -1 on failure.
std::int64_t Tell(FileHandle file);

// Size of an open file in bytes, -1 on failure.
std::int64_t FileSize(FileHandle file);

// Windows attribute bits (GetFileAttributesA); InvalidFileAttributes when nothing is there.
std::uint32_t GetAttributes(std::string_view path);

// SetFileAttributesA. On POSIX only what the file system can hold is applied: read-only
// clears the write permissions, its absence restores the owner's write permission. A
// directory keeps its permissions on POSIX: Windows lets files be made in a read-only
// directory, POSIX would not, and later entries are extracted into it.
bool SetAttributes(std::string_view path, std::uint32_t attributes);

// CreateDirectoryA without security attributes: one directory, no parents.
bool NewDirectory(std::string_view path);

// RemoveDirectoryA: an empty directory; a link in its place is removed itself, never
// what it leads to.
bool RemoveEmptyDirectory(std::string_view path);

// DeleteFileA.
bool RemoveFile(std::string_view path);

// True when a file (not a directory) exists at path (FindFirstFileA and FindClose).
bool FileExists(std::string_view path);

// The folder that the extraction writes below (the destination), for the rest of the run;
// empty to end that. Below it, every operation that creates, removes or changes a file
// or folder refuses a component that is a link (a reparse point on Windows) and never
// acts on the folder itself; the last component is acted on itself, never through a link.
// False when the folder cannot be opened: then nothing below it is written.
bool SetWriteRoot(std::string_view directory);

// Applies a packed MS-DOS date and time, taken as local time, as the last-write time
// (DosDateTimeToFileTime, LocalFileTimeToFileTime, SetFileTime); the creation and access
// times stay. False when the value is no valid date or the file cannot be opened. On POSIX
// the local time is read with the daylight-saving state of the date itself, so a date
// round-trips with the builder; Win32's LocalFileTimeToFileTime applies today's bias.
bool SetLastWriteDosTime(std::string_view path, std::uint32_t packedDateTime);

}  // namespace lzsfx::platform
