#include "platform/win32/win32_text.h"

#include "common/code_page.h"

namespace lzsfx::platform {
namespace {

UINT CoreCodePage() { return AnsiCodePage() == Utf8CodePage ? CP_UTF8 : CP_ACP; }

}  // namespace

WideText::WideText(std::string_view source)
    : length(source.empty() ? 0
                            : MultiByteToWideChar(CoreCodePage(), 0, source.data(), static_cast<int>(source.size()), text,
                                                  Capacity - 1)) {
  text[length] = L'\0';
}

Text CoreText(const wchar_t* wide, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && wide[length] != L'\0') ++length;
  // One conversion into room for the longest result: a UTF-16 unit takes at most three
  // bytes of UTF-8 and at most two of a double-byte ANSI code page.
  const int room = static_cast<int>(length * 3);
  Text text;
  if (length == 0 || !text.TryResize(static_cast<std::size_t>(room))) return {};
  const int size = WideCharToMultiByte(CoreCodePage(), 0, wide, static_cast<int>(length), text.data(), room, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace lzsfx::platform
