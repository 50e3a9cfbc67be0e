// The part of destination_folder.h that is the same on every system.
#include "platform/destination_folder.h"

namespace lzsfx::platform {

bool IsPlainRelativePath(std::string_view relative) {
  if (relative.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find('/', start);
    const std::string_view component = relative.substr(start, end == std::string_view::npos ? end : end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace lzsfx::platform
