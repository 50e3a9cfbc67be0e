/*
 * Renders an opened Installer as text lines and as JSON. The output covers its resources, its
 * configuration text, attribute letters for the entry table, and one JSON object with the stub,
 * offsets, statuses, features, resources, configuration and entries. Throughout, the last catalog
 * entry is treated as the configuration and the ones before it as stored files. Names in JSON go
 * through StoredName, so the stored bytes are kept whenever the UTF-8 text would not give them
 * back under the installer's code page.
 */
#include "commands/installer_listing.h"

#include <cstdio>

#include "branding/installer_branding.h"
#include "branding/texts_file.h"
#include "cli/console_output.h"
#include "cli/shown_text.h"
#include "common/code_page.h"
#include "files/file_date.h"
#include "files/tool_files.h"
#include "image/pe_resources.h"
#include "platform/files.h"

namespace lzsfx::tool {
namespace {

// Icon, version information, execution level and texts of a Windows stub, the texts of
// a POSIX stub, a line each.
std::vector<std::string> ResourceLines(const Installer& installer) {
  // A non-PE stub keeps its texts in a slot of fixed size at a known offset; exactly that many
  // bytes are read and handed to DescribeTextsSlot.
  if (!installer.stub.IsPe()) {
    std::vector<std::uint8_t> slot(installer.stub.textsSlotSize);
    // A slot that the file is too short to hold becomes one explanatory line instead of an error,
    // so a cut installer can still be listed.
    if (!installer.file->ReadAt(installer.stub.textsSlot, slot)) return {"cannot be read: the texts slot lies past the end"};
    return DescribeTextsSlot(slot);
  }
  // A resource tree that cannot be parsed is likewise reduced to a single line rather than
  // stopping the listing.
  try {
    return DescribeResources(ReadResourceTree(*installer.file, ReadPeHeaders(*installer.file)));
  } catch (const ToolError& e) {
    return {std::string("cannot be read: ") + e.what()};
  }
}

// Fixed keywords for the JSON output; the fallback "?" covers a value outside the listed
// enumerators.
const char* IntegrityKeyword(IntegrityStatus status) {
  switch (status) {
    case IntegrityStatus::Absent: return "absent";
    case IntegrityStatus::Valid: return "valid";
    case IntegrityStatus::DamagedRecord: return "damaged-record";
    case IntegrityStatus::DamagedCatalog: return "damaged-catalog";
    case IntegrityStatus::Missing: return "missing";
  }
  return "?";
}

const char* NameTableKeyword(NameTableStatus status) {
  switch (status) {
    case NameTableStatus::Absent: return "absent";
    case NameTableStatus::Valid: return "valid";
    case NameTableStatus::Damaged: return "damaged";
  }
  return "?";
}

}  // namespace

// Bits are tested in the fixed order R, H, S, D, A, so a read-only file with the archive bit gives
// "R---A"; the value is reinterpreted as unsigned before masking.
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
  // Nothing, not even the heading, is printed when there are no lines.
  if (lines.empty()) return;
  PrintF(stdout, "resources:\n");
  for (const std::string& line : lines) PrintF(stdout, "  %s\n", ShowableText(line).c_str());
}

// Precondition: entries must not be empty, since back() is taken unguarded; RunList returns before
// calling this for an empty catalog.
void PrintConfiguration(const Installer& installer) {
  const CatalogEntry& configuration = installer.entries.back();
  PrintF(stdout, "configuration (%s):\n", DisplayName(installer, configuration.Name).c_str());
  const std::string text = ConfigurationText(installer);
  std::string lineText;
  // Splits on LF and drops CR, so CRLF text prints like LF text; empty lines are skipped, and a
  // last line without a trailing newline is flushed after the loop.
  for (char c : text) {
    if (c == '\n') {
      if (!lineText.empty()) PrintF(stdout, "  %s\n", ShowableText(lineText).c_str());
      lineText.clear();
    } else if (c != '\r') {
      lineText += c;
    }
  }
  if (!lineText.empty()) PrintF(stdout, "  %s\n", ShowableText(lineText).c_str());
}

JsonWriter& StoredName(JsonWriter& json, std::string_view key, const Installer& installer, std::string_view stored) {
  const std::string text = Utf8Name(installer, stored);
  // The round trip decides exactness: if the UTF-8 text converts back to exactly the stored bytes,
  // the text alone suffices; otherwise ExactText also receives the raw bytes.
  const std::optional<Text> back = Utf8ToCodePage(text, installer.codePage);
  return json.ExactText(key, text, stored, back && std::string_view(*back) == stored);
}

JsonWriter& FileArgument(JsonWriter& json, const std::string& file) {
  const std::string text = ArgumentToUtf8(file);
  // The argument counts as exact only when UTF-8 conversion left it unchanged and it converts back
  // under the UTF-8 code page.
  return json.ExactText("file", text, file, text == file && Utf8ToCodePage(text, Utf8CodePage).has_value());
}

void PrintInstallerJson(const std::string& file, const Installer& installer) {
  JsonWriter json;
  json.BeginObject();
  // signed is true whenever the stub's certificate table has a non-zero size.
  FileArgument(json, file)
      .String("stub", ImageFormatName(installer.stub.format))
      .Boolean("signed", installer.stub.certificateTable.size != 0)
      .Integer("archiveOffset", installer.archiveOffset)
      .Integer("dataStart", installer.dataStart)
      .String("integrity", IntegrityKeyword(installer.integrity.Status))
      .String("nameTable", NameTableKeyword(installer.names));
  json.BeginArray("features");
  for (const std::string& feature : FeatureNames(installer.features)) json.String({}, feature);
  json.EndArray();
  json.BeginArray("resources");
  for (const std::string& resource : ResourceLines(installer)) json.String({}, resource);
  json.EndArray();
  // The configuration object is left out entirely for an empty catalog.
  if (!installer.entries.empty()) {
    json.BeginObject("configuration");
    StoredName(json, "name", installer, installer.entries.back().Name).String("text", ConfigurationText(installer)).EndObject();
  }
  json.BeginArray("entries");
  // The test i + 1 < size stops before the configuration entry and, unlike comparing with size() -
  // 1, does not wrap for an empty catalog.
  for (std::size_t i = 0; i + 1 < installer.entries.size(); ++i) {
    const CatalogEntry& entry = installer.entries[i];
    json.BeginObject();
    StoredName(json, "name", installer, entry.Name)
        .String("classicName", installer.classicNames.empty()
                                   ? Utf8Name(installer, entry.Name)
                                   : std::string(CodePageToUtf8(installer.classicNames[i], installer.classicCodePage)))
        .Boolean("directory", !entry.Name.empty() && entry.Name.back() == '\\')
        .Integer("originalSize", entry.OriginalSize)
        .Integer("compressedSize", entry.CompressedSize)
        .Integer("offset", entry.Offset)
        .Integer("attributes", entry.Attributes)
        .String("date", FormatDayCount(entry.Date))
        .Real("dayCount", static_cast<double>(entry.Date))
        .EndObject();
  }
  json.EndArray().EndObject();
  Print(stdout, json.Text().c_str());
}

}  // namespace lzsfx::tool
