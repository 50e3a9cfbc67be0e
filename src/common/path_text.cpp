#include "common/path_text.h"

#include "common/code_page.h"

namespace lzsfx {

std::size_t DirectoryPartLength(std::string_view path) {
  const auto last = path.find_last_of("\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

Text DirectoryPart(std::string_view path) { return Text(path.substr(0, DirectoryPartLength(path))); }

Text FileNamePart(std::string_view path) {
  const std::string_view name = path.substr(DirectoryPartLength(path));
  if (AnsiCodePage() != Utf8CodePage) return Text(name.substr(0, MaxFileNameLength));
  // In UTF-8 the limit counts UTF-16 units, as the file system does, and falls between characters.
  constexpr char32_t FirstSupplementary = 0x10000;  // takes two UTF-16 units
  std::size_t units = 0, end = 0;
  while (end < name.size()) {
    std::size_t next = end;
    const auto code = NextCodePoint(name, next);
    units += code && *code >= FirstSupplementary ? 2 : 1;
    if (units > MaxFileNameLength) break;
    end = next;
  }
  return Text(name.substr(0, end));
}

Text WithTrailingBackslash(std::string_view path) {
  Text result(path);
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

}  // namespace lzsfx
