/*
 * Converts between UTF-8 and UTF-16 and checks UTF-16 for unpaired surrogates. UTF-8 is read one
 * code point at a time by NextCodePoint, and one failure empties the whole result. UTF-16 is read
 * by NextUtf16CodePoint, which joins surrogate pairs, and Utf8FromUtf16 writes each code point
 * with AppendUtf8.
 */
#include "common/utf16_text.h"

#include "common/code_page.h"

namespace lzsfx {
namespace {

constexpr char32_t FirstSupplementary = 0x10000;
constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at pos, advancing pos; nullopt for an unpaired surrogate.
std::optional<char32_t> NextUtf16CodePoint(std::u16string_view utf16, std::size_t& pos) {
  const char32_t unit = utf16[pos++];
  if (IsHighSurrogate(unit) && pos < utf16.size() && IsLowSurrogate(utf16[pos])) {
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return FirstSupplementary + ((unit - 0xD800) << 10) + (utf16[pos++] - 0xDC00);
  }
  // A lone or reversed surrogate has already moved pos on by one, so the caller resumes at the
  // next unit.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return std::nullopt;
  return unit;
}

}  // namespace

std::optional<std::u16string> TryUtf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> c = NextCodePoint(utf8, pos);
    if (!c) return std::nullopt;
    if (*c < FirstSupplementary) {
      out.push_back(static_cast<char16_t>(*c));
    } else {
      // The reverse split: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D and low ten bits
      // 0x200 give D83D DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((*c - FirstSupplementary) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((*c - FirstSupplementary) & 0x3FF)));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  for (std::size_t pos = 0; pos < utf16.size();) {
    AppendUtf8(out, NextUtf16CodePoint(utf16, pos).value_or(ReplacementCharacter));
  }
  return out;
}

std::string Utf8FromUtf16LittleEndian(std::string_view bytes) {
  std::u16string units;
  // The low byte comes first: 41 00 gives 0x0041.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return Utf8FromUtf16(units);
}

bool IsWellFormedUtf16(std::u16string_view utf16) {
  for (std::size_t pos = 0; pos < utf16.size();) {
    if (!NextUtf16CodePoint(utf16, pos)) return false;
  }
  return true;
}

}  // namespace lzsfx
