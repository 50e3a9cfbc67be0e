#include "common/runtime_text.h"

namespace lzsfx {

// The builder and the tests have no string table of their own.
Text RuntimeText(RuntimeTextId id) { return ConvertedRuntimeText(id); }

}  // namespace lzsfx
