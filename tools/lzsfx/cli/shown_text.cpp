#include "cli/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/code_page.h"

namespace lzsfx::tool {
namespace {

// \x1B for a byte, \u202E for a character.
std::string EscapedUnit(char kind, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "\\%c%0*X", kind, kind == 'x' ? 2 : 4, static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string ShowableText(std::string_view utf8) {
  std::string shown;
  std::size_t next = 0;
  while (next < utf8.size()) {
    const std::size_t start = next;
    const std::optional<char32_t> code = NextCodePoint(utf8, next);
    if (!code) {
      // Moves on by exactly one byte, so each invalid byte is escaped on its own.
      next = start + 1;
      shown += EscapedUnit('x', static_cast<unsigned char>(utf8[start]));
    } else if (IsHiddenControlCharacter(*code)) {
      shown += *code < 0x80 ? EscapedUnit('x', *code) : EscapedUnit('u', *code);
    } else {
      shown.append(utf8.substr(start, next - start));
    }
  }
  return shown;
}

std::string ShowableMessage(std::string_view utf8) {
  std::string shown;
  // The loop also runs when start equals the size, so empty text and a trailing line end still
  // yield a final, empty segment before the break.
  for (std::size_t start = 0; start <= utf8.size();) {
    const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
    shown += ShowableText(utf8.substr(start, end - start));
    if (end == utf8.size()) break;
    shown += '\n';
    start = end + 1;
  }
  return shown;
}

}  // namespace lzsfx::tool
