// Windows single-byte code pages. The core works on bytes in the ANSI code page of the
// system; these tables let the POSIX layer and the builder convert such bytes to and from
// UTF-8 without the operating system's help.
#pragma once

#include <optional>
#include "common/text.h"
#include <string_view>

namespace lzsfx {

inline constexpr int DefaultAnsiCodePage = 1252;
inline constexpr int Utf8CodePage = 65001;  // bytes are passed through unchanged

bool IsSupportedCodePage(int codePage);

// Every byte has a meaning in a supported code page; undefined bytes become U+FFFD.
Text CodePageToUtf8(std::string_view bytes, int codePage);

// Empty when a character (or an invalid UTF-8 sequence) has no byte in the code page.
std::optional<Text> Utf8ToCodePage(std::string_view utf8, int codePage);

// Like Utf8ToCodePage, but a character without a byte of its own is replaced by the
// nearest plain letter where there is one (e with caron becomes e) and by '?' otherwise,
// as the system's own conversion of resource texts does.
Text Utf8ToCodePageBestFit(std::string_view utf8, int codePage);

// Decodes one UTF-8 sequence at pos, advancing pos; gives nothing for an invalid,
// overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& pos);
// Appends the UTF-8 bytes of one code point to a Text or a std::string.
template <class Bytes>
void AppendUtf8(Bytes& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The ANSI code page of the running system, set once at start-up by the platform.
int AnsiCodePage();
void SetAnsiCodePage(int codePage);

}  // namespace lzsfx
