/*
 * Hands out the user texts: RuntimeTextSource maps each id to its code page 1250 bytes,
 * ConvertedRuntimeText re-encodes them through UTF-8 into the ANSI code page, and
 * FormatRuntimeText fills in the program's own RuntimeText.
 */
#include "common/runtime_text.h"

#include "common/code_page.h"

namespace lzsfx {

namespace {
constexpr int ResourceCodePage = 1250;
}

const char* RuntimeTextSource(RuntimeTextId id) {
  switch (id) {
#define LZSFX_TEXT_CASE(key, id, text) \
  case RuntimeTextId::key:             \
    return text;
    LZSFX_STUB_TEXTS(LZSFX_TEXT_CASE)
#undef LZSFX_TEXT_CASE
  }
  return "";
}

Text ConvertedRuntimeText(RuntimeTextId id) {
  const int codePage = AnsiCodePage();
  // On a code page 1250 system the stored bytes are returned with no conversion.
  if (codePage == ResourceCodePage) return RuntimeTextSource(id);
  return Utf8ToCodePageBestFit(CodePageToUtf8(RuntimeTextSource(id), ResourceCodePage), codePage);
}

Text FormatRuntimeText(RuntimeTextId id, std::string_view argument) {
  Text text = RuntimeText(id);
  const auto slot = text.find("%s");
  // Only the first "%s" is replaced; a text without one comes back unchanged.
  if (slot != Text::npos) text.replace(slot, 2, argument);
  return text;
}

}  // namespace lzsfx
