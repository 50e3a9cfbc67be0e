#include "common/runtime_text.h"

#include "common/code_page.h"
#include "common/runtime_texts.h"

namespace lzsfx {

namespace {
constexpr int ResourceCodePage = 1250;
}

const char* RuntimeTextSource(RuntimeTextId id) {
  switch (id) {
    case RuntimeTextId::InvalidInteger: return LZSFX_TEXT_INVALID_INTEGER;
    case RuntimeTextId::InvalidFloat: return LZSFX_TEXT_INVALID_FLOAT;
    case RuntimeTextId::OutOfMemory: return LZSFX_TEXT_OUT_OF_MEMORY;
    case RuntimeTextId::FailureReport: return LZSFX_TEXT_FAILURE_REPORT;
    case RuntimeTextId::FailureCaption: return LZSFX_TEXT_FAILURE_CAPTION;
    case RuntimeTextId::ErrorCaption: return LZSFX_TEXT_ERROR_CAPTION;
    case RuntimeTextId::ArchiveOpenError: return LZSFX_TEXT_ARCHIVE_OPEN_ERROR;
    case RuntimeTextId::LaunchError: return LZSFX_TEXT_LAUNCH_ERROR;
    case RuntimeTextId::InvalidArchive: return LZSFX_TEXT_INVALID_ARCHIVE;
    case RuntimeTextId::InvalidArchiveCaption: return LZSFX_TEXT_INVALID_ARCHIVE_CAPTION;
    case RuntimeTextId::OverwriteQuestion: return LZSFX_TEXT_OVERWRITE_QUESTION;
    case RuntimeTextId::OverwriteCaption: return LZSFX_TEXT_OVERWRITE_CAPTION;
  }
  return "";
}

Text ConvertedRuntimeText(RuntimeTextId id) {
  const int codePage = AnsiCodePage();
  if (codePage == ResourceCodePage) return RuntimeTextSource(id);
  return Utf8ToCodePageBestFit(CodePageToUtf8(RuntimeTextSource(id), ResourceCodePage), codePage);
}

Text FormatRuntimeText(RuntimeTextId id, std::string_view argument) {
  Text text = RuntimeText(id);
  const auto slot = text.find("%s");
  if (slot != Text::npos) text.replace(slot, 2, argument);
  return text;
}

}  // namespace lzsfx
