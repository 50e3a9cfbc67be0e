// The installer's icon: the images of an .ico file as RT_ICON resources and one
// RT_GROUP_ICON that lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/pe_resources.h"

namespace lzsfx::tool {

// Puts the images of an .ico file and a group (id 1) that lists them; any icons the tree
// held before are removed. Throws ToolError when the file is not a usable icon file.
void PutIcon(ResourceTree& resources, std::span<const std::uint8_t> icoFile);

// "icon: 2 images (16x16, 32x32)" for the first icon group; empty when there is none.
std::optional<std::string> DescribeIcon(const ResourceTree& resources);

}  // namespace lzsfx::tool
