#include "branding/texts_file.h"

#include <map>

#include "branding/dialog_template.h"
#include "branding/resource_bytes.h"
#include "branding/string_table.h"
#include "common/runtime_text.h"
#include "progress/progress_dialog.h"

namespace lzsfx::tool {
namespace {

// What the stub reads of a text (LoadStringA into a 256-byte buffer).
constexpr std::size_t MaxTextLength = 255;
constexpr std::uint16_t HeadingControlId = 0xFFFF;  // the heading is a static control without id

enum class TextPlace { DialogCaption, DialogControl, StringTable };
struct TextSlot {
  const char* key;
  TextPlace place;
  unsigned id;  // control id or string id
};
// The window's texts live in the dialog template, every other text in the string table
// (common/stub_texts.h).
constexpr TextSlot TextSlots[] = {
    {"Caption", TextPlace::DialogCaption, 0},
    {"Heading", TextPlace::DialogControl, HeadingControlId},
    {"CancelButton", TextPlace::DialogControl, CancelButton},
#define LZSFX_STRING_SLOT(key, id, text) {#key, TextPlace::StringTable, id},
    LZSFX_MESSAGE_TEXTS(LZSFX_STRING_SLOT) LZSFX_WINDOWS_TEXTS(LZSFX_STRING_SLOT)
#undef LZSFX_STRING_SLOT
};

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
    } catch (ToolError& error) {
      error.AddContext(where);
      throw;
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

std::vector<std::string> DescribeTexts(const ResourceTree& resources) {
  std::vector<std::string> lines;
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
  bool unreadable = false;
  for (const TextSlot& slot : TextSlots) {
    if (slot.place != TextPlace::StringTable) continue;
    try {
      const auto text = FindString(resources, slot.id);
      if (text && !text->empty()) lines.push_back(std::string("text: ") + slot.key + "=" + Quoted(Utf8FromUtf16(*text)));
    } catch (const ToolError&) {
      unreadable = true;  // the texts of the blocks that can be read are still shown
    }
  }
  if (unreadable) lines.push_back("text: the string table cannot be read");
  return lines;
}

}  // namespace lzsfx::tool
