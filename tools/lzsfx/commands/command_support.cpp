#include "commands/command_support.h"

#include <cstdio>

#include "common/code_page.h"
#include "files/tool_error.h"
#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx::tool {

bool HandleHelp(const CommandLine& line, const char* usage, const std::vector<OptionDefinition>& definitions) {
  if (!line.Has("help")) return false;
  std::printf("%s\noptions:\n%s", usage, DescribeOptions(definitions).c_str());
  return true;
}

int CodePageOf(const CommandLine& line) {
  const int codePage = line.IntegerValue("codepage", DefaultAnsiCodePage);
  if (!IsSupportedCodePage(codePage)) throw ToolError("code page " + std::to_string(codePage) + " is not supported", ExitKind::Usage);
  return codePage;
}

const std::string& SingleOperand(const CommandLine& line, const char* what) {
  if (line.Operands().size() != 1) throw ToolError(std::string("expects exactly one ") + what, ExitKind::Usage);
  return line.Operands().front();
}

int LevelOf(const CommandLine& line) {
  const int given = line.Has("level") + line.Has("fast") + line.Has("best");
  if (given > 1) throw ToolError("give one of --level, --fast and --best", ExitKind::Usage);
  if (line.Has("fast")) return MinLevel;
  if (line.Has("best")) return MaxLevel;
  const int level = line.IntegerValue("level", DefaultLevel);
  if (level < MinLevel || level > MaxLevel) {
    throw ToolError("--level must be " + std::to_string(MinLevel) + " to " + std::to_string(MaxLevel), ExitKind::Usage);
  }
  return level;
}

}  // namespace lzsfx::tool
