#include "common/runtime_text.h"

namespace lzsfx {

// The builder and the tests convert the compiled-in texts.
Text RuntimeText(RuntimeTextId id) { return ConvertedRuntimeText(id); }

}  // namespace lzsfx
