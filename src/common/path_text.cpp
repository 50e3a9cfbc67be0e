#include "common/path_text.h"

namespace lzsfx {

std::size_t DirectoryPartLength(std::string_view path) {
  const auto last = path.find_last_of("\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

Text DirectoryPart(std::string_view path) { return Text(path.substr(0, DirectoryPartLength(path))); }

Text FileNamePart(std::string_view path) {
  return Text(path.substr(DirectoryPartLength(path), MaxFileNameLength));
}

Text WithTrailingBackslash(std::string_view path) {
  Text result(path);
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

}  // namespace lzsfx
