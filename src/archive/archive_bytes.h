// Little-endian words and positioned reads for the records that follow the last stream
// (the integrity record, the name table): one home for the byte handling both use.
#pragma once

#include <cstdint>
#include <limits>

#include "archive/catalog_reader.h"

namespace lzsfx {

inline void StoreLittleEndian(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// Reads count bytes at position; false when any of them lies outside the file or the
// positions a 32-bit seek reaches.
inline bool ReadAt(CatalogSource& source, std::int64_t position, std::uint8_t* buffer, std::uint32_t count) {
  if (position < 0 || position > std::numeric_limits<std::int32_t>::max()) return false;
  source.SeekTo(static_cast<std::int32_t>(position));
  return source.Position() == position && source.ReadExactly(buffer, count);
}

}  // namespace lzsfx
