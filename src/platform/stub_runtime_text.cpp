// The run-time texts as the stub shows them (common/runtime_text.h). On Windows they come
// from the program's string table, like the failure report's caption and pattern: the
// system converts them to its code page. The POSIX stub's string table is made of the
// converted texts themselves (posix_string_resources.cpp).
#include "common/runtime_text.h"

#if defined(_WIN32)
#include "platform/system.h"
#endif

namespace lzsfx {

#if defined(_WIN32)
namespace {
constexpr std::size_t ResourceTextBufferSize = 256;  // bytes, as for every text of the string table
}

Text RuntimeText(RuntimeTextId id) {
  return platform::LoadStringResource(static_cast<unsigned>(id), ResourceTextBufferSize);
}
#else
Text RuntimeText(RuntimeTextId id) { return ConvertedRuntimeText(id); }
#endif

}  // namespace lzsfx
