/*
 * Builds the option definitions that several commands share, each bound to a field that the parser
 * fills. It also turns what was parsed into checked values: a code page, a compression level and a
 * single operand. Every failed check throws a ToolError of kind Usage, which main reports with the
 * running command's help hint.
 */
#include "commands/command_support.h"

#include <cstdio>

#include "cli/console_output.h"
#include "common/code_page.h"
#include "files/tool_error.h"
#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx::tool {

OptionDefinition LevelOption(LevelChoice& choice) {
  return {"level", 0, &choice.level, "N", "compression level 1 (fastest) to 9 (smallest); default 6"};
}
OptionDefinition FastOption(LevelChoice& choice) { return {"fast", 0, &choice.fast, nullptr, "the same as --level 1"}; }
OptionDefinition BestOption(LevelChoice& choice) { return {"best", 0, &choice.best, nullptr, "the same as --level 9"}; }
OptionDefinition HelpOption(bool& help) { return {"help", 'h', &help, nullptr, "show this text"}; }
OptionDefinition CodePageOption(IntegerArgument& codePage) {
  return {"codepage", 0, &codePage, "N", "code page of stored names (default 1252)"};
}
OptionDefinition JsonOption(bool& json) {
  return {"json", 0, &json, nullptr, "print one JSON object instead of text (docs/lzsfx.md)"};
}

bool HandleHelp(bool asked, const char* usage, const std::vector<OptionDefinition>& definitions) {
  if (!asked) return false;
  // Prints the command's usage text, then the option list that DescribeOptions builds from the
  // same definitions the parser used.
  PrintF(stdout, "%s\noptions:\n%s", usage, DescribeOptions(definitions).c_str());
  return true;
}

int CodePageOf(const IntegerArgument& codePage) {
  // Without --codepage the default is taken, and it goes through the same support check as a given
  // value.
  const int value = codePage.ValueOr(DefaultAnsiCodePage);
  if (!IsSupportedCodePage(value)) throw ToolError("code page " + std::to_string(value) + " is not supported", ExitKind::Usage);
  return value;
}

const std::string& SingleOperand(const std::vector<std::string>& operands, const char* what) {
  // Zero operands and two or more both fail with the same message.
  if (operands.size() != 1) throw ToolError(std::string("expects exactly one ") + what, ExitKind::Usage);
  return operands.front();
}

int LevelOf(const LevelChoice& choice) {
  // Counts the choices given: --fast together with --level 3 counts 2 and is refused.
  const int given = choice.level.Given() + choice.fast + choice.best;
  if (given > 1) throw ToolError("give one of --level, --fast and --best", ExitKind::Usage);
  // fast and best are checked before the level value; after the count check at most one of the
  // three is set.
  if (choice.fast) return MinLevel;
  if (choice.best) return MaxLevel;
  const int level = choice.level.ValueOr(DefaultLevel);
  // A given level outside MinLevel..MaxLevel is refused here, after the default has filled in a
  // missing one.
  if (level < MinLevel || level > MaxLevel) {
    throw ToolError("--level must be " + std::to_string(MinLevel) + " to " + std::to_string(MaxLevel), ExitKind::Usage);
  }
  return level;
}

}  // namespace lzsfx::tool
