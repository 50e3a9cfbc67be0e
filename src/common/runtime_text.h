// The texts that reach the user, kept once in common/stub_texts.h (which the Windows
// resources include too) and handed out in the ANSI code page.
#pragma once

#include "common/stub_texts.h"
#include "common/text.h"

namespace lzsfx {

// The texts by their string ids (common/stub_texts.h).
enum class RuntimeTextId : unsigned {
#define LZSFX_TEXT_ID(key, id, text) key = id,
  LZSFX_STUB_TEXTS(LZSFX_TEXT_ID)
#undef LZSFX_TEXT_ID
};

// Every text, with the key a texts file gives it.
struct RuntimeTextEntry {
  RuntimeTextId id;
  const char* key;
};
inline constexpr RuntimeTextEntry AllRuntimeTexts[] = {
#define LZSFX_TEXT_ENTRY(key, id, text) {RuntimeTextId::key, #key},
    LZSFX_STUB_TEXTS(LZSFX_TEXT_ENTRY)
#undef LZSFX_TEXT_ENTRY
};

// The text in code page 1250, as stored in the resources.
const char* RuntimeTextSource(RuntimeTextId id);

// The source text converted to AnsiCodePage(), as the system converts its string table.
Text ConvertedRuntimeText(RuntimeTextId id);

// The text as the program shows it. A stub loads it from its own string table (converted
// to the code page, and an installer built with other texts shows those); every other
// program takes ConvertedRuntimeText. So it is defined by the program, not here:
// stub/stub_runtime_text.cpp for the stubs, common/runtime_text_default.cpp for every
// other program.
Text RuntimeText(RuntimeTextId id);

// The text with its one "%s" replaced by argument.
Text FormatRuntimeText(RuntimeTextId id, std::string_view argument);

}  // namespace lzsfx
