#include "extract/launch_command.h"

#include <algorithm>

#include "archive/configuration_format.h"
#include "common/ascii_text.h"
#include "common/path_text.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

constexpr std::size_t PathBufferSize = 260;  // bytes, as the system calls are given

// Upper-cases ASCII letters only, so that positions in the copy are positions in the text.
Text AsciiUpperCase(std::string_view text) {
  Text upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  return upper;
}

Text CoreDirectoryFor(std::string_view placeholder, std::string_view extractionFolder) {
  if (placeholder == "<AD>") return ApplicationDir();
  if (placeholder == "<WD>") return WindowsDir();
  if (placeholder == "<SD>") return SystemDir();
  if (placeholder == "<ED>" && !extractionFolder.empty()) return Text(extractionFolder);
  return TempDir();
}

}  // namespace

Text ExpandPlaceholders(std::string_view command, std::string_view extractionFolder) {
  // The started program gets its directories as the system writes paths.
  return ExpandPlaceholders(command, [&](std::string_view placeholder) {
    return platform::UserVisiblePath(CoreDirectoryFor(placeholder, extractionFolder));
  });
}

Text ExpandPlaceholders(std::string_view command, PlaceholderDirectory directoryFor) {
  Text result(command);
  for (std::string_view placeholder : LaunchPlaceholders) {
    const std::size_t position = AsciiUpperCase(result).find(placeholder);
    if (position == Text::npos) continue;
    result.replace(position, placeholder.size(), directoryFor(placeholder));
  }
  return result;
}

Text ApplicationDir() { return DirectoryPart(platform::ProgramPath(PathBufferSize)); }
Text WindowsDir() { return WithTrailingBackslash(platform::WindowsDirectory()); }
Text SystemDir() { return WithTrailingBackslash(platform::SystemDirectory()); }
Text TempDir() { return platform::TempDirectory(); }

}  // namespace lzsfx
