// A texts file (docs/lzsfx.md): the progress window's and the stub's messages' texts, one
// KEY=TEXT a line, put into the dialog template and the string table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/pe_resources.h"

namespace lzsfx::tool {

// Applies a texts file to the dialog template and the string table. Throws ToolError
// naming the line of an unknown key, a repeated key, or a text whose %-fields differ from
// the stub's own text.
void PutTexts(ResourceTree& resources, std::string_view textsFile, const std::string& fileName);

// What `list` shows of the texts, "text: KEY=\"TEXT\"" a line.
std::vector<std::string> DescribeTexts(const ResourceTree& resources);

}  // namespace lzsfx::tool
