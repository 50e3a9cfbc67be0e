// Path helpers of the core. Paths are byte strings in the ANSI code page and use '\'
// as separator, on every system: the POSIX layer translates at its boundary.
#pragma once

#include "common/text.h"
#include <string_view>

namespace lzsfx {

inline constexpr std::size_t MaxFileNameLength = 255;  // characters kept by FileNamePart

// The text up to and including the last '\' or ':'; empty if there is neither.
Text DirectoryPart(std::string_view path);
std::size_t DirectoryPartLength(std::string_view path);

// The text after the last '\' or ':' (the whole path if there is neither),
// cut to MaxFileNameLength characters: bytes of the code page, or UTF-16 units of whole
// characters when the code page is UTF-8.
Text FileNamePart(std::string_view path);

// The path with one '\' appended when it is not empty and does not end with '\'.
Text WithTrailingBackslash(std::string_view path);

}  // namespace lzsfx
