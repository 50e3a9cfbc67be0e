// The stub's application manifest: the execution level that it requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lzsfx::tool {

// The manifest that Windows reads at process creation (CREATEPROCESS_MANIFEST_RESOURCE_ID).
inline constexpr std::uint16_t ProcessManifestId = 1;

enum class ExecutionLevel { AsInvoker, HighestAvailable, RequireAdministrator };

std::optional<ExecutionLevel> ParseExecutionLevel(std::string_view text);
const char* ExecutionLevelName(ExecutionLevel level);

// The manifest text with its requestedExecutionLevel set. Throws ToolError when the
// manifest requests no level.
std::string WithExecutionLevel(std::string_view manifest, ExecutionLevel level);

// The level a manifest requests; empty when it names none.
std::string RequestedExecutionLevel(std::string_view manifest);

}  // namespace lzsfx::tool
