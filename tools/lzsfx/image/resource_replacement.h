// Replacing the resources of a PE image in three steps: plan where the new resource section
// goes, write the image up to it and the section, patch the headers that point at it. When
// the new resources fit the raw bytes of the section that holds them today, or that
// section is the last one of the image, it is rewritten in place; otherwise a new last
// section is added (the old resource bytes stay, unreferenced).
// The CheckSum field reads 0 afterwards: the caller computes the checksum over the
// finished file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/pe_resources.h"

namespace lzsfx {

// A copy of a PE image (nothing appended, not signed) with its resources replaced.
std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree);

}  // namespace lzsfx
