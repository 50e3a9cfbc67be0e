#include "archive/entry_name.h"

#include <array>
#include <cstdint>
#include "common/text.h"

#include "common/ascii_text.h"

namespace lzsfx {
namespace {

constexpr unsigned char DeleteCharacter = 0x7F;
constexpr unsigned char FirstPrintable = 0x20;
constexpr std::string_view ForbiddenCharacters = ":<>\"?*";

// Names in arrays of their own rather than views: no pointer to relocate in the stub.
constexpr char FixedDeviceNames[][8] = {
    "CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
constexpr char NumberedDeviceNames[][4] = {"COM", "LPT"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasUnsafeCharacter(std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < FirstPrintable || byte == DeleteCharacter) return true;
    if (ForbiddenCharacters.find(c) != std::string_view::npos) return true;
  }
  return false;
}

// The port digit of a COM or LPT device: 1-9, or a superscript 1, 2 or 3 where the code
// page has them (in UTF-8: U+00B9, U+00B2, U+00B3).
bool IsPortDigit(std::string_view port, int codePage) {
  if (port.size() == 1) return (port[0] >= '1' && port[0] <= '9') || IsSuperscriptDigitByte(port[0], codePage);
  return codePage == Utf8CodePage && (port == "\xC2\xB9" || port == "\xC2\xB2" || port == "\xC2\xB3");
}

std::string_view StripTrailing(std::string_view text, std::string_view characters) {
  const auto last = text.find_last_not_of(characters);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Windows strips trailing dots and blanks from a component, so "..", ".. ", "..." and
// ". ." all climb to the parent directory.
bool IsParentReference(std::string_view component) {
  if (!StripTrailing(component, ". ").empty()) return false;
  std::size_t dots = 0;
  for (char c : component) dots += c == '.';
  return dots >= 2;
}

// Windows looks only at the text before the first dot, without its trailing blanks:
// "nul", "NUL.txt", "Nul .tar.gz" and "NUL  " all open the null device.
bool IsDeviceName(std::string_view component, int codePage) {
  const std::string_view base = StripTrailing(component.substr(0, component.find('.')), " ");
  for (std::string_view device : FixedDeviceNames) {
    if (EqualIgnoringAsciiCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  for (std::string_view device : NumberedDeviceNames) {
    if (EqualIgnoringAsciiCase(base.substr(0, 3), device) && IsPortDigit(base.substr(3), codePage)) return true;
  }
  return false;
}

}  // namespace

bool IsSafeEntryName(std::string_view name, int codePage) {
  if (HasUnsafeCharacter(name)) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    if (IsParentReference(component) || IsDeviceName(component, codePage)) return false;
    start = end + 1;
  }
  return true;
}

bool IsSafeUnicodeEntryName(std::string_view name) {
  // UTF-8 through and through, and no character that hides or reorders what a person is
  // shown of the name.
  for (std::size_t pos = 0; pos < name.size();) {
    const auto code = NextCodePoint(name, pos);
    if (!code || IsHiddenControlCharacter(*code)) return false;
  }
  return IsSafeEntryName(name, Utf8CodePage);
}

}  // namespace lzsfx
