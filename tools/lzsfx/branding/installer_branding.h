// What a publisher puts into the stub before the archive is appended: into a Windows
// stub's resources the icon, the version information and the execution level that the
// manifest requests; into either stub the texts of the progress window and of the stub's
// messages, from a language set and a texts file.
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
#include "image/stub_image.h"

namespace lzsfx::tool {

struct Branding {
  std::optional<std::filesystem::path> icon{};                       // an .ico file
  std::vector<std::pair<std::string, std::string>> versionInfo{};    // key, UTF-8 value
  std::optional<ExecutionLevel> executionLevel{};
  std::optional<std::string> language{};  // a set of branding/language_sets.h; none: the stub's own texts
  bool languageGiven = false;           // asked for rather than create's default: a stub without texts slot is refused
  std::optional<std::filesystem::path> texts{};                      // a texts file, UTF-8, over the language's

  bool Empty() const { return !WindowsOnly() && !language && !texts; }
  bool WindowsOnly() const { return icon || !versionInfo.empty() || executionLevel; }
};

// A copy of a fresh stub, image being what InspectImage found in it, with the branding.
std::vector<std::uint8_t> BrandStub(std::span<const std::uint8_t> stub, const StubImage& image, const Branding& branding);

// What `list` shows of an installer's resources, one line each.
std::vector<std::string> DescribeResources(const ResourceTree& resources);

}  // namespace lzsfx::tool
