// Positioned reads for the records that follow the last stream (the integrity record, the
// name table), and the little-endian words they are made of (common/byte_order.h).
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "archive/catalog_reader.h"
#include "common/byte_order.h"
#include "common/function_ref.h"

namespace lzsfx {

// Reads count bytes at position; false when any of them lies outside the file or the
// positions a 32-bit seek reaches.
inline bool ReadAt(CatalogSource& source, std::int64_t position, std::uint8_t* buffer, std::uint32_t count) {
  if (position < 0 || position > std::numeric_limits<std::int32_t>::max()) return false;
  source.SeekTo(static_cast<std::int32_t>(position));
  return source.Position() == position && source.ReadExactly(buffer, count);
}

// Hands the bytes from..to - 1 of the file to take, a chunk at a time, in order; false when
// they cannot all be read or take says stop.
bool ForEachFileChunk(CatalogSource& source, std::int64_t from, std::int64_t to,
                      FunctionRef<bool(std::span<const std::uint8_t>)> take);

// The CRC-32 of the bytes from..to - 1 of the file; false when they cannot all be read.
bool CrcOfFileBytes(CatalogSource& source, std::int64_t from, std::int64_t to, std::uint32_t& crc);

// True when the four bytes at crcPosition hold the CRC-32 of the bytes from..crcPosition - 1,
// as a record ends whose CRC covers all of it before.
bool RecordCrcMatches(CatalogSource& source, std::int64_t from, std::int64_t crcPosition);

}  // namespace lzsfx
