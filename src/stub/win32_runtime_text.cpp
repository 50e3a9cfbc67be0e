// The run-time texts as the Windows stub shows them (common/runtime_text.h): from the
// program's string table, like the failure report's caption and pattern, so the system
// converts them to its code page and an installer built with other texts shows those.
#include "common/runtime_text.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

constexpr std::size_t ResourceTextBufferSize = 256;  // bytes, as for every text of the string table

}  // namespace

Text RuntimeText(RuntimeTextId id) {
  return platform::LoadStringResource(static_cast<unsigned>(id), ResourceTextBufferSize);
}

}  // namespace lzsfx
