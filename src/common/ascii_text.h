// Letter case of ASCII text, the one rule that the archive's names, the configuration
// reader, the launch command's placeholders and the progress report share: only the
// letters A-Z and a-z have a case; every other byte, those of the code page's upper half
// included, stands for itself. Positions in a case-mapped copy are positions in the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace lzsfx {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (AsciiUpper(left[i]) != AsciiUpper(right[i])) return false;
  }
  return true;
}

}  // namespace lzsfx
