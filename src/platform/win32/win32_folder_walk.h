// The one walk of Windows paths below a write root, for the stub's extraction
// (win32_files.cpp) and the builder's destination folder (win32_destination_folder.cpp):
// every folder on the way to the last component must be there, a folder, and no reparse
// point (a symbolic link, a junction, a mount point), whose target could lie anywhere.
#pragma once

#include <cstddef>

namespace lzsfx::platform {

enum class FolderOnTheWay { AllPlain, Missing, ReparsePoint, NotAFolder };

// Looks at the folders of the wide path of `length` units that end at a '\' after its first
// `from` units (the root, which ends in '\'), from the top down, and at the last component
// too with throughLast, and tells what the first that is not plain is (GetLastError says why
// for Missing). Each is ended in place for the look; the path is given back as it came.
FolderOnTheWay CheckFoldersOnTheWay(wchar_t* path, std::size_t from, std::size_t length, bool throughLast = false);

}  // namespace lzsfx::platform
