// The stub's dialog templates (DLGTEMPLATE): the progress window and the overwrite
// question, taken apart far enough to change their captions and their controls' texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/pe_resources.h"

namespace lzsfx::tool {

// Everything but the caption and the controls' texts is kept as bytes.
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

// Throws ToolError when the template is damaged or an extended one.
DialogTemplate ParseDialog(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> WriteDialog(const DialogTemplate& dialog);

// A control's title field holding the text, and the text of a title field (empty for an ordinal).
std::vector<std::uint8_t> TextBytes(std::u16string_view text);
std::u16string TextOf(std::span<const std::uint8_t> nameOrOrdinal);

// The stub's progress dialog: its named RT_DIALOG resource. Throws ToolError when it has none.
const ResourceItem& ProgressDialogResource(const ResourceTree& resources);

// The Windows stub's overwrite question (common/stub_layout.h); nullptr in a stub of an
// older build, which asks with a message box.
const ResourceItem* QuestionDialogResource(const ResourceTree& resources);

}  // namespace lzsfx::tool
