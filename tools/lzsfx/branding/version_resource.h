// The version information resource (VS_VERSIONINFO) that the branding writes and `list` reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lzsfx::tool {

inline constexpr std::uint16_t VersionInfoId = 1;

// The version information keys, spelt as Windows shows them.
inline constexpr const char* VersionInfoKeys[] = {"FileVersion",     "ProductVersion", "CompanyName",     "ProductName",
                                                  "FileDescription", "LegalCopyright", "OriginalFilename"};

// "KEY=VALUE" of --version-info, the key matched without letter case. Throws a usage ToolError.
std::pair<std::string, std::string> ParseVersionInfoArgument(std::string_view argument);

// Four 16-bit numbers from the text's leading "a.b.c.d" (missing parts are 0):
// "2.1 beta" gives 2.1.0.0. Throws a usage ToolError when a number is above 65535.
std::array<std::uint16_t, 4> VersionNumbers(std::string_view text);

// A VS_VERSIONINFO resource (US English, Unicode) with the given strings; the numeric
// file and product versions come from FileVersion and ProductVersion (each standing in
// for the other when only one is given).
std::vector<std::uint8_t> MakeVersionResource(const std::vector<std::pair<std::string, std::string>>& strings);

// The strings of a VS_VERSIONINFO resource, in UTF-8; empty when it cannot be read.
std::vector<std::pair<std::string, std::string>> ReadVersionStrings(std::span<const std::uint8_t> resource);

}  // namespace lzsfx::tool
