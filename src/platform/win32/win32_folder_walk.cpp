/*
 * Checks each folder prefix of a wide path from the top down, stopping at the first that is
 * missing, a reparse point or not a folder.
 */
#include "platform/win32/win32_folder_walk.h"

#include <windows.h>

namespace lzsfx::platform {

FolderOnTheWay CheckFoldersOnTheWay(wchar_t* path, std::size_t from, std::size_t length, bool throughLast) {
  // With throughLast, index length is also visited, so the whole path, last component included, is
  // checked at its terminator.
  for (std::size_t at = from; at < length + throughLast; ++at) {
    if (at < length && path[at] != L'\\') continue;
    const wchar_t separator = path[at];
    path[at] = L'\0';
    const DWORD attributes = GetFileAttributesW(path);
    path[at] = separator;
    if (attributes == INVALID_FILE_ATTRIBUTES) return FolderOnTheWay::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderOnTheWay::ReparsePoint;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FolderOnTheWay::NotAFolder;
  }
  return FolderOnTheWay::AllPlain;
}

}  // namespace lzsfx::platform
