// What the commands share: the options that several take, --help, and reading the code page,
// the compression level and a single operand.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace lzsfx::tool {

// --level N, --fast and --best, as given.
struct LevelChoice {
  IntegerArgument level;
  bool fast = false;
  bool best = false;

  bool Given() const { return level.Given() || fast || best; }
};

OptionDefinition LevelOption(LevelChoice& choice);
OptionDefinition FastOption(LevelChoice& choice);
OptionDefinition BestOption(LevelChoice& choice);
OptionDefinition HelpOption(bool& help);
OptionDefinition CodePageOption(IntegerArgument& codePage);
OptionDefinition JsonOption(bool& json);

// Prints help and gives true when --help was asked for.
bool HandleHelp(bool asked, const char* usage, const std::vector<OptionDefinition>& definitions);

// --codepage N, checked; the default code page without it.
int CodePageOf(const IntegerArgument& codePage);

// The one operand of a command that takes exactly one (`what` names it in the usage error).
const std::string& SingleOperand(const std::vector<std::string>& operands, const char* what);

// --level N, --fast or --best; one of them at most.
int LevelOf(const LevelChoice& choice);

}  // namespace lzsfx::tool
