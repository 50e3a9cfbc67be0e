/*
 * Applies a Branding to a copy of a fresh stub. For a PE stub the resource tree is read, only the
 * asked-for parts (icon, version information, manifest execution level, texts) are changed, and
 * ReplaceResources builds the new image from the original bytes and that tree. For a POSIX stub
 * only texts are possible, written over a fixed-size slot at the offset InspectImage found.
 * ChosenTexts serves both paths, and BrandStub adds context to any ToolError on its way out.
 * DescribeResources turns a tree back into the lines shown by list.
 */
#include "branding/installer_branding.h"

#include "branding/icon_resource.h"
#include "branding/language_sets.h"
#include "branding/resource_bytes.h"
#include "branding/texts_file.h"
#include "branding/version_resource.h"
#include "files/tool_files.h"
#include "image/resource_replacement.h"
#include "image/stub_image.h"

namespace lzsfx::tool {

namespace {

// The texts asked for: the language's, and the texts file's over them; none when neither
// is given.
std::optional<InstallerTexts> ChosenTexts(const Branding& branding) {
  if (!branding.language && !branding.texts) return std::nullopt;
  // Without a language the texts file is read into empty texts; with one, its keys are read over
  // the set's, which keep the rest.
  InstallerTexts texts = branding.language ? LanguageTexts(*branding.language) : InstallerTexts{};
  if (branding.texts) {
    const std::vector<std::uint8_t> file = ReadSmallFile(*branding.texts, "texts");
    ReadTexts(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), Utf8FromPath(*branding.texts), texts);
  }
  return texts;
}

std::vector<std::uint8_t> BrandPeStub(std::span<const std::uint8_t> stub, const Branding& branding) {
  const MemoryByteSource source(stub);
  ResourceTree resources = ReadResourceTree(source, ReadPeHeaders(source));
  if (branding.icon) {
    const std::vector<std::uint8_t> icon = ReadSmallFile(*branding.icon, "icon");  // names the file itself
    try {
      PutIcon(resources, icon);
    } catch (ToolError& error) {
      // PutIcon's messages do not name the file, so the context adds its name.
      error.AddContext("icon " + Utf8FromPath(*branding.icon));
      throw;
    }
  }
  if (!branding.versionInfo.empty()) {
    // The version resource is built from the key/value pairs and put under VersionInfoId with US
    // English as its language.
    resources.Put(ResourceItem{{RtVersion, false, {}}, {VersionInfoId, false, {}}, LanguageEnglishUs, 0,
                               MakeVersionResource(branding.versionInfo), 0});
  }
  if (branding.executionLevel) {
    const ResourceItem* manifest = resources.Find(RtManifest, ProcessManifestId);
    // Only the level in the stub's own manifest is edited, so a stub without one cannot take an
    // execution level.
    if (manifest == nullptr) throw ToolError("the stub has no application manifest");
    // A copy is changed and put back, keeping the item's type, name and language.
    ResourceItem changed = *manifest;
    const std::string text = WithExecutionLevel(std::string(changed.data.begin(), changed.data.end()), *branding.executionLevel);
    changed.data.assign(text.begin(), text.end());
    resources.Put(std::move(changed));
  }
  if (const std::optional<InstallerTexts> texts = ChosenTexts(branding)) PutTexts(resources, *texts);
  return ReplaceResources(stub, resources);
}

// The POSIX stub takes the texts alone, in its texts slot. A stub of an older build has
// none: it keeps its own texts unless others were asked for.
std::vector<std::uint8_t> BrandPosixStub(std::span<const std::uint8_t> stub, const StubImage& image, const Branding& branding) {
  // Windows-only branding is refused before anything else, even when texts could be written.
  if (branding.WindowsOnly()) throw ToolError("an icon, version information or an execution level need a Windows stub");
  std::vector<std::uint8_t> branded(stub.begin(), stub.end());
  const std::optional<InstallerTexts> texts = ChosenTexts(branding);
  if (!texts) return branded;
  // A slot size of 0 marks an older stub: explicitly asked-for texts (a file or a given language)
  // are refused, while create's default language is dropped and the stub keeps its own.
  if (image.textsSlotSize == 0) {
    if (branding.texts || branding.languageGiven) throw ToolError("the stub has no place for texts (an older stub)");
    return branded;
  }
  const std::vector<std::uint8_t> slot = TextsSlotBytes(*texts, image.textsSlotSize);
  // The slot bytes overwrite the stub's copy at textsSlot; all other bytes stay as they were.
  std::copy(slot.begin(), slot.end(), branded.begin() + static_cast<std::ptrdiff_t>(image.textsSlot));
  return branded;
}

}  // namespace

std::vector<std::uint8_t> BrandStub(std::span<const std::uint8_t> stub, const StubImage& image, const Branding& branding) {
  try {
    return image.IsPe() ? BrandPeStub(stub, branding) : BrandPosixStub(stub, image, branding);
  } catch (ToolError& error) {
    // The context says which kind of stub failed to change.
    error.AddContext(image.IsPe() ? "the stub's resources cannot be changed" : "the stub cannot be changed");
    throw;
  }
}

std::vector<std::string> DescribeResources(const ResourceTree& resources) {
  std::vector<std::string> lines;
  if (std::optional<std::string> icon = DescribeIcon(resources)) lines.push_back(std::move(*icon));
  if (const ResourceItem* version = resources.Find(RtVersion, VersionInfoId)) {
    // One line per version string, prefixed so list shows where it came from.
    for (const auto& [key, value] : ReadVersionStrings(version->data)) lines.push_back("version: " + key + "=" + value);
  }
  if (const ResourceItem* manifest = resources.Find(RtManifest, ProcessManifestId)) {
    const std::string level = RequestedExecutionLevel(std::string(manifest->data.begin(), manifest->data.end()));
    // A manifest without a level attribute adds no line.
    if (!level.empty()) lines.push_back("execution level: " + level);
  }
  for (std::string& line : DescribeTexts(resources)) lines.push_back(std::move(line));
  return lines;
}

}  // namespace lzsfx::tool
