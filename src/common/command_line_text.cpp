/*
 * Splits and quotes text by the Windows command-line rule: TakeArgument reads one argument and
 * advances the view past it, SplitArguments calls it after each run of blanks, and QuoteArgument
 * writes what TakeArgument reads back.
 */
#include "common/command_line_text.h"

namespace lzsfx {

Text TakeArgument(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && IsCommandLineBlank(text[i])) ++i;
  Text argument;
  bool quoted = false;
  while (i < text.size() && (quoted || !IsCommandLineBlank(text[i]))) {
    if (text[i] == '\\') {
      std::size_t backslashes = 0;
      while (i < text.size() && text[i] == '\\') ++backslashes, ++i;
      if (i < text.size() && text[i] == '"') {
        // Example: three backslashes and a quote give one backslash and a literal quote; two give
        // one backslash and leave the quote to toggle quoting.
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
          ++i;
        }
      } else {
        argument.append(backslashes, '\\');
      }
    } else if (text[i] == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        argument += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      argument += text[i++];
    }
  }
  // The caller's view keeps what follows the argument.
  text.remove_prefix(i);
  return argument;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  for (;;) {
    while (!text.empty() && IsCommandLineBlank(text.front())) text.remove_prefix(1);
    if (text.empty()) return arguments;
    arguments.emplace_back(TakeArgument(text).view());
  }
}

Text QuoteArgument(std::string_view argument) {
  // An empty argument gets quoted so it still reads back as one argument.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return Text(argument);
  Text quoted(1, '"');
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote, and before the closing quote, are doubled.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace lzsfx
