// What the commands share: the options that several take, --help, and reading the code page,
// the compression level and a single operand.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace lzsfx::tool {

inline constexpr OptionDefinition LevelOption{"level", 0, true, "N", "compression level 1 (fastest) to 9 (smallest); default 6"};
inline constexpr OptionDefinition FastOption{"fast", 0, false, nullptr, "the same as --level 1"};
inline constexpr OptionDefinition BestOption{"best", 0, false, nullptr, "the same as --level 9"};
inline constexpr OptionDefinition HelpOption{"help", 'h', false, nullptr, "show this text"};
inline constexpr OptionDefinition CodePageOption{"codepage", 0, true, "N", "code page of stored names (default 1252)"};
inline constexpr OptionDefinition JsonOption{"json", 0, false, nullptr, "print one JSON object instead of text (docs/lzsfx.md)"};

// Prints help and gives true when --help was asked for.
bool HandleHelp(const CommandLine& line, const char* usage, const std::vector<OptionDefinition>& definitions);

// --codepage N, checked; the default code page without it.
int CodePageOf(const CommandLine& line);

// The one operand of a command that takes exactly one (`what` names it in the usage error).
const std::string& SingleOperand(const CommandLine& line, const char* what);

// --level N, --fast or --best; one of them at most.
int LevelOf(const CommandLine& line);

}  // namespace lzsfx::tool
