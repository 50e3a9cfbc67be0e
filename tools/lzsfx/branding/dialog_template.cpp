/*
 * Splits a classic dialog template into the parts branding changes (the caption and each control's
 * title) and keeps everything else as byte ranges copied out of the input. ParseDialog walks the
 * template with a ResourceCursor and throws ToolError on extended templates or data that runs out.
 * WriteDialog lays the same pieces out again in the same order, so only changed texts differ. The
 * two lookups pick the progress dialog and the overwrite question out of a stub's resource tree.
 */
#include "branding/dialog_template.h"

#include "branding/resource_bytes.h"
#include "common/stub_layout.h"

namespace lzsfx::tool {
namespace {

constexpr std::uint32_t DialogSetFont = 0x40;  // DS_SETFONT
// An extended template starts with the 16-bit words dlgVer and 0xFFFF, so read as one 32-bit style
// its high word equals this signature.
constexpr std::uint16_t ExtendedTemplateSignature = 0xFFFF;

// A menu, class or title field: 0x0000 (none), 0xFFFF and an ordinal, or a text.
std::vector<std::uint8_t> TakeNameOrOrdinal(ResourceCursor& in, std::span<const std::uint8_t> bytes) {
  // Returns the field exactly as stored, from its first word to where the cursor stops, so the
  // writer can copy it back unchanged.
  const std::size_t start = in.Position();
  const std::uint16_t first = in.U16();
  // 0xFFFF is followed by a 16-bit ordinal; any other nonzero first word starts a zero-terminated
  // text, whose remainder Text consumes.
  if (first == 0xFFFF) {
    in.U16();
  } else if (first != 0) {
    in.Text();
  }
  // A cursor that ran past the end reports not Ok, so one check after the reads covers every
  // branch.
  if (!in.Ok()) throw ToolError("the stub's dialog template is damaged");
  return {bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position())};
}

}  // namespace

// Encodes a new text the way a title field stores it, ready to be assigned to
// DialogControl::title.
std::vector<std::uint8_t> TextBytes(std::u16string_view text) {
  ResourceWriter out;
  out.Text(text);
  return out.Take();
}

std::u16string TextOf(std::span<const std::uint8_t> nameOrOrdinal) {
  ResourceCursor in(nameOrOrdinal);
  // A field beginning 0xFF 0xFF holds an ordinal, which has no text.
  if (nameOrOrdinal.size() >= 2 && nameOrOrdinal[0] == 0xFF && nameOrOrdinal[1] == 0xFF) return {};
  return in.Text();
}

DialogTemplate ParseDialog(std::span<const std::uint8_t> bytes) {
  ResourceCursor in(bytes);
  const std::uint32_t style = in.U32();
  if ((style >> 16) == ExtendedTemplateSignature) throw ToolError("the stub's dialog is an extended template");
  // Skips the 4-byte extended style; the control count follows, then x, y, cx and cy (8 bytes).
  in.Skip(4);
  const std::uint16_t count = in.U16();
  in.Skip(8);
  DialogTemplate dialog;
  TakeNameOrOrdinal(in, bytes);  // menu
  TakeNameOrOrdinal(in, bytes);  // window class
  // The head ends after the class field so that the caption, which may change length, is held
  // apart from it.
  dialog.head.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
  dialog.caption = in.Text();
  if (style & DialogSetFont) {
    const std::size_t start = in.Position();
    in.U16();
    in.Text();
    dialog.font.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    // Each control starts on a four-byte boundary; the padding is not kept, and WriteDialog
    // recreates it.
    in.Align4();
    DialogControl control;
    const std::size_t start = in.Position();
    // Style and extended style (4 bytes each), then x, y, cx and cy (2 each); the 16-bit id is
    // kept in fixed too.
    in.Skip(16);
    control.id = in.U16();
    if (!in.Ok()) throw ToolError("the stub's dialog template is damaged");
    control.fixed.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
    control.windowClass = TakeNameOrOrdinal(in, bytes);
    control.title = TakeNameOrOrdinal(in, bytes);
    const std::size_t dataStart = in.Position();
    // The creation data is a word counting the bytes that follow; the word and those bytes are
    // kept together, so a count of 0 keeps just 2 bytes.
    in.Skip(in.U16());
    if (!in.Ok()) throw ToolError("the stub's dialog template is damaged");
    control.creationData.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.begin() + static_cast<std::ptrdiff_t>(in.Position()));
    dialog.controls.push_back(std::move(control));
  }
  return dialog;
}

std::vector<std::uint8_t> WriteDialog(const DialogTemplate& dialog) {
  ResourceWriter out;
  out.Bytes(dialog.head);
  out.Text(dialog.caption);
  out.Bytes(dialog.font);
  for (const DialogControl& control : dialog.controls) {
    // Realigning here matters when a changed caption or title of another length shifts every later
    // control.
    out.Align4();
    out.Bytes(control.fixed);
    out.Bytes(control.windowClass);
    out.Bytes(control.title);
    out.Bytes(control.creationData);
  }
  return out.Take();
}

// The stub's progress dialog: its RT_DIALOG resource with a name (the question has a number).
const ResourceItem& ProgressDialogResource(const ResourceTree& resources) {
  for (const ResourceItem& item : resources.Items()) {
    // The first dialog with a name, in the tree's item order, is taken; numbered dialogs are
    // passed over.
    if (item.type == ResourceKey{RtDialog, false, {}} && item.name.named) return item;
  }
  throw ToolError("the stub has no dialog template");
}

const ResourceItem* QuestionDialogResource(const ResourceTree& resources) {
  return resources.Find(RtDialog, LZSFX_QUESTION_DIALOG);
}

}  // namespace lzsfx::tool
