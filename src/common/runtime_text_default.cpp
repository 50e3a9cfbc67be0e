#include "common/runtime_text.h"

namespace lzsfx {

// The builder, the tests and the POSIX stub (whose string table is made of these very
// texts, posix_string_resources.cpp) convert the compiled-in texts.
Text RuntimeText(RuntimeTextId id) { return ConvertedRuntimeText(id); }

}  // namespace lzsfx
