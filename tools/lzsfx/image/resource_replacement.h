// Replacing the resources of a PE image: ReplaceResources gives a copy of an image whose
// resource directory points at a freshly laid out resource section. When the section that
// holds the resources is the last one of the image it is rewritten in place; otherwise a
// new last section is added (the old resource bytes stay, unreferenced). The CheckSum
// field reads 0 afterwards: the caller computes the checksum over the finished file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/pe_resources.h"

namespace lzsfx {

// A copy of a PE image (nothing appended, not signed) with its resources replaced.
std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree);

}  // namespace lzsfx
