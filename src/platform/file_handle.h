// A file handle of the platform: a Win32 HANDLE or a POSIX descriptor.
#pragma once

#include <cstdint>

namespace lzsfx {

using FileHandle = std::intptr_t;
inline constexpr FileHandle InvalidFileHandle = -1;

}  // namespace lzsfx
