/*
 * Turns KEY=TEXT lines into installer texts and puts them where each stub reads them. The
 * TextSlots table drives every step: for each key it gives the runtime text id, whether a Windows
 * stub keeps the text as a dialog caption, a dialog control title or a string-table entry, and
 * whether the POSIX stub shows it. ReadTexts checks each line against its slot. PutTexts edits
 * copies of the progress and question dialog templates and the string table, and TextsSlotBytes
 * packs the POSIX texts into id/length records. The Describe functions read either form back as
 * `text:` lines for `list`.
 */
#include "branding/texts_file.h"

#include <algorithm>
#include <optional>

#include "branding/dialog_template.h"
#include "branding/resource_bytes.h"
#include "branding/string_table.h"
#include "common/byte_order.h"
#include "common/stub_layout.h"
#include "progress/progress_dialog.h"

namespace lzsfx::tool {
namespace {

constexpr std::uint16_t HeadingControlId = 0xFFFF;  // the heading is a static control without id

// Where a Windows stub keeps a text: the windows' in their dialog templates, the messages
// in the string table; None for a text that only the POSIX stub shows.
enum class WindowsPlace { DialogCaption, DialogControl, StringTable, None };
enum class StubDialog { Progress, Question };
// dialog indexes the dialog arrays in PutTexts by its enum value, Progress 0 and Question 1;
// controlId is compared with each control's id.
struct TextSlot {
  const char* key;
  RuntimeTextId id;
  WindowsPlace windowsPlace;
  StubDialog dialog;        // of DialogCaption and DialogControl
  std::uint16_t controlId;  // of DialogControl
  bool posix;               // the POSIX stub shows it
};
// Keys are the enumerator names turned into strings, so a texts file spells a key exactly as its
// RuntimeTextId. In the message rows the dialog field is unused.
constexpr TextSlot TextSlots[] = {
    {"Caption", RuntimeTextId::Caption, WindowsPlace::DialogCaption, StubDialog::Progress, 0, true},
    {"Heading", RuntimeTextId::Heading, WindowsPlace::DialogControl, StubDialog::Progress, HeadingControlId, true},
    {"CancelButton", RuntimeTextId::CancelButton, WindowsPlace::DialogControl, StubDialog::Progress, CancelButton, true},
    {"OverwriteCaption", RuntimeTextId::OverwriteCaption, WindowsPlace::DialogCaption, StubDialog::Question, 0, true},
    // The POSIX stub's terminal question names its answers itself.
    {"YesButton", RuntimeTextId::YesButton, WindowsPlace::DialogControl, StubDialog::Question, LZSFX_QUESTION_YES, false},
    {"YesToAllButton", RuntimeTextId::YesToAllButton, WindowsPlace::DialogControl, StubDialog::Question,
     LZSFX_QUESTION_YES_TO_ALL, false},
    {"NoButton", RuntimeTextId::NoButton, WindowsPlace::DialogControl, StubDialog::Question, LZSFX_QUESTION_NO, false},
    {"NoToAllButton", RuntimeTextId::NoToAllButton, WindowsPlace::DialogControl, StubDialog::Question,
     LZSFX_QUESTION_NO_TO_ALL, false},
    {"QuestionCancelButton", RuntimeTextId::QuestionCancelButton, WindowsPlace::DialogControl, StubDialog::Question,
     LZSFX_QUESTION_CANCEL, false},
#define LZSFX_MESSAGE_SLOT(key, id, text) {#key, RuntimeTextId::key, WindowsPlace::StringTable, StubDialog::Progress, 0, true},
    LZSFX_MESSAGE_TEXTS(LZSFX_MESSAGE_SLOT)
#undef LZSFX_MESSAGE_SLOT
#define LZSFX_WINDOWS_SLOT(key, id, text) {#key, RuntimeTextId::key, WindowsPlace::StringTable, StubDialog::Progress, 0, false},
    LZSFX_WINDOWS_TEXTS(LZSFX_WINDOWS_SLOT)
#undef LZSFX_WINDOWS_SLOT
#define LZSFX_POSIX_SLOT(key, id, text) {#key, RuntimeTextId::key, WindowsPlace::None, StubDialog::Progress, 0, true},
    LZSFX_POSIX_TEXTS(LZSFX_POSIX_SLOT)
#undef LZSFX_POSIX_SLOT
};

// Returns null for an id with no slot; PutTexts and TextsSlotBytes dereference the result without
// a check, so each id they are given must have a slot.
const TextSlot* FindSlot(RuntimeTextId id) {
  for (const TextSlot& slot : TextSlots) {
    if (slot.id == id) return &slot;
  }
  return nullptr;
}

// "%s", "%p", ... in order: a translation must take the same fields as the stub's text.
std::string Fields(std::string_view text) {
  std::string fields;
  // Each % takes the next character with it, so "%%" counts as one field and a % in the last
  // position is ignored; "Copied %s of %p" gives "%s%p".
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
    // ++i steps onto the escaped character; a backslash with nothing after it is rejected.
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

// Carriage returns are dropped instead of escaped, because Unescape has no escape for them.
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

// TextLine("Caption", "A<tab>B") gives text: Caption="A\tB", with a backslash and a t.
std::string TextLine(const char* key, std::string_view utf8) { return std::string("text: ") + key + "=" + Quoted(utf8); }

// The checks of one text, where names the line. A text that a Windows stub shows is read
// into LoadStringA's buffer; one that only the POSIX stub shows may be longer.
void CheckText(const TextSlot& slot, const std::string& text, const std::string& where) {
  std::u16string utf16;
  try {
    // A conversion error gets the line added as context and is then thrown again.
    utf16 = Utf16FromUtf8(text);
  } catch (ToolError& error) {
    error.AddContext(where);
    throw;
  }
  if (!IsResourceText(utf16)) throw ToolError(where + ": " + slot.key + " holds a character a dialog or string table cannot carry (U+0000 or U+FFFF)");
  const bool windows = slot.windowsPlace != WindowsPlace::None;
  // Windows texts are counted in UTF-16 units and POSIX-only texts in UTF-8 bytes, each with one
  // place kept for the terminator; "é" counts 1 for Windows and 2 for POSIX.
  const std::size_t length = windows ? utf16.size() : text.size();
  const std::size_t limit = (windows ? WindowsTextBufferSize : PosixTextBufferSize) - 1;
  if (length > limit) {
    throw ToolError(where + ": " + slot.key + " is longer than the stub reads (" + std::to_string(limit) +
                    (windows ? " characters)" : " bytes)"));
  }
  // The field order must match as well as the count: "%s %p" and "%p %s" differ.
  const std::string expected = Fields(RuntimeTextSource(slot.id));
  if (Fields(text) != expected) {
    throw ToolError(where + ": " + slot.key + " must hold the fields \"" + expected + "\" in this order, as the stub fills them in");
  }
}

}  // namespace

void ReadTexts(std::string_view textsFile, const std::string& fileName, InstallerTexts& texts) {
  std::vector<const TextSlot*> seen;
  std::size_t lineNumber = 0;
  // Lines are split on \n; a last line without \n ends at the end of the file, and a file that
  // ends in \n gives no empty extra line, because start then equals the size.
  for (std::size_t start = 0; start < textsFile.size();) {
    std::size_t end = textsFile.find('\n', start);
    if (end == std::string_view::npos) end = textsFile.size();
    std::string_view line = textsFile.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // A UTF-8 byte order mark is removed only from the first line.
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    // Blank lines, and lines whose first non-blank character is # or ;, are skipped; a # after the
    // key is part of the text.
    if (first == std::string_view::npos || line[first] == '#' || line[first] == ';') continue;
    const std::string where = fileName + ":" + std::to_string(lineNumber);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) throw ToolError(where + ": expected KEY=TEXT");
    // The key runs from the first non-blank character to the =, with trailing blanks trimmed, so "
    // Caption = Setup" gives the key "Caption".
    std::string_view key = line.substr(first, equals - first);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    const auto slot = std::find_if(std::begin(TextSlots), std::end(TextSlots), [&](const TextSlot& s) { return key == s.key; });
    if (slot == std::end(TextSlots)) throw ToolError(where + ": unknown text \"" + std::string(key) + "\"");
    // seen rejects a key given twice in one file; texts already in the map from an earlier source
    // are replaced.
    if (std::find(seen.begin(), seen.end(), slot) != seen.end()) throw ToolError(where + ": " + slot->key + " is given twice");
    seen.push_back(slot);

    std::string_view value = line.substr(equals + 1);
    // Only leading blanks are cut and trailing ones are kept, which is why Quoted shows them. An
    // all-blank value makes find_first_not_of return npos, and min clamps that to the size, which
    // leaves an empty text.
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    std::string text = Unescape(value, where);
    // The text is checked before it goes into texts, so the line that fails is never stored.
    CheckText(*slot, text, where);
    texts[slot->id] = std::move(text);
  }
}

void PutTexts(ResourceTree& resources, const InstallerTexts& texts) {
  // The dialogs as copies: the string table's changes below may move the tree's items.
  const ResourceItem* questionItem = QuestionDialogResource(resources);
  // Index 0 is the progress dialog and index 1 the question dialog, matching StubDialog's values.
  // The question dialog may be missing.
  std::optional<ResourceItem> dialogItems[] = {ProgressDialogResource(resources), std::nullopt};
  if (questionItem != nullptr) dialogItems[1] = *questionItem;
  std::optional<DialogTemplate> dialogs[std::size(dialogItems)];
  for (std::size_t i = 0; i < std::size(dialogItems); ++i) {
    // Every template is parsed before any text is placed, so a template that cannot be read fails
    // the call with nothing changed.
    if (dialogItems[i]) dialogs[i] = ParseDialog(dialogItems[i]->data);
  }
  for (const auto& [id, text] : texts) {
    const TextSlot& slot = *FindSlot(id);
    const std::u16string utf16 = Utf16FromUtf8(text);
    // For string-table and POSIX-only slots this selects the progress entry, which is then not
    // used.
    std::optional<DialogTemplate>& dialog = dialogs[static_cast<std::size_t>(slot.dialog)];
    switch (slot.windowsPlace) {
      case WindowsPlace::DialogCaption:
        if (dialog) dialog->caption = utf16;
        break;
      case WindowsPlace::DialogControl:
        if (!dialog) break;  // an older stub without the question
        for (DialogControl& control : dialog->controls) {
          // Every control with a matching id gets the title, not only the first one.
          if (control.id == slot.controlId) control.title = TextBytes(utf16);
        }
        break;
      case WindowsPlace::StringTable:
        // The runtime text id is the string id, so PutString stores the text in block id / 16 + 1.
        PutString(resources, static_cast<unsigned>(id), utf16);
        break;
      case WindowsPlace::None:
        break;
    }
  }
  // The dialogs are written back after the string-table changes, from the copies taken at the
  // start.
  for (std::size_t i = 0; i < std::size(dialogItems); ++i) {
    if (!dialogItems[i]) continue;
    dialogItems[i]->data = WriteDialog(*dialogs[i]);
    resources.Put(std::move(*dialogItems[i]));
  }
}

std::vector<std::uint8_t> TextsSlotBytes(const InstallerTexts& texts, std::size_t slotSize) {
  std::vector<std::uint8_t> slot;
  for (const auto& [id, text] : texts) {
    // Only texts the POSIX stub shows are packed; the others matter only to a Windows stub.
    if (!FindSlot(id)->posix) continue;
    // Each record starts with a little-endian 2-byte id and a 2-byte length, followed by that many
    // UTF-8 bytes with no terminator; id 5 with "Hi" starts 05 00 02 00.
    std::uint8_t head[TextRecordHead];
    StoreLittleEndian(std::uint64_t{static_cast<unsigned>(id)}, head, 2);
    StoreLittleEndian(std::uint64_t{text.size()}, head + 2, 2);
    slot.insert(slot.end(), std::begin(head), std::end(head));
    slot.insert(slot.end(), text.begin(), text.end());
  }
  // The check runs before padding so the message gives the real byte count. A slot that is exactly
  // full leaves no room for a zero id; DescribeTextsSlot then stops at the end of the bytes
  // instead.
  if (slot.size() > slotSize) {
    throw ToolError("the texts take " + std::to_string(slot.size()) + " bytes, more than the " +
                    std::to_string(slotSize) + " the stub holds for them");
  }
  slot.resize(slotSize, 0);  // the id 0 ends the records
  return slot;
}

// The texts of one of the stub's dialogs, as `list` shows them.
void DescribeDialogTexts(const ResourceItem& item, StubDialog which, std::vector<std::string>& lines) {
  // A template that cannot be parsed adds one error line instead of failing `list`.
  try {
    const DialogTemplate dialog = ParseDialog(item.data);
    for (const TextSlot& slot : TextSlots) {
      if (slot.dialog != which) continue;
      // Captions come from the template itself. Controls are matched by id, and a control that the
      // template lacks simply gives no line.
      if (slot.windowsPlace == WindowsPlace::DialogCaption) lines.push_back(TextLine(slot.key, Utf8FromUtf16(dialog.caption)));
      if (slot.windowsPlace != WindowsPlace::DialogControl) continue;
      for (const DialogControl& control : dialog.controls) {
        if (control.id == slot.controlId) lines.push_back(TextLine(slot.key, Utf8FromUtf16(TextOf(control.title))));
      }
    }
  } catch (const ToolError&) {
    lines.push_back("text: the dialog template cannot be read");
  }
}

std::vector<std::string> DescribeTexts(const ResourceTree& resources) {
  std::vector<std::string> lines;
  try {
    // Only an error from ProgressDialogResource reaches this catch, because DescribeDialogTexts
    // turns parse errors into a line.
    DescribeDialogTexts(ProgressDialogResource(resources), StubDialog::Progress, lines);
  } catch (const ToolError&) {
    // a stub without the progress window shows no window texts
  }
  if (const ResourceItem* question = QuestionDialogResource(resources)) DescribeDialogTexts(*question, StubDialog::Question, lines);
  bool unreadable = false;
  // Only string-table slots are read here, and empty or missing strings are left out.
  for (const TextSlot& slot : TextSlots) {
    if (slot.windowsPlace != WindowsPlace::StringTable) continue;
    try {
      const auto text = FindString(resources, static_cast<unsigned>(slot.id));
      if (text && !text->empty()) lines.push_back(TextLine(slot.key, Utf8FromUtf16(*text)));
    } catch (const ToolError&) {
      unreadable = true;  // the texts of the blocks that can be read are still shown
    }
  }
  // A single error line is added, however many blocks failed.
  if (unreadable) lines.push_back("text: the string table cannot be read");
  return lines;
}

std::vector<std::string> DescribeTextsSlot(std::span<const std::uint8_t> slot) {
  std::vector<std::string> lines;
  // Records are read until a zero id, a bad record, or fewer than TextRecordHead bytes left.
  for (std::size_t at = 0; at + TextRecordHead <= slot.size();) {
    const auto id = static_cast<RuntimeTextId>(slot[at] | slot[at + 1] << 8);
    // << binds tighter than |, so the length is the low byte plus the high byte times 256.
    const std::size_t length = slot[at + 2] | slot[at + 3] << 8;
    at += TextRecordHead;
    if (static_cast<unsigned>(id) == 0) break;
    const TextSlot* known = FindSlot(id);
    // The length is compared with the bytes left after the head, so reading never goes past the
    // slot. An unknown id also stops the reading, because its key cannot be named.
    if (length > slot.size() - at || known == nullptr) {
      lines.push_back("text: the texts slot cannot be read");
      break;
    }
    lines.push_back(TextLine(known->key, std::string(reinterpret_cast<const char*>(&slot[at]), length)));
    at += length;
  }
  return lines;
}

}  // namespace lzsfx::tool
