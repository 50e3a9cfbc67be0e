#include "commands/installer_listing.h"

#include <cstdio>

#include "branding/installer_branding.h"
#include "cli/json_text.h"
#include "files/file_date.h"
#include "common/code_page.h"
#include "platform/files.h"

namespace lzsfx::tool {
namespace {

// Icon, version information, execution level and texts of a Windows stub, a line each.
std::vector<std::string> ResourceLines(const Installer& installer) {
  if (!installer.stub.IsPe()) return {};
  try {
    return DescribeResources(ReadResourceTree(*installer.file, ReadPeHeaders(*installer.file)));
  } catch (const ToolError& e) {
    return {std::string("cannot be read: ") + e.what()};
  }
}

const char* IntegrityKeyword(IntegrityStatus status) {
  switch (status) {
    case IntegrityStatus::Absent: return "absent";
    case IntegrityStatus::Valid: return "valid";
    case IntegrityStatus::DamagedRecord: return "damaged-record";
    case IntegrityStatus::DamagedCatalog: return "damaged-catalog";
  }
  return "?";
}

}  // namespace

std::string AttributeLetters(std::int32_t attributes) {
  const struct {
    std::uint32_t bit;
    char letter;
  } letters[] = {{platform::AttributeReadOnly, 'R'}, {platform::AttributeHidden, 'H'}, {platform::AttributeSystem, 'S'},
                 {platform::AttributeDirectory, 'D'}, {platform::AttributeArchive, 'A'}};
  std::string text;
  for (const auto& l : letters) text += (static_cast<std::uint32_t>(attributes) & l.bit) ? l.letter : '-';
  return text;
}

void PrintResources(const Installer& installer) {
  const std::vector<std::string> lines = ResourceLines(installer);
  if (lines.empty()) return;
  std::printf("resources:\n");
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
}

bool IsDamaged(const IntegrityRecord& integrity) {
  return integrity.Status == IntegrityStatus::DamagedRecord || integrity.Status == IntegrityStatus::DamagedCatalog;
}

void PrintConfiguration(const Installer& installer) {
  const CatalogEntry& configuration = installer.entries.back();
  std::printf("configuration (%s):\n", DisplayName(installer, configuration.Name).c_str());
  const std::string text(CodePageToUtf8(ConfigurationText(installer), installer.codePage));
  std::string lineText;
  for (char c : text) {
    if (c == '\n') {
      if (!lineText.empty()) std::printf("  %s\n", ShowableText(lineText).c_str());
      lineText.clear();
    } else if (c != '\r') {
      lineText += c;
    }
  }
  if (!lineText.empty()) std::printf("  %s\n", ShowableText(lineText).c_str());
}

void PrintInstallerJson(const std::string& file, const Installer& installer) {
  JsonWriter json;
  json.BeginObject()
      .String("file", file)
      .String("stub", ImageFormatName(installer.stub.format))
      .Boolean("signed", installer.stub.certificateTable.size != 0)
      .Integer("archiveOffset", installer.archiveOffset)
      .Integer("dataStart", installer.dataStart)
      .String("integrity", IntegrityKeyword(installer.integrity.Status));
  json.BeginArray("resources");
  for (const std::string& resource : ResourceLines(installer)) json.String({}, resource);
  json.EndArray();
  if (!installer.entries.empty()) {
    json.BeginObject("configuration")
        .String("name", DisplayName(installer, installer.entries.back().Name))
        .String("text", CodePageToUtf8(ConfigurationText(installer), installer.codePage))
        .EndObject();
  }
  json.BeginArray("entries");
  for (std::size_t i = 0; i + 1 < installer.entries.size(); ++i) {
    const CatalogEntry& entry = installer.entries[i];
    const std::string name = DisplayName(installer, entry.Name);
    json.BeginObject()
        .String("name", name)
        .Boolean("directory", !name.empty() && name.back() == '\\')
        .Integer("originalSize", entry.OriginalSize)
        .Integer("compressedSize", entry.CompressedSize)
        .Integer("offset", entry.Offset)
        .Integer("attributes", entry.Attributes)
        .String("date", FormatDayCount(entry.Date))
        .Real("dayCount", static_cast<double>(entry.Date))
        .EndObject();
  }
  json.EndArray().EndObject();
  std::fputs(json.Text().c_str(), stdout);
}

}  // namespace lzsfx::tool
