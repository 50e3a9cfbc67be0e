// Windows single-byte code pages. The core works on bytes in the ANSI code page of the
// system; these tables let the POSIX layer and the builder convert such bytes to and from
// UTF-8 without the operating system's help.
#pragma once

#include <cstddef>
#include <optional>
#include "common/text.h"
#include <string_view>

namespace lzsfx {

inline constexpr int DefaultAnsiCodePage = 1252;
inline constexpr int Utf8CodePage = 65001;  // bytes are passed through unchanged

bool IsSupportedCodePage(int codePage);

inline constexpr std::size_t MaxUtf8SequenceLength = 4;  // bytes of one code point

// The UTF-8 bytes of one code point (at most U+10FFFF) written to out; gives how many.
std::size_t EncodeUtf8(char32_t code, char (&out)[MaxUtf8SequenceLength]);

// True when byte stands for one of the superscript digits 1, 2 and 3 in codePage (which
// Windows accepts as the port number of a COM or LPT device).
bool IsSuperscriptDigitByte(char byte, int codePage);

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
// C0 controls, DEL, C1 controls, and the characters that reorder the text around them
// (bidirectional marks, embeddings, overrides and isolates): what a name or a text shown
// to a person must not carry unescaped, since it hides or disguises what follows.
constexpr bool IsHiddenControlCharacter(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Appends the UTF-8 bytes of one code point to a Text or a std::string.
template <class Bytes>
void AppendUtf8(Bytes& out, char32_t c) {
  char bytes[MaxUtf8SequenceLength];
  out.append(std::string_view(bytes, EncodeUtf8(c, bytes)));
}

// The ANSI code page of the running system, set once at start-up by the platform.
int AnsiCodePage();
void SetAnsiCodePage(int codePage);

}  // namespace lzsfx
