/*
 * Reads bytes from a buffer in memory; a request that runs past its end copies nothing and gives
 * false.
 */
#include "files/byte_source.h"

#include <algorithm>

namespace lzsfx {

bool MemoryByteSource::ReadAt(std::uint64_t position, std::span<std::uint8_t> out) const {
  // Position is bounded first, so size minus position cannot wrap around.
  if (position > bytes_.size() || out.size() > bytes_.size() - position) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position), out.size(), out.begin());
  return true;
}

}  // namespace lzsfx
