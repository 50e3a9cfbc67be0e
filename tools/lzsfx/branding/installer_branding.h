// What a publisher puts into the Windows stub's resources before the archive is appended:
// the icon, the version information, the execution level that the manifest requests, and
// the texts of the progress window and of the stub's messages in another language.
//
// Everything given is checked before anything is written; a file that cannot be used
// throws ToolError naming it and saying why. Resources that are not asked for stay as the
// stub has them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/pe_resources.h"

namespace lzsfx::tool {

enum class ExecutionLevel { AsInvoker, HighestAvailable, RequireAdministrator };

std::optional<ExecutionLevel> ParseExecutionLevel(std::string_view text);
const char* ExecutionLevelName(ExecutionLevel level);

// The version information keys, spelt as Windows shows them.
inline constexpr const char* VersionInfoKeys[] = {"FileVersion",     "ProductVersion", "CompanyName",     "ProductName",
                                                  "FileDescription", "LegalCopyright", "OriginalFilename"};

struct Branding {
  std::optional<std::filesystem::path> icon;                         // an .ico file
  std::vector<std::pair<std::string, std::string>> versionInfo;      // key, UTF-8 value
  std::optional<ExecutionLevel> executionLevel;
  std::optional<std::filesystem::path> texts;                        // a texts file, UTF-8

  bool Empty() const { return !icon && versionInfo.empty() && !executionLevel && !texts; }
};

// "KEY=VALUE" of --version-info, the key matched without letter case. Throws a usage ToolError.
std::pair<std::string, std::string> ParseVersionInfoArgument(std::string_view argument);

// A copy of a fresh PE stub with the branding in its resources.
std::vector<std::uint8_t> BrandStub(std::span<const std::uint8_t> stub, const Branding& branding);

// The parts, for BrandStub and for tests.

// The images of an .ico file as RT_ICON resources and one RT_GROUP_ICON (id 1) that lists
// them; any icons the tree held before are removed.
void PutIcon(ResourceTree& resources, std::span<const std::uint8_t> icoFile);

// Four 16-bit numbers from the text's leading "a.b.c.d" (missing parts are 0):
// "2.1 beta" gives 2.1.0.0. Throws a usage ToolError when a number is above 65535.
std::array<std::uint16_t, 4> VersionNumbers(std::string_view text);

// A VS_VERSIONINFO resource (US English, Unicode) with the given strings; the numeric
// file and product versions come from FileVersion and ProductVersion (each standing in
// for the other when only one is given).
std::vector<std::uint8_t> MakeVersionResource(const std::vector<std::pair<std::string, std::string>>& strings);

// The strings of a VS_VERSIONINFO resource, in UTF-8; empty when it cannot be read.
std::vector<std::pair<std::string, std::string>> ReadVersionStrings(std::span<const std::uint8_t> resource);

// The manifest text with its requestedExecutionLevel set. Throws ToolError when the
// manifest requests no level.
std::string WithExecutionLevel(std::string_view manifest, ExecutionLevel level);

// The level a manifest requests; empty when it names none.
std::string RequestedExecutionLevel(std::string_view manifest);

// Applies a texts file (see docs/lzsfx.md) to the dialog template and the string table.
// Throws ToolError naming the line of an unknown key, a repeated key, or a text whose
// %-fields differ from the stub's own text.
void PutTexts(ResourceTree& resources, std::string_view textsFile, const std::string& fileName);

// What `list` shows of an installer's resources, one line each.
std::vector<std::string> DescribeResources(const ResourceTree& resources);

}  // namespace lzsfx::tool
