// The resource section of a PE image, written from a resource tree: the directory in its
// three levels (type, name, language), the name strings, the data entries and the data.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pe_resources.h"

namespace lzsfx {

// The resources laid out as the raw data of a section that starts at sectionRva.
std::vector<std::uint8_t> LayOutResourceSection(const ResourceTree& tree, std::uint32_t sectionRva);

}  // namespace lzsfx
