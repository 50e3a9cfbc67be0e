// The installer's texts: the progress window's and the stub's messages', read from a
// texts file (docs/lzsfx.md: one KEY=TEXT a line) or a built-in language set, and put
// where each stub reads them: the dialog template and the string table of a Windows stub,
// the texts slot of a POSIX stub (common/stub_layout.h).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime_text.h"
#include "image/pe_resources.h"

namespace lzsfx::tool {

// Texts by their string id, in UTF-8. A text that is not there keeps the stub's own.
using InstallerTexts = std::map<RuntimeTextId, std::string>;

// Reads a texts file into texts, replacing the texts it names. Throws ToolError naming the
// line of an unknown key, a repeated key, a text longer than a stub shows, or a text whose
// %-fields differ from the stub's own text.
void ReadTexts(std::string_view textsFile, const std::string& fileName, InstallerTexts& texts);

// Puts the texts that a Windows stub shows into its dialog template and string table.
void PutTexts(ResourceTree& resources, const InstallerTexts& texts);

// The POSIX stub's texts slot of slotSize bytes, holding the texts it shows. Throws
// ToolError when they do not fit.
std::vector<std::uint8_t> TextsSlotBytes(const InstallerTexts& texts, std::size_t slotSize);

// What `list` shows of the texts, "text: KEY=\"TEXT\"" a line: from a Windows stub's
// resources, and from a POSIX stub's texts slot.
std::vector<std::string> DescribeTexts(const ResourceTree& resources);
std::vector<std::string> DescribeTextsSlot(std::span<const std::uint8_t> slot);

}  // namespace lzsfx::tool
