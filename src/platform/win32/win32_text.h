// The texts that cross the Win32 seam. The core's texts are in the system's ANSI code page,
// or in UTF-8 when the installer carries a name table (AnsiCodePage() is then
// Utf8CodePage): every text goes to the wide-character calls converted from the one and
// comes back converted to it, so one set of calls serves both, and a name of any script
// reaches the file system whole. Every wide call used exists on every Windows NT the stub
// runs on; the ANSI calls of the classic stub convert through the ANSI code page the same way.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "common/text.h"

namespace lzsfx::platform {

// A core text as a NUL-terminated wide string on the stack. A text that does not convert
// or does not fit becomes empty, so that the call fails rather than act on a cut name.
struct WideText {
  static constexpr int Capacity = 1024;  // UTF-16 units, the NUL included
  explicit WideText(std::string_view text);
  int length;  // UTF-16 units before the NUL
  wchar_t text[Capacity];
};

// The wide text in a buffer of limit units, up to its first NUL or the buffer's end, as a
// core text; empty when it does not convert.
Text CoreText(const wchar_t* wide, std::size_t limit);

}  // namespace lzsfx::platform
