// What a publisher puts into the Windows stub's resources before the archive is appended:
// the icon, the version information, the execution level that the manifest requests, and
// the texts of the progress window and of the stub's messages in another language.
//
// Everything given is checked before anything is written; a file that cannot be used
// throws ToolError naming it and saying why. Resources that are not asked for stay as the
// stub has them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "branding/manifest_resource.h"
#include "image/pe_resources.h"

namespace lzsfx::tool {

struct Branding {
  std::optional<std::filesystem::path> icon;                         // an .ico file
  std::vector<std::pair<std::string, std::string>> versionInfo;      // key, UTF-8 value
  std::optional<ExecutionLevel> executionLevel;
  std::optional<std::filesystem::path> texts;                        // a texts file, UTF-8

  bool Empty() const { return !icon && versionInfo.empty() && !executionLevel && !texts; }
};

// A copy of a fresh PE stub with the branding in its resources.
std::vector<std::uint8_t> BrandStub(std::span<const std::uint8_t> stub, const Branding& branding);

// What `list` shows of an installer's resources, one line each.
std::vector<std::string> DescribeResources(const ResourceTree& resources);

}  // namespace lzsfx::tool
