#include "branding/installer_branding.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "common/runtime_text.h"
#include "files/tool_files.h"
#include "progress/progress_dialog.h"

namespace lzsfx::tool {
namespace {

// The manifest that Windows reads at process creation (CREATEPROCESS_MANIFEST_RESOURCE_ID).
constexpr std::uint16_t ProcessManifestId = 1;
constexpr std::uint16_t IconGroupId = 1;
constexpr std::size_t MaxIconImages = 64;

// VS_VERSIONINFO.
constexpr std::uint16_t VersionInfoId = 1;
constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t FixedFileInfoVersion = 0x00010000;
constexpr std::uint32_t FileFlagsMask = 0x3F;
constexpr std::uint32_t FileOsNtWindows32 = 0x00040004;  // VOS_NT_WINDOWS32
constexpr std::uint32_t FileTypeApplication = 1;         // VFT_APP
constexpr std::uint16_t FixedFileInfoSize = 52;
constexpr std::uint16_t BinaryValue = 0, TextValue = 1;
constexpr std::uint16_t UnicodeCodePage = 1200;
constexpr const char16_t* StringTableKey = u"040904B0";  // US English, Unicode

// String tables: strings are kept in blocks of 16, block n + 1 holding ids 16n .. 16n + 15.
constexpr unsigned StringsPerBlock = 16;
// What the stub reads of a text (LoadStringA into a 256-byte buffer).
constexpr std::size_t MaxTextLength = 255;

// The dialog template.
constexpr std::uint32_t DialogSetFont = 0x40;  // DS_SETFONT
constexpr std::uint16_t ExtendedTemplateSignature = 0xFFFF;
constexpr std::uint16_t HeadingControlId = 0xFFFF;  // the heading is a static control without id

enum class TextPlace { DialogCaption, DialogControl, StringTable };
struct TextSlot {
  const char* key;
  TextPlace place;
  unsigned id;  // control id or string id
};
constexpr TextSlot TextSlots[] = {
    {"Caption", TextPlace::DialogCaption, 0},
    {"Heading", TextPlace::DialogControl, HeadingControlId},
    {"CancelButton", TextPlace::DialogControl, CancelButton},
    {"InvalidInteger", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::InvalidInteger)},
    {"InvalidFloat", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::InvalidFloat)},
    {"OutOfMemory", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::OutOfMemory)},
    {"FailureReport", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::FailureReport)},
    {"FailureCaption", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::FailureCaption)},
    {"ErrorCaption", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::ErrorCaption)},
    {"ArchiveOpenError", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::ArchiveOpenError)},
    {"LaunchError", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::LaunchError)},
    {"InvalidArchive", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::InvalidArchive)},
    {"InvalidArchiveCaption", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::InvalidArchiveCaption)},
    {"OverwriteQuestion", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::OverwriteQuestion)},
    {"OverwriteCaption", TextPlace::StringTable, static_cast<unsigned>(RuntimeTextId::OverwriteCaption)},
};

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& path, const char* what) {
  constexpr std::uintmax_t MaxSize = 16u << 20;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path, error)) {
    throw ToolError(std::string(what) + " " + Utf8FromPath(path) + ": no such file");
  }
  if (size > MaxSize) throw ToolError(std::string(what) + " " + Utf8FromPath(path) + " is larger than 16 MiB");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw ToolError("cannot read " + Utf8FromPath(path));
  return bytes;
}

// Little-endian bytes being assembled.
class Writer {
 public:
  void U16(std::uint32_t value) { Put(value, 2); }
  void U32(std::uint32_t value) { Put(value, 4); }
  void Text(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    U16(0);
  }
  void Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Align4() { out_.resize((out_.size() + 3) / 4 * 4, 0); }
  void SetU16(std::size_t at, std::size_t value) {
    out_[at] = static_cast<std::uint8_t>(value);
    out_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  std::size_t Size() const { return out_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  void Put(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::vector<std::uint8_t> out_;
};

// Bounds-checked little-endian reads of a resource; Ok() turns false after any read
// outside it, and every later read gives 0.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes, std::size_t position = 0) : bytes_(bytes), position_(position) {}
  std::uint16_t U16() {
    if (!Has(2)) return 0;
    const auto value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (std::uint32_t{U16()} << 16);
  }
  std::u16string Text() {
    std::u16string text;
    while (ok_) {
      const char16_t c = U16();
      if (c == 0 || !ok_) break;
      text.push_back(c);
    }
    return text;
  }
  void Skip(std::size_t count) {
    if (Has(count)) position_ += count;
  }
  // Padding may be missing at the very end of the bytes.
  void Align4() { position_ = std::min(bytes_.size(), (position_ + 3) / 4 * 4); }
  std::size_t Position() const { return position_; }
  bool Ok() const { return ok_; }

 private:
  bool Has(std::size_t count) {
    if (!ok_ || position_ > bytes_.size() || count > bytes_.size() - position_) ok_ = false;
    return ok_;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  bool ok_ = true;
};

// Whether a text can be stored as a resource's text: the zero ends a text in a dialog
// template, in version information and for LoadString, and a text that starts with U+FFFF
// is read as an ordinal; neither is a character a text needs.
bool IsResourceText(std::u16string_view text) {
  return text.find(u'\0') == std::u16string_view::npos && text.find(u'\uFFFF') == std::u16string_view::npos;
}

// --- version information -----------------------------------------------------------------

std::uint32_t High(const std::array<std::uint16_t, 4>& v) { return (std::uint32_t{v[0]} << 16) | v[1]; }
std::uint32_t Low(const std::array<std::uint16_t, 4>& v) { return (std::uint32_t{v[2]} << 16) | v[3]; }

// One node of VS_VERSIONINFO: header, key, padding, value, children; End writes wLength.
std::size_t BeginNode(Writer& out, std::u16string_view key, std::uint16_t valueLength, std::uint16_t type) {
  out.Align4();
  const std::size_t start = out.Size();
  out.U16(0);
  out.U16(valueLength);
  out.U16(type);
  out.Text(key);
  out.Align4();
  return start;
}
void EndNode(Writer& out, std::size_t start) { out.SetU16(start, out.Size() - start); }

const std::string* FindValue(const std::vector<std::pair<std::string, std::string>>& strings, const char* key) {
  for (const auto& [name, value] : strings) {
    if (name == key) return &value;
  }
  return nullptr;
}

// --- string tables -------------------------------------------------------------------------

std::array<std::u16string, StringsPerBlock> DecodeStringBlock(std::span<const std::uint8_t> block) {
  std::array<std::u16string, StringsPerBlock> strings;
  if (block.empty()) return strings;  // a block that is being made
  Cursor in(block);
  for (std::u16string& text : strings) {
    const std::uint16_t length = in.U16();
    for (std::uint16_t i = 0; i < length && in.Ok(); ++i) text.push_back(in.U16());
    if (!in.Ok()) throw ToolError("the stub's string table is damaged");
  }
  return strings;
}

std::vector<std::uint8_t> EncodeStringBlock(const std::array<std::u16string, StringsPerBlock>& strings) {
  Writer out;
  for (const std::u16string& text : strings) {
    out.U16(static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) out.U16(c);
  }
  return out.Take();
}

void PutString(ResourceTree& resources, unsigned id, const std::u16string& text) {
  const auto block = static_cast<std::uint16_t>(id / StringsPerBlock + 1);
  ResourceItem item;
  if (const ResourceItem* existing = resources.Find(RtString, block)) item = *existing;
  else item = ResourceItem{{RtString, false, {}}, {block, false, {}}, LanguageNeutral, 0, {}, 0};
  std::array<std::u16string, StringsPerBlock> strings = DecodeStringBlock(item.data);
  strings[id % StringsPerBlock] = text;
  item.data = EncodeStringBlock(strings);
  resources.Put(std::move(item));
}

std::optional<std::u16string> FindString(const ResourceTree& resources, unsigned id) {
  const ResourceItem* block = resources.Find(RtString, static_cast<std::uint16_t>(id / StringsPerBlock + 1));
  if (block == nullptr) return std::nullopt;
  return DecodeStringBlock(block->data)[id % StringsPerBlock];
}

// --- the dialog template -------------------------------------------------------------------

// A DLGTEMPLATE taken apart far enough to change its caption and its controls' texts;
// everything else is kept as bytes.
struct DialogControl {
  std::vector<std::uint8_t> fixed;  // style, extended style, x, y, cx, cy, id
  std::uint16_t id = 0;
  std::vector<std::uint8_t> windowClass;
  std::vector<std::uint8_t> title;  // sz_Or_Ord as stored
  std::vector<std::uint8_t> creationData;
};
struct DialogTemplate {
  std::vector<std::uint8_t> head;  // style .. cy, menu, class
  std::u16string caption;
  std::vector<std::uint8_t> font;  // point size and face name, when DS_SETFONT
  std::vector<DialogControl> controls;
};

// A menu, class or title field: 0x0000 (none), 0xFFFF and an ordinal, or a text.
std::vector<std::uint8_t> TakeNameOrOrdinal(Cursor& in, std::span<const std::uint8_t> bytes) {
  const std::size_t start = in.Position();
  const std::uint16_t first = in.U16();
  if (first == 0xFFFF) {
    in.U16();
  } else if (first != 0) {
    in.Text();
  }
  if (!in.Ok()) throw ToolError("the stub's dialog template is damaged");
  return {bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position())};
}

std::vector<std::uint8_t> TextBytes(std::u16string_view text) {
  Writer out;
  out.Text(text);
  return out.Take();
}

std::u16string TextOf(std::span<const std::uint8_t> nameOrOrdinal) {
  Cursor in(nameOrOrdinal);
  if (nameOrOrdinal.size() >= 2 && nameOrOrdinal[0] == 0xFF && nameOrOrdinal[1] == 0xFF) return {};
  return in.Text();
}

DialogTemplate ParseDialog(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  const std::uint32_t style = in.U32();
  if ((style >> 16) == ExtendedTemplateSignature) throw ToolError("the stub's dialog is an extended template");
  in.Skip(4);
  const std::uint16_t count = in.U16();
  in.Skip(8);
  DialogTemplate dialog;
  TakeNameOrOrdinal(in, bytes);  // menu
  TakeNameOrOrdinal(in, bytes);  // window class
  dialog.head.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
  dialog.caption = in.Text();
  if (style & DialogSetFont) {
    const std::size_t start = in.Position();
    in.U16();
    in.Text();
    dialog.font.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    in.Align4();
    DialogControl control;
    const std::size_t start = in.Position();
    in.Skip(16);
    control.id = in.U16();
    if (!in.Ok()) throw ToolError("the stub's dialog template is damaged");
    control.fixed.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
    control.windowClass = TakeNameOrOrdinal(in, bytes);
    control.title = TakeNameOrOrdinal(in, bytes);
    const std::size_t dataStart = in.Position();
    in.Skip(in.U16());
    if (!in.Ok()) throw ToolError("the stub's dialog template is damaged");
    control.creationData.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
    dialog.controls.push_back(std::move(control));
  }
  return dialog;
}

std::vector<std::uint8_t> WriteDialog(const DialogTemplate& dialog) {
  Writer out;
  out.Bytes(dialog.head);
  out.Text(dialog.caption);
  out.Bytes(dialog.font);
  for (const DialogControl& control : dialog.controls) {
    out.Align4();
    out.Bytes(control.fixed);
    out.Bytes(control.windowClass);
    out.Bytes(control.title);
    out.Bytes(control.creationData);
  }
  return out.Take();
}

// The stub's progress dialog: its one RT_DIALOG resource.
const ResourceItem& ProgressDialogResource(const ResourceTree& resources) {
  for (const ResourceItem& item : resources.Items()) {
    if (item.type == ResourceKey{RtDialog, false, {}}) return item;
  }
  throw ToolError("the stub has no dialog template");
}

// --- texts ---------------------------------------------------------------------------------

// "%s", "%p", ... in order: a translation must take the same fields as the stub's text.
std::string Fields(std::string_view text) {
  std::string fields;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%') fields += text.substr(i, 2), ++i;
  }
  return fields;
}

std::string Unescape(std::string_view value, const std::string& where) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size()) throw ToolError(where + ": a lone \\ at the end of the line");
    switch (value[i]) {
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case '\\': text += '\\'; break;
      default: throw ToolError(where + ": unknown escape \\" + std::string(1, value[i]) + " (use \\n, \\t or \\\\)");
    }
  }
  return text;
}

std::string Escape(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\n') escaped += "\\n";
    else if (c == '\t') escaped += "\\t";
    else if (c == '\r') continue;
    else if (c == '\\') escaped += "\\\\";
    else escaped += c;
  }
  return escaped;
}

// A text as `list` shows it: quoted, so that blanks at its ends show, and escaped.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += Escape(text);
  quoted += '"';
  return quoted;
}

}  // namespace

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
  return "asInvoker";
}

std::pair<std::string, std::string> ParseVersionInfoArgument(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) throw ToolError("--version-info needs KEY=VALUE, not \"" + std::string(argument) + "\"", ExitKind::Usage);
  const std::string key = LowerAscii(argument.substr(0, equals));
  for (const char* known : VersionInfoKeys) {
    if (key == LowerAscii(known)) return {known, std::string(argument.substr(equals + 1))};
  }
  std::string keys;
  for (const char* known : VersionInfoKeys) keys += std::string(keys.empty() ? "" : ", ") + known;
  throw ToolError("--version-info: unknown key \"" + std::string(argument.substr(0, equals)) + "\" (known: " + keys + ")", ExitKind::Usage);
}

std::array<std::uint16_t, 4> VersionNumbers(std::string_view text) {
  std::array<std::uint16_t, 4> numbers{};
  std::size_t pos = 0;
  for (std::size_t part = 0; part < numbers.size(); ++part) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') break;
    std::uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      if (value > 0xFFFF) throw ToolError("version \"" + std::string(text) + "\": each number must be at most 65535", ExitKind::Usage);
    }
    numbers[part] = static_cast<std::uint16_t>(value);
    if (pos >= text.size() || text[pos] != '.') break;
    ++pos;
  }
  return numbers;
}

void PutIcon(ResourceTree& resources, std::span<const std::uint8_t> icoFile) {
  constexpr std::size_t HeaderSize = 6, EntrySize = 16, EntryHeadSize = 8;
  Cursor in(icoFile);
  const std::uint16_t reserved = in.U16(), type = in.U16(), count = in.U16();
  if (!in.Ok() || reserved != 0 || type != 1) throw ToolError("not an icon file (.ico)");
  if (count == 0 || count > MaxIconImages) throw ToolError("an icon file must hold 1 to 64 images, not " + std::to_string(count));
  if (icoFile.size() < HeaderSize + EntrySize * count) throw ToolError("the icon file ends inside its directory");

  resources.RemoveType(RtGroupIcon);
  resources.RemoveType(RtIcon);
  // The group repeats each directory entry, with the image's resource id in place of its offset.
  Writer group;
  group.U16(0);
  group.U16(1);
  group.U16(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = HeaderSize + EntrySize * i;
    Cursor sizes(icoFile, entry + EntryHeadSize);
    const std::uint32_t size = sizes.U32(), offset = sizes.U32();
    if (size == 0 || offset > icoFile.size() || size > icoFile.size() - offset) {
      throw ToolError("icon image " + std::to_string(i + 1) + " lies outside the file");
    }
    const auto id = static_cast<std::uint16_t>(i + 1);
    resources.Put(ResourceItem{{RtIcon, false, {}}, {id, false, {}}, LanguageNeutral, 0,
                               {icoFile.begin() + offset, icoFile.begin() + offset + size}, 0});
    group.Bytes(icoFile.subspan(entry, EntryHeadSize));
    group.U32(size);
    group.U16(id);
  }
  resources.Put(ResourceItem{{RtGroupIcon, false, {}}, {IconGroupId, false, {}}, LanguageNeutral, 0, group.Take(), 0});
}

std::vector<std::uint8_t> MakeVersionResource(const std::vector<std::pair<std::string, std::string>>& strings) {
  const std::string* fileText = FindValue(strings, "FileVersion");
  const std::string* productText = FindValue(strings, "ProductVersion");
  const auto file = VersionNumbers(fileText ? *fileText : productText ? *productText : "");
  const auto product = VersionNumbers(productText ? *productText : fileText ? *fileText : "");

  Writer out;
  const std::size_t root = BeginNode(out, u"VS_VERSION_INFO", FixedFileInfoSize, BinaryValue);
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
    const std::size_t node = BeginNode(out, Utf16FromUtf8(key), static_cast<std::uint16_t>(text.size() + 1), TextValue);
    out.Text(text);
    EndNode(out, node);
  }
  EndNode(out, table);
  EndNode(out, stringInfo);
  const std::size_t varInfo = BeginNode(out, u"VarFileInfo", 0, TextValue);
  const std::size_t translation = BeginNode(out, u"Translation", 4, BinaryValue);
  out.U16(LanguageEnglishUs);
  out.U16(UnicodeCodePage);
  EndNode(out, translation);
  EndNode(out, varInfo);
  EndNode(out, root);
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
  auto readNode = [&](std::size_t start, std::size_t limit) -> std::optional<Node> {
    Cursor in(resource.first(limit), start);
    const std::uint16_t length = in.U16(), valueLength = in.U16(), type = in.U16();
    Node node{start, start + length, 0, in.Text(), 0};
    in.Align4();
    node.value = in.Position();
    in.Skip(type == TextValue ? std::size_t{valueLength} * 2 : valueLength);
    in.Align4();
    node.children = in.Position();
    if (!in.Ok() || length < 6 || node.end > limit) return std::nullopt;
    return node;
  };
  auto childrenOf = [&](const Node& parent) {
    std::vector<Node> children;
    for (std::size_t at = parent.children; at + 6 <= parent.end;) {
      const std::optional<Node> child = readNode(at, parent.end);
      if (!child) break;
      children.push_back(*child);
      at = (child->end + 3) / 4 * 4;
    }
    return children;
  };
  const std::optional<Node> root = readNode(0, resource.size());
  if (!root || root->key != u"VS_VERSION_INFO") return strings;
  for (const Node& info : childrenOf(*root)) {
    if (info.key != u"StringFileInfo") continue;
    for (const Node& table : childrenOf(info)) {
      for (const Node& entry : childrenOf(table)) {
        Cursor value(resource.first(entry.end), entry.value);
        strings.emplace_back(Utf8FromUtf16(entry.key), Utf8FromUtf16(value.Text()));
      }
    }
  }
  return strings;
}

std::string RequestedExecutionLevel(std::string_view manifest) {
  const std::size_t element = manifest.find("requestedExecutionLevel");
  if (element == std::string_view::npos) return {};
  const std::size_t attribute = manifest.find("level=\"", element);
  const std::size_t close = manifest.find('>', element);
  if (attribute == std::string_view::npos || attribute > close) return {};
  const std::size_t start = attribute + 7;
  const std::size_t end = manifest.find('"', start);
  if (end == std::string_view::npos) return {};
  return std::string(manifest.substr(start, end - start));
}

std::string WithExecutionLevel(std::string_view manifest, ExecutionLevel level) {
  const std::string current = RequestedExecutionLevel(manifest);
  if (current.empty()) throw ToolError("the stub's manifest requests no execution level");
  const std::size_t start = manifest.find("level=\"" + current + "\"", manifest.find("requestedExecutionLevel")) + 7;
  std::string text(manifest);
  text.replace(start, current.size(), ExecutionLevelName(level));
  return text;
}

void PutTexts(ResourceTree& resources, std::string_view textsFile, const std::string& fileName) {
  const ResourceItem& dialogItem = ProgressDialogResource(resources);
  DialogTemplate dialog = ParseDialog(dialogItem.data);
  ResourceItem dialogCopy = dialogItem;
  std::map<std::string, bool> seen;

  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < textsFile.size();) {
    std::size_t end = textsFile.find('\n', start);
    if (end == std::string_view::npos) end = textsFile.size();
    std::string_view line = textsFile.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#' || line[first] == ';') continue;
    const std::string where = fileName + ":" + std::to_string(lineNumber);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) throw ToolError(where + ": expected KEY=TEXT");
    std::string_view key = line.substr(first, equals - first);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    const TextSlot* slot = nullptr;
    for (const TextSlot& candidate : TextSlots) {
      if (key == candidate.key) slot = &candidate;
    }
    if (slot == nullptr) throw ToolError(where + ": unknown text \"" + std::string(key) + "\"");
    if (seen[slot->key]) throw ToolError(where + ": " + slot->key + " is given twice");
    seen[slot->key] = true;

    std::string_view value = line.substr(equals + 1);
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    const std::string text = Unescape(value, where);
    std::u16string utf16;
    try {
      utf16 = Utf16FromUtf8(text);
    } catch (const ToolError&) {
      throw ToolError(where + ": the text is not UTF-8");
    }
    if (!IsResourceText(utf16)) throw ToolError(where + ": " + slot->key + " holds a character a dialog or string table cannot carry (U+0000 or U+FFFF)");
    if (utf16.size() > MaxTextLength) {
      throw ToolError(where + ": " + slot->key + " is longer than the stub reads (" + std::to_string(MaxTextLength) + ")");
    }
    switch (slot->place) {
      case TextPlace::DialogCaption:
        dialog.caption = utf16;
        break;
      case TextPlace::DialogControl:
        for (DialogControl& control : dialog.controls) {
          if (control.id == slot->id) control.title = TextBytes(utf16);
        }
        break;
      case TextPlace::StringTable: {
        const std::string expected = Fields(RuntimeTextSource(static_cast<RuntimeTextId>(slot->id)));
        if (Fields(text) != expected) {
          throw ToolError(where + ": " + slot->key + " must hold the fields \"" + expected + "\" in this order, as the stub fills them in");
        }
        PutString(resources, slot->id, utf16);
        break;
      }
    }
  }
  dialogCopy.data = WriteDialog(dialog);
  resources.Put(std::move(dialogCopy));
}

std::vector<std::uint8_t> BrandStub(std::span<const std::uint8_t> stub, const Branding& branding) {
  try {
    const MemoryByteSource source(stub);
    ResourceTree resources = ReadResourceTree(source, ReadPeHeaders(source));
    if (branding.icon) {
      try {
        PutIcon(resources, ReadSmallFile(*branding.icon, "icon"));
      } catch (const ToolError& e) {
        throw ToolError("icon " + Utf8FromPath(*branding.icon) + ": " + e.what());
      }
    }
    if (!branding.versionInfo.empty()) {
      resources.Put(ResourceItem{{RtVersion, false, {}}, {VersionInfoId, false, {}}, LanguageEnglishUs, 0,
                                 MakeVersionResource(branding.versionInfo), 0});
    }
    if (branding.executionLevel) {
      const ResourceItem* manifest = resources.Find(RtManifest, ProcessManifestId);
      if (manifest == nullptr) throw ToolError("the stub has no application manifest");
      ResourceItem changed = *manifest;
      const std::string text = WithExecutionLevel(std::string(changed.data.begin(), changed.data.end()), *branding.executionLevel);
      changed.data.assign(text.begin(), text.end());
      resources.Put(std::move(changed));
    }
    if (branding.texts) {
      const std::vector<std::uint8_t> file = ReadSmallFile(*branding.texts, "texts");
      PutTexts(resources, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), Utf8FromPath(*branding.texts));
    }
    return ReplaceResources(stub, resources);
  } catch (const ToolError& e) {
    throw ToolError(std::string("the stub's resources cannot be changed: ") + e.what());
  }
}

std::vector<std::string> DescribeResources(const ResourceTree& resources) {
  std::vector<std::string> lines;
  std::vector<std::string> sizes;
  for (const ResourceItem& item : resources.Items()) {
    if (!(item.type == ResourceKey{RtGroupIcon, false, {}})) continue;
    Cursor in(item.data, 4);
    const std::uint16_t count = in.U16();
    for (std::uint16_t i = 0; i < count && in.Ok(); ++i) {
      const std::uint16_t size = in.U16();
      in.Skip(12);
      if (!in.Ok()) break;
      const unsigned width = (size & 0xFF) ? (size & 0xFF) : 256, height = (size >> 8) ? (size >> 8) : 256;
      sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    std::string line = "icon: " + std::to_string(sizes.size()) + " images";
    for (std::size_t i = 0; i < sizes.size(); ++i) line += (i ? ", " : " (") + sizes[i] + (i + 1 == sizes.size() ? ")" : "");
    lines.push_back(line);
    break;
  }
  if (const ResourceItem* version = resources.Find(RtVersion, VersionInfoId)) {
    for (const auto& [key, value] : ReadVersionStrings(version->data)) lines.push_back("version: " + key + "=" + value);
  }
  if (const ResourceItem* manifest = resources.Find(RtManifest, ProcessManifestId)) {
    const std::string level = RequestedExecutionLevel(std::string(manifest->data.begin(), manifest->data.end()));
    if (!level.empty()) lines.push_back("execution level: " + level);
  }
  for (const ResourceItem& item : resources.Items()) {
    if (!(item.type == ResourceKey{RtDialog, false, {}})) continue;
    try {
      const DialogTemplate dialog = ParseDialog(item.data);
      lines.push_back("text: Caption=" + Quoted(Utf8FromUtf16(dialog.caption)));
      for (const TextSlot& slot : TextSlots) {
        if (slot.place != TextPlace::DialogControl) continue;
        for (const DialogControl& control : dialog.controls) {
          if (control.id == slot.id) lines.push_back(std::string("text: ") + slot.key + "=" + Quoted(Utf8FromUtf16(TextOf(control.title))));
        }
      }
    } catch (const ToolError&) {
      lines.push_back("text: the dialog template cannot be read");
    }
    break;
  }
  for (const TextSlot& slot : TextSlots) {
    if (slot.place != TextPlace::StringTable) continue;
    try {
      const auto text = FindString(resources, slot.id);
      if (text && !text->empty()) lines.push_back(std::string("text: ") + slot.key + "=" + Quoted(Utf8FromUtf16(*text)));
    } catch (const ToolError&) {
    }
  }
  return lines;
}

}  // namespace lzsfx::tool
