#include "archive/name_table.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "archive/archive_bytes.h"
#include "archive/entry_name.h"
#include "common/code_page.h"
#include "common/crc32.h"
#include "common/text.h"

namespace lzsfx {
namespace {

constexpr std::size_t VersionOffset = 8;
constexpr std::size_t CountOffset = 12;
constexpr std::size_t LengthOffset = 16;
constexpr std::uint32_t ReadChunk = 512;  // bytes per read while the table is taken in

// Hands the bytes from..to - 1 of the file to take, a chunk at a time; false when they
// cannot all be read or take says stop.
template <class Take>
bool ForEachChunk(CatalogSource& source, std::int64_t from, std::int64_t to, Take take) {
  std::uint8_t buffer[ReadChunk];
  for (std::int64_t position = from; position < to;) {
    const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(ReadChunk, to - position));
    if (!ReadAt(source, position, buffer, count) || !take(std::span<const std::uint8_t>(buffer, count))) return false;
    position += count;
  }
  return true;
}

}  // namespace

std::size_t NameTableSize(std::span<const std::string_view> names) {
  std::size_t size = NameTableHeaderSize + NameTableCrcSize;
  for (std::string_view name : names) size += name.size() + 1;
  return size;
}

void EncodeNameTable(std::span<const std::string_view> names, std::span<std::uint8_t> out) {
  assert(out.size() == NameTableSize(names));
  std::copy(NameTableMagic.begin(), NameTableMagic.end(), out.begin());
  StoreLittleEndian(NameTableVersion, &out[VersionOffset]);
  StoreLittleEndian(static_cast<std::uint32_t>(names.size()), &out[CountOffset]);
  const std::size_t length = out.size() - NameTableHeaderSize - NameTableCrcSize;
  StoreLittleEndian(static_cast<std::uint32_t>(length), &out[LengthOffset]);
  std::size_t at = NameTableHeaderSize;
  for (std::string_view name : names) {
    assert(name.find('\0') == std::string_view::npos);
    std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += name.size();
    out[at++] = 0;
  }
  StoreLittleEndian(Crc32(out.first(at)), &out[at]);
}

NameTableStatus ReadNameTable(CatalogSource& source, std::int64_t position, std::int32_t entryCount,
                              const NameSink& sink) {
  std::uint8_t header[NameTableHeaderSize];
  if (!ReadAt(source, position, header, sizeof header) ||
      !std::equal(NameTableMagic.begin(), NameTableMagic.end(), header)) {
    return NameTableStatus::Absent;
  }
  // Hostile input: the count must be the catalog's, and the names must lie in the file,
  // before anything is read or kept from them.
  const std::uint32_t length = LoadLittleEndian(header + LengthOffset);
  const std::int64_t namesStart = position + static_cast<std::int64_t>(NameTableHeaderSize);
  const std::int64_t crcPosition = namesStart + length;
  std::uint8_t stored[NameTableCrcSize];
  std::uint32_t crc = Crc32(std::span<const std::uint8_t>(header, sizeof header));
  if (LoadLittleEndian(header + VersionOffset) != NameTableVersion ||
      LoadLittleEndian(header + CountOffset) != static_cast<std::uint32_t>(entryCount) || entryCount < 0 ||
      !ForEachChunk(source, namesStart, crcPosition, [&](std::span<const std::uint8_t> bytes) {
        crc = UpdateCrc32(crc, bytes);
        return true;
      }) ||
      !ReadAt(source, crcPosition, stored, sizeof stored) || LoadLittleEndian(stored) != crc) {
    return NameTableStatus::Damaged;
  }
  // Sound: each name up to its NUL, exactly entryCount of them filling the length.
  std::int32_t index = 0;
  Text name;
  const bool read = ForEachChunk(source, namesStart, crcPosition, [&](std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      if (byte != 0) {
        name += static_cast<char>(byte);
        continue;
      }
      if (index == entryCount || !IsSafeUnicodeEntryName(name)) return false;
      sink(index++, name);
      name.clear();
    }
    return true;
  });
  return read && index == entryCount && name.empty() ? NameTableStatus::Valid : NameTableStatus::Damaged;
}

const char* DescribeNameTableStatus(NameTableStatus status) {
  switch (status) {
    case NameTableStatus::Absent:
      return "no name table";
    case NameTableStatus::Valid:
      return "name table (the UTF-8 name of every entry)";
    case NameTableStatus::Damaged:
      return "the name table is damaged";
  }
  return "";
}

}  // namespace lzsfx
