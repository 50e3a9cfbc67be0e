#include "archive/archive_bytes.h"

#include <algorithm>

#include "common/crc32.h"

namespace lzsfx {
namespace {

constexpr std::uint32_t ReadChunk = 512;  // bytes per read while a record is taken in
constexpr std::uint32_t StoredCrcSize = 4;

}  // namespace

bool ForEachFileChunk(CatalogSource& source, std::int64_t from, std::int64_t to,
                      FunctionRef<bool(std::span<const std::uint8_t>)> take) {
  // Only what a 32-bit seek reaches can be read (ReadAt): the steps are counted in 32 bits.
  if (from < 0 || to > std::numeric_limits<std::int32_t>::max()) return from >= to;
  std::uint8_t buffer[ReadChunk];
  for (auto position = static_cast<std::uint32_t>(from); position < to;) {
    const std::uint32_t count = std::min(ReadChunk, static_cast<std::uint32_t>(to) - position);
    if (!ReadAt(source, position, buffer, count) || !take(std::span<const std::uint8_t>(buffer, count))) return false;
    position += count;
  }
  return true;
}

bool CrcOfFileBytes(CatalogSource& source, std::int64_t from, std::int64_t to, std::uint32_t& crc) {
  crc = Crc32OfNothing;
  return ForEachFileChunk(source, from, to, [&](std::span<const std::uint8_t> bytes) {
    crc = UpdateCrc32(crc, bytes);
    return true;
  });
}

bool RecordCrcMatches(CatalogSource& source, std::int64_t from, std::int64_t crcPosition) {
  std::uint32_t actual = 0;
  std::uint8_t stored[StoredCrcSize];
  return CrcOfFileBytes(source, from, crcPosition, actual) && ReadAt(source, crcPosition, stored, sizeof stored) &&
         LoadLittleEndian(stored) == actual;
}

}  // namespace lzsfx
