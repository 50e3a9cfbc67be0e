// UTF-16 and UTF-8: the one pair of conversions between them, for the builder's resource
// texts, profile files written in UTF-16 and names that a file system gives as UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lzsfx {

// Empty when utf8 is not valid UTF-8 (an overlong or surrogate sequence included).
std::optional<std::u16string> TryUtf16FromUtf8(std::string_view utf8);

// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// UTF-16 little-endian bytes to UTF-8, as Utf8FromUtf16; an odd last byte is dropped.
std::string Utf8FromUtf16LittleEndian(std::string_view bytes);

// True when utf16 has no unpaired surrogate, so that Utf8FromUtf16 keeps every character.
bool IsWellFormedUtf16(std::u16string_view utf16);

}  // namespace lzsfx
