// How a Windows command line holds its arguments, as a Windows program's run-time reads
// them (the Microsoft C run-time's rule, that of CommandLineToArgvW): blanks (space, tab)
// separate arguments outside double quotes; 2n backslashes before a '"' give n backslashes
// and the quote opens or closes quoting, 2n+1 give n backslashes and a literal '"'; other
// backslashes are literal; "" inside quotes is a literal '"'. Pure text rules, shared by
// the installer's command line, the POSIX launch and the arguments a stub passes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace lzsfx {

inline constexpr bool IsCommandLineBlank(char c) { return c == ' ' || c == '\t'; }

// The first argument of text, taken off its front with the blanks before it; empty
// text gives an empty argument.
Text TakeArgument(std::string_view& text);

// Every argument of text.
std::vector<std::string> SplitArguments(std::string_view text);

// argument written so that SplitArguments reads it back unchanged: as it is when it
// holds no blank and no '"' and is not empty, otherwise in double quotes with its
// backslashes and quotes escaped.
Text QuoteArgument(std::string_view argument);

}  // namespace lzsfx
