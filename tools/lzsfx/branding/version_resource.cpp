/*
 * Builds and reads VS_VERSIONINFO resources. MakeVersionResource writes the tree with a
 * ResourceWriter: a root with a 52-byte fixed file info holding the numbers from VersionNumbers,
 * then a StringFileInfo with one US English Unicode table that has a node for each key/value pair,
 * then a VarFileInfo translation. BeginNode opens each node with its length word left at zero, and
 * EndNode fills that word in after the node's children are written, so the calls must nest.
 * ReadVersionStrings walks the same layout with bounds-checked cursors and collects the string
 * table entries.
 */
#include "branding/version_resource.h"

#include <optional>

#include "branding/resource_bytes.h"
#include "common/ascii_text.h"
#include "files/tool_error.h"
#include "image/pe_resources.h"

namespace lzsfx::tool {
namespace {

constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t FixedFileInfoVersion = 0x00010000;
constexpr std::uint32_t FileFlagsMask = 0x3F;
constexpr std::uint32_t FileOsNtWindows32 = 0x00040004;  // VOS_NT_WINDOWS32
constexpr std::uint32_t FileTypeApplication = 1;         // VFT_APP
constexpr std::uint16_t FixedFileInfoSize = 52;
constexpr std::uint16_t BinaryValue = 0, TextValue = 1;
constexpr std::uint16_t UnicodeCodePage = 1200;
constexpr const char16_t* StringTableKey = u"040904B0";  // US English, Unicode

std::uint32_t High(const std::array<std::uint16_t, 4>& v) { return (std::uint32_t{v[0]} << 16) | v[1]; }
std::uint32_t Low(const std::array<std::uint16_t, 4>& v) { return (std::uint32_t{v[2]} << 16) | v[3]; }

// One node of VS_VERSIONINFO: header, key, padding, value, children; End writes wLength.
std::size_t BeginNode(ResourceWriter& out, std::u16string_view key, std::uint16_t valueLength, std::uint16_t type) {
  // The alignment comes before start is taken, so padding between siblings is counted in the
  // parent's length but not in this node's.
  out.Align4();
  const std::size_t start = out.Size();
  out.U16(0);
  out.U16(valueLength);
  out.U16(type);
  // The key is written with its zero terminator and then padded so the value starts on a 4-byte
  // boundary.
  out.Text(key);
  out.Align4();
  return start;
}
// The length covers everything from the header to the current end, children included.
// MakeVersionResource's final size check keeps it within 16 bits, because every node lies inside
// the whole resource.
void EndNode(ResourceWriter& out, std::size_t start) { out.SetU16(start, out.Size() - start); }

// Returns the first pair with exactly this key, or null; keys from ParseVersionInfoArgument
// already have the spelling used in VersionInfoKeys.
const std::string* FindValue(const std::vector<std::pair<std::string, std::string>>& strings, const char* key) {
  for (const auto& [name, value] : strings) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace

std::pair<std::string, std::string> ParseVersionInfoArgument(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) throw ToolError("--version-info needs KEY=VALUE, not \"" + std::string(argument) + "\"", ExitKind::Usage);
  const std::string_view key = argument.substr(0, equals);
  // The stored key takes the known spelling, so "fileversion=1.0" becomes FileVersion.
  for (const char* known : VersionInfoKeys) {
    if (EqualIgnoringAsciiCase(key, known)) return {known, std::string(argument.substr(equals + 1))};
  }
  std::string keys;
  for (const char* known : VersionInfoKeys) keys += std::string(keys.empty() ? "" : ", ") + known;
  throw ToolError("--version-info: unknown key \"" + std::string(argument.substr(0, equals)) + "\" (known: " + keys + ")", ExitKind::Usage);
}

std::array<std::uint16_t, 4> VersionNumbers(std::string_view text) {
  std::array<std::uint16_t, 4> numbers{};
  std::size_t pos = 0;
  for (std::size_t part = 0; part < numbers.size(); ++part) {
    // A part must start with a digit, otherwise parsing stops and the rest stay 0, so "v2" gives
    // 0.0.0.0.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') break;
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      // The check runs after every digit, so the value is at most 655359 when it throws.
      if (value > 0xFFFF) throw ToolError("version \"" + std::string(text) + "\": each number must be at most 65535", ExitKind::Usage);
    }
    numbers[part] = static_cast<std::uint16_t>(value);
    if (pos >= text.size() || text[pos] != '.') break;
    ++pos;
  }
  return numbers;
}

std::vector<std::uint8_t> MakeVersionResource(const std::vector<std::pair<std::string, std::string>>& strings) {
  const std::string* fileText = FindValue(strings, "FileVersion");
  const std::string* productText = FindValue(strings, "ProductVersion");
  // Each version falls back on the other's text and then on "", which gives 0.0.0.0.
  const auto file = VersionNumbers(fileText ? *fileText : productText ? *productText : "");
  const auto product = VersionNumbers(productText ? *productText : fileText ? *fileText : "");

  ResourceWriter out;
  const std::size_t root = BeginNode(out, u"VS_VERSION_INFO", FixedFileInfoSize, BinaryValue);
  // The thirteen 32-bit fields in order are the signature, the structure version, the file and
  // product versions as high/low pairs, the flags mask, flags 0, OS, type, subtype 0 and a file
  // date of 0 in two halves: 13 × 4 = 52 bytes, FixedFileInfoSize.
  for (const std::uint32_t field : {FixedFileInfoSignature, FixedFileInfoVersion, High(file), Low(file), High(product),
                                    Low(product), FileFlagsMask, 0u, FileOsNtWindows32, FileTypeApplication, 0u, 0u, 0u}) {
    out.U32(field);
  }
  const std::size_t stringInfo = BeginNode(out, u"StringFileInfo", 0, TextValue);
  const std::size_t table = BeginNode(out, StringTableKey, 0, TextValue);
  for (const auto& [key, value] : strings) {
    const std::u16string text = Utf16FromUtf8(value);
    if (!IsResourceText(text)) {
      throw ToolError("--version-info " + key + " holds a character version information cannot carry (U+0000 or U+FFFF)", ExitKind::Usage);
    }
    // A text value's length counts UTF-16 units including the terminator, so "1.0" gives 4.
    const std::size_t node = BeginNode(out, Utf16FromUtf8(key), static_cast<std::uint16_t>(text.size() + 1), TextValue);
    out.Text(text);
    EndNode(out, node);
  }
  EndNode(out, table);
  EndNode(out, stringInfo);
  const std::size_t varInfo = BeginNode(out, u"VarFileInfo", 0, TextValue);
  const std::size_t translation = BeginNode(out, u"Translation", 4, BinaryValue);
  // One language/code-page pair, 4 bytes, matching the US English Unicode key of the string table.
  out.U16(LanguageEnglishUs);
  out.U16(UnicodeCodePage);
  EndNode(out, translation);
  EndNode(out, varInfo);
  EndNode(out, root);
  // The size is known only at the end. Beyond 0xFFFF, SetU16 would have cut the root's length to
  // 16 bits.
  if (out.Size() > 0xFFFF) throw ToolError("the version information is longer than 64 KiB", ExitKind::Usage);
  return out.Take();
}

std::vector<std::pair<std::string, std::string>> ReadVersionStrings(std::span<const std::uint8_t> resource) {
  std::vector<std::pair<std::string, std::string>> strings;
  // Walks nodes: wLength, wValueLength, wType, key, padding, value, padding, children.
  struct Node {
    std::size_t start, end, children;
    std::u16string key;
    std::size_t value;
  };
  // A node is read only within resource[0, limit), where limit is the parent's end, so a child
  // cannot claim bytes past its parent.
  auto readNode = [&](std::size_t start, std::size_t limit) -> std::optional<Node> {
    ResourceCursor in(resource.first(limit), start);
    const std::uint16_t length = in.U16(), valueLength = in.U16(), type = in.U16();
    Node node{start, start + length, 0, in.Text(), 0};
    in.Align4();
    node.value = in.Position();
    // A text value's length is in UTF-16 units and a binary value's in bytes, which is why text
    // lengths are doubled.
    in.Skip(type == TextValue ? std::size_t{valueLength} * 2 : valueLength);
    in.Align4();
    node.children = in.Position();
    // A node shorter than its 6-byte header, a node that reaches past its parent, or a read that
    // ran out of bytes gives nothing, and that ends the sibling walk.
    if (!in.Ok() || length < 6 || node.end > limit) return std::nullopt;
    return node;
  };
  auto childrenOf = [&](const Node& parent) {
    std::vector<Node> children;
    for (std::size_t at = parent.children; at + 6 <= parent.end;) {
      const std::optional<Node> child = readNode(at, parent.end);
      if (!child) break;
      children.push_back(*child);
      // The next sibling starts at the 4-byte boundary after the previous child's end: a child
      // ending at 0x4E puts the next one at 0x50.
      at = (child->end + 3) / 4 * 4;
    }
    return children;
  };
  const std::optional<Node> root = readNode(0, resource.size());
  // A root with any other key gives no strings rather than an error.
  if (!root || root->key != u"VS_VERSION_INFO") return strings;
  for (const Node& info : childrenOf(*root)) {
    if (info.key != u"StringFileInfo") continue;
    for (const Node& table : childrenOf(info)) {
      // Every table under StringFileInfo is read, whatever its language key.
      for (const Node& entry : childrenOf(table)) {
        // The value is read as a zero-ended text bounded by the entry's end, so a missing
        // terminator cuts the text at that bound.
        ResourceCursor value(resource.first(entry.end), entry.value);
        strings.emplace_back(Utf8FromUtf16(entry.key), Utf8FromUtf16(value.Text()));
      }
    }
  }
  return strings;
}

}  // namespace lzsfx::tool
