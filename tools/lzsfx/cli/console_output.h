// What the tool prints: UTF-8 on every system. A Windows console reads the bytes it is
// given in its own code page, which cannot show every name (and the C run-time translates
// them on the way), so text for a console there goes to it as UTF-16. Files and pipes get
// the bytes as they are.
#pragma once

#include <cstdio>
#include <string_view>

namespace lzsfx::tool {

void Print(std::FILE* stream, std::string_view utf8);

#ifdef __MINGW_PRINTF_FORMAT
#define LZSFX_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define LZSFX_PRINTF_FORMAT printf
#endif

// printf's formatting, then Print. Gives the bytes printed.
int PrintF(std::FILE* stream, const char* format, ...) __attribute__((format(LZSFX_PRINTF_FORMAT, 2, 3)));

}  // namespace lzsfx::tool
