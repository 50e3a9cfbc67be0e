// The stub's string table: strings are kept in blocks of 16, block n + 1 holding ids
// 16n .. 16n + 15, each a counted UTF-16 string.
#pragma once

#include <optional>
#include <string>

#include "image/pe_resources.h"

namespace lzsfx::tool {

// Sets string `id`, making its block when the table has none. Throws ToolError when the
// block is damaged.
void PutString(ResourceTree& resources, unsigned id, const std::u16string& text);

// String `id`; empty when its block is missing. Throws ToolError when the block is damaged.
std::optional<std::u16string> FindString(const ResourceTree& resources, unsigned id);

}  // namespace lzsfx::tool
