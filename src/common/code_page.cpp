/*
 * Converts text between UTF-8 and the Windows single-byte code pages whose tables come from
 * code_page_tables.inc, and keeps the process-wide ANSI code page. Bytes below 0x80 are ASCII in
 * every page. The upper 128 bytes go through a table's upperHalf, which is searched linearly when
 * encoding. NextCodePoint is the UTF-8 decoder that both conversions toward a code page use.
 */
#include "common/code_page.h"

#include <algorithm>
#include <cstdint>

namespace lzsfx {
namespace {

#include "common/code_page_tables.inc"

// ByteFor refuses U+FFFD, so a table that holds it for undefined bytes never maps the character
// back to one of them.
constexpr char16_t Undefined = 0xFFFD;
constexpr char ReplacementByte = '?';

int ansiCodePage = 0;  // zero until set, which reads as DefaultAnsiCodePage (no initialised data)

const CodePageTable* FindTable(int codePage) {
  for (const auto& table : CodePageTables) {
    if (table.codePage == codePage) return &table;
  }
  return nullptr;
}

// The byte for a code point in a table's code page (ASCII alone without a table).
std::optional<char> ByteFor(const CodePageTable* table, char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  // A code point above U+FFFF cannot be in a char16_t table, and the cast below would cut it to
  // another character.
  if (table == nullptr || c == Undefined || c > 0xFFFF) return std::nullopt;
  const auto* begin = std::begin(table->upperHalf);
  const auto* end = std::end(table->upperHalf);
  const auto* found = std::find(begin, end, static_cast<char16_t>(c));
  if (found == end) return std::nullopt;
  // The table index plus 0x80 is the byte: an entry at index 5 gives 0x85.
  return static_cast<char>(0x80 + (found - begin));
}

char PlainLetterFor(char32_t c) {
  for (const auto& pair : PlainLetters) {
    if (pair.letter == c) return pair.plain;
  }
  return ReplacementByte;
}

}  // namespace

bool IsSuperscriptDigitByte(char byte, int codePage) {
  for (const auto& page : SuperscriptDigitBytes) {
    if (page.codePage != codePage) continue;
    for (const unsigned char digit : page.digits) {
      // Zero entries mark digits the page lacks and are skipped, so byte 0 never counts as a
      // superscript.
      if (digit != 0 && digit == static_cast<unsigned char>(byte)) return true;
    }
  }
  return false;
}

std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& pos) {
  // Needs pos < utf8.size(). On failure pos has still moved past the lead byte, which lets callers
  // step over bad input.
  const auto lead = static_cast<unsigned char>(utf8[pos++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t c;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= utf8.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(utf8[pos]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
    ++pos;
  }
  static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms fail the smallest-value test for their length: C0 80 decodes to 0, which is
  // below 0x80.
  if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

std::size_t EncodeUtf8(char32_t code, char (&out)[MaxUtf8SequenceLength]) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    // Example: U+20AC gives E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

bool IsSupportedCodePage(int codePage) {
  return codePage == Utf8CodePage || std::find(std::begin(TableCodePages), std::end(TableCodePages), codePage) !=
                                         std::end(TableCodePages);
}

Text CodePageToUtf8(std::string_view bytes, int codePage) {
  // UTF-8 bytes are returned as they are, unchecked.
  if (codePage == Utf8CodePage) return Text(bytes);
  const CodePageTable* table = FindTable(codePage);
  Text out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      out += byte;
    } else {
      // Without a table, every upper-half byte becomes U+FFFD.
      AppendUtf8(out, table ? table->upperHalf[b - 0x80] : Undefined);
    }
  }
  return out;
}

std::optional<Text> Utf8ToCodePage(std::string_view utf8, int codePage) {
  const CodePageTable* table = FindTable(codePage);
  Text out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto c = NextCodePoint(utf8, pos);
    if (!c) return std::nullopt;
    // For the UTF-8 page each code point is decoded and re-encoded, so invalid input yields
    // nothing.
    if (codePage == Utf8CodePage) {
      AppendUtf8(out, *c);
      continue;
    }
    const auto byte = ByteFor(table, *c);
    if (!byte) return std::nullopt;
    out += *byte;
  }
  return out;
}

Text Utf8ToCodePageBestFit(std::string_view utf8, int codePage) {
  if (codePage == Utf8CodePage) return Text(utf8);
  const CodePageTable* table = FindTable(codePage);
  Text out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto c = NextCodePoint(utf8, pos);
    if (!c) {
      // An invalid sequence gives one '?' per failed decode. Since pos has advanced, the loop
      // always ends.
      out += ReplacementByte;
    } else if (const auto byte = ByteFor(table, *c)) {
      out += *byte;
    } else {
      out += PlainLetterFor(*c);
    }
  }
  return out;
}

int AnsiCodePage() { return ansiCodePage != 0 ? ansiCodePage : DefaultAnsiCodePage; }

// An unsupported page falls back to 1252 rather than keeping the previous value.
void SetAnsiCodePage(int codePage) { ansiCodePage = IsSupportedCodePage(codePage) ? codePage : DefaultAnsiCodePage; }

}  // namespace lzsfx
