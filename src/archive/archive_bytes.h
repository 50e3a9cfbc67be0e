// Positioned reads for the records that follow the last stream (the integrity record, the
// name table), and the little-endian words they are made of (common/byte_order.h).
#pragma once

#include <cstdint>
#include <limits>

#include "archive/catalog_reader.h"
#include "common/byte_order.h"

namespace lzsfx {

// Reads count bytes at position; false when any of them lies outside the file or the
// positions a 32-bit seek reaches.
inline bool ReadAt(CatalogSource& source, std::int64_t position, std::uint8_t* buffer, std::uint32_t count) {
  if (position < 0 || position > std::numeric_limits<std::int32_t>::max()) return false;
  source.SeekTo(static_cast<std::int32_t>(position));
  return source.Position() == position && source.ReadExactly(buffer, count);
}

}  // namespace lzsfx
