#include "platform/win32/win32_text.h"

#include "common/code_page.h"

namespace lzsfx::platform {
namespace {

UINT CoreCodePage() { return AnsiCodePage() == Utf8CodePage ? CP_UTF8 : CP_ACP; }

}  // namespace

WideText::WideText(std::string_view source) {
  const int length = source.empty() ? 0
                                    : MultiByteToWideChar(CoreCodePage(), 0, source.data(), static_cast<int>(source.size()),
                                                          text, Capacity - 1);
  text[length] = L'\0';
}

Text CoreText(const wchar_t* wide, int length) {
  if (length < 0) length = lstrlenW(wide);
  if (length == 0) return {};
  const UINT codePage = CoreCodePage();
  const int size = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
  Text text;
  if (size <= 0 || !text.TryResize(static_cast<std::size_t>(size))) return {};
  WideCharToMultiByte(codePage, 0, wide, length, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace lzsfx::platform
