/*
 * Reads and rewrites the level attribute of requestedExecutionLevel in an application manifest by
 * plain text search, without an XML parser, so every other byte of the manifest stays as it was.
 */
#include "branding/manifest_resource.h"

#include "files/tool_error.h"

namespace lzsfx::tool {

std::optional<ExecutionLevel> ParseExecutionLevel(std::string_view text) {
  for (const ExecutionLevel level :
       {ExecutionLevel::AsInvoker, ExecutionLevel::HighestAvailable, ExecutionLevel::RequireAdministrator}) {
    if (text == ExecutionLevelName(level)) return level;
  }
  return std::nullopt;
}

const char* ExecutionLevelName(ExecutionLevel level) {
  switch (level) {
    case ExecutionLevel::AsInvoker: return "asInvoker";
    case ExecutionLevel::HighestAvailable: return "highestAvailable";
    case ExecutionLevel::RequireAdministrator: return "requireAdministrator";
  }
  // A value outside the enum's cases falls back to the lowest level.
  return "asInvoker";
}

std::string RequestedExecutionLevel(std::string_view manifest) {
  const std::size_t element = manifest.find("requestedExecutionLevel");
  if (element == std::string_view::npos) return {};
  const std::size_t attribute = manifest.find("level=\"", element);
  const std::size_t close = manifest.find('>', element);
  // The attribute counts only if it lies in the element's own tag, before its first '>'.
  if (attribute == std::string_view::npos || attribute > close) return {};
  // 7 is the length of level=" so start is the value's first character.
  const std::size_t start = attribute + 7;
  const std::size_t end = manifest.find('"', start);
  if (end == std::string_view::npos) return {};
  return std::string(manifest.substr(start, end - start));
}

std::string WithExecutionLevel(std::string_view manifest, ExecutionLevel level) {
  const std::string current = RequestedExecutionLevel(manifest);
  if (current.empty()) throw ToolError("the stub's manifest requests no execution level");
  // The search for the exact attribute and value, which RequestedExecutionLevel has just found,
  // lands start on the value; replacing asInvoker with requireAdministrator makes the text 11
  // characters longer.
  const std::size_t start = manifest.find("level=\"" + current + "\"", manifest.find("requestedExecutionLevel")) + 7;
  std::string text(manifest);
  text.replace(start, current.size(), ExecutionLevelName(level));
  return text;
}

}  // namespace lzsfx::tool
