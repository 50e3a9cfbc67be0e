// Text from an installer or from a file name, made safe to print: control characters
// (C0, DEL, C1), the characters that reorder text (bidirectional marks, embeddings and
// isolates) and bytes that are not UTF-8 are written as \xNN or \uNNNN, so no escape
// sequence of a hostile installer or file name reaches the terminal and no text can pass
// for another.
#pragma once

#include <string>
#include <string_view>

namespace lzsfx::tool {

std::string ShowableText(std::string_view utf8);

// A message of the tool: ShowableText of each line, the line ends kept.
std::string ShowableMessage(std::string_view utf8);

}  // namespace lzsfx::tool
