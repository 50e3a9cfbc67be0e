// The commands of the lzsfx tool. Each takes its arguments (after the command's name) and
// gives the exit code: 0 done, 1 failure or damage found, 2 usage error. Failures are
// thrown as ToolError (files/tool_error.h); main prints them.
#pragma once

#include <string>
#include <vector>

#include "files/tool_error.h"

namespace lzsfx::tool {

inline constexpr int ExitOk = static_cast<int>(ExitKind::Done);
inline constexpr int ExitFailure = static_cast<int>(ExitKind::Failure);
inline constexpr int ExitUsage = static_cast<int>(ExitKind::Usage);

struct CommandContext {
  std::vector<std::string> arguments;
};

int RunCreate(const CommandContext& context);
int RunList(const CommandContext& context);
int RunTest(const CommandContext& context);
int RunExtract(const CommandContext& context);
int RunCompress(const CommandContext& context);
int RunDecompress(const CommandContext& context);

}  // namespace lzsfx::tool
