// The tool's arguments in UTF-8 (files/tool_files.h), apart from the rest of the file code:
// the Windows headers define names that it uses (near, far), so they come last.
#include <algorithm>

#include "common/utf16_text.h"
#include "files/tool_files.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace lzsfx::tool {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
      const std::wstring_view argument(wide[i]);
      arguments.push_back(Utf8FromUtf16(std::u16string(argument.begin(), argument.end())));
    }
    LocalFree(wide);
    return arguments;
  }
#endif
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

}  // namespace lzsfx::tool
